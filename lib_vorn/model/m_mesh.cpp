/*
 * Owns the points, curves, shapes and groups of a drawing in four growable tables and keeps the
 * links between them right. Everything is linked by index: a curve lists its points, a point lists
 * its memberships as curve and position, a shape names curves and segments, and a group lists
 * points. Removing a point or curve therefore means dropping what names it and then lowering every
 * higher index. Deletions can cascade, from a point to shapes and curves, and RemoveDegenerates
 * then clears whatever was left without use. LinksAreConsistent checks that curves and points
 * agree about each other.
 */
#include "m_mesh.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "console_sink.h"
#include "each_range.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "mesh_memory.h"
#include "model_prefs.h"
#include "page_bytes.h"
#include "style_panel_refs.h"
#include "script_object_record.h"

namespace {

constexpr int32_t kInitialPointCapacity = 16;
constexpr int32_t kInitialListCapacity = 2;

// The object tables of a large mesh are megabytes that go with the mesh or with the next reading:
// in pages of their own past a small size (PageAllocator), so that they leave no hole the C
// library's heaps keep once the document is closed.
template <class T> T** NewArray(int32_t capacity)
{
    T** items = PageAllocator<T*>().allocate(size_t(capacity));
    // The allocator hands out raw storage, and the rest of the code relies on unused slots being
    // null.
    std::fill(items, items + capacity, nullptr);
    return items;
}

template <class T> void FreeArray(T** items, int32_t capacity)
{
    // The capacity must be the one the table was allocated with, because deallocate takes the size
    // from it.
    PageAllocator<T*>().deallocate(items, size_t(capacity));
}

// Can shrink as well as grow. With 10 items in 16 slots, a wish for 4 gives a table of 10. The
// objects are not touched, only the pointers to them are copied.
template <class T> void ResizeArray(T**& items, int32_t& capacity, int32_t count, int32_t wanted)
{
    if (wanted == capacity)
        return;
    // Never below the count: the slots past it are empty, the ones below it are not.
    wanted = std::max(wanted, count);
    T** resized = NewArray<T>(wanted);
    std::copy(items, items + count, resized);
    FreeArray(items, capacity);
    items = resized;
    capacity = wanted;
}

template <class T> void DeleteAll(T** items, int32_t capacity)
{
    for (int32_t i = 0; i < capacity; i++) {
        delete items[i];
        items[i] = nullptr;
    }
}

template <class T> int32_t IndexOf(T* const* items, int32_t count, const T* item)
{
    // Without this test a null item could match an empty slot.
    if (!item)
        return -1;
    // Most often the one just appended, as a path is built point by point: an object stands in
    // its list once, so the last slot answers without a walk of the whole list.
    if (count > 0 && items[count - 1] == item)
        return count - 1;
    for (int32_t i = 0; i < count; i++) {
        if (items[i] == item)
            return i;
    }
    return -1;
}

// Removes slot index of a list of count entries; later ones move down and the last slot empties.
template <class T> void CloseGap(T** items, int32_t& count, int32_t index)
{
    // With 5 entries and index 1, slots 2 to 4 move to 1 to 3, slot 4 becomes null and the count
    // is 4. The object itself is not deleted here, so callers do that first.
    std::copy(items + index + 1, items + count, items + index);
    items[--count] = nullptr;
}

QV_String NameOrEmpty(const char* name)
{
    return QV_String(name ? name : "");
}

bool EdgeTouchesPosition(int32_t segment, int32_t position, int32_t curvePoints)
{
    // A segment touches the position it starts at and the next one, wrapped round. In a curve of 5
    // points segment 4 touches positions 4 and 0. The sum is made in 64 bits so that a very large
    // segment number cannot overflow.
    return segment == position || (curvePoints > 0 && (int64_t(segment) + 1) % curvePoints == position);
}

} // namespace

