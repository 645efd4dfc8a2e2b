/*
 * Turns mouse input into tool events or camera moves, and fits the camera to points, the document
 * frame or given orbit angles. The press decides which kind of drag begins and sets its flag;
 * moves and the release follow that flag until the release clears it. Camera drags work from
 * values saved at the press, so each move method relies on its press step having run.
 * ScreenToWorld inverts the one matrix that joins pan, zoom and rotation, and the pan, rotate and
 * zoom box steps build on it, as does Point2Vec, which goes on into layer space.
 */
#include <algorithm>
#include <cmath>

#include "app_prefs.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "m_mesh.h"
#include "m_point.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "panel_updates_held.h"
#include "qv_keys.h"
#include "qv_message.h"
#include "script.h"
#include "script_events.h"
#include "script_interface.h"
#include "view_fit.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// An eighth of a turn (45 degrees), the step a rotate drag snaps to.
constexpr float kQuarterStep = 0.7853982f;
// 0.01 radians short of a right angle: an orbit drag stops before it looks straight up or down.
constexpr float kPitchLimit = 1.5607964f;

// Also catches the zero and negative products of a long drag to the left or a large wheel
// distance: they end at kMinZoom.
float ClampZoom(float zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

} // namespace

// Maps world to pixels. The step written last acts first: pan, zoom, rotation, then the scale to
// pixels with y turned downwards, then the move to the centre. In an 800 by 600 image with no pan
// or rotation and zoom 1, world (0, 1) lands on pixel (400, 0). As the pan acts first, it is in
// world units and the centre of the view shows the point (-fPanX, -fPanY).
void CanvasView::CameraMatrix(QV_Matrix& out) const
{
    // The view's own size stands in while the offscreen image has no pixels.
    const QV_Point size = fOffscreen.buffer.pixels ? QV_Point { fOffscreen.buffer.width, fOffscreen.buffer.height } : Size();
    const float halfHeight = float(size.y) * 0.5f;
    out.Identity();
    out.Translate(float(size.x) * 0.5f, halfHeight, 0);
    out.Scale(halfHeight, -halfHeight, 1);
    if (std::fabs(fGraphics.fRotation) > 1e-6f)
        out.Rotate(Z_AXIS, fGraphics.fRotation);
    out.Scale(fGraphics.fZoom, fGraphics.fZoom, 1);
    out.Translate(fGraphics.fPanX, fGraphics.fPanY, 0);
}

// The matrix is built anew at each call, so points to be compared must all be converted before the
// pan, zoom or rotation changes.
QV_Vector2 CanvasView::ScreenToWorld(const QV_Point& pt) const
{
    QV_Matrix inverse;
    CameraMatrix(inverse);
    inverse.Invert();
    QV_Vector2 world { float(pt.x), float(pt.y) };
    inverse.Transform(world);
    return world;
}

bool CanvasView::SpaceHeld() const
{
    // The cast gives null for no holder or one of another kind; the space bar then counts as not
    // held.
    auto* main = dynamic_cast<MainLayer*>(HoldingLayer());
    return main && main->fSpaceHeld;
}

// Leaves startPt and startVec alone, so that moves and the release still carry those of the press.
void CanvasView::FillMouseEvent(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    fMouseEvent->pt = QV_Point { x, y };
    fMouseEvent->vec = Point2Vec(fMouseEvent->pt, nullptr);
    fMouseEvent->shiftKey = (modifiers & MODIFIER_SHIFT) != 0;
    fMouseEvent->ctrlKey = (modifiers & MODIFIER_CTRL) != 0;
    fMouseEvent->altKey = (modifiers & MODIFIER_ALT) != 0;
    fMouseEvent->penPressure = 0;
    float pressure = 0;
    if (message && message->FindFloat("pressure", pressure))
        fMouseEvent->penPressure = pressure;
}

