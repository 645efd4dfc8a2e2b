/*
 * Shades the inside of a shape by inverting the alpha of a shifted, blurred copy of it.
 * ApplyEffect first moves the four animated channels to the layer's frame, then builds the shading
 * in the pass's work buffer and finally composites it onto the target. ReadRecord and WriteRecord
 * handle the same five fields, and their order has to stay identical in both.
 */
#include "ss_shaded.h"

#include <cmath>

#include "alpha_mask.h"
#include "box_blur.h"
#include "qv_iostream.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "raster_fill.h"
#include "raster_geometry.h"
#include "shape_style_factory.h"
#include "style_document.h"
#include "style_layer.h"
#include "style_record.h"
#include "style_units.h"
#include "xgraphics.h"

SS_Shaded::SS_Shaded()
    : SS_Shaded(2.3561945f, 1.0f / 30.0f, 1.0f / 30.0f, rgb_color { 0, 0, 0, 128 })
{
}

SS_Shaded::SS_Shaded(float angle, float offset, float blur, rgb_color color)
    : ShapeEffect(kStyleShaded)
    , fShadowOnly(false)
{
    fLightAngle.SetValue(0, angle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    // Only the two sizes are given a range here; the angle and the colour are not.
    fOffset.KeepValuesIn(RangedField::kStyleSize);
    fBlur.KeepValuesIn(RangedField::kStyleSize);
    fShadowColor.SetValue(0, color);
}

SS_Shaded::~SS_Shaded() = default;

// Stops at the first field that fails, by which time the earlier channels have already been read
// into this object.
bool SS_Shaded::ReadRecord(QV_IoStream* stream)
{
    if (!ReadAnimatedFloat(stream, fLightAngle) || !ReadAnimatedFloat(stream, fOffset)
        || !ReadAnimatedFloat(stream, fBlur) || !ReadAnimatedColor(stream, fShadowColor))
        return false;
    return stream->ReadBool(fShadowOnly);
}

void SS_Shaded::WriteRecord(QV_IoStream* stream)
{
    WriteChannelThenTabs(stream, fLightAngle);
    WriteChannelThenTabs(stream, fOffset);
    WriteChannelThenTabs(stream, fBlur);
    WriteChannelThenTabs(stream, fShadowColor);
    WriteFlag(stream, fShadowOnly);
}

void SS_Shaded::ApplyEffect(const EffectPass& pass)
{
    if (!pass.graphics || !pass.doc || !IsEffectRaster(&pass.graphics->fTarget) || !IsEffectRaster(pass.work))
        return;
    QV_PixelBuffer target = pass.graphics->fTarget;
    // The shading is built in the work buffer at the target's own positions: any buffer holding
    // the shape's rectangle serves.
    if (pass.layer) {
        // All four channels must be on the layer's frame before any value is read below. Without a
        // layer they keep the frame they were last set to.
        const int32_t frame = pass.layer->CurrentFrame();
        fLightAngle.SetCurFrame(frame);
        fOffset.SetCurFrame(frame);
        fBlur.SetCurFrame(frame);
        fShadowColor.SetCurFrame(frame);
    }
    const float angle = fLightAngle.value;
    const rgb_color color = fShadowColor.value;
    const int32_t height = pass.doc->HeightPixels();
    const int32_t blur = StylePixelsRounded(fBlur.value, height, pass.scale, 0, kNoPixelLimit);

    QV_Rect area = pass.rect;
    if (!area.Intersect(RasterBounds(target)))
        return;
    QV_PixelBuffer shading;
    if (!WorkAreaAt(area, target, *pass.work, shading))
        return;

    // However small or large the offset, the copy moves by 1 to 256 pixels.
    float length = StylePixels(fOffset.value, height, pass.scale);
    length = length < 1.0f ? 1.0f : length > 256.0f ? 256.0f : length;
    // Raster y grows downwards, hence the minus on the sine. A length of 24 at the default angle
    // gives dx = -17 and dy = -17, up and to the left. As the length is at least 1, one of the two
    // components always rounds to at least one pixel.
    const int32_t dx = RoundHalfAwayClamped(std::cos(angle) * length, -256, 256);
    const int32_t dy = RoundHalfAwayClamped(-std::sin(angle) * length, -256, 256);

    // The target shifted by (dx, dy), of which only the part landing in the rectangle is used.
    FillRaster(shading, rgb_color { 0, 0, 0, 0 });
    // Moves the rectangle back by the shift, so with dx = -17 the column at 27 lands at 10. Where
    // this reaches outside the target nothing is copied, and the cleared zero alpha turns into
    // full shading after the inversion.
    QV_Rect source { area.left - dx, area.top - dy, area.right - dx, area.bottom - dy };
    QV_PixelBuffer shifted;
    if (source.Intersect(RasterBounds(target)) && MakeSubRaster(source, target, shifted) == 0)
        BlitRaster(shifted, *pass.work, source.left + dx, source.top + dy);
    if (blur > 0)
        BoxBlurAlphaAnyRadius(shading, blur);
    // Full shading where the shifted copy does not cover the shape.
    ForEachPixel32(shading, [color](uint8_t* p) {
        p[kBlue] = color.b;
        p[kGreen] = color.g;
        p[kRed] = color.r;
        p[kAlpha] = static_cast<uint8_t>(255 - p[kAlpha]);
    });
    // An opaque colour needs no remap, because the inverted mask already spans 0 to 255.
    if (color.a < 255)
        RemapAlphaRange(shading, 0, 255, color.a);

    QV_PixelBuffer shape;
    if (MakeSubRaster(area, target, shape) != 0)
        return;
    // Shadow-only is tested first, so the final-render flag matters only when the shape itself is
    // kept.
    if (fShadowOnly)
        BlitIntersectAlpha(shading, shape, 0, 0);
    else if (pass.finalRender)
        BlitRasterAlpha(shading, shape, 0, 0, false);
    else
        BlitRasterAtop(shading, shape, 0, 0);
}

float SS_Shaded::Margin()
{
    // A fraction of the document height, not pixels; the blur is not included.
    return fOffset.value;
}

bool SS_Shaded::HasHandle()
{
    return true;
}

int32_t SS_Shaded::CountChannels()
{
    return 4;
}

// The cases must cover 0 to CountChannels() - 1. Other indices give null, which a caller has to
// expect.
AnimChannel* SS_Shaded::Channel(int32_t index)
{
    switch (index) {
    case 0:
        return &fLightAngle;
    case 1:
        return &fOffset;
    case 2:
        return &fBlur;
    case 3:
        return &fShadowColor;
    default:
        return nullptr;
    }
}
