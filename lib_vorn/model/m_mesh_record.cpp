// The mesh's text record: the point, curve, shape and group sections, read by appending to what
// the mesh already holds (a paste reads into the layer's mesh).

#include "m_mesh.h"

#include <cstring>

#include "animrecord.h"
#include "each_range.h"
#include "interpsetting.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_pointgroup.h"
#include "m_shape.h"
#include "mesh_memory.h"
#include "qv_iostream.h"
#include "record_limits.h"
#include "record_ranges.h"
#include "record_lines.h"
#include "style_panel_refs.h"

namespace {

// The first version whose shape edges store their flags.
constexpr int32_t kFirstVersionWithEdgeFlags = 19;

// The source named in read errors, as stored documents and their users know it.
constexpr const char* kCodeFile = "..\\..\\..\\lib_vorn\\m_mesh";

// Check numbers of the read errors.
constexpr int32_t kCheckWord = 132;
constexpr int32_t kCheckPointCount = 146;
constexpr int32_t kCheckPoint = 156;
constexpr int32_t kCheckCurveCount = 163;
constexpr int32_t kCheckCurve = 173;
constexpr int32_t kCheckShapeCount = 186;
constexpr int32_t kCheckShape = 196;
constexpr int32_t kCheckGroupCount = 205;
constexpr int32_t kCheckGroup = 215;
constexpr int32_t kCheckLinks = 222;

// Fewest bytes an object's record can take; a count that the rest of the stream cannot hold is
// refused before it sizes anything.
constexpr int32_t kMinPointBytes = 10;
constexpr int32_t kMinCurveBytes = 4;
constexpr int32_t kMinShapeBytes = 20;
constexpr int32_t kMinGroupBytes = 5;

constexpr int32_t kWordSize = 256;

void ReadError(QV_IoStream* stream, int32_t check)
{
    ChannelReadError(stream, kCodeFile, check);
}

template <class T> void DeleteSlots(T** items, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; i++) {
        delete items[i];
        items[i] = nullptr;
    }
}

// Room for base + count objects in a list, doubled as the records are read.
bool Reserve(int32_t base, int32_t count, int32_t capacity, int32_t& wanted)
{
    const int64_t needed = int64_t(base) + count;
    wanted = capacity;
    if (capacity > needed)
        return true;
    if (2 * needed > INT32_MAX)
        return false;
    wanted = int32_t(2 * needed);
    return true;
}

// Where one section of a mesh record lives and how its objects read.
template <class T> struct MeshSection {
    T** M_Mesh::*slots;
    int32_t M_Mesh::*capacity;
    void (M_Mesh::*resize)(int32_t);
    // The least bytes one object's record takes.
    int32_t minBytes;
    // The read-error checks of the count and of an object.
    int32_t countCheck;
    int32_t itemCheck;
};

// A section's count, then that many objects (made by make, read by readOne from the stream it is
// given) into the slots from base on; done counts the slots filled, and an earlier section of the
// same kind is replaced. A large section kept in runs reads on several threads. 0, or the check
// that failed.
template <class T, class Make, class ReadOne>
int32_t ReadSection(QV_IoStream* stream, M_Mesh& mesh, const MeshSection<T>& section, int32_t base, int32_t& done,
    Make make, ReadOne readOne)
{
    int32_t count, capacity;
    if (!stream->ReadCount(count) || !RecordCountFits(stream, count, section.minBytes)
        || !Reserve(base, count, mesh.*section.capacity, capacity))
        return section.countCheck;
    DeleteSlots(mesh.*section.slots, base, base + done);
    done = 0;
    (mesh.*section.resize)(capacity);
    T** slots = mesh.*section.slots;
    // The slots an unfinished read leaves stay null: a failure empties them all alike.
    done = count;
    const bool read = ReadRecordsInRanges(stream, count, [&](QV_IoStream* from, int32_t i) {
        // From the mesh's memory, on whichever thread reads the item.
        const MeshMemory::Use memory(mesh.Memory());
        T* item = make();
        item->fMesh = &mesh;
        slots[base + i] = item;
        return readOne(from, item);
    });
    return read ? 0 : section.itemCheck;
}