M_Mesh::M_Mesh()
    : fCleanup(true)
    , fLonePending(false)
    , fLonePos()
    , fNumPoints(0)
    , fPointCapacity(kInitialPointCapacity)
    , fPoints(NewArray<M_Point>(kInitialPointCapacity))
    , fNumCurves(0)
    , fCurveCapacity(kInitialListCapacity)
    , fCurves(NewArray<M_Curve>(kInitialListCapacity))
    , fNumShapes(0)
    , fShapeCapacity(kInitialListCapacity)
    , fShapes(NewArray<M_Shape>(kInitialListCapacity))
    , fNumGroups(0)
    , fGroupCapacity(kInitialListCapacity)
    , fGroups(NewArray<M_PointGroup>(kInitialListCapacity))
    , fMemory(new MeshMemory)
    , fCleaning(false)
{
}

M_Mesh::~M_Mesh()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    // The objects must go while their tables still exist, and fMemory is released after both.
    Empty();
    FreeArray(fPoints, fPointCapacity);
    FreeArray(fCurves, fCurveCapacity);
    FreeArray(fShapes, fShapeCapacity);
    FreeArray(fGroups, fGroupCapacity);
    fMemory->Release();
}

void M_Mesh::Empty()
{
    // The script objects of a whole mesh are emptied in one pass at the end, not one by one.
    QV_ScriptObjectBatch scriptObjects;
    for (int32_t i = 0; i < fShapeCapacity; i++) {
        // gNewShapeProperties may point at a shape of this mesh, and would be left pointing at a
        // deleted one if it were not reset first.
        if (fShapes[i] && fShapes[i] == gNewShapeProperties)
            gNewShapeProperties = nullptr;
    }
    {
        // The inner braces end this scope before ReuseIfUnused is called, once all the deletions
        // are done.
        const MeshMemory::Giving giving(*fMemory);
        DeleteAll(fPoints, fPointCapacity);
        DeleteAll(fCurves, fCurveCapacity);
        DeleteAll(fShapes, fShapeCapacity);
        DeleteAll(fGroups, fGroupCapacity);
    }
    // The tables keep their capacity, so an emptied mesh can be filled again without allocating
    // them anew.
    fNumPoints = fNumCurves = fNumShapes = fNumGroups = 0;
    fMemory->ReuseIfUnused();
}

M_Point* M_Mesh::GetPoint(int32_t index)
{
    // The limit is the count and not the capacity, as slots past the count hold null.
    if (index < 0 || index >= fNumPoints) {
        PrintOutOfRange("M_Mesh:Point");
        return nullptr;
    }
    return fPoints[index];
}

M_Curve* M_Mesh::GetCurve(int32_t index)
{
    if (index < 0 || index >= fNumCurves) {
        PrintOutOfRange("M_Mesh:Curve");
        return nullptr;
    }
    return fCurves[index];
}

M_Shape* M_Mesh::GetShape(int32_t index)
{
    if (index < 0 || index >= fNumShapes) {
        PrintOutOfRange("M_Mesh:Shape");
        return nullptr;
    }
    return fShapes[index];
}

M_PointGroup* M_Mesh::GetGroup(int32_t index)
{
    if (index < 0 || index >= fNumGroups) {
        PrintOutOfRange("M_Mesh:Group");
        return nullptr;
    }
    return fGroups[index];
}

int32_t M_Mesh::GetPointID(const M_Point* point) const
{
    // The index is searched for and not stored in the point, and a deletion below it changes it. A
    // point that is null or not in the list gives -1.
    return IndexOf(fPoints, fNumPoints, point);
}

int32_t M_Mesh::GetCurveID(const M_Curve* curve) const
{
    return IndexOf(fCurves, fNumCurves, curve);
}

int32_t M_Mesh::GetShapeID(const M_Shape* shape) const
{
    return IndexOf(fShapes, fNumShapes, shape);
}

int32_t M_Mesh::GetGroupID(const M_PointGroup* group) const
{
    return IndexOf(fGroups, fNumGroups, group);
}

