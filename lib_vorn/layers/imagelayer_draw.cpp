// The image layer in the editor view (textured polygons of the graphics context) and in final
// renders (the software rasteriser, optionally supersampled); the tracking point overlays.

#include <algorithm>
#include <cmath>

#include "bone_parent.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "meshlayer_draw_colors.h"
#include "model_prefs.h"
#include "pushed_transform.h"
#include "qv_raster.h"
#include "render_settings.h"
#include "resource_images.h"
#include "supersample.h"
#include "swf_losses.h"
#include "texel_placement.h"
#include "view_quality.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// Either bit shows the picture: smooth sampling asks for it as well.
constexpr int32_t kQualityTextures = kQualityPictures | kQualitySmoothTextures;

// One corner of the picture rectangle at texture position (u, v).
struct Corner {
    // Position in layer units, with y pointing up; u and v run from 0 to 1 across the picture,
    // with v pointing down.
    float x, y, u, v;
};

// v counts downwards while layer y counts upwards, hence the opposite signs. With w = 2 and h = 1,
// (0, 0) gives the top left corner (-1, 0.5) and (1, 1) the bottom right corner (1, -0.5).
Corner CornerAt(float u, float v, float w, float h)
{
    return { -w / 2 + u * w, h / 2 - v * h, u, v };
}

// The cells of the grid a warped or tilted picture is drawn as, two triangles each, or the one
// quad; calls draw(corners, count) for each polygon.
template <typename Fn> void ForEachPiece(bool grid, float step, float w, float h, Fn&& draw)
{
    // A single quad can only follow its four corners, which is enough for a flat picture; a warped
    // one needs points in between, so it takes the grid.
    if (!grid) {
        const Corner quad[4] = { CornerAt(0, 0, w, h), CornerAt(1, 0, w, h), CornerAt(1, 1, w, h), CornerAt(0, 1, w, h) };
        draw(quad, 4);
        return;
    }
    // Rounded, not cut off: 1 / step may come out a hair under the whole number, and truncating it
    // would lose the last row and column. A step of 0.05 gives 20 cells a side (800 triangles),
    // 0.025 gives 40 (3200 triangles).
    const int32_t cells = int32_t(std::lround(1.0f / step));
    for (int32_t j = 0; j < cells; j++) {
        for (int32_t i = 0; i < cells; i++) {
            const float u = float(i) * step, v = float(j) * step;
            // Both triangles of a cell share the diagonal from (u, v) to (u + step, v + step), so
            // they meet without a gap however the points are moved afterwards.
            const Corner a[3] = { CornerAt(u, v, w, h), CornerAt(u + step, v + step, w, h), CornerAt(u + step, v, w, h) };
            draw(a, 3);
            const Corner b[3] = { CornerAt(u, v, w, h), CornerAt(u + step, v + step, w, h), CornerAt(u, v + step, w, h) };
            draw(b, 3);
        }
    }
}

// Whether the picture's corners leave the flat plane of the view under the current matrix.
bool TiltedInDepth(const QV_Graphics& graphics, float w, float h)
{
    // Bit 0 of i picks the left or right side and bit 1 the bottom or top. The first corner's z is
    // the reference: a picture merely moved in depth has four equal z values and still counts as
    // flat.
    const QV_Matrix m = graphics.CurrentTransform();
    float z0 = 0;
    for (int32_t i = 0; i < 4; i++) {
        QV_Vector3 p { (i & 1) ? w / 2 : -w / 2, (i & 2) ? h / 2 : -h / 2, 0 };
        m.TransformAffine(p);
        if (i == 0)
            z0 = p.z;
        else if (std::fabs(p.z - z0) > 1e-6f)
            return true;
    }
    return false;
}

// Where a layer point lands on the render target, in pixels whose whole numbers are pixel
// edges, unrounded: the target lies `margin` pixels inside the context's raster and is `scale`
// times as large. False for a point behind the camera.
bool ScreenPixel(const QV_Graphics& graphics, const QV_Vector2& p, float margin, float scale, QV_Vector2& out)
{
    QV_Vector2 view;
    if (!graphics.WorldToScreen(p, view))
        return false;
    const float halfWidth = float(graphics.fTarget.width) * 0.5f;
    const float halfHeight = float(graphics.fTarget.height) * 0.5f;
    // View units are half the raster height on both axes, with y up. In a 640 x 480 raster with
    // margin 0 and scale 1, view (0, 0) lands at (320, 240) and (1, 1) at (560, 0); with margin 20
    // and scale 2 the centre lands at (600, 440).
    out = { (view.x * halfHeight + halfWidth - margin) * scale, (halfHeight - view.y * halfHeight - margin) * scale };
    return true;
}