constexpr MeshSection<M_Point> kPointSection { &M_Mesh::fPoints, &M_Mesh::fPointCapacity, &M_Mesh::ResizePoints,
    kMinPointBytes, kCheckPointCount, kCheckPoint };
constexpr MeshSection<M_Curve> kCurveSection { &M_Mesh::fCurves, &M_Mesh::fCurveCapacity, &M_Mesh::ResizeCurves,
    kMinCurveBytes, kCheckCurveCount, kCheckCurve };
constexpr MeshSection<M_Shape> kShapeSection { &M_Mesh::fShapes, &M_Mesh::fShapeCapacity, &M_Mesh::ResizeShapes,
    kMinShapeBytes, kCheckShapeCount, kCheckShape };
constexpr MeshSection<M_PointGroup> kGroupSection { &M_Mesh::fGroups, &M_Mesh::fGroupCapacity,
    &M_Mesh::ResizeGroups, kMinGroupBytes, kCheckGroupCount, kCheckGroup };

void WriteSectionHead(QV_IoStream* stream, const char* keyword, int32_t count)
{
    stream->WriteIndent();
    stream->WriteText(keyword);
    stream->WriteInt(count);
    stream->WriteNewline();
}

} // namespace

void M_Mesh::DiscardFrom(int32_t points, int32_t curves, int32_t shapes, int32_t groups)
{
    for (int32_t i = shapes; i < fShapeCapacity; i++) {
        if (fShapes[i] && fShapes[i] == gNewShapeProperties)
            gNewShapeProperties = nullptr;
    }
    DeleteSlots(fPoints, points, fPointCapacity);
    DeleteSlots(fCurves, curves, fCurveCapacity);
    DeleteSlots(fShapes, shapes, fShapeCapacity);
    DeleteSlots(fGroups, groups, fGroupCapacity);
    fNumPoints = points;
    fNumCurves = curves;
    fNumShapes = shapes;
    fNumGroups = groups;
}

bool M_Mesh::ReadRecord(QV_IoStream* stream, bool noCleanup)
{
    const ScopedDefaultInterp keyDefaults;
    const int32_t p0 = fNumPoints, c0 = fNumCurves, s0 = fNumShapes, g0 = fNumGroups;
    // Objects read so far in each section. A repeated section is read to the same places as the
    // first, replacing its objects.
    int32_t points = 0, curves = 0, shapes = 0, groups = 0;
    auto fail = [&](int32_t check) {
        ReadError(stream, check);
        DiscardFrom(p0, c0, s0, g0);
        return false;
    };

    char word[kWordSize];
    for (;;) {
        const RecordWord next = NextRecordWord(stream, kWordSize, word, '[', ']');
        if (next == RecordWord::kUnreadable)
            return fail(kCheckWord);
        if (next == RecordWord::kEnd)
            break;

        int32_t failed = 0;
        if (std::strcmp(word, "points") == 0) {
            failed = ReadSection(stream, *this, kPointSection, p0, points, [] { return new M_Point(0); },
                [c0](QV_IoStream* from, M_Point* point) { return point->ReadRecord(from, c0); });
        } else if (std::strcmp(word, "curves") == 0) {
            failed = ReadSection(stream, *this, kCurveSection, c0, curves, [] { return new M_Curve; },
                [p0](QV_IoStream* from, M_Curve* curve) { return curve->ReadRecord(from, p0); });
        } else if (std::strcmp(word, "shapes") == 0) {
            // The edges reach the points and curves read so far while this section is read.
            fNumPoints = p0 + points;
            fNumCurves = c0 + curves;
            // Edges carry their end points' dangling flags from version 19 on, and only copies in
            // memory are trusted to hold them: files, and the older versions that the converter
            // hands over in memory, have them worked out here.
            if (stream->IsFile() || stream->fVersion < kFirstVersionWithEdgeFlags)
                MarkDanglingPoints(false);
            failed = ReadSection(stream, *this, kShapeSection, s0, shapes, [] { return new M_Shape(0); },
                [c0](QV_IoStream* from, M_Shape* shape) { return shape->ReadRecord(from, c0); });
            if (failed)
                return fail(failed);
            fNumPoints = p0;
            fNumCurves = c0;
        } else if (std::strcmp(word, "groups") == 0) {
            failed = ReadSection(stream, *this, kGroupSection, g0, groups, [] { return new M_PointGroup; },
                [p0](QV_IoStream* from, M_PointGroup* group) { return group->ReadRecord(from, p0); });
        } else {
            UnknownKeywordError(stream, word);
            return fail(kCheckWord);
        }
        if (failed)
            return fail(failed);
    }

    fNumPoints = p0 + points;
    fNumCurves = c0 + curves;
    fNumShapes = s0 + shapes;
    fNumGroups = g0 + groups;
    // Every later operation walks from curves to points and back: a record whose two directions
    // disagree (or name objects that do not exist) is refused, pasted or not.
    if (!LinksAreConsistent())
        return fail(kCheckLinks);
    // Drawing takes an edge's segment as valid: edges that name none go, pasted or not.
    RemoveInvalidEdges();
    if (!noCleanup) {
        RemoveDegenerates();
        MarkDanglingPoints(false);
    }
    MakeShapeNamesUnique();
    return true;
}

