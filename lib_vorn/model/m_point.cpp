/*
 * Keeps a mesh point's keyed position and width together with two parallel arrays that list its
 * curve memberships. The arrays begin inside the object and move to the heap when they outgrow it;
 * ResizeCurveRefs makes that switch, and the destructor frees only heap arrays. Curves are held as
 * mesh indices, so reaching one goes through fMesh, and the methods that do so handle a point
 * without a mesh. Reading a record shifts the curve indices by a base, so that a record can be
 * added to a mesh that already has curves.
 */
#include "m_point.h"

#include <algorithm>

#include "console_sink.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "point_width.h"
#include "qv_iostream.h"
#include "record_limits.h"
#include "record_lines.h"
#include "script_object_record.h"

namespace {

// A membership is two numbers.
constexpr int32_t kMinMembershipBytes = 4;

} // namespace

M_Point::M_Point(int32_t frame)
    : fSelected(false)
    , fPrevSelected(false)
    , fDangling(false)
    , fPos()
    , fTempWidth(0)
    , fParent(kPointFollowsAllBones)
    , fNumCurves(0)
    , fMesh(nullptr)
    , fCurveIDs(fInlineCurveIDs)
    , fCurvePositions(fInlineCurvePositions)
    , fInlineCurveIDs()
    , fInlineCurvePositions()
{
    fAnimPos.SetCurFrame(frame);
    fAnimPos.SetValue(frame, fPos);
    fWidth.SetValue(frame, kNoOwnWidth);
    fWidth.KeepValuesIn(RangedField::kPointWidth);
    // The key at 0 goes only after the one at frame is set, which leaves that one as the channel's
    // single key.
    if (frame != 0) {
        fAnimPos.DeleteKey(0);
        fWidth.DeleteKey(0);
    }
    fTempPos = fPos;
}

M_Point::~M_Point()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    // Inline arrays are part of the object and must not reach delete[].
    if (!RefsInline()) {
        delete[] fCurveIDs;
        delete[] fCurvePositions;
    }
}

M_Curve* M_Point::GetCurve(int32_t i, int32_t* position)
{
    // Must come before WrapIndex, which divides by the count. On this path position is left
    // unwritten.
    if (fNumCurves < 1) {
        PrintOutOfRange("M_Point:Curve");
        return nullptr;
    }
    const int32_t j = WrapIndex(i, fNumCurves);
    if (position)
        *position = fCurvePositions[j];
    return fMesh ? fMesh->GetCurve(fCurveIDs[j]) : nullptr;
}

void M_Point::SetPos(const QV_Vector2& pos, int32_t frame)
{
    fAnimPos.SetValue(frame, pos);
    if (frame == fAnimPos.GetCurFrame())
        fPos = pos;
}

void M_Point::SetCurvature(float curvature, int32_t frame)
{
    if (!fMesh)
        return;
    // A curve that passes through the point twice has two memberships, so both of its positions
    // are keyed.
    for (int32_t j = 0; j < fNumCurves; j++) {
        if (M_Curve* curve = fMesh->GetCurve(fCurveIDs[j]))
            curve->SetCurvature(fCurvePositions[j], curvature, frame);
    }
}

bool M_Point::IsEndpoint()
{
    if (fNumCurves != 1 || !fMesh)
        return false;
    M_Curve* curve = fMesh->GetCurve(fCurveIDs[0]);
    if (!curve || curve->fClosed)
        return false;
    // An open curve of 4 points has its ends at positions 0 and 3.
    return fCurvePositions[0] == 0 || fCurvePositions[0] == curve->fNumPoints - 1;
}

void M_Point::GetEndpointEdge(int32_t& curve, int32_t& segment)
{
    curve = -1;
    segment = -1;
    if (!IsEndpoint())
        return;
    curve = fCurveIDs[0];
    // Segment k runs from position k to k + 1, so the last point of a 4-point curve, at position
    // 3, ends segment 2.
    segment = fCurvePositions[0] == 0 ? 0 : fCurvePositions[0] - 1;
}

void M_Point::AddCurveRef(M_Curve* curve, int32_t position)
{
    const int32_t id = fMesh ? fMesh->GetCurveID(curve) : -1;
    // The room must exist before the writes below: a third membership no longer fits inline and
    // moves both arrays to the heap.
    GrowCurveRefs(1);
    fCurveIDs[fNumCurves] = id;
    fCurvePositions[fNumCurves] = position;
    fNumCurves++;
}

void M_Point::GrowCurveRefs(int32_t extra)
{
    if (extra < 1)
        return;
    ResizeCurveRefs(fNumCurves + extra);
}