// The mesh takes the shape over and deletes it later, so the caller must not.
void M_Mesh::AddShape(M_Shape* shape)
{
    if (!shape)
        return;
    // Doubling keeps appending cheap, and the minimum of 1 gets a table of capacity 0 going again.
    if (fNumShapes == fShapeCapacity)
        ResizeShapes(std::max(2 * fShapeCapacity, 1));
    // Only a shape without a name gets a number: the fifth shape is named 5.
    if (ModelPrefInt("AutoNaming", 0) != 0 && shape->fName.IsEmpty())
        shape->fName.SetInt(fNumShapes + 1);
    shape->fMesh = this;
    fShapes[fNumShapes++] = shape;
}

M_Curve* M_Mesh::NewCurve()
{
    if (fNumCurves == fCurveCapacity)
        ResizeCurves(std::max(2 * fCurveCapacity, 1));
    M_Curve* curve = new M_Curve;
    // The mesh link and the table slot are set before the curve is returned, because
    // M_Curve::AddPoint needs both to find the indices of the curve and its points.
    curve->fMesh = this;
    fCurves[fNumCurves++] = curve;
    return curve;
}

void M_Mesh::ResizePoints(int32_t capacity)
{
    // ResizeArray changes the table pointer and the capacity through references, so earlier copies
    // of the table pointer are no longer valid afterwards.
    ResizeArray(fPoints, fPointCapacity, fNumPoints, capacity);
}

void M_Mesh::ResizeCurves(int32_t capacity)
{
    ResizeArray(fCurves, fCurveCapacity, fNumCurves, capacity);
}

void M_Mesh::ResizeShapes(int32_t capacity)
{
    ResizeArray(fShapes, fShapeCapacity, fNumShapes, capacity);
}

void M_Mesh::ResizeGroups(int32_t capacity)
{
    ResizeArray(fGroups, fGroupCapacity, fNumGroups, capacity);
}

// DeletePoint calls this at its end, and the cleanup itself calls DeletePoint. fCleaning makes
// such an inner call return at once, so the work stays in the one outer loop.
void M_Mesh::RemoveDegenerates()
{
    if (!fCleanup || fCleaning)
        return;
    fCleaning = true;
    // A curve deleted for having one point leaves that point on no curve: the rounds go on until
    // one of them finds nothing.
    while (HasDegenerates() && RemoveDegeneratesOnce()) { }
    fCleaning = false;
}

bool M_Mesh::HasDegenerates() const
{
    // The flag is atomic because the ranges may be looked at on several threads. Relaxed reads are
    // enough: they only let a range stop early once something has been found.
    std::atomic<bool> found { false };
    const auto look = [&found](int32_t count, const auto& degenerate) {
        ForEachRangeOrHere(count, kObjectsPerRun, [&found, &degenerate](int32_t first, int32_t end) {
            for (int32_t i = first; i < end && !found.load(std::memory_order_relaxed); i++) {
                if (degenerate(i))
                    found = true;
            }
        });
    };
    look(fNumPoints, [this](int32_t i) { return fPoints[i]->fNumCurves == 0; });
    look(fNumCurves, [this](int32_t i) { return fCurves[i]->fNumPoints < 2; });
    look(fNumShapes, [this](int32_t i) {
        const M_Shape* shape = fShapes[i];
        // A filled shape needs two edges, while an unfilled one can stand with a single edge.
        return (shape->fHasFill && shape->fNumEdges < 2) || shape->fNumEdges == 0;
    });
    // A group counts as degenerate when it is empty or when even one of its indices lies outside
    // the point list.
    for (int32_t i = 0; i < fNumGroups && !found; i++) {
        const M_PointGroup* group = fGroups[i];
        bool degenerate = group->fNumIndices == 0;
        for (int32_t j = 0; j < group->fNumIndices && !degenerate; j++)
            degenerate = group->fPointIndices[j] < 0 || group->fPointIndices[j] >= fNumPoints;
        found = degenerate;
    }
    return found;
}