void M_Mesh::RemoveInvalidEdges()
{
    // Each shape's edges are its own; the curves they name are only read.
    ForEachRangeOrHere(fNumShapes, kObjectsPerRun, [this](int32_t first, int32_t end) {
        for (int32_t s = first; s < end; s++)
            fShapes[s]->RemoveInvalidEdges();
    });
}

void M_Mesh::WriteRecord(QV_IoStream* stream)
{
    RemoveInvalidEdges();
    RemoveDegenerates();

    stream->WriteIndent();
    stream->WriteText("[");
    stream->WriteNewline();
    stream->fIndent++;

    WriteSectionHead(stream, "points ", fNumPoints);
    stream->fIndent++;
    WriteRecordsInRanges(stream, fNumPoints, [this](QV_IoStream* into, int32_t i) { fPoints[i]->WriteRecord(into); });
    stream->fIndent--;

    WriteSectionHead(stream, "curves ", fNumCurves);
    stream->fIndent++;
    WriteRecordsInRanges(stream, fNumCurves, [this](QV_IoStream* into, int32_t i) { fCurves[i]->WriteRecord(into); });
    stream->fIndent--;

    // A file never keeps a shape that draws nothing; the document being edited keeps it, so that
    // writing a file changes nothing in it (its undo levels still name the shape).
    std::vector<M_Shape*> written;
    if (stream->IsFile()) {
        written.reserve(size_t(fNumShapes));
        for (int32_t s = 0; s < fNumShapes; s++) {
            if (fShapes[s]->fHasFill || fShapes[s]->fHasOutline)
                written.push_back(fShapes[s]);
        }
    }
    M_Shape* const* shapes = stream->IsFile() ? written.data() : fShapes;
    const int32_t shapeCount = stream->IsFile() ? int32_t(written.size()) : fNumShapes;
    WriteSectionHead(stream, "shapes ", shapeCount);
    stream->fIndent++;
    WriteRecordsInRanges(stream, shapeCount, [shapes](QV_IoStream* into, int32_t i) { shapes[i]->WriteRecord(into); });
    stream->fIndent--;

    WriteSectionHead(stream, "groups ", fNumGroups);
    stream->fIndent++;
    for (int32_t i = 0; i < fNumGroups; i++)
        fGroups[i]->WriteRecord(stream);
    stream->fIndent--;

    stream->fIndent--;
    stream->WriteIndent();
    stream->WriteText("]");
    stream->WriteNewline();
}
