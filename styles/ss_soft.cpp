/*
 * Softens a shape by blurring its alpha directly in the target raster, with no work buffer. The
 * radius is the one animated channel, and it drives the effect, the margin and the record.
 */
#include "ss_soft.h"

#include "box_blur.h"
#include "raster_geometry.h"
#include "shape_style_factory.h"
#include "style_document.h"
#include "style_layer.h"
#include "style_record.h"
#include "style_units.h"
#include "xgraphics.h"

SS_Soft::SS_Soft()
    : SS_Soft(1.0f / 60.0f)
{
}

SS_Soft::SS_Soft(float radius)
    : ShapeEffect(kStyleSoftEdge)
{
    fRadius.SetValue(0, radius);
    fRadius.KeepValuesIn(RangedField::kStyleSize);
}

SS_Soft::~SS_Soft() = default;

bool SS_Soft::ReadRecord(QV_IoStream* stream)
{
    return ReadAnimatedFloat(stream, fRadius);
}

void SS_Soft::WriteRecord(QV_IoStream* stream)
{
    WriteChannelThenTabs(stream, fRadius);
}

void SS_Soft::ApplyEffect(const EffectPass& pass)
{
    if (!pass.graphics || !pass.doc || !IsEffectRaster(&pass.graphics->fTarget))
        return;
    // The frame has to be set before the radius is read; without a layer the channel keeps its
    // current value.
    if (pass.layer)
        fRadius.SetCurFrame(pass.layer->CurrentFrame());
    // No bound on the radius: an output rendered larger than the document blurs as much larger.
    const int32_t radius
        = StylePixelsRounded(fRadius.value, pass.doc->HeightPixels(), pass.scale, 0, kNoPixelLimit);
    // A radius that rounds to zero leaves the shape untouched.
    if (radius <= 0)
        return;
    QV_PixelBuffer shape;
    // The sub-raster shares the target's pixels, so the blur below needs no copy back.
    if (MakeSubRaster(pass.rect, pass.graphics->fTarget, shape) != 0)
        return;
    BoxBlurAlphaAnyRadius(shape, radius);
}

float SS_Soft::Margin()
{
    return fRadius.value;
}

int32_t SS_Soft::CountChannels()
{
    return 1;
}

AnimChannel* SS_Soft::Channel(int32_t)
{
    return &fRadius;
}