// Tells whether anything was deleted, which is what lets the loop in RemoveDegenerates end. The
// tests must stay the same as those in HasDegenerates, or a round could be started with nothing to
// remove.
bool M_Mesh::RemoveDegeneratesOnce()
{
    bool deleted = false;
    // Each pass deletes the first degenerate object and looks again; what a deletion renumbers
    // lies after it, so the look goes on from the same index.
    for (int32_t i = 0; i < fNumPoints;) {
        if (fPoints[i]->fNumCurves == 0) {
            DeletePoint(i);
            deleted = true;
        } else {
            i++;
        }
    }
    // Curves follow points because deleting points shortens curves. Shapes come after that, since
    // DeleteCurve removes shapes as well, and points freed by a deleted curve wait for the next
    // round.
    for (int32_t i = 0; i < fNumCurves;) {
        if (fCurves[i]->fNumPoints < 2) {
            DeleteCurve(i);
            deleted = true;
        } else {
            i++;
        }
    }
    for (int32_t i = 0; i < fNumShapes;) {
        const M_Shape* shape = fShapes[i];
        if ((shape->fHasFill && shape->fNumEdges < 2) || shape->fNumEdges == 0) {
            DeleteShape(i);
            deleted = true;
        } else {
            i++;
        }
    }
    for (int32_t i = 0; i < fNumGroups;) {
        const M_PointGroup* group = fGroups[i];
        bool degenerate = group->fNumIndices == 0;
        for (int32_t j = 0; j < group->fNumIndices && !degenerate; j++)
            degenerate = group->fPointIndices[j] < 0 || group->fPointIndices[j] >= fNumPoints;
        if (degenerate) {
            DeleteGroup(i);
            deleted = true;
        } else {
            i++;
        }
    }
    return deleted;
}

