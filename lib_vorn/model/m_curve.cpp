/*
 * Stores a curve as three parallel arrays, holding a mesh point index, a segment flag and a
 * curvature channel for each position, and works out Bezier segments from them. Positions in the
 * plane are never stored here: they are looked up through fMesh each time, so a curve has to be
 * adopted by a mesh before its points can be found. AddPoint and DeletePoint shift all three
 * arrays together; AddPoint also corrects the memberships held by the points, while DeletePoint
 * leaves those to its caller. BezierFrom is the single source of the shape, for drawing as well as
 * for sampling and the nearest point search. ReadRecord replaces the whole content and WriteRecord
 * writes the same layout.
 */
#include "m_curve.h"

#include <algorithm>

#include "console_sink.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_vec2.h"
#include "qv_iostream.h"
#include "record_limits.h"
#include "record_lines.h"
#include "script_object_record.h"

namespace {

constexpr int32_t kInitialCapacity = 16;
// A position is a point index, a flag and a channel record, each with a separator.
constexpr int32_t kMinPositionBytes = 6;

} // namespace

M_Curve::M_Curve()
    : fClosed(false)
    , fMesh(nullptr)
    , fNumPoints(0)
    , fCapacity(0)
    , fPointIDs(nullptr)
    , fSegmentOn(nullptr)
{
    // Reallocate releases the current arrays first, so the pointers must already be null when this
    // runs.
    MakeEmpty();
}

M_Curve::~M_Curve()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    Release();
}

void M_Curve::Release()
{
    if (fCurvature.fSlots) {
        // The walk covers the capacity and not just the points, since a spare slot may own a
        // channel too, such as one left there by DeletePoint.
        for (int32_t i = 0; i < fCapacity; i++)
            DeleteMeshObject(fCurvature.fSlots[i]);
    }
    FreeMeshBlock(fCurvature.fSlots);
    FreeMeshBlock(fPointIDs);
    FreeMeshBlock(fSegmentOn);
    fCurvature.fSlots = nullptr;
    fPointIDs = nullptr;
    fSegmentOn = nullptr;
}

// Replaces the arrays with empty ones of the capacity: every channel goes, the new slots are empty
// and every segment flag is 1.
void M_Curve::Reallocate(int32_t capacity)
{
    // This must come before fCapacity changes, because Release uses the old capacity to find every
    // channel.
    Release();
    fCapacity = capacity;
    fNumPoints = 0;
    fCurvature.fSlots = NewMeshArray<AnimVal*>(capacity);
    fPointIDs = NewMeshArray<int32_t>(capacity);
    fSegmentOn = NewMeshArray<uint8_t>(capacity);
    std::fill(fSegmentOn, fSegmentOn + capacity, uint8_t(1));
}

void M_Curve::MakeEmpty()
{
    Reallocate(kInitialCapacity);
}

M_Point* M_Curve::GetPoint(int32_t i)
{
    if (fNumPoints < 1) {
        PrintOutOfRange("M_Curve:Point");
        return nullptr;
    }
    // The stored value is an index into the mesh, so a curve without a mesh has no point to give.
    return fMesh ? fMesh->GetPoint(fPointIDs[WrapIndex(i, fNumPoints)]) : nullptr;
}

int32_t M_Curve::GetNumSegments() const
{
    // Four points make 3 segments when open and 4 when closed. An open curve without points gives
    // -1, so a loop up to this count does not run.
    return fClosed ? fNumPoints : fNumPoints - 1;
}

bool M_Curve::IsSegmentSelected(int32_t s)
{
    M_Point* a = GetPoint(s);
    // The sum may equal fNumPoints, which GetPoint wraps to position 0. The test for points keeps
    // WrapIndex from being given a length of zero.
    M_Point* b = fNumPoints > 0 ? GetPoint(WrapIndex(s, fNumPoints) + 1) : nullptr;
    return a && b && a->fSelected && b->fSelected;
}

bool M_Curve::IsPointOnSegment(int32_t pointIndex, int32_t s) const
{
    // Unlike the flag methods below, this answers a segment outside the curve with a plain false
    // and no console line.
    if (s < 0 || s >= fNumPoints)
        return false;
    if (fPointIDs[s] == pointIndex)
        return true;
    // With 4 points, segment 3 leads to position 0. That counts only on a closed curve; on an open
    // one position 3 has no successor.
    const int32_t next = (s + 1) % fNumPoints;
    if (next == 0 && !fClosed)
        return false;
    return fPointIDs[next] == pointIndex;
}