void CanvasView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    // As for a move: the tool's press may ask for the canvas more than once.
    CanvasDrawingHeld drawing;
    // Locals are destroyed in reverse order: the panel hold ends first, the drawing hold last.
    PanelUpdatesHeld panels;
    if (fDoc)
        fDoc->SetCurrentView(this);
    fModifiers = modifiers;
    if (button != 2 && !SpaceHeld()) {
        // Set even when there is no tool to call; the release clears it either way.
        fToolDrag = true;
        ToolScript* tool = CurrentTool();
        if (!tool || !fDoc)
            return;
        FillMouseEvent(x, y, modifiers, message);
        fMouseEvent->startPt = fMouseEvent->pt;
        fMouseEvent->startVec = fMouseEvent->vec;
        ScriptInterface record(fDoc, this);
        tool->OnMouseDown(&record, fMouseEvent);
        return;
    }
    const QV_Point pt { x, y };
    // Shift is tested before Ctrl, so both together zoom.
    if (modifiers & MODIFIER_SHIFT) {
        fZoomDrag = true;
        ZoomDown(pt);
        return;
    }
    fDragStart = fDragCurrent = pt;
    if (modifiers & MODIFIER_CTRL) {
        fRotateDrag = true;
        fDragBaseAngle = fGraphics.fRotation;
    } else {
        fPanDrag = true;
        fDragBasePanX = fGraphics.fPanX;
        fDragBasePanY = fGraphics.fPanY;
    }
}

void CanvasView::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    // However often a move's handling asks for the canvas (a tool's redraw, the selection it
    // changes, the views it pans), it is drawn once, after it.
    CanvasDrawingHeld drawing;
    PanelUpdatesHeld panels;
    if (fDoc)
        fDoc->SetCurrentView(this);
    fModifiers = modifiers;
    const QV_Point pt { x, y };
    // The drag chosen at the press goes on even if the modifier keys change; the new ones reach it
    // through fModifiers.
    if (fPanDrag) {
        PanMoved(pt);
        return;
    }
    if (fZoomDrag) {
        ZoomMoved(pt);
        return;
    }
    if (fRotateDrag) {
        RotateMoved(pt);
        return;
    }
    ToolScript* tool = CurrentTool();
    // Without a press, only a tool with fNonDragMouseMove set hears of moves.
    if (!fToolDrag && !(tool && tool->fNonDragMouseMove))
        return;
    if (!tool || !fDoc)
        return;
    FillMouseEvent(x, y, modifiers, message);
    ScriptInterface record(fDoc, this);
    tool->OnMouseMoved(&record, fMouseEvent);
}

void CanvasView::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    (void)button;
    CanvasDrawingHeld drawing;
    PanelUpdatesHeld panels;
    if (fDoc)
        fDoc->SetCurrentView(this);
    fModifiers = modifiers;
    if (fPanDrag || fZoomDrag || fRotateDrag) {
        // ZoomUp draws only for the zoom box; a plain zoom drag was already drawn by its last
        // move.
        if (fZoomDrag)
            ZoomUp(QV_Point { x, y });
        else
            DrawMe();
        fPanDrag = fZoomDrag = fRotateDrag = false;
        return;
    }
    if (!fToolDrag)
        return;
    ToolScript* tool = CurrentTool();
    if (tool && fDoc) {
        FillMouseEvent(x, y, modifiers, message);
        {
            // The inner block destroys the record before the messages are posted.
            ScriptInterface record(fDoc, this);
            tool->OnMouseUp(&record, fMouseEvent);
        }
        // The main layer redraws the other views and refreshes the bars and panels.
        PostMessage(MSG_REDRAW_OTHER_VIEWS);
        PostMessage(MSG_UPDATE_CONTROLS);
    }
    fToolDrag = false;
}

void CanvasView::MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    CanvasDrawingHeld drawing;
    (void)x;
    (void)y;
    (void)message;
    if (fDoc)
        fDoc->SetCurrentView(this);
    fModifiers = modifiers;
    // A distance of 1 multiplies the zoom by 0.8, -1 by 1.2. The pointer's place plays no part:
    // the world point at the centre stays there.
    fGraphics.fZoom = ClampZoom(fGraphics.fZoom * (1 - 0.2f * distance));
    DrawMe();
}

