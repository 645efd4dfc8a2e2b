/*
 * Draws a rotated, staggered grid of elliptical spots into the work buffer and blends it over the
 * image. For each pixel, Apply turns the position into pattern space, distorts it, finds the
 * nearest spot centre and tests whether the point lies in that spot's ellipse. The hard mask is
 * then blurred and sharpened through the spot alpha table before blending.
 */
#include "ss_spots.h"

#include <cmath>
#include <initializer_list>

#include "box_blur.h"
#include "field_ranges.h"
#include "qv_iostream.h"
#include "qv_noise.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "shape_style_factory.h"
#include "style_alpha_tables.h"
#include "style_document.h"
#include "style_record.h"
#include "style_units.h"

namespace {

// Sizes this small (in pixels) make no visible spot and would only feed the divisions below
// with zero.
constexpr float kSmallestSize = 1e-6f;

// NaN fails this comparison too and so counts as unusable.
bool Usable(float pixels)
{
    return pixels >= kSmallestSize;
}

} // namespace

SS_Spots::SS_Spots()
    : ShapeEffect(kStyleSpots)
    , fSpotLength(1.0f / 15.0f)
    , fSpotWidth(1.0f / 60.0f)
    , fLengthSpacing(2.0f / 15.0f)
    , fWidthSpacing(1.0f / 30.0f)
    , fAngle(0.7853982f)
    , fSpotColor { 255, 0, 0, 255 }
{
    SpotAlphaTable();
}

SS_Spots::~SS_Spots() = default;

bool SS_Spots::ReadRecord(QV_IoStream* stream)
{
    // The four sizes come in the same order as in WriteRecord. A failure returns at once, with the
    // sizes before it already read.
    for (float* size : { &fSpotLength, &fSpotWidth, &fLengthSpacing, &fWidthSpacing }) {
        if (!ReadKeptFloat(stream, RangedField::kStyleSize, *size))
            return false;
    }
    return stream->ReadFloat(fAngle) && ReadKeptColor(stream, fSpotColor);
}

void SS_Spots::WriteRecord(QV_IoStream* stream)
{
    for (float size : { fSpotLength, fSpotWidth, fLengthSpacing, fWidthSpacing })
        WriteKeptFloatThenBlank(stream, RangedField::kStyleSize, size);
    WriteFloatThenBlank(stream, fAngle);
    stream->WriteColor(fSpotColor);
    stream->WriteSpace();
}

void SS_Spots::Apply(QV_PixelBuffer* image, QV_Rect, QV_PixelBuffer* work, StyleDocument* doc, float scale)
{
    if (!doc || !IsEffectRaster(image) || !IsEffectRaster(work))
        return;
    const int32_t height = doc->HeightPixels();
    const float halfLength = StylePixels(fSpotLength, height, scale) / 2.0f;
    const float halfWidth = StylePixels(fSpotWidth, height, scale) / 2.0f;
    const float lengthSpacing = StylePixels(fLengthSpacing, height, scale);
    const float widthSpacing = StylePixels(fWidthSpacing, height, scale);
    if (!Usable(halfLength) || !Usable(halfWidth) || !Usable(lengthSpacing) || !Usable(widthSpacing))
        return;
    // The noise is scaled to the spot: half sizes of 24 and 6 give an amplitude of 6 and a
    // frequency of 1/24.
    const float amplitude = halfLength < halfWidth ? halfLength : halfWidth;
    const float frequency = 1.0f / (halfLength > halfWidth ? halfLength : halfWidth);
    const float c = std::cos(fAngle);
    const float n = std::sin(fAngle);
    const float rowShift = std::round(lengthSpacing / 2.0f);
    const rgb_color color = fSpotColor;

    // Rows and columns stay floats: a spacing far below a pixel gives indices no integer holds.
    for (int32_t y = 0; y < work->height; y++) {
        uint8_t* p = RasterRow(*work, y);
        for (int32_t x = 0; x < work->width; x++, p += 4) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            // Rotates the pixel into pattern space, where x runs along the spots and y across the
            // rows. At angle 0 the point is unchanged.
            QV_Vector2 q { fx * c - fy * n, fx * n + fy * c };
            const QV_Vector2 distortion = NoiseVector2D(q, amplitude, frequency);
            q.x += distortion.x;
            q.y += distortion.y;
            const float row = std::round(q.y / widthSpacing);
            QV_Vector2 centre { 0.0f, row * widthSpacing };
            // For a negative odd row fmod gives -1, so comparing with zero finds odd rows on both
            // sides of the origin.
            if (std::fmod(row, 2.0f) != 0.0f)
                q.x += rowShift;
            // Snaps to the nearest multiple of the spacing: with 96, a q.x of 130 gives
            // round(1.35) * 96 = 96.
            centre.x = std::round(q.x / lengthSpacing) * lengthSpacing;
            // The jitter depends on the grid centre and not on the pixel, so all pixels that snap
            // to one centre agree on where its spot lies.
            const QV_Vector2 jitter = NoiseVector2D(centre, amplitude, 1.6234f);
            centre.x += jitter.x;
            centre.y += jitter.y;
            // Distances are in units of the half sizes. With 24 and 6, a point 12 along and 3
            // across gives 0.25 + 0.25 = 0.5 and is inside.
            const float u = (q.x - centre.x) / halfLength;
            const float v = (q.y - centre.y) / halfWidth;
            // The colour is written outside the spots as well, so edge pixels that gain alpha from
            // the blur already have the spot colour.
            p[kBlue] = color.b;
            p[kGreen] = color.g;
            p[kRed] = color.r;
            p[kAlpha] = u * u + v * v < 1.0f ? 255 : 0;
        }
    }
    BoxBlurAlpha(*work, 2);
    // The blur leaves a ramp at each spot's edge for the table to reshape; without it the mask
    // would hold only 0 and 255.
    MapAlphaThroughTable(*work, *work, SpotAlphaTable());
    if (color.a < 255)
        RemapAlphaRange(*work, 0, 255, color.a);
    BlitRasterAlpha(*work, *image, 0, 0, false);
}