bool M_Curve::IsSegmentOn(int32_t s) const
{
    if (s < 0 || s >= fNumPoints) {
        PrintOutOfRange("M_Curve:IsSegmentOn");
        return false;
    }
    return fSegmentOn[s] != 0;
}

void M_Curve::SetSegmentOn(int32_t s, bool on)
{
    if (s < 0 || s >= fNumPoints) {
        PrintOutOfRange("M_Curve:SetSegmentOn");
        return;
    }
    fSegmentOn[s] = on ? 1 : 0;
}

float M_Curve::GetCurvature(int32_t i, int32_t frame)
{
    if (i < 0 || i >= fNumPoints) {
        PrintOutOfRange("M_Curve:GetCurvature");
        return kDefaultCurvature;
    }
    return fCurvature[i]->GetValue(frame);
}

void M_Curve::SetCurvature(int32_t i, float curvature, int32_t frame)
{
    if (i < 0 || i >= fNumPoints) {
        PrintOutOfRange("M_Curve:SetCurvature");
        return;
    }
    fCurvature[i]->SetValue(frame, curvature);
}

QV_Vector2 M_Curve::PositionAt(int32_t i, bool atFrame, int32_t frame)
{
    M_Point* point = GetPoint(i);
    if (!point)
        return QV_Vector2 {};
    return atFrame ? point->fAnimPos.GetValue(frame) : point->fPos;
}

// Builds the four control points: the two end points and a handle for each. A handle has a
// direction taken from the neighbouring points and a length taken from the curvature.
void M_Curve::BezierFrom(int32_t s, bool atFrame, int32_t frame, QV_Vector2 b[4])
{
    const int32_t n = fNumPoints;
    if (n < 1) {
        b[0] = b[1] = b[2] = b[3] = QV_Vector2 {};
        return;
    }
    s = WrapIndex(s, n);
    const int32_t i1 = (s + 1) % n;
    const int32_t i2 = (s + 2) % n;
    const int32_t iPrev = WrapIndex(s - 1, n);
    const QV_Vector2 ps = PositionAt(s, atFrame, frame);
    const QV_Vector2 p1 = PositionAt(i1, atFrame, frame);

    QV_Vector2 t0;
    // With no separate point before s, the handle aims straight at the other end.
    if (n == 2 || (s == 0 && !fClosed)) {
        t0 = Vec2Sub(p1, ps);
    } else {
        const QV_Vector2 prev = PositionAt(iPrev, atFrame, frame);
        // Subtracting the midpoint leaves half of p1 - prev, so the handle runs parallel to the
        // line between the neighbours of ps. With prev (0, 0) and p1 (2, 0) it is (1, 0), wherever
        // ps lies. The segment before s gets the opposite direction at the same point, so the two
        // join without a corner.
        t0 = Vec2Sub(p1, Vec2Scale(Vec2Add(prev, p1), 0.5f));
    }
    t0.NormMe();

    QV_Vector2 t1;
    // The same rule seen from the far end: at the last point of an open curve the handle aims
    // straight back at ps.
    if (n == 2 || (i1 >= n - 1 && !fClosed)) {
        t1 = Vec2Sub(ps, p1);
    } else {
        const QV_Vector2 after = PositionAt(i2, atFrame, frame);
        t1 = Vec2Sub(ps, Vec2Scale(Vec2Add(after, ps), 0.5f));
    }
    t1.NormMe();

    // Handles grow with the distance between the end points: a chord of 10 and a curvature of 0.3
    // give a handle of 3. The channel's current value is used in both modes; the frame affects
    // only the point positions.
    const float chord = Vec2Sub(p1, ps).Mag();
    b[0] = ps;
    b[1] = Vec2Add(ps, Vec2Scale(t0, chord * fCurvature[s]->value));
    b[2] = Vec2Add(p1, Vec2Scale(t1, chord * fCurvature[i1]->value));
    b[3] = p1;
}

void M_Curve::GetSegmentBezier(int32_t s, QV_Vector2 b[4])
{
    BezierFrom(s, false, 0, b);
}