void CanvasView::PanMoved(const QV_Point& pt)
{
    fDragCurrent = pt;
    // Both ends go through the same camera, so the pan made so far cancels out of their
    // difference, which is added to the pan of the press. At zoom 2 in an image 600 pixels high,
    // 150 pixels are 150 / 300 / 2 = 0.25 units.
    const QV_Vector2 from = ScreenToWorld(fDragStart);
    const QV_Vector2 to = ScreenToWorld(pt);
    fGraphics.fPanX = fDragBasePanX + (to.x - from.x);
    fGraphics.fPanY = fDragBasePanY + (to.y - from.y);
    DrawMe();
}

namespace {

// A dotted inverted frame: drawing it twice leaves the picture as it was.
void RubberBand(QV_BaseImage& image, const QV_Point& a, const QV_Point& b)
{
    QV_Graphics plain;
    if (plain.SetRaster(&image.buffer) != 0)
        return;
    plain.SelectionRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), false);
}

} // namespace

void CanvasView::ZoomDown(const QV_Point& pt)
{
    fStartValue = fGraphics.fZoom;
    fDragStart = fDragCurrent = pt;
    // An empty band for the first move to cancel, as ZoomMoved begins by inverting the previous
    // one.
    if (gPrefs.zoomBox)
        RubberBand(fOffscreen, pt, pt);
}

void CanvasView::ZoomMoved(const QV_Point& pt)
{
    if (gPrefs.zoomBox) {
        // Inverting the old band again removes it, so this must come before fDragCurrent changes.
        // The layers are not redrawn; Refresh just shows the altered image.
        RubberBand(fOffscreen, fDragStart, fDragCurrent);
        fDragCurrent = pt;
        RubberBand(fOffscreen, fDragStart, pt);
        Refresh();
        return;
    }
    fDragCurrent = pt;
    const QV_Point size = Size();
    const float width = float(fOffscreen.buffer.pixels ? fOffscreen.buffer.width : size.x);
    const float dx = float(pt.x - fDragStart.x);
    // Dragging right zooms in twice as fast as dragging left zooms out.
    const float factor = dx > 0 ? 1 + 3 * dx / width : 1 + 1.5f * dx / width;
    // Worked from the zoom of the press: at a width of 800, 200 pixels to the right give 1.75
    // times that zoom, 200 to the left 0.625 times.
    fGraphics.fZoom = ClampZoom(fStartValue * factor);
    DrawMe();
}

void CanvasView::ZoomUp(const QV_Point& pt)
{
    (void)pt;
    if (!gPrefs.zoomBox)
        return;
    // Both corners are read before the pan moves the camera under them.
    const QV_Vector2 w0 = ScreenToWorld(fDragStart);
    const QV_Vector2 w1 = ScreenToWorld(fDragCurrent);
    fGraphics.fPanX = -(w0.x + w1.x) / 2;
    fGraphics.fPanY = -(w0.y + w1.y) / 2;
    // The view is 2 / zoom units high, so the box's diagonal comes to fill its height: corners (0,
    // 0) and (0.3, 0.4) give a diagonal of 0.5 and zoom 4.
    const float diagonal = std::hypot(w1.x - w0.x, w1.y - w0.y);
    // A click without movement has no box: the closest look there is.
    fGraphics.fZoom = diagonal > 0 ? ClampZoom(2 / diagonal) : kMaxZoom;
    DrawMe();
}

void CanvasView::RotateMoved(const QV_Point& pt)
{
    // The world point at the centre of the view, about which the angle is measured.
    const QV_Vector2 c { -fGraphics.fPanX, -fGraphics.fPanY };
    QV_Vector2 a = ScreenToWorld(fDragCurrent);
    QV_Vector2 b = ScreenToWorld(pt);
    a = QV_Vector2 { a.x - c.x, a.y - c.y };
    b = QV_Vector2 { b.x - c.x, b.y - c.y };
    fDragCurrent = pt;
    // The signed angle from a to b, by their cross and dot products; summing small steps lets a
    // drag pass half a turn without a jump. The sum stays unsnapped, so slow moves still add up: a
    // sum of 1.0 shows as 0.785 when snapped.
    fDragBaseAngle += std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    fGraphics.fRotation
        = (fModifiers & 1) ? std::round(fDragBaseAngle / kQuarterStep) * kQuarterStep : fDragBaseAngle;
    DrawMe();
}