// Works in a fixed order: shapes at a junction, entries on curves, group indices, the point
// itself, then the indices of the points after it. The group and curve steps need the old index,
// so the table is closed up only after them.
void M_Mesh::DeletePoint(int32_t index)
{
    if (index < 0 || index >= fNumPoints) {
        PrintOutOfRange("M_Mesh:DeletePoint");
        return;
    }
    M_Point* point = fPoints[index];

    // A junction takes the fillable shapes that meet at it along.
    if (point->fNumCurves > 1) {
        for (int32_t j = 0; j < point->fNumCurves; j++) {
            const int32_t k = point->fCurveIDs[j];
            const int32_t p = point->fCurvePositions[j];
            if (k < 0 || k >= fNumCurves)
                continue;
            const int32_t n = fCurves[k]->fNumPoints;
            // The walk goes downwards because DeleteShape moves later shapes down a place. Shapes
            // that may not be filled survive here and are adjusted through CurvePointDeleted
            // below.
            for (int32_t s = fNumShapes - 1; s >= 0; s--) {
                const M_Shape* shape = fShapes[s];
                if (!shape->fFillAllowed)
                    continue;
                for (int32_t e = 0; e < shape->fNumEdges; e++) {
                    if (shape->fEdgeCurves[e] == k && EdgeTouchesPosition(shape->fEdgeSegments[e], p, n)) {
                        DeleteShape(s);
                        // The shape is gone at this point, so its edges must not be read any
                        // further.
                        break;
                    }
                }
            }
        }
    }

    // Each round removes at least the first membership, so the loop ends. The membership is read
    // afresh every time because DeleteCurve can renumber the ones that remain.
    while (point->fNumCurves > 0) {
        const int32_t r = point->fCurveIDs[0];
        const int32_t p = point->fCurvePositions[0];
        M_Curve* curve = r >= 0 && r < fNumCurves ? fCurves[r] : nullptr;
        // A membership that names no existing entry is dropped without touching any curve.
        if (!curve || p < 0 || p >= curve->fNumPoints) {
            point->DeleteCurve(0);
            continue;
        }
        // The entries after p move down one place: so do the memberships that name them.
        for (int32_t q = p + 1; q < curve->fNumPoints; q++) {
            const int32_t id = curve->fPointIDs[q];
            if (id < 0 || id >= fNumPoints)
                continue;
            M_Point* later = fPoints[id];
            const int32_t j = later->FindCurveRef(r, q);
            if (j >= 0)
                later->fCurvePositions[j]--;
        }
        // The shapes are told while the curve still has the entry, so r and p still describe the
        // state they know.
        for (int32_t s = 0; s < fNumShapes; s++)
            fShapes[s]->CurvePointDeleted(r, p);
        curve->DeletePoint(p);
        point->DeleteCurve(0);
        // A single point makes no segment, so the curve goes too. DeleteCurve also strips the
        // memberships that still name it, including any held by this point.
        if (curve->fNumPoints < 2)
            DeleteCurve(r);
    }

    for (int32_t g = 0; g < fNumGroups; g++) {
        M_PointGroup* group = fGroups[g];
        int32_t* first = std::find(group->fPointIndices, group->fPointIndices + group->fNumIndices, index);
        group->RemoveIndexAt(int32_t(first - group->fPointIndices));
        // Later points are about to move down one place: when point 3 goes, an index of 5 becomes
        // 4.
        for (int32_t j = 0; j < group->fNumIndices; j++) {
            if (group->fPointIndices[j] > index)
                group->fPointIndices[j]--;
        }
    }

    delete point;
    CloseGap(fPoints, fNumPoints, index);
    // Each moved point finds its curve entries through its own memberships, so the curves need not
    // be searched. The range checks skip memberships that name no entry.
    for (int32_t i = index; i < fNumPoints; i++) {
        const M_Point* moved = fPoints[i];
        for (int32_t j = 0; j < moved->fNumCurves; j++) {
            const int32_t k = moved->fCurveIDs[j];
            const int32_t p = moved->fCurvePositions[j];
            if (k >= 0 && k < fNumCurves && p >= 0 && p < fCurves[k]->fNumPoints)
                fCurves[k]->fPointIDs[p] = i;
        }
    }
    // This comes last because it needs the links to be right again. During a running cleanup it
    // returns at once and leaves the rest to the outer loop.
    RemoveDegenerates();
}

// Removes the shapes that use the curve and the memberships that name it, then the curve, and
// finally lowers the higher curve indices. Points left on no curve are not deleted here;
// RemoveDegenerates finds them.
void M_Mesh::DeleteCurve(int32_t index)
{
    if (index < 0 || index >= fNumCurves) {
        PrintOutOfRange("M_Mesh:DeleteCurve");
        return;
    }
    // Going downwards keeps the remaining indices valid, as DeleteShape only moves shapes that
    // were already looked at.
    for (int32_t s = fNumShapes - 1; s >= 0; s--) {
        const M_Shape* shape = fShapes[s];
        if (std::find(shape->fEdgeCurves, shape->fEdgeCurves + shape->fNumEdges, index)
            != shape->fEdgeCurves + shape->fNumEdges)
            DeleteShape(s);
    }
    for (int32_t i = 0; i < fNumPoints; i++) {
        M_Point* point = fPoints[i];
        // This also runs downwards, since a point may be on the curve more than once and each
        // removal shortens its list.
        for (int32_t j = point->fNumCurves - 1; j >= 0; j--) {
            if (point->fCurveIDs[j] == index)
                point->DeleteCurve(j);
        }
    }

    delete fCurves[index];
    CloseGap(fCurves, fNumCurves, index);
    // After curve 2 is gone, the former curve 3 stands in slot 2, so references to 3 become 2. No
    // reference equal to the index is left, because the steps above removed them.
    for (int32_t s = 0; s < fNumShapes; s++) {
        M_Shape* shape = fShapes[s];
        for (int32_t e = 0; e < shape->fNumEdges; e++) {
            if (shape->fEdgeCurves[e] > index)
                shape->fEdgeCurves[e]--;
        }
    }
    for (int32_t i = 0; i < fNumPoints; i++) {
        M_Point* point = fPoints[i];
        for (int32_t j = 0; j < point->fNumCurves; j++) {
            if (point->fCurveIDs[j] > index)
                point->fCurveIDs[j]--;
        }
    }
}

