/*
 * Keeps a shape's edges in three parallel arrays (curve index, segment index, flags) and renumbers
 * them as the curves of the mesh gain or lose points. The same list drives the bounds, the effect
 * handles, the selection test and the scaling of line widths, which all look the curves up through
 * fMesh. Reading stores even edges that name no segment, and they stay until RemoveInvalidEdges
 * drops them. The shape frees the three arrays itself, while the mesh and the two shared styles
 * are only pointed at.
 */
#include "m_shape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console_sink.h"
#include "document_read_notes.h"
#include "field_ranges.h"
#include "format_version.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shapestyle.h"
#include "qv_bbox.h"
#include "qv_iostream.h"
#include "qv_memstream.h"
#include "record_limits.h"
#include "record_lines.h"
#include "script_object_record.h"

namespace {

constexpr int32_t kInitialCapacity = 8;
// An edge is at least a curve and a segment number, each with a separator.
constexpr int32_t kMinEdgeBytes = 4;
constexpr int32_t kStyleCopyBuffer = 128;

void WriteBool(QV_IoStream* stream, bool value)
{
    RecordFlag(stream, value);
    stream->WriteSpace();
}

// The mesh's curve of that index, or null; no console line (readers meet damaged indices).
M_Curve* CurveOrNull(M_Mesh* mesh, int32_t index)
{
    if (!mesh || index < 0 || index >= mesh->fNumCurves)
        return nullptr;
    return mesh->fCurves[index];
}

// The mesh index of the point at the start (end false) or the end of segment s of the curve,
// wrapping, or -1 on a curve without points.
int32_t SegmentEndIndex(const M_Curve* curve, int32_t s, bool end)
{
    const int32_t n = curve->fNumPoints;
    if (n < 1)
        return -1;
    // The last segment closes the curve: with 4 points, segment 3 starts at point 3 and ends at (3
    // + 1) % 4 = 0.
    const int32_t start = WrapIndex(s, n);
    return curve->fPointIDs[end ? (start + 1) % n : start];
}

M_Point* PointOrNull(M_Mesh* mesh, int32_t index)
{
    if (!mesh || index < 0 || index >= mesh->fNumPoints)
        return nullptr;
    return mesh->fPoints[index];
}

} // namespace

M_Shape::M_Shape(int32_t frame)
    : fSelected(false)
    , fHidden(false)
    , fHasFill(true)
    , fHasOutline(false)
    , fFillAllowed(true)
    , fMyStyle(frame)
    , fStyle1(nullptr)
    , fStyle2(nullptr)
    , fMesh(nullptr)
    , fNumEdges(0)
    , fCapacity(0)
    , fEdgeCurves(nullptr)
    , fEdgeSegments(nullptr)
    , fEdgeFlags(nullptr)
{
    fEffectScale.SetValue(frame, 1.0f);
    fEffectScale.KeepValuesIn(RangedField::kEffectScale);
    fEffectRotation.SetValue(frame, 0.0f);
    fEffectOffset.SetValue(frame, QV_Vector2 {});
    fMyStyle.fDefineFillCol = false;
    fMyStyle.fDefineLineWidth = false;
    fMyStyle.fDefineLineCol = false;
    // Dropping the key at 0 leaves the key at frame as the only one. At frame 0 the two are the
    // same key, and deleting it would lose the value just set.
    if (frame != 0) {
        fEffectScale.DeleteKey(0);
        fEffectRotation.DeleteKey(0);
        fEffectOffset.DeleteKey(0);
    }
    // ReallocateEdges frees the arrays it finds, so it relies on the initializers having set the
    // three pointers to null.
    ReallocateEdges(kInitialCapacity);
}

M_Shape::~M_Shape()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    FreeMeshBlock(fEdgeCurves);
    FreeMeshBlock(fEdgeSegments);
    FreeMeshBlock(fEdgeFlags);
}