void CanvasView::OrbitDown(const QV_Point& pt)
{
    fDragStart = fDragCurrent = pt;
    if (!fDoc)
        return;
    fDoc->SetCurrentView(this);
    // Enabled before the angles are read below, so that the drag starts from those of the view now
    // shown.
    if (!fDoc->IsOutsideViewEnabled()) {
        fDoc->EnableOutsideView(true);
        fGraphics.fPanX = fGraphics.fPanY = 0;
        fGraphics.fZoom = 1;
        DrawMe();
    }
    QV_Vector3 centre;
    float pitch = 0, yaw = 0, distance = 0;
    fDoc->GetOutsideView(centre, pitch, yaw, distance);
    fDragBasePanX = pitch;
    fDragBasePanY = yaw;
    fStartValue = distance;
}

void CanvasView::OrbitMoved(const QV_Point& pt)
{
    fDragCurrent = pt;
    if (!fDoc)
        return;
    fDoc->SetCurrentView(this);
    const QV_Point size = fOffscreen.buffer.pixels ? QV_Point { fOffscreen.buffer.width, fOffscreen.buffer.height } : Size();
    float pitch = fDragBasePanX, yaw = fDragBasePanY, distance = fStartValue;
    if (fModifiers & 4) {
        // Dragging up moves away: from a distance of 4, 150 pixels up in a height of 600 give 5.
        // The floor keeps the distance above zero.
        distance = std::max(kMinZoom, distance + distance * float(fDragStart.y - pt.y) / float(size.y));
    } else {
        // The full height is half a turn of pitch, the full width a whole turn of yaw.
        pitch = std::clamp(pitch - float(pt.y - fDragStart.y) * float(M_PI) / float(size.y), -kPitchLimit, kPitchLimit);
        yaw = yaw - float(pt.x - fDragStart.x) * 2 * float(M_PI) / float(size.x);
    }
    const int32_t slot = fDoc->fViewSlot;
    fDoc->fOutsidePitch[slot] = pitch;
    fDoc->fOutsideYaw[slot] = yaw;
    fDoc->fOutsideDistance[slot] = distance;
    // The layers are drawn in depth order, so they are sorted for the new camera before the
    // drawing.
    fDoc->DepthSort();
    DrawMe();
}

QV_Vector2 CanvasView::Point2Vec(const QV_Point& pt, const QV_Matrix* layerTransform)
{
    const QV_Vector2 w = ScreenToWorld(pt);
    QV_Matrix m;
    if (layerTransform) {
        m = *layerTransform;
    } else if (fDoc && fDoc->GetSelectedLayer()) {
        fDoc->GetSelectedLayer()->GetFullTransform(fDoc->CurFrame(), m, fDoc);
    }
    QV_Matrix inverse = m;
    inverse.Invert();
    if (!fDoc || !fDoc->fAllow3D) {
        QV_Vector2 v = w;
        inverse.Transform(v);
        return v;
    }
    // The view ray through w meets the layer's plane where the plane's normal says.
    QV_Vector3 p[3] = { { 0, 0, 0 }, { 0.01f, 0, 0 }, { 0, 0.01f, 0 } };
    // The layer's origin and two nearby points on its axes, carried into world space, span its
    // plane; their cross product gives the normal.
    for (QV_Vector3& v : p)
        m.TransformHomo(v);
    const QV_Vector3 u { p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z };
    const QV_Vector3 v { p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z };
    QV_Vector3 n { u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x };
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0)
        n = QV_Vector3 { n.x / length, n.y / length, n.z / length };
    const float dot = n.x * p[0].x + n.y * p[0].y + n.z * p[0].z;
    // Solves the plane's equation for z at w. For a plane where z equals x, w.x = 0.4 gives z =
    // 0.4. A plane seen edge-on has no single answer and takes 0.
    const float z = std::fabs(n.z) > 1e-12f ? (dot - n.x * w.x - n.y * w.y) / n.z : 0;
    float h[4] = { w.x, w.y, z, 1 };
    inverse.Transform4(h);
    // A negative divisor would mirror the point through the origin; the tiny positive one sends it
    // far out on its own side.
    const float ww = h[3] < 0 ? 1e-6f : h[3];
    if (ww == 0)
        return QV_Vector2 { 0, 0 };
    return QV_Vector2 { h[0] / ww, h[1] / ww };
}

