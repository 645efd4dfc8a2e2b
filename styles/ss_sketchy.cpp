/*
 * Blurs a copy of the image's alpha in the work buffer, then writes it back through the sketch
 * alpha table. The radius is the only setting and the only value in the record.
 */
#include "ss_sketchy.h"

#include "box_blur.h"
#include "qv_iostream.h"
#include "raster_blit.h"
#include "shape_style_factory.h"
#include "style_alpha_tables.h"
#include "style_document.h"
#include "style_record.h"
#include "style_units.h"

SS_Sketchy::SS_Sketchy()
    : ShapeEffect(kStyleSketchy)
    , fRadius(1.0f / 240.0f)
{
    SketchAlphaTable();
}

SS_Sketchy::~SS_Sketchy() = default;

bool SS_Sketchy::ReadRecord(QV_IoStream* stream)
{
    return ReadKeptFloat(stream, RangedField::kStyleSize, fRadius);
}

void SS_Sketchy::WriteRecord(QV_IoStream* stream)
{
    WriteKeptFloatThenBlank(stream, RangedField::kStyleSize, fRadius);
}

void SS_Sketchy::Apply(QV_PixelBuffer* image, QV_Rect, QV_PixelBuffer* work, StyleDocument* doc, float scale)
{
    if (!doc || !IsEffectRaster(image) || !IsEffectRaster(work))
        return;
    // The whole image is processed, not just the rectangle. The blur runs on the copy, and the
    // image is written only by the last step.
    BlitRaster(*image, *work, 0, 0);
    // The blur takes radii up to 256 (and blurs a radius below 1 as 1).
    BoxBlurAlpha(*work, StylePixelsRounded(fRadius, doc->HeightPixels(), scale, 0, 256));
    MapAlphaThroughTable(*work, *image, SketchAlphaTable());
}