// Leaves fNumCurves alone. Pointers taken from the arrays earlier may dangle afterwards, since
// growth past the inline size allocates anew, and a small size brings heap entries back inline.
void M_Point::ResizeCurveRefs(int32_t size)
{
    int32_t* ids = fInlineCurveIDs;
    int32_t* positions = fInlineCurvePositions;
    if (size > kInlineCurves) {
        ids = new int32_t[size]();
        positions = new int32_t[size]();
    }
    // From inline to inline the kept entries stay where they are.
    if (ids != fCurveIDs) {
        // The copy comes before the old arrays are freed, and RefsInline has to be asked before
        // fCurveIDs is changed, as it tests that pointer.
        std::copy(fCurveIDs, fCurveIDs + fNumCurves, ids);
        std::copy(fCurvePositions, fCurvePositions + fNumCurves, positions);
        if (!RefsInline()) {
            delete[] fCurveIDs;
            delete[] fCurvePositions;
        }
        fCurveIDs = ids;
        fCurvePositions = positions;
    }
    // Clears leftovers too: inline slots past the count can still hold memberships that
    // DeleteCurve dropped.
    std::fill(fCurveIDs + fNumCurves, fCurveIDs + size, 0);
    std::fill(fCurvePositions + fNumCurves, fCurvePositions + size, 0);
}

void M_Point::DeleteCurve(int32_t i)
{
    if (i < 0 || i >= fNumCurves) {
        PrintOutOfRange("M_Point:DeleteCurve");
        return;
    }
    // Both arrays shift together so that pairs stay matched: curves 7 8 9 without membership 1
    // become 7 9. The storage itself is not shrunk.
    std::copy(fCurveIDs + i + 1, fCurveIDs + fNumCurves, fCurveIDs + i);
    std::copy(fCurvePositions + i + 1, fCurvePositions + fNumCurves, fCurvePositions + i);
    fNumCurves--;
}

int32_t M_Point::FindCurveRef(int32_t curve, int32_t position) const
{
    for (int32_t j = 0; j < fNumCurves; j++) {
        if (fCurveIDs[j] == curve && fCurvePositions[j] == position)
            return j;
    }
    return -1;
}

bool M_Point::ReadRecord(QV_IoStream* stream, int32_t curveBase)
{
    if (!fAnimPos.ReadRecord(stream, true))
        return false;
    fPos = fAnimPos.GetValue(0);
    // Records before version 13 hold one plain width, which becomes the key at frame 0; later ones
    // hold a whole channel.
    if (stream->fVersion < 13) {
        float width;
        if (!stream->ReadFloat(width))
            return false;
        fWidth.SetValue(0, KeepInRange(stream, RangedField::kPointWidth, width));
    } else if (!fWidth.ReadRecord(stream, true)) {
        return false;
    }

    int32_t count;
    if (!stream->ReadInt(fParent) || !stream->ReadBool(fSelected) || !stream->ReadCount(count))
        return false;
    if (!RecordCountFits(stream, count, kMinMembershipBytes))
        return false;
    // A zero count makes the resize keep none of the old memberships and zero every entry. The
    // count is raised before the loop, so a read that fails midway leaves zeros in the entries not
    // reached.
    fNumCurves = 0;
    ResizeCurveRefs(count);
    fNumCurves = count;
    for (int32_t j = 0; j < count; j++) {
        int32_t curve;
        if (!stream->ReadInt(curve) || !stream->ReadInt(fCurvePositions[j]))
            return false;
        if (!AddRecordBase(curve, curveBase, fCurveIDs[j]))
            return false;
    }
    return true;
}

// Writes the width as a channel, the layout that ReadRecord expects from version 13 on. Curve
// indices go out as they stand in the mesh.
void M_Point::WriteRecord(QV_IoStream* stream)
{
    fAnimPos.WriteRecord(stream, true);
    fWidth.WriteRecord(stream, true);
    stream->WriteIndent();
    stream->WriteInt(fParent);
    stream->WriteNewline();
    stream->WriteIndent();
    RecordFlag(stream, fSelected);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteInt(fNumCurves);
    stream->WriteNewline();
    stream->WriteIndent();
    RecordText(stream, "\t");
    for (int32_t j = 0; j < fNumCurves; j++) {
        stream->WriteInt(fCurveIDs[j]);
        stream->WriteSpace();
        stream->WriteInt(fCurvePositions[j]);
        stream->WriteSpace();
    }
    stream->WriteNewline();
}
