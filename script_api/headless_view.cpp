/*
 * Converts between canvas pixels, document coordinates and a layer's plane, and draws into an
 * image held in memory. The canvas size is read from the document once, at construction. Both
 * directions scale x and y by half the height, so coordinates stay square whatever the width.
 */
#include "headless_view.h"

#include <cmath>
#include <cstdlib>

#include "plane_unproject.h"
#include "vorndoc.h"
#include "view_picking.h"
#include "vornlayer.h"

namespace {

int32_t RoundAway(float value) { return int32_t(value < 0 ? std::ceil(value - 0.5f) : std::floor(value + 0.5f)); }

} // namespace

// A missing document or an empty size falls back to 1, which keeps the half height used as a
// divisor above 0.
HeadlessView::HeadlessView(VornDoc* doc)
    : fDoc(doc)
    , fWidth(doc && doc->Width() > 0 ? doc->Width() : 1)
    , fHeight(doc && doc->Height() > 0 ? doc->Height() : 1)
{
    // Without an allocated image no raster is set; DrawMe checks for pixels before it draws.
    if (fImage.Allocate(fWidth, fHeight, 32) == 0)
        fGraphics.SetRaster(&fImage.buffer);
    fGraphics.fViewMode = 2;
}

HeadlessView::~HeadlessView() = default;

void HeadlessView::DrawMe()
{
    if (!fGraphics.fTarget.pixels)
        return;
    fGraphics.Clear(rgb_color { 255, 255, 255, 255 });
    fGraphics.BeginDraw();
    if (fDrawHook)
        fDrawHook();
    fGraphics.EndDraw();
}

void HeadlessView::LayerTransform(QV_Matrix& out) const
{
    out.Identity();
    VornLayer* layer = fDoc ? fDoc->GetSelectedLayer() : nullptr;
    if (layer)
        layer->GetFullTransform(fDoc->CurFrame(), out, fDoc);
}

// On a 640 by 480 canvas, pixel (560, 120) becomes (1, 0.5) before it is taken back through the
// transform.
QV_Vector2 HeadlessView::Point2Vec(const QV_Point& pt, const QV_Matrix* layerTransform)
{
    const float half = fHeight / 2.0f;
    QV_Matrix transform;
    if (layerTransform)
        transform = *layerTransform;
    else
        LayerTransform(transform);
    return UnprojectToLayer(transform, (float(pt.x) - fWidth / 2.0f) / half, (half - float(pt.y)) / half);
}

QV_Vector2 HeadlessView::UnprojectToLayer(const QV_Matrix& transform, float x, float y)
{
    QV_Vector2 v { x, y };
    if (!QV_UnprojectPlane(transform, v))
        return QV_Vector2 { 0, 0 };
    return v;
}

QV_Point HeadlessView::DocToPixel(float x, float y) const
{
    const float half = fHeight / 2.0f;
    return QV_Point { RoundAway(fWidth / 2.0f + x * half), RoundAway(half - y * half) };
}

int32_t HeadlessView::PickPoint(const QV_Point& pt, int32_t tolerance)
{
    return PickMeshPoint(fGraphics, fDoc, pt, tolerance);
}
