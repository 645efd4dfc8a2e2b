/*
 * Gives the operations of a shape effect their neutral defaults and makes effects through a
 * registered factory. ApplyInLayer packs its arguments into an EffectPass, ApplyEffect narrows
 * that pass to the shape image, and Apply does the work once an effect kind overrides it.
 * SetShapeStyleFactory must have been called with a factory before CreateShapeStyle can return an
 * effect.
 */
#include "m_shapestyle.h"

#include "qv_pixelbuffer.h"

namespace {

ShapeStyleFactory gShapeStyleFactory = nullptr;
int32_t gShapeStyleKindCount = 0;

} // namespace

M_ShapeStyle::~M_ShapeStyle() = default;

int32_t M_ShapeStyle::StyleType()
{
    return 0;
}

bool M_ShapeStyle::ReadRecord(QV_IoStream*)
{
    return true;
}

void M_ShapeStyle::WriteRecord(QV_IoStream*) { }

void M_ShapeStyle::Apply(QV_PixelBuffer*, QV_Rect, QV_PixelBuffer*, StyleDocument*, float) { }

void M_ShapeStyle::ApplyEffect(const EffectPass& pass)
{
    QV_PixelBuffer* shapeImage = pass.shapeImage;
    QV_PixelBuffer* work = pass.work;
    if (!shapeImage || !work || !shapeImage->pixels || !work->pixels)
        return;
    // The work buffer is cut down to the shape image's size, keeping its rows; a work buffer
    // smaller than the shape image could not serve as its scratch copy.
    if (work->width < shapeImage->width || work->height < shapeImage->height)
        return;
    // Only this local copy is narrowed, so the caller's buffer keeps its width and height.
    QV_PixelBuffer shapeWork = *work;
    shapeWork.width = shapeImage->width;
    shapeWork.height = shapeImage->height;
    // The shape image already starts at the corner of pass.rect, so only the size is kept: left 10
    // and right 50 become 0 and 40.
    QV_Rect whole { 0, 0, pass.rect.right - pass.rect.left, pass.rect.bottom - pass.rect.top };
    Apply(shapeImage, whole, &shapeWork, pass.doc, pass.scale);
}

void M_ShapeStyle::ApplyInLayer(XGraphics* graphics, QV_PixelBuffer* shapeImage, QV_Rect rect, QV_BBox bounds,
    QV_PixelBuffer* work, StyleDocument* doc, StyleLayer* layer, float scale, M_Shape* shape,
    int32_t finalRender)
{
    ApplyEffect(
        EffectPass { graphics, shapeImage, rect, bounds, work, doc, layer, scale, shape, finalRender });
}

void M_ShapeStyle::Edit(rgb_color, rgb_color, float, QV_Wnd*, StyleDocument*) { }

int32_t M_ShapeStyle::Duration()
{
    return 0;
}

float M_ShapeStyle::Margin()
{
    return 0.0f;
}

bool M_ShapeStyle::HasHandle()
{
    return false;
}

int32_t M_ShapeStyle::CountChannels()
{
    return 0;
}

AnimChannel* M_ShapeStyle::Channel(int32_t)
{
    return nullptr;
}

bool M_ShapeStyle::IsPositionDependent()
{
    return false;
}

void SetShapeStyleFactory(ShapeStyleFactory factory, int32_t kindCount)
{
    gShapeStyleFactory = factory;
    gShapeStyleKindCount = kindCount;
}

int32_t ShapeStyleKindCount()
{
    return gShapeStyleKindCount;
}

M_ShapeStyle* CreateShapeStyle(int32_t typeId)
{
    // The id for no effect is answered here and does not reach the factory.
    if (!gShapeStyleFactory || typeId == kNoShapeStyleId)
        return nullptr;
    return gShapeStyleFactory(typeId);
}