// The longer side of the context's raster, which both Draw and RenderItem hand to
// FindTexelPlacement.
int32_t RasterExtent(const QV_Graphics& graphics)
{
    return std::max(graphics.fTarget.width, graphics.fTarget.height);
}

} // namespace

// The bones work on points that the layer's matrix has already moved, so the point goes through
// that matrix, then the bones, then back through the inverse. The result is in layer coordinates
// again because the context still applies the layer's matrix; without the way back it would count
// twice. The bones change x and y only, and the depth is carried round them.
void ImageLayer::WarpPoint(const BoneParent* bones, const QV_Matrix& layer, const QV_Matrix& inverse, QV_Vector2& p) const
{
    QV_Vector3 q { p.x, p.y, 0 };
    layer.TransformAffine(q);
    QV_Vector2 moved { q.x, q.y };
    bones->TransformPoint(moved);
    QV_Vector3 back { moved.x, moved.y, q.z };
    inverse.TransformAffine(back);
    p = { back.x, back.y };
}

void ImageLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer*, int32_t& drawMode, VornLayer* currentLayer,
    RenderSettings* settings, CanvasFrame*)
{
    // Comes before every early return, so the layer is at the document's frame even when nothing
    // is drawn.
    UpdateToDocFrame(doc);
    if (!graphics)
        return;
    // During an SWF export a layer that is warped or not static draws nothing, in whatever mode.
    if (settings && settings->fSWFMovie && !IsFlatAndStatic())
        return;
    if (drawMode == DRAW_ONION_CURRENT && currentLayer != this)
        return;
    RunLayerScript();
    QV_Matrix layerMatrix;
    GetLayerTransform(DocFrameOf(fCurFrame), layerMatrix, doc);
    PushedTransform pushed(graphics, layerMatrix);
    // An output waits for the movie; the editor's canvas draws the layer once it is there.
    if (settings)
        LoadMedia(graphics->fTarget.depth);
    else if (!LoadMediaForCanvas(graphics->fTarget.depth))
        return;
    // A quality bit counts only when both the layer and the view have it set.
    const int32_t quality = fQualityFlags & ViewQualityFlags();
    // Read after the loading above, which may have just sized the shape.
    const float w = fShapeWidth, h = fShapeHeight;

    // The edit and onion passes show only the outline of the rectangle, never the picture; the
    // tracking points join it in the edit pass alone.
    if (drawMode == DRAW_EDIT || IsOnionPass(drawMode)) {
        if (!ShowsEditOverlays())
            return;
        // Remembered here because DrawTrackingPoints also switches smoothing on; the one restore
        // at the end covers both changes.
        const bool smoothing = graphics->fSmoothing;
        graphics->SetSmoothing((quality & kQualitySmoothLines) != 0);
        graphics->SetColorStruct(EditorColObj());
        graphics->DrawLine(-w / 2, -h / 2, w / 2, -h / 2);
        graphics->DrawLine(w / 2, -h / 2, w / 2, h / 2);
        graphics->DrawLine(w / 2, h / 2, -w / 2, h / 2);
        graphics->DrawLine(-w / 2, h / 2, -w / 2, -h / 2);
        if (drawMode == DRAW_EDIT)
            DrawTrackingPoints(graphics);
        graphics->SetSmoothing(smoothing);
        return;
    }
    if (drawMode == DRAW_SWF) {
        SaySwfLosses(*this, doc, graphics);
        ExportSWFBitmap(doc, graphics);
        return;
    }

    int32_t fillMode = QV_Graphics::kFillPlain;
    if (quality & kQualityMasking) {
        const GroupLayer* parent = Parent();
        const int32_t masking
            = parent && parent->fGroupMask == GROUP_MASK_NONE ? parent->MaskingMode() : MaskingMode();
        // Under a parent whose group mask is GROUP_MASK_NONE the parent's masking mode decides;
        // otherwise the layer's own does.
        fillMode = BeginMaskedFill(masking, graphics);
    }
    graphics->SetFillMode(fillMode);
    // StepMovie stands last so that a movie is stepped and read only when its picture is going to
    // be shown.
    if (fImage.buffer.pixels && (quality & kQualityTextures) && StepMovie()) {
        graphics->SetTexture(&fImage.buffer);
        const BoneParent* bones = WarpingBones(doc);
        const bool grid = bones || (doc && doc->fAllow3D && TiltedInDepth(*graphics, w, h));
        QV_Matrix inverse = layerMatrix;
        inverse.Invert();
        const uint8_t kind = (quality & kQualitySmoothTextures) ? kRasterTextureFiltered : kRasterTextureSkip;
        // At 100 % on whole pixels each texel has its pixel: the polygon walk would sample between them.
        TexelPlacement exact;
        // The order matters: DrawTexelsAt needs the placement found just before it, and if either
        // answers false the polygons below draw the picture instead. Warped pictures go straight
        // to the polygons.
        const bool texelForPixel = !bones
            && FindTexelPlacement(graphics->CurrentTransform(), w, h, 0, RasterExtent(*graphics),
                fImage.buffer.width, fImage.buffer.height, exact)
            && graphics->DrawTexelsAt(exact.left, exact.top, exact.mirrorX, exact.mirrorY, kind);
        if (!texelForPixel) {
            // 20 cells a side for the editor; RenderItem uses 40 for the final picture.
            ForEachPiece(grid, 0.05f, w, h, [&](const Corner* corners, int32_t count) {
                RasterPolygon polygon {};
                polygon.kind = kind;
                polygon.count = count;
                for (int32_t i = 0; i < count; i++) {
                    QV_Vector2 p { corners[i].x, corners[i].y };
                    if (bones)
                        WarpPoint(bones, layerMatrix, inverse, p);
                    // Only the position is warped. u and v stay those of the unmoved corner, which
                    // is what makes the picture stretch with the bones.
                    RasterVertex& v = polygon.vertices[i];
                    v.x = p.x;
                    v.y = p.y;
                    v.u = corners[i].u;
                    v.v = corners[i].v;
                }
                graphics->DrawTexturedPolygon(polygon, false);
            });
        }
        // Texture and fill mode are set back so that whatever is drawn next through this context
        // starts plain.
        graphics->SetTexture(nullptr);
    }
    graphics->SetFillMode(QV_Graphics::kFillPlain);
}

