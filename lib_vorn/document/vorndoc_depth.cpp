// The drawing order of the top-level layers and the outside (orbit) views of the canvas views.

#include <cmath>
#include <vector>

#include "depth_order.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Orders a document's top-level layers for drawing back to front, and keeps for each view slot an
// orbiting eye that can replace the document camera. SetCurrentView picks the slot, and the
// outside-view methods here then read or write that slot's on flag, pitch, yaw, distance and
// centre. DepthSort asks DepthSortViewer for the eye and direction, turns each layer's placed
// origin into a depth key and rearranges fDepthLayers, leaving fLayers alone. Since the eye
// decides the order, EnableOutsideView ends by sorting again.
constexpr float kDefaultCameraDistance = 1.7321f;
// 60 degrees, in radians.
constexpr float kOutsideFieldOfView = 1.0471976f;

// Where the orbit puts the eye relative to its centre.
QV_Vector3 OrbitOffset(float pitch, float yaw, float distance)
{
    // Negative pitch lifts the eye: pitch -45 degrees, yaw 45 degrees and distance 5 give about
    // (2.5, 3.54, 2.5), whose length is again 5.
    return QV_Vector3 { distance * std::cos(pitch) * std::sin(yaw), -distance * std::sin(pitch),
        distance * std::cos(pitch) * std::cos(yaw) };
}

float Dot(const QV_Vector3& a, const QV_Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const QV_Vector3& v)
{
    return std::sqrt(Dot(v, v));
}

// The layer's origin as its full transform at the frame places it, without the divide by w.
QV_Vector3 PlacedOrigin(VornLayer* layer, int32_t frame, VornDoc* doc)
{
    QV_Matrix full;
    layer->GetFullTransform(frame, full, doc);
    QV_Vector3 p { layer->fOrigin.x, layer->fOrigin.y, 0 };
    full.TransformAffine(p);
    return p;
}

} // namespace

void DepthSortViewer(VornDoc* doc, QV_Vector3& eye, QV_Vector3& direction)
{
    if (!doc) {
        eye = QV_Vector3 { 0, 0, kDefaultCameraDistance };
        direction = QV_Vector3 { 0, 0, -1 };
        return;
    }
    const int32_t slot = doc->fViewSlot;
    if (doc->fOutsideViewOn[slot]) {
        // The eye the outside view shows: the orbit offset from its centre, as in
        // GetOutsideViewMatrix.
        const QV_Vector3& center = doc->fOutsideCenter[slot];
        const QV_Vector3 offset
            = OrbitOffset(doc->fOutsidePitch[slot], doc->fOutsideYaw[slot], doc->fOutsideDistance[slot]);
        eye = QV_Vector3 { center.x + offset.x, center.y + offset.y, center.z + offset.z };
        direction = QV_Vector3 { center.x - eye.x, center.y - eye.y, center.z - eye.z };
        direction.NormMe();
        return;
    }
    // The camera channels are read at their present value, not evaluated for a frame, so they must
    // already stand at the current frame.
    eye = doc->fCameraTrack.value;
    const float p = doc->fCameraPanTilt.value.x, q = doc->fCameraPanTilt.value.y;
    // With pan and tilt both 0 this is (0, 0, -1), looking down negative z.
    direction = QV_Vector3 { -std::cos(p) * std::sin(q), std::sin(p), -std::cos(p) * std::cos(q) };
    direction.NormMe();
}

void VornDoc::DepthSort()
{
    QV_Vector3 eye, direction;
    DepthSortViewer(this, eye, direction);
    const int32_t n = fDepthLayers.fCount;
    // Without a depth sort the keys would go unused: each takes a full transform, and the tree
    // is sorted again at every layer added, moved or taken out.
    std::vector<float> keys(size_t(fDepthSort && n > 0 ? n : 0));
    for (int32_t i = 0; i < n; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fDepthLayers.fItems[i]);
        if (fDepthSort) {
            QV_Vector3 p = PlacedOrigin(layer, fCurFrame, this);
            p = QV_Vector3 { p.x - eye.x, p.y - eye.y, p.z - eye.z };
            // Distance counts sideways offset, depth along the view does not: an offset of (3, 0,
            // -4) seen along (0, 0, -1) gives 5 by distance and 4 by depth. The direction must
            // have unit length for the latter.
            keys[size_t(i)] = fDistanceSort ? Length(p) : Dot(direction, p);
        }
        // Groups are visited even when the document's own sort is off, which is why the early
        // return comes after this loop.
        if (IsPlainGroupType(layer->LayerType()))
            static_cast<GroupLayer*>(layer)->DepthSort(this);
    }
    if (!fDepthSort)
        return;
    // Farther layers (larger keys) move towards index 0 and are drawn first. Camera-immune
    // layers keep their places and the others are sorted among the remaining places.
    std::vector<int32_t> places;
    std::vector<float> sortedKeys;
    for (int32_t i = 0; i < n; i++) {
        if (!static_cast<VornLayer*>(fDepthLayers.fItems[i])->fImmuneToCamera) {
            places.push_back(i);
            sortedKeys.push_back(keys[size_t(i)]);
        }
    }
    // The pointers are copied out first because the loop below overwrites the same places it would
    // otherwise still have to read.
    std::vector<void*> layers;
    for (int32_t place : places)
        layers.push_back(fDepthLayers.fItems[place]);
    const std::vector<int32_t> order = DepthOrder(sortedKeys);
    // order[k] is an index into the sortable layers, not into fDepthLayers. With A (key 1), an
    // immune B and C (key 3), places is {0, 2}, order is {1, 0} and the result is C, B, A.
    for (size_t k = 0; k < places.size(); k++)
        fDepthLayers.fItems[places[k]] = layers[size_t(order[k])];
}