void M_Mesh::DeleteShape(int32_t index)
{
    if (index < 0 || index >= fNumShapes) {
        PrintOutOfRange("M_Mesh:DeleteShape");
        return;
    }
    // The pointer is reset before the shape is deleted so that it never refers to freed memory.
    if (fShapes[index] == gNewShapeProperties)
        gNewShapeProperties = nullptr;
    delete fShapes[index];
    CloseGap(fShapes, fNumShapes, index);
}

// Walks from a position in both directions and marks the points that lie on this curve alone. Each
// walk stops at an open end or at a junction, which is not marked. The starting point is not
// marked here either; MarkDanglingPoints has done that.
void M_Mesh::MarkStrand(int32_t curveIndex, int32_t position, uint8_t* walked)
{
    if (curveIndex < 0 || curveIndex >= fNumCurves)
        return;
    const M_Curve* curve = fCurves[curveIndex];
    const int32_t n = curve->fNumPoints;
    if (position < 0 || position >= n)
        return;
    for (int32_t step : { 1, -1 }) {
        int32_t q = position;
        // The limit of n - 1 steps takes a walk once round a closed curve without reaching its
        // start again. On a ring of 5 points without junctions that is 4 steps each way.
        for (int32_t taken = 0; taken < n - 1; taken++) {
            q += step;
            if (q < 0 || q >= n) {
                if (!curve->fClosed)
                    break;
                q = WrapIndex(q, n);
            }
            const int32_t id = curve->fPointIDs[q];
            if (id < 0 || id >= fNumPoints || fPoints[id]->fNumCurves > 1)
                break;
            fPoints[id]->fDangling = true;
            walked[id] = 1;
        }
    }
}

// Starts from the ends of open curves, and from every unselected point if asked, then spreads the
// mark along the strands that lead away from them.
void M_Mesh::MarkDanglingPoints(bool fromUnselected)
{
    // Seeds are kept apart from fDangling because the walks below set that flag on other points as
    // well, and those must not turn into seeds.
    PageArray<uint8_t> seeds(size_t(fNumPoints), 0);
    ForEachRangeOrHere(fNumPoints, kObjectsPerRun, [this, fromUnselected, &seeds](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; i++) {
            M_Point* point = fPoints[i];
            bool seed = fromUnselected && !point->fSelected;
            if (!seed && point->fNumCurves == 1) {
                const int32_t k = point->fCurveIDs[0];
                const int32_t p = point->fCurvePositions[0];
                if (k >= 0 && k < fNumCurves && !fCurves[k]->fClosed)
                    seed = p == 0 || p == fCurves[k]->fNumPoints - 1;
            }
            seeds[size_t(i)] = seed ? 1 : 0;
            // This also clears a mark left by an earlier call. Each range writes only to its own
            // points, and the walks, which cross ranges, begin only after this pass.
            point->fDangling = seed;
        }
    });
    // A walk marks the whole strand it runs along, so a point on a single curve that an earlier
    // walk reached has nothing left to add: only walks that can reach new points are taken.
    PageArray<uint8_t> walked(size_t(fNumPoints), 0);
    for (int32_t i = 0; i < fNumPoints; i++) {
        const M_Point* point = fPoints[i];
        if (!seeds[size_t(i)] || (point->fNumCurves == 1 && walked[size_t(i)]))
            continue;
        // A junction that is a seed sends walks out along every curve it lies on, as an earlier
        // walk may have reached it from one side only.
        for (int32_t j = 0; j < point->fNumCurves; j++)
            MarkStrand(point->fCurveIDs[j], point->fCurvePositions[j], walked.data());
    }
}