int32_t ImageLayer::CountRenderItems()
{
    // RenderItem draws the whole layer at once and ignores the item number it is given.
    return 1;
}

void ImageLayer::RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer*, int32_t,
    RenderSettings* settings)
{
    UpdateToDocFrame(doc);
    if (!graphics || !target || !target->pixels)
        return;
    QV_Matrix layerMatrix;
    GetLayerTransform(DocFrameOf(fCurFrame), layerMatrix, doc);
    PushedTransform pushed(graphics, layerMatrix);
    LoadMedia(32);
    // What is written out shows every picture in its place, with its sound: it waits for the
    // count.
    FinishMovieCount();
    // The target may be smaller than the context's raster, which then has a border around it. With
    // fMargin 20, raster pixel (20, 20) is target pixel (0, 0); for equal sizes there is no
    // offset.
    const int32_t margin = (graphics->fTarget.width != target->width || graphics->fTarget.height != target->height)
            && settings
        ? settings->fMargin
        : 0;
    const QV_PixelBuffer* texture = fImage.buffer.pixels ? &fImage.buffer : GetResourceImage("missing_img");
    const float w = fShapeWidth, h = fShapeHeight;
    const BoneParent* bones = WarpingBones(doc);
    const bool grid = bones || (doc && doc->fAllow3D && TiltedInDepth(*graphics, w, h));
    // A frame before the movie's start or past its end leaves the target untouched.
    if (!StepMovie())
        return;
    // A picture that lands texel for pixel is the file itself: sampling or supersampling could
    // only blur it.
    TexelPlacement exact;
    if (!bones && texture && texture->bytesPerPixel == 4
        && FindTexelPlacement(graphics->CurrentTransform(), w, h, margin, RasterExtent(*graphics),
            texture->width, texture->height, exact)) {
        BlendTexelsAt(*target, *texture, exact);
        return;
    }
    QV_PixelBuffer big;
    // With k above 1 the polygons go into the larger buffer and FinishSupersample brings them down
    // to the target; otherwise they are drawn into the target directly.
    const int32_t k = BeginSupersample(settings, *target, big);
    QV_PixelBuffer& out = k > 1 ? big : *target;

    QV_Raster raster;
    raster.SetRaster(out, nullptr);
    raster.SetTexture(texture);
    raster.fTexelCentres = true;
    QV_Matrix inverse = layerMatrix;
    inverse.Invert();
    const float W = float(out.width), H = float(out.height);
    ForEachPiece(grid, 0.025f, w, h, [&](const Corner* corners, int32_t count) {
        RasterPolygon polygon {};
        polygon.kind = kRasterTextureFiltered;
        polygon.count = count;
        for (int32_t i = 0; i < count; i++) {
            QV_Vector2 p { corners[i].x, corners[i].y };
            if (bones)
                WarpPoint(bones, layerMatrix, inverse, p);
            QV_Vector2 s;
            // Leaves the lambda only: the one polygon with a point behind the camera is dropped,
            // and the other cells of a grid are still drawn.
            if (!ScreenPixel(*graphics, p, float(margin), float(k), s))
                return;
            RasterVertex& v = polygon.vertices[i];
            // Turns pixels of the output back into the rasteriser's units, half the height on both
            // axes. At 640 x 480, pixel (560, 0) becomes (1, 1).
            v.x = (s.x - W / 2) / (H / 2);
            v.y = (H / 2 - s.y) / (H / 2);
            v.u = corners[i].u;
            v.v = corners[i].v;
        }
        raster.DrawPolygonFloat(polygon);
    });
    if (k > 1)
        FinishSupersample(big, k, *target);
}