void M_Curve::GetSegmentBezierAtFrame(int32_t frame, int32_t s, QV_Vector2 b[4])
{
    BezierFrom(s, true, frame, b);
}

namespace {

QV_Vector2 BezierPoint(const QV_Vector2 b[4], float t)
{
    // The four weights add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375 and 0.125; t = 0 gives
    // b[0] and t = 1 gives b[3].
    const float u = 1 - t;
    const float w0 = u * u * u;
    const float w1 = 3 * t * u * u;
    const float w2 = 3 * t * t * u;
    const float w3 = t * t * t;
    return QV_Vector2 { w0 * b[0].x + w1 * b[1].x + w2 * b[2].x + w3 * b[3].x,
        w0 * b[0].y + w1 * b[1].y + w2 * b[2].y + w3 * b[3].y };
}

} // namespace

QV_Vector2 M_Curve::PointOnSegment(int32_t s, float t)
{
    QV_Vector2 b[4];
    GetSegmentBezier(s, b);
    return BezierPoint(b, t);
}

QV_Vector2 M_Curve::ClosestPointOnSegment(int32_t s, const QV_Vector2& point)
{
    QV_Vector2 b[4];
    GetSegmentBezier(s, b);
    QV_Vector2 result {};
    // Distances are compared squared, so this limit stands for 1000 units.
    float best = 1000000.0f;
    // Adding 0.01 repeatedly gathers rounding error, so the bound lies slightly above 1 to let the
    // sample at the far end in.
    for (float t = 0; t < 1.001f; t = t + 0.01f) {
        const QV_Vector2 sample = BezierPoint(b, t);
        const float d = Vec2DistSq(sample, point);
        // The comparison is strict: of two equally near samples the earlier one stays.
        if (best > d) {
            result = sample;
            best = d;
        }
    }
    return result;
}

void M_Curve::AddPoint(M_Point* point, int32_t position, int32_t frame)
{
    if (position < 0 || position > fNumPoints) {
        PrintOutOfRange("M_Curve:AddPoint");
        return;
    }
    // This doubles the capacity, 16 to 32 for example. The minimum of 1 matters after reading a
    // record with no points, which leaves a capacity of 0.
    if (fNumPoints == fCapacity)
        GrowPoints(std::max(fCapacity, 1));

    if (position < fNumPoints) {
        // From the end down, so that a raised membership is never met again (a point welded onto
        // this curve twice holds two of them).
        const int32_t self = fMesh ? fMesh->GetCurveID(this) : -1;
        // The memberships are raised while the arrays are still unshifted, since FindCurveRef
        // looks for the old position q. Inserting at 1 among three points turns 2 into 3 and then
        // 1 into 2.
        for (int32_t q = fNumPoints - 1; self >= 0 && q >= position; q--) {
            const int32_t id = fPointIDs[q];
            if (id < 0 || id >= fMesh->fNumPoints)
                continue;
            M_Point* moved = fMesh->fPoints[id];
            const int32_t j = moved->FindCurveRef(self, q);
            if (j >= 0)
                moved->fCurvePositions[j]++;
        }
        AnimVal** slots = fCurvature.fSlots;
        // The slot past the end is about to be overwritten by the shift, so its channel is saved
        // and reused for the new position. This way each channel stays in exactly one slot. It may
        // be null, in which case the indexed access below makes a channel.
        AnimVal* spare = slots[fNumPoints];
        for (int32_t q = fNumPoints; q > position; q--) {
            fPointIDs[q] = fPointIDs[q - 1];
            fSegmentOn[q] = fSegmentOn[q - 1];
            slots[q] = slots[q - 1];
        }
        slots[position] = spare;
    }

    AnimVal* curvature = fCurvature[position];
    curvature->Clear();
    // The index is found by looking the point up in the mesh, so the point has to be in the mesh's
    // list first; otherwise -1 is stored.
    fPointIDs[position] = fMesh ? fMesh->GetPointID(point) : -1;
    fSegmentOn[position] = 1;
    curvature->SetValue(frame, kDefaultCurvature);
    // For any other frame the key at 0 is taken out, leaving the new key to define the curvature.
    if (frame != 0)
        curvature->DeleteKey(0);
    if (point)
        point->AddCurveRef(this, position);
    fNumPoints++;
}