void M_Mesh::MakeShapeNamesUnique()
{
    // Names of the shapes below the one being looked at, with how often each occurs.
    std::unordered_map<std::string, int32_t> below;
    for (int32_t i = 0; i < fNumShapes; i++)
        below[fShapes[i]->fName.CString()]++;
    // Going from the top down lets the lowest shape keep its name. Of three shapes called Arm, the
    // third finds two below it and becomes Arm 3, the second finds one and becomes Arm 2.
    for (int32_t e = fNumShapes - 1; e >= 1; e--) {
        M_Shape* shape = fShapes[e];
        const std::string name = shape->fName.CString();
        // The shape takes itself out of the count, so that the table covers only the shapes below
        // it.
        below[name]--;
        // Shapes without a name stay that way, however many there are.
        if (name.empty())
            continue;
        auto taken = [&below](const std::string& text) {
            auto found = below.find(text);
            return found != below.end() && found->second > 0;
        };
        int32_t k = 1 + below[name];
        if (k <= 1)
            continue;
        std::string candidate = name + " " + std::to_string(k);
        // If a shape below is already called Arm 3, the number goes on to 4 and further until no
        // shape below has the name.
        while (taken(candidate)) {
            k++;
            candidate = name + " " + std::to_string(k);
        }
        shape->fName = candidate.c_str();
    }
}

// First checks that every curve entry names a point and counts the entries, then checks every
// membership against its entry and counts those. Comparing the totals finds entries that no
// membership names.
bool M_Mesh::LinksAreConsistent() const
{
    std::atomic<bool> consistent { true };
    std::atomic<int64_t> entries { 0 };
    const auto countEntries = [&](int32_t first, int32_t end) {
        int64_t counted = 0;
        for (int32_t c = first; c < end && consistent.load(std::memory_order_relaxed); c++) {
            const M_Curve* curve = fCurves[c];
            if (!curve) {
                consistent = false;
                return;
            }
            for (int32_t q = 0; q < curve->fNumPoints; q++) {
                const int32_t id = curve->fPointIDs[q];
                if (id < 0 || id >= fNumPoints || !fPoints[id]) {
                    consistent = false;
                    return;
                }
            }
            counted += curve->fNumPoints;
        }
        // Each range adds its total once at the end, so one that stops early adds nothing.
        entries += counted;
    };
    // A run that failed added nothing to the count: it is made again here.
    if (!ForEachRange(fNumCurves, kObjectsPerRun, countEntries)) {
        entries = 0;
        countEntries(0, fNumCurves);
    }
    // The second pass reads curves without testing them for null, so it may run only after the
    // first has found them all present.
    if (!consistent)
        return false;
    // Every membership names an entry that names its point back, and no point holds one twice:
    // then memberships and entries pair up one to one exactly when there are as many of each.
    std::atomic<int64_t> memberships { 0 };
    const auto countMemberships = [&](int32_t first, int32_t end) {
        int64_t counted = 0;
        std::vector<int64_t> pairs;
        for (int32_t i = first; i < end && consistent.load(std::memory_order_relaxed); i++) {
            const M_Point* point = fPoints[i];
            if (!point) {
                consistent = false;
                return;
            }
            pairs.clear();
            for (int32_t j = 0; j < point->fNumCurves; j++) {
                const int32_t k = point->fCurveIDs[j];
                const int32_t p = point->fCurvePositions[j];
                // The curve index and the position are tested before they are used to reach the
                // entry, so the order of these conditions matters.
                if (k < 0 || k >= fNumCurves || p < 0 || p >= fCurves[k]->fNumPoints
                    || fCurves[k]->fPointIDs[p] != i) {
                    consistent = false;
                    return;
                }
                // The curve goes into the high 32 bits and the position into the low ones, so two
                // keys are equal only if both parts are. Sorting then puts duplicates side by
                // side.
                pairs.push_back(int64_t(k) << 32 | uint32_t(p));
            }
            std::sort(pairs.begin(), pairs.end());
            if (std::adjacent_find(pairs.begin(), pairs.end()) != pairs.end()) {
                consistent = false;
                return;
            }
            counted += point->fNumCurves;
        }
        memberships += counted;
    };
    if (!ForEachRange(fNumPoints, kObjectsPerRun, countMemberships)) {
        memberships = 0;
        countMemberships(0, fNumPoints);
    }
    // A curve entry whose point holds no membership for it passes both passes and shows only here,
    // as one entry more than there are memberships.
    return consistent && memberships == entries;
}