void CanvasView::ResetView(int32_t mode)
{
    if (!fDoc)
        return;
    fDoc->SetCurrentView(this);
    fDoc->EnableOutsideView(false);
    fGraphics.fRotation = 0;
    const float aspect = float(fDoc->Width()) / float(fDoc->Height());
    float left = -aspect, right = aspect, bottom = -1, top = 1;
    VornLayer* layer = fDoc->GetSelectedLayer();
    if (mode < kFitDocumentFrame && layer && layer->LayerType() == LT_VECTOR) {
        M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        if (mesh->GetNumPoints() >= 2) {
            QV_Matrix m;
            layer->GetFullTransform(fDoc->CurFrame(), m, fDoc);
            // Goes down from the asked mode until a pass counts at least two points, so too small
            // a selection falls back to the layer's points.
            for (int32_t pass = mode; pass >= kFitLayerPoints; pass--) {
                int32_t count = 0;
                for (int32_t i = 0; i < mesh->GetNumPoints(); i++) {
                    M_Point* point = mesh->GetPoint(i);
                    if (!point || (pass == kFitSelectedPoints && !point->fSelected))
                        continue;
                    QV_Vector2 p = point->fPos;
                    m.Transform(p);
                    // The first point replaces the bounds, dropping the document frame or what an
                    // earlier pass left.
                    if (count++ == 0) {
                        left = right = p.x;
                        bottom = top = p.y;
                    } else {
                        left = std::min(left, p.x);
                        right = std::max(right, p.x);
                        bottom = std::min(bottom, p.y);
                        top = std::max(top, p.y);
                    }
                }
                if (count >= 2)
                    break;
            }
        }
    }
    fGraphics.fPanX = -(left + right) / 2;
    fGraphics.fPanY = -(bottom + top) / 2;
    const float hw = (right - left) / 2, hh = (top - bottom) / 2;
    const QV_Point size = Size();
    // Points in one horizontal or vertical line have no box to divide by.
    if (hw == 0 || hh == 0 || size.y <= 0)
        fGraphics.fZoom = 0.9f;
    else
        fGraphics.fZoom = std::max(kMinZoom, 0.9f * std::min((float(size.x) / float(size.y)) / hw, 1 / hh));
    // Only the view changed: a view fitted as it stood takes the layers from their picture.
    fSelectionOnly = true;
    DrawMe();
    fSelectionOnly = false;
}

void CanvasView::SetCameraAngles(float pitch, float yaw)
{
    if (!fDoc)
        return;
    fDoc->SetCurrentView(this);
    // Switched off first so that the enabling takes place even if the outside view was already on.
    fDoc->EnableOutsideView(false);
    fDoc->EnableOutsideView(true);
    fGraphics.fPanX = fGraphics.fPanY = 0;
    fGraphics.fZoom = 1;
    QV_Vector3 centre;
    float oldPitch = 0, oldYaw = 0, distance = 0;
    // The old angles are read only to get the distance along with them.
    if (fDoc->GetOutsideView(centre, oldPitch, oldYaw, distance)) {
        fDoc->fOutsidePitch[fDoc->fViewSlot] = pitch;
        fDoc->fOutsideYaw[fDoc->fViewSlot] = yaw;
        fDoc->fOutsideDistance[fDoc->fViewSlot] = distance;
    }
    DrawMe();
}