// Empties the shape: the old edges are freed without being copied, unlike in GrowEdges. The new
// entries hold nothing of use until written, so the count goes back to 0.
void M_Shape::ReallocateEdges(int32_t capacity)
{
    FreeMeshBlock(fEdgeCurves);
    FreeMeshBlock(fEdgeSegments);
    FreeMeshBlock(fEdgeFlags);
    fEdgeCurves = NewMeshArray<int32_t>(capacity);
    fEdgeSegments = NewMeshArray<int32_t>(capacity);
    fEdgeFlags = NewMeshArray<uint8_t>(capacity);
    fCapacity = capacity;
    fNumEdges = 0;
}

void M_Shape::GetEdge(int32_t i, int32_t& curve, int32_t& segment, uint8_t* flags) const
{
    if (i < 0 || i >= fNumEdges) {
        PrintOutOfRange("M_Shape::GetEdge");
        return;
    }
    curve = fEdgeCurves[i];
    segment = fEdgeSegments[i];
    if (flags)
        *flags = fEdgeFlags[i];
}

// Appends without looking for duplicates or checking that the curve exists. A full list grows by
// its own capacity, so 8 becomes 16, and 0 becomes 1.
void M_Shape::AddEdge(int32_t curve, int32_t segment, uint8_t flags)
{
    // A shape read without edges has no room at all: doubling nothing would give none.
    if (fNumEdges == fCapacity)
        GrowEdges(std::max(fCapacity, 1));
    fEdgeCurves[fNumEdges] = curve;
    fEdgeSegments[fNumEdges] = segment;
    fEdgeFlags[fNumEdges] = flags;
    fNumEdges++;
}

void M_Shape::RemoveEdgeAt(int32_t i)
{
    // The ranges overlap, which std::copy allows because the destination begins before the source.
    // The order of the remaining edges is kept and the capacity stays. The index must be in range,
    // since the callers have checked it.
    std::copy(fEdgeCurves + i + 1, fEdgeCurves + fNumEdges, fEdgeCurves + i);
    std::copy(fEdgeSegments + i + 1, fEdgeSegments + fNumEdges, fEdgeSegments + i);
    std::copy(fEdgeFlags + i + 1, fEdgeFlags + fNumEdges, fEdgeFlags + i);
    fNumEdges--;
}

void M_Shape::DeleteEdge(int32_t i)
{
    if (i < 0 || i >= fNumEdges) {
        PrintOutOfRange("M_Shape:DeleteEdge");
        return;
    }
    RemoveEdgeAt(i);
}

void M_Shape::ReplaceEdge(int32_t oldCurve, int32_t oldSegment, int32_t newCurve, int32_t newSegment)
{
    for (int32_t i = 0; i < fNumEdges; i++) {
        if (fEdgeCurves[i] == oldCurve && fEdgeSegments[i] == oldSegment) {
            fEdgeCurves[i] = newCurve;
            fEdgeSegments[i] = newSegment;
            // Stopping at the first match leaves a second edge with the same pair as it was. A
            // pair that is not found changes nothing.
            return;
        }
    }
}

// extra is added to the capacity; it is not the new total. All three new blocks are filled before
// the old ones are freed, because the live edges are copied across.
void M_Shape::GrowEdges(int32_t extra)
{
    if (extra < 1)
        return;
    const int32_t capacity = fCapacity + extra;
    int32_t* curves = NewMeshArray<int32_t>(capacity);
    int32_t* segments = NewMeshArray<int32_t>(capacity);
    uint8_t* flags = NewMeshArray<uint8_t>(capacity);
    std::copy(fEdgeCurves, fEdgeCurves + fNumEdges, curves);
    std::copy(fEdgeSegments, fEdgeSegments + fNumEdges, segments);
    std::copy(fEdgeFlags, fEdgeFlags + fNumEdges, flags);
    FreeMeshBlock(fEdgeCurves);
    FreeMeshBlock(fEdgeSegments);
    FreeMeshBlock(fEdgeFlags);
    fEdgeCurves = curves;
    fEdgeSegments = segments;
    fEdgeFlags = flags;
    fCapacity = capacity;
}