void VornDoc::SetCurrentView(QV_View* view)
{
    fCurrentView = view;
    int32_t taken = -1;
    for (int32_t slot = 0; slot < kViewSlots; slot++) {
        if (fSlotViews[slot] == view) {
            fViewSlot = slot;
            return;
        }
        // The first free slot is only remembered here, since the view may still be found in a
        // later one.
        if (taken < 0 && !fSlotViews[slot])
            taken = slot;
    }
    // With every slot taken, all are released and the view gets slot 0. Other views claim a slot
    // anew when they next become current, and start with their outside view off.
    if (taken < 0) {
        for (int32_t slot = 0; slot < kViewSlots; slot++)
            fSlotViews[slot] = nullptr;
        taken = 0;
    }
    fViewSlot = taken;
    fSlotViews[taken] = view;
    fOutsideViewOn[taken] = false;
}

void VornDoc::EnableOutsideView(bool on)
{
    const int32_t slot = fViewSlot;
    // Without 3D the request is overridden to off, whatever was asked.
    if (!fAllow3D) {
        fOutsideViewOn[slot] = false;
        DepthSort();
        return;
    }
    fOutsideViewOn[slot] = on;
    if (on) {
        fOutsidePitch[slot] = -0.7853982f;
        fOutsideYaw[slot] = 0.7853982f;
        fOutsideDistance[slot] = 5;
        fOutsideCenter[slot] = QV_Vector3 { 0, 0, 0 };
        // The bounds start inverted so that the first point taken sets both ends.
        QV_Vector3 low { 1000000, 1000000, 1000000 }, high { -1000000, -1000000, -1000000 };
        auto take = [&low, &high](const QV_Vector3& p) {
            low = QV_Vector3 { std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z) };
            high = QV_Vector3 { std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z) };
        };
        for (int32_t i = 0; i < fLayers.fCount; i++) {
            VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
            if (layer->fVisible && !layer->fImmuneToCamera)
                take(PlacedOrigin(layer, fCurFrame, this));
        }
        take(QV_Vector3 { 0, 0, 0 });
        const QV_Vector3 camera = fCameraTrack.GetValue(fCurFrame);
        take(camera);
        // The camera's mirror image keeps the box centred on the origin when no layer reaches
        // beyond it.
        take(QV_Vector3 { -camera.x, -camera.y, -camera.z });
        fOutsideCenter[slot]
            = QV_Vector3 { (low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2 };
        // The box diagonal plus 2, so the distance stays above zero even if all points coincide.
        // Camera (0, 0, 2) and one layer at (3, 0, 0) give centre (1.5, 0, 0), diagonal 5 and
        // distance 7.
        fOutsideDistance[slot] = Length(QV_Vector3 { high.x - low.x, high.y - low.y, high.z - low.z }) + 2;
    }
    DepthSort();
}

bool VornDoc::GetOutsideView(QV_Vector3& center, float& pitch, float& yaw, float& distance) const
{
    center = fOutsideCenter[fViewSlot];
    pitch = fOutsidePitch[fViewSlot];
    yaw = fOutsideYaw[fViewSlot];
    distance = fOutsideDistance[fViewSlot];
    // The orbit values are filled in even when the view is off; the result tells whether they
    // apply.
    return fOutsideViewOn[fViewSlot];
}

void VornDoc::GetOutsideViewMatrix(QV_Matrix& matrix) const
{
    matrix.Identity();
    const int32_t slot = fViewSlot;
    // With the outside view off the caller gets the identity matrix.
    if (!fOutsideViewOn[slot])
        return;
    const QV_Vector3& center = fOutsideCenter[slot];
    const QV_Vector3 offset = OrbitOffset(fOutsidePitch[slot], fOutsideYaw[slot], fOutsideDistance[slot]);
    const QV_Vector3 eye { center.x + offset.x, center.y + offset.y, center.z + offset.z };
    matrix.Perspective(kOutsideFieldOfView, 0.1f, 10000, 1);
    matrix.LookAt(eye, center);
}