void M_Mesh::AddGroup(const char* name)
{
    const QV_String groupName = NameOrEmpty(name);
    int32_t selected = 0;
    for (int32_t i = 0; i < fNumPoints; i++)
        selected += fPoints[i]->fSelected ? 1 : 0;
    // With nothing selected no group is made, and an existing group of that name stays as it is.
    if (selected == 0)
        return;

    M_PointGroup* group = new M_PointGroup;
    group->fMesh = this;
    group->fName = groupName;
    group->fPointIndices = new int32_t[selected];
    for (int32_t i = 0; i < fNumPoints; i++) {
        // Points are taken in table order, so the indices are ascending and each occurs once. The
        // array has exactly as many places as were counted above.
        if (fPoints[i]->fSelected)
            group->fPointIndices[group->fNumIndices++] = i;
    }

    for (int32_t g = 0; g < fNumGroups; g++) {
        if (std::strcmp(fGroups[g]->fName.CString(), groupName.CString()) == 0) {
            // A group of the same name is replaced in its own slot, so the order and number of
            // groups do not change.
            delete fGroups[g];
            fGroups[g] = group;
            return;
        }
    }
    if (fNumGroups == fGroupCapacity)
        ResizeGroups(std::max(2 * fGroupCapacity, 1));
    fGroups[fNumGroups++] = group;
}

// Adds the group's points to the selection; points already selected elsewhere stay selected.
void M_Mesh::SelectGroup(int32_t index)
{
    if (index < 0 || index >= fNumGroups) {
        PrintOutOfRange("M_Mesh:SelectGroup");
        return;
    }
    const M_PointGroup* group = fGroups[index];
    for (int32_t j = 0; j < group->fNumIndices; j++) {
        const int32_t id = group->fPointIndices[j];
        // An index outside the point list is passed over without a console line.
        if (id >= 0 && id < fNumPoints)
            fPoints[id]->fSelected = true;
    }
}

void M_Mesh::SelectGroup(const char* name)
{
    if (!name)
        return;
    for (int32_t g = 0; g < fNumGroups; g++) {
        // The first group with the name is taken. If there is none, or the name is null, the
        // selection stays as it was.
        if (std::strcmp(fGroups[g]->fName.CString(), name) == 0) {
            SelectGroup(g);
            return;
        }
    }
}

void M_Mesh::DeleteGroup(int32_t index)
{
    if (index < 0 || index >= fNumGroups) {
        PrintOutOfRange("M_Mesh:DeleteGroup");
        return;
    }
    delete fGroups[index];
    // Later groups move down a place, so group indices held by a caller have to be looked up
    // again.
    CloseGap(fGroups, fNumGroups, index);
}

void M_Mesh::DeleteGroup(const char* name)
{
    // A null name counts as the empty name here, as in AddGroup, whereas SelectGroup ignores it.
    const QV_String groupName = NameOrEmpty(name);
    for (int32_t g = 0; g < fNumGroups; g++) {
        if (std::strcmp(fGroups[g]->fName.CString(), groupName.CString()) == 0) {
            DeleteGroup(g);
            return;
        }
    }
}