// A shape without a mesh answers false, but one with a mesh and no edges answers true, as no edge
// fails the test.
bool M_Shape::AllPointsSelected()
{
    if (!fMesh)
        return false;
    for (int32_t i = 0; i < fNumEdges; i++) {
        M_Curve* curve = fMesh->GetCurve(fEdgeCurves[i]);
        if (!curve || curve->fNumPoints < 1)
            return false;
        M_Point* a = curve->GetPoint(fEdgeSegments[i]);
        // For the last segment this passes the point count itself, one past the last index, and
        // leaves the step back to point 0 to GetPoint. SegmentEndIndex does that step itself with
        // a modulo.
        M_Point* b = curve->GetPoint(WrapIndex(fEdgeSegments[i], curve->fNumPoints) + 1);
        if (!a || !b || !a->fSelected || !b->fSelected)
            return false;
    }
    return true;
}

// The shared styles fStyle1 and fStyle2 are not moved to the frame here.
void M_Shape::SetCurFrame(int32_t frame)
{
    fMyStyle.fFillCol.SetCurFrame(frame);
    fMyStyle.fLineCol.SetCurFrame(frame);
    fEffectScale.SetCurFrame(frame);
    fEffectRotation.SetCurFrame(frame);
    fEffectOffset.SetCurFrame(frame);
}

void M_Shape::Bounds(bool atFrame, int32_t frame, QV_Vector2& min, QV_Vector2& max)
{
    // Edges that name no curve are skipped. A Bezier segment lies within the hull of its four
    // control points, so the box encloses the drawn curve but can be larger than it.
    QV_BBox box;
    for (int32_t i = 0; i < fNumEdges; i++) {
        M_Curve* curve = CurveOrNull(fMesh, fEdgeCurves[i]);
        if (!curve)
            continue;
        QV_Vector2 b[4];
        if (atFrame)
            curve->GetSegmentBezierAtFrame(frame, fEdgeSegments[i], b);
        else
            curve->GetSegmentBezier(fEdgeSegments[i], b);
        for (const QV_Vector2& p : b)
            box.Include(p);
    }
    min = QV_Vector2 { box.min.x, box.min.y };
    max = QV_Vector2 { box.max.x, box.max.y };
}

void M_Shape::ShapeBounds(QV_Vector2& min, QV_Vector2& max)
{
    // With atFrame false the frame is not used, so the 0 has no meaning here.
    Bounds(false, 0, min, max);
}

void M_Shape::ShapeBounds(int32_t frame, QV_Vector2& min, QV_Vector2& max)
{
    Bounds(true, frame, min, max);
}

QV_Vector2 M_Shape::ShapeCenter()
{
    QV_Vector2 min, max;
    ShapeBounds(0, min, max);
    // Without edges the box runs from 1e6 to -1e6, and its centre comes out as (0, 0).
    return QV_Vector2 { (min.x + max.x) / 2, (min.y + max.y) / 2 };
}

QV_Vector2 M_Shape::EffectHandle1()
{
    // The centre belongs to frame 0 while the offset is the channel's current value, so the handle
    // follows the animation of the offset but not that of the points.
    const QV_Vector2 center = ShapeCenter();
    const QV_Vector2 offset = fEffectOffset.value;
    return QV_Vector2 { center.x + offset.x, center.y + offset.y };
}

QV_Vector2 M_Shape::EffectHandle2()
{
    QV_Vector2 min, max;
    ShapeBounds(0, min, max);
    const float w = max.x - min.x;
    const float h = max.y - min.y;
    // The arm is half the longer side of the box times the effect scale, along the y axis before
    // the rotation. A box of 2 by 1 with scale 0.5 gives (0, 0.5).
    QV_Vector2 arm { 0, fEffectScale.value * std::max(w, h) * 0.5f };
    arm.Rotate(fEffectRotation.value);
    const QV_Vector2 handle = EffectHandle1();
    return QV_Vector2 { handle.x + arm.x, handle.y + arm.y };
}