void M_Curve::DeletePoint(int32_t position)
{
    if (position < 0 || position >= fNumPoints) {
        PrintOutOfRange("M_Curve:DeletePoint");
        return;
    }
    AnimVal** slots = fCurvature.fSlots;
    AnimVal* removed = slots[position];
    for (int32_t q = position; q < fNumPoints - 1; q++) {
        fPointIDs[q] = fPointIDs[q + 1];
        fSegmentOn[q] = fSegmentOn[q + 1];
        slots[q] = slots[q + 1];
    }
    // The channel is kept as a spare instead of being freed. Without this the last two slots would
    // share one channel, and Release would delete it twice.
    slots[fNumPoints - 1] = removed;
    fNumPoints--;
    // A ring needs at least three points, so a closed triangle that loses one becomes an open
    // curve.
    if (fNumPoints < 3)
        fClosed = false;
}

void M_Curve::GrowPoints(int32_t extra)
{
    if (extra < 1)
        return;
    const int32_t capacity = fCapacity + extra;
    // Every spare is new afterwards: the used ones go.
    AnimVal** curvature = NewMeshArray<AnimVal*>(capacity);
    int32_t* ids = NewMeshArray<int32_t>(capacity);
    uint8_t* on = NewMeshArray<uint8_t>(capacity);
    // Only the channel pointers of the used positions move to the new array; the channels
    // themselves stay where they are.
    std::copy(fCurvature.fSlots, fCurvature.fSlots + fNumPoints, curvature);
    std::copy(fPointIDs, fPointIDs + fNumPoints, ids);
    std::copy(fSegmentOn, fSegmentOn + fNumPoints, on);
    for (int32_t i = fNumPoints; i < fCapacity; i++)
        DeleteMeshObject(fCurvature.fSlots[i]);
    std::fill(on + fNumPoints, on + capacity, uint8_t(1));
    FreeMeshBlock(fCurvature.fSlots);
    FreeMeshBlock(fPointIDs);
    FreeMeshBlock(fSegmentOn);
    fCurvature.fSlots = curvature;
    fPointIDs = ids;
    fSegmentOn = on;
    fCapacity = capacity;
}

bool M_Curve::ReadRecord(QV_IoStream* stream, int32_t pointBase)
{
    int32_t count;
    bool closed;
    if (!stream->ReadCount(count) || !stream->ReadBool(closed))
        return false;
    // The count is tested before anything changes, so a record refused here leaves the curve as it
    // was. It also keeps a bad count from deciding the size of the arrays.
    if (!RecordCountFits(stream, count, kMinPositionBytes))
        return false;
    fClosed = closed;
    // Room is made for twice the points, so 5 points get 10 slots and later additions need not
    // grow the arrays at once.
    Reallocate(2 * count);
    // Channels are made as their records arrive, so that memory follows the data actually read.
    // A failed read leaves an empty curve.
    for (int32_t i = 0; i < count; i++) {
        int32_t id = 0;
        bool on = false;
        // The order of the tests is the order in the record: index, flag, then the channel below.
        // AddRecordBase puts the shifted index into the slot.
        bool read = stream->ReadInt(id) && stream->ReadBool(on) && AddRecordBase(id, pointBase, fPointIDs[i]);
        if (read) {
            fSegmentOn[i] = on ? 1 : 0;
            read = fCurvature[i]->ReadRecord(stream, true);
        }
        if (!read) {
            MakeEmpty();
            fClosed = false;
            return false;
        }
        fNumPoints = i + 1;
    }
    return true;
}

// The layout must match ReadRecord: the count and closed flag, then index, flag and channel for
// each position. Indices are written just as they are held.
void M_Curve::WriteRecord(QV_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteInt(fNumPoints);
    stream->WriteSpace();
    RecordFlag(stream, fClosed);
    stream->WriteNewline();
    stream->fIndent++;
    for (int32_t i = 0; i < fNumPoints; i++) {
        stream->WriteIndent();
        stream->WriteInt(fPointIDs[i]);
        stream->WriteSpace();
        RecordFlag(stream, fSegmentOn[i]);
        stream->WriteNewline();
        fCurvature[i]->WriteRecord(stream, true);
    }
    if (stream->fIndent > 0)
        stream->fIndent--;
}