void ImageLayer::DrawTrackingPoints(XGraphics* graphics)
{
    graphics->SetBezierTolerance(2.0f);
    graphics->SetSmoothing(true);
    graphics->SetColorStruct(EditorColInac());
    graphics->DrawOriginMarker(fOrigin.x, fOrigin.y);
    for (auto& point : fTrackingPoints) {
        // Both the start and the last frame of a point still show it.
        if (fCurFrame < point->fStartFrame || fCurFrame > point->fLastFrame)
            continue;
        const QV_Vector2 value = point->fAnimPos.GetValue(fCurFrame);
        QV_Vector2 c, rc, rs;
        ImageToLayer(value, c);
        // The radii are in picture pixels, so a point that far to the right is converted too and
        // the distance measured in layer units. Where 480 pixels span 2 units, a radius of 12
        // becomes 0.05.
        ImageToLayer(QV_Vector2 { value.x + float(point->fCompareRadius), value.y }, rc);
        ImageToLayer(QV_Vector2 { value.x + float(point->fSearchRadius), value.y }, rs);
        const float compare = std::hypot(rc.x - c.x, rc.y - c.y);
        const float search = std::hypot(rs.x - c.x, rs.y - c.y);
        const rgb_color outline = point->fSelected ? EditorColSel() : rgb_color { 0, 0, 0, 255 };
        graphics->SetColor(255, 255, 255, 64);
        graphics->FillCircle(compare, c.x, c.y);
        graphics->SetColor(0, 0, 0, 64);
        graphics->FillCircle(search, c.x, c.y);
        graphics->SetColorStruct(outline);
        graphics->DrawLine(c.x - search, c.y, c.x + search, c.y);
        graphics->DrawLine(c.x, c.y - search, c.x, c.y + search);
        // A wide white ring goes under the thin coloured one drawn next, leaving a light edge that
        // keeps the circles visible on dark pictures.
        graphics->SetPenWidth(2);
        graphics->SetColor(255, 255, 255, 255);
        graphics->FrameCircle(compare, c.x, c.y);
        graphics->FrameCircle(search, c.x, c.y);
        graphics->SetPenWidth(1);
        graphics->SetColorStruct(outline);
        graphics->FrameCircle(compare, c.x, c.y);
        graphics->FrameCircle(search, c.x, c.y);
    }
}