// Takes over the source's own style and its two style references. The shape's name, its fill and
// outline flags and its effect channels stay as they are.
void M_Shape::CopyStyleProperties(M_Shape* source)
{
    if (!source || source == this)
        return;
    // Must be taken before the style is read over, because ScaleLineWidths needs the ratio of the
    // new width to the old.
    const float oldWidth = fMyStyle.fLineWidth;
    QV_MemStream stream;
    stream.Open(kStyleCopyBuffer);
    // Records are read according to the stream's version, so it has to be the one that WriteRecord
    // has just written.
    stream.fVersion = kCurrentFormatVersion;
    source->fMyStyle.WriteRecord(&stream);
    stream.Rewind();
    stream.fReading = true;
    fMyStyle.ReadRecord(&stream);
    fStyleName1 = source->fStyleName1;
    fStyle1 = source->fStyle1;
    fStyleName2 = source->fStyleName2;
    fStyle2 = source->fStyle2;
    ScaleLineWidths(fMyStyle.fLineWidth, oldWidth);
}

void M_Shape::RemoveStyles()
{
    // The names must go together with the pointers: WriteRecord falls back to the name when the
    // pointer is null, so a name left behind would be written out again.
    fStyleName1 = "";
    fStyle1 = nullptr;
    fStyleName2 = "";
    fStyle2 = nullptr;
}

bool M_Shape::HasPositionDependentStyles()
{
    // The own style and both shared styles count. A reference may be null while unresolved or
    // unused, and single effect slots may be null too.
    for (M_Style* style : { &fMyStyle, fStyle1, fStyle2 }) {
        if (!style)
            continue;
        for (M_ShapeStyle* effect : style->fEffects) {
            if (effect && effect->IsPositionDependent())
                return true;
        }
    }
    return false;
}

void M_Shape::ScaleLineWidths(float newWidth, float oldWidth)
{
    if (!fMesh)
        return;
    const float factor = newWidth / oldWidth;
    // A width of 0 cannot be scaled from: the widths stay rather than become infinite.
    if (!std::isfinite(factor))
        return;
    // The points are collected first, each index once, because neighbouring edges share an end
    // point. Scaled edge by edge, such a point would change twice: a factor of 2 would make its
    // width 4 times as large.
    std::vector<int32_t> points;
    for (int32_t i = 0; i < fNumEdges; i++) {
        const M_Curve* curve = CurveOrNull(fMesh, fEdgeCurves[i]);
        if (!curve)
            continue;
        for (bool end : { false, true }) {
            const int32_t id = SegmentEndIndex(curve, fEdgeSegments[i], end);
            if (PointOrNull(fMesh, id) && std::find(points.begin(), points.end(), id) == points.end())
                points.push_back(id);
        }
    }
    for (int32_t id : points) {
        AnimVal& width = fMesh->fPoints[id]->fWidth;
        // The keys come from the active action when there is one, otherwise from the channel
        // itself. Values are set only at frames found in this list, so the scaling keeps to
        // existing keys.
        const AnimChannel* keys = width.fActiveAction ? width.fActiveAction : &width;
        for (int32_t k = 0; k < keys->fKeyCount; k++) {
            const int32_t frame = keys->fKeyFrames[k];
            const float v = width.GetValue(frame);
            if (v > 0)
                width.SetValue(frame, v * factor);
        }
    }
}

void M_Shape::RemoveInvalidEdges()
{
    if (!fMesh)
        return;
    // Going from the end, a removal only moves edges that have been checked already. Going
    // forward, the edge that slides into slot i would be skipped.
    for (int32_t i = fNumEdges - 1; i >= 0; i--) {
        const M_Curve* curve = CurveOrNull(fMesh, fEdgeCurves[i]);
        if (!curve || fEdgeSegments[i] < 0 || fEdgeSegments[i] >= curve->fNumPoints)
            RemoveEdgeAt(i);
    }
}

// Inserting at position splits segment position - 1: that edge keeps its number, later ones go up
// by one, and a new edge takes position. With 4 points and position 2, segment 1 stays, 2 and 3
// become 3 and 4, and a new segment 2 is added.
void M_Shape::CurvePointInserted(int32_t curveIndex, int32_t position)
{
    const M_Curve* curve = CurveOrNull(fMesh, curveIndex);
    if (!curve)
        return;
    const int32_t n = curve->fNumPoints;
    bool split = false;
    for (int32_t i = 0; i < fNumEdges; i++) {
        if (fEdgeCurves[i] != curveIndex)
            continue;
        const int32_t s = fEdgeSegments[i];
        // On a closed curve, position 0 lies within the closing segment. n is the count before the
        // insertion, so with 4 points the closing segment 3 becomes 4 and the new edge is segment
        // 0.
        const bool closingSplit = curve->fClosed && position == 0 && s == n - 1;
        if (s == position - 1 || closingSplit) {
            split = true;
            if (closingSplit)
                fEdgeSegments[i] = n;
        } else if (s >= position) {
            fEdgeSegments[i] = s + 1;
        }
    }
    // When none of the shape's edges was split, the new point lies outside its outline and no edge
    // is added.
    if (!split)
        return;
    uint8_t flags = 0;
    for (int32_t i = 0; i < fNumEdges; i++) {
        if (fEdgeCurves[i] != curveIndex)
            continue;
        // These are the numbers after the loop above, so position + 1 was segment position before
        // it. The new edge takes the dangling bit if either of the two has it.
        const int32_t s = fEdgeSegments[i];
        if ((s == position - 1 || s == position + 1) && (fEdgeFlags[i] & kEdgeDangling))
            flags = kEdgeDangling;
    }
    AddEdge(curveIndex, position, flags);
}

// The segment that starts at the deleted point goes, and the one before it stretches to the next
// point. On a closed curve of 5 points, deleting point 2 drops segment 2 and turns 3 and 4 into 2
// and 3.
void M_Shape::CurvePointDeleted(int32_t curveIndex, int32_t position)
{
    const M_Curve* curve = CurveOrNull(fMesh, curveIndex);
    if (!curve)
        return;
    const int32_t n = curve->fNumPoints;
    for (int32_t i = fNumEdges - 1; i >= 0; i--) {
        if (fEdgeCurves[i] != curveIndex)
            continue;
        const int32_t s = fEdgeSegments[i];
        // The last point of an open curve has no successor to stretch to, so the segment leading
        // to it goes as well: with 5 points, deleting point 4 drops segments 4 and 3.
        if (s == position || (!curve->fClosed && position == n - 1 && s == position - 1))
            RemoveEdgeAt(i);
        else if (s > position)
            fEdgeSegments[i] = s - 1;
    }
}

bool M_Shape::ReadRecord(QV_IoStream* stream, int32_t curveBase)
{
    const int32_t version = stream->fVersion;
    if (!stream->ReadString(fName))
        return false;
    if (!stream->ReadBool(fSelected))
        return false;
    // Set first because the flag is not always in the record: files and versions below 19 leave
    // the shape visible.
    fHidden = false;
    if (version >= 19 && !stream->IsFile() && !stream->ReadBool(fHidden))
        return false;
    if (!stream->ReadBool(fHasFill) || !stream->ReadBool(fHasOutline))
        return false;
    fFillAllowed = true;
    if (version >= 12 && !stream->ReadBool(fFillAllowed))
        return false;

    if (version >= 18) {
        if (!fEffectScale.ReadRecord(stream, true) || !fEffectRotation.ReadRecord(stream, true)
            || !fEffectOffset.ReadRecord(stream, true))
            return false;
    } else {
        // Versions 16 and 17 hold one plain value for each channel and older ones hold none, in
        // which case these defaults apply. Either way the values become the keys at frame 0.
        float scale = 1, rotation = 0;
        QV_Vector2 offset {};
        if (version >= 16
            && (!stream->ReadFloat(scale) || !stream->ReadFloat(rotation) || !stream->ReadVector2(offset)))
            return false;
        fEffectScale.SetValue(0, KeepInRange(stream, RangedField::kEffectScale, scale));
        fEffectRotation.SetValue(0, rotation);
        fEffectOffset.SetValue(0, offset);
    }

    int32_t count;
    if (!stream->ReadCount(count) || !RecordCountFits(stream, count, kMinEdgeBytes))
        return false;
    // Leaves room for as many edges again, so 10 edges get 20 entries. A count of 0 gives a
    // capacity of 0, which AddEdge allows for.
    ReallocateEdges(2 * count);
    for (int32_t i = 0; i < count; i++) {
        // flags starts at 0 because records below version 19 carry none.
        int32_t curve, segment, flags = 0;
        if (!stream->ReadInt(curve) || !stream->ReadInt(segment))
            return false;
        if (version >= 19 && !stream->ReadInt(flags))
            return false;
        if (!AddRecordBase(curve, curveBase, curve))
            return false;
        uint8_t edgeFlags = uint8_t(int8_t(KeepInRange(stream, RangedField::kEdgeFlags, flags)));
        // An edge that names no curve has no end points to test; the clean-up removes it, which
        // a file's reader is told here, where the line is known.
        const M_Curve* owner = CurveOrNull(fMesh, curve);
        // Subtracting curveBase again makes the message quote the curve number as it stands in the
        // record.
        if (fMesh && (!owner || segment < 0 || segment >= owner->fNumPoints))
            NoteDocumentRead(stream, "shape edge",
                "a shape's edge " + std::to_string(curve - curveBase) + " " + std::to_string(segment)
                    + " names no segment of the layer's curves; it is left out");
        if (owner) {
            // The dangling bit is set from the points themselves, so it is right even for records
            // without flags, provided that the mesh already has its points and curves. A bit that
            // was read is not cleared.
            for (bool end : { false, true }) {
                const M_Point* point = PointOrNull(fMesh, SegmentEndIndex(owner, segment, end));
                if (point && point->fDangling)
                    edgeFlags |= kEdgeDangling;
            }
        }
        fEdgeCurves[i] = curve;
        fEdgeSegments[i] = segment;
        fEdgeFlags[i] = edgeFlags;
        // Raised only after the entry is filled, so a failure on a later edge leaves a count that
        // covers stored edges alone.
        fNumEdges = i + 1;
    }

    if (!fMyStyle.ReadRecord(stream))
        return false;
    // Whether the document has the styles named is known once it is read whole.
    for (QV_String* name : { &fStyleName1, &fStyleName2 }) {
        if (!stream->ReadString(*name))
            return false;
        if (!name->IsEmpty())
            RememberReadLine(stream, name);
    }
    return true;
}

// The fields must keep the order in which ReadRecord takes them for the current version. A field
// added here needs a version test there, or older documents stop reading.
void M_Shape::WriteRecord(QV_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.CString());
    stream->WriteSpace();
    WriteBool(stream, fSelected);
    // This test must match the one in ReadRecord; otherwise each later field would be read from
    // the wrong place.
    if (!stream->IsFile())
        WriteBool(stream, fHidden);
    WriteBool(stream, fHasFill);
    WriteBool(stream, fHasOutline);
    WriteBool(stream, fFillAllowed);
    stream->WriteNewline();
    fEffectScale.WriteRecord(stream, true);
    fEffectRotation.WriteRecord(stream, true);
    fEffectOffset.WriteRecord(stream, true);

    stream->fIndent++;
    stream->WriteIndent();
    stream->WriteInt(fNumEdges);
    stream->WriteNewline();
    for (int32_t i = 0; i < fNumEdges; i++) {
        stream->WriteIndent();
        RecordText(stream, "\t");
        stream->WriteInt(fEdgeCurves[i]);
        stream->WriteSpace();
        stream->WriteInt(fEdgeSegments[i]);
        stream->WriteSpace();
        // Written as a signed byte, so 0xFF appears as -1. The casts in ReadRecord turn -1 back
        // into 0xFF.
        stream->WriteInt(int8_t(fEdgeFlags[i]));
        stream->WriteNewline();
    }
    fMyStyle.WriteRecord(stream);
    stream->WriteIndent();
    // The name of the resolved style wins over the stored one, so a renamed shared style is
    // written under its present name.
    stream->WriteQuoted(fStyle1 ? fStyle1->fName.CString() : fStyleName1.CString());
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteQuoted(fStyle2 ? fStyle2->fName.CString() : fStyleName2.CString());
    stream->WriteNewline();
    stream->WriteNewline();
    if (stream->fIndent > 0)
        stream->fIndent--;
}

void DeleteShapeObject(M_Shape* shape)
{
    delete shape;
}
