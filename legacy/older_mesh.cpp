/*
 * Reads older mesh and skeleton blocks from a stream, checks and tidies their numbering, and
 * writes them out as current text records. Points, curves, shapes and groups refer to one another
 * by list position, so much of the work is keeping those numbers right. Both readers append: the
 * sizes held at the start of a block shift its numbers past the existing elements. A mesh must
 * pass Consistent() before DropInvalidEdges() and CleanUp() follow its numbers as indices. Writing
 * a mesh runs those two steps again first. A failed read leaves in place what it had already
 * appended.
 */
#include "older_mesh.h"

#include <algorithm>
#include <cstring>

#include "older_reading.h"
#include "qv_iostream.h"

namespace vorn_v4 {

namespace {

// The block keywords are short: longer words are unknown words.
constexpr int32_t kBlockWord = 64;

// A number read from a record, moved past the elements held before the block. Negative numbers
// stay negative (they name nothing) and the shift saturates instead of overflowing.
int32_t Shifted(int32_t raw, size_t base)
{
    if (raw < 0)
        return raw;
    // The sum is made in 64 bits so it cannot overflow: 5 with base 10 gives 15, while INT32_MAX
    // with base 1 stays INT32_MAX.
    const int64_t v = int64_t(raw) + int64_t(base);
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

void Bool(QV_IoStream* s, bool v) { s->WriteText(v ? "true" : "false"); }

void Tabs(QV_IoStream* s, int n)
{
    for (int i = 0; i < n; i++)
        s->WriteText("\t");
}

// New numbers after removing the marked elements: the number minus the removed ones below it;
// numbers past the end drop by all of them, negative ones stay.
class Renumbering {
public:
    // fRemovedBelow[i] counts the removed elements before i, and one extra last entry holds the
    // total. Marks {no, yes, no, yes} give {0, 0, 1, 1, 2}, so old number 2 becomes 1 and old
    // number 0 stays.
    explicit Renumbering(const std::vector<bool>& removed)
        : fRemovedBelow(removed.size() + 1, 0)
        , fRemoved(removed)
    {
        for (size_t i = 0; i < removed.size(); i++)
            fRemovedBelow[i + 1] = fRemovedBelow[i] + (removed[i] ? 1 : 0);
    }
    bool Removed(int32_t n) const { return n >= 0 && size_t(n) < fRemoved.size() && fRemoved[size_t(n)]; }
    // Callers drop removed numbers first: a removed number would otherwise take the new number of
    // the next element kept. With the marks {no, yes, no, yes}, old 1 and old 2 both give 1.
    int32_t operator()(int32_t n) const
    {
        if (n < 0)
            return n;
        // A number past the end uses the total and so stays past the end of the shortened list.
        // With four elements and two removed, 7 becomes 5 while the valid numbers are 0 and 1.
        // CleanUp() relies on this to find bad group points afterwards.
        const size_t i = std::min(size_t(n), fRemoved.size());
        return n - fRemovedBelow[i];
    }
    bool Any() const { return fRemovedBelow.back() > 0; }

private:
    std::vector<int32_t> fRemovedBelow;
    // A reference, not a copy: the marks must outlive this object and stay unchanged while it is
    // in use.
    const std::vector<bool>& fRemoved;
};

// Closes the gaps in one pass and keeps the order of the survivors, which the numbers computed by
// Renumbering depend on. marked needs an entry for each item.
template <class T> void EraseMarked(std::vector<T>& items, const std::vector<bool>& marked)
{
    size_t out = 0;
    for (size_t i = 0; i < items.size(); i++) {
        if (!marked[i]) {
            // Until the first marked item, out equals i, and moving an element onto itself could
            // lose its contents.
            if (out != i)
                items[out] = std::move(items[i]);
            out++;
        }
    }
    items.erase(items.begin() + ptrdiff_t(out), items.end());
}

// Reads the keywords of an older mesh or skeleton block up to its end word: comment lines are
// passed over and "selection" says whether the items carry their selection flag. Every other
// word goes to readWord(word, selection), false for a damaged or unknown one. At the end word
// the block is what finish() answers.
template <class ReadWordOf, class Finish>
bool ReadBlock(QV_IoStream* s, const char* endWord, ReadWordOf readWord, Finish finish)
{
    // Starts as false for each block and affects just the item lists that follow the keyword,
    // since its present value is handed to readWord at each call.
    bool selection = false;
    char word[kBlockWord];
    for (;;) {
        if (!ReadWord(s, word, kBlockWord))
            return false;
        if (word[0] == '#') {
            if (!s->SkipLine())
                return false;
        } else if (std::strcmp(word, "selection") == 0) {
            if (!s->ReadBool(selection))
                return false;
        } else if (std::strcmp(word, endWord) == 0) {
            // The one way to succeed: a block that breaks off before its end word is refused, and
            // checks over the whole block belong in finish().
            return finish();
        } else if (!readWord(word, selection)) {
            return false;
        }
    }
}

// A count, then that many items through readItem(); false as soon as one fails.
template <class ReadItem> bool ReadItems(QV_IoStream* s, ReadItem readItem)
{
    // Items read before a failure stay in their list; nothing is rolled back here.
    int32_t n;
    if (!ReadCount(s, n))
        return false;
    for (int32_t k = 0; k < n; k++) {
        if (!readItem())
            return false;
    }
    return true;
}

void WritePoints(QV_IoStream* s, std::vector<M_Point>& points)
{
    s->WriteText("points ");
    s->WriteInt(int32_t(points.size()));
    s->WriteNewline();
    for (M_Point& p : points) {
        Tabs(s, 1);
        p.position.WriteCurrentRecord(s);
        Tabs(s, 2);
        s->WriteFloat(p.width);
        s->WriteNewline();
        Tabs(s, 2);
        s->WriteInt(p.parentBone);
        s->WriteNewline();
        Tabs(s, 2);
        Bool(s, p.selected);
        s->WriteNewline();
        Tabs(s, 2);
        s->WriteInt(int32_t(p.memberships.size()));
        s->WriteNewline();
        // Each pair is a curve number and the place of this point on that curve, so a point that
        // lies on two curves writes two lines.
        for (const auto& [curve, index] : p.memberships) {
            Tabs(s, 2);
            s->WriteInt(curve);
            s->WriteSpace();
            s->WriteInt(index);
            s->WriteNewline();
        }
    }
}

void WriteCurves(QV_IoStream* s, std::vector<M_Curve>& curves)
{
    s->WriteText("curves ");
    s->WriteInt(int32_t(curves.size()));
    s->WriteNewline();
    for (M_Curve& c : curves) {
        Tabs(s, 1);
        s->WriteInt(int32_t(c.points.size()));
        s->WriteSpace();
        Bool(s, c.closed);
        s->WriteNewline();
        // One index serves both lists: ReadCurve() fills points and curvatures in pairs, and the
        // clean-up renumbers a curve's points without removing entries.
        for (size_t i = 0; i < c.points.size(); i++) {
            Tabs(s, 2);
            s->WriteInt(c.points[i]);
            // ReadCurve() finds no such flag in the older record, so each curve point gets a fixed
            // value.
            s->WriteText(" true ");
            c.curvatures[i].WriteCurrentRecord(s);
        }
    }
}

// One shape: its name, flags and edges, then the current style record made of the older shape's
// colours and width, and its effects.
void WriteShape(QV_IoStream* s, M_Shape& shape)
{
    Tabs(s, 1);
    s->WriteQuoted(shape.name.CString());
    s->WriteNewline();
    Tabs(s, 1);
    Bool(s, shape.selected);
    s->WriteSpace();
    s->WriteNewline();
    Tabs(s, 1);
    Bool(s, shape.fill);
    Tabs(s, 1);
    // The older record has a fill flag but none for the line, so this one is derived from the
    // width: 0.005 writes true, 0 writes false.
    Bool(s, shape.lineWidth > 1e-6f);
    s->WriteNewline();
    s->WriteInt(int32_t(shape.edges.size()));
    s->WriteNewline();
    for (const auto& [curve, segment] : shape.edges) {
        Tabs(s, 2);
        s->WriteInt(curve);
        s->WriteSpace();
        s->WriteInt(segment);
        s->WriteNewline();
    }
    s->WriteNewline();
    // The shape's own style: the older shape has only its colours and width.
    s->WriteText("\"\"");
    s->WriteNewline();
    // The literals between the colours and the width are the same for each shape; the older record
    // supplies no value for them.
    s->WriteText("false ");
    shape.fillColor.WriteCurrentRecord(s);
    s->WriteText("false ");
    s->WriteFloat(shape.lineWidth);
    s->WriteNewline();
    s->WriteText("false ");
    shape.lineColor.WriteCurrentRecord(s);
    s->WriteText("\"\"");
    s->WriteNewline();
    s->WriteText("false ");
    s->WriteFloat(6.2831855f);
    s->WriteSpace();
    s->WriteFloat(0.25f);
    s->WriteText(" true");
    s->WriteNewline();
    // An empty slot still writes -1, so the slots after it keep their position. ReadShape() treats
    // a negative code in the same way.
    for (auto& effect : shape.effects) {
        Tabs(s, 1);
        if (effect) {
            s->WriteInt(effect->StyleType());
            s->WriteNewline();
            Tabs(s, 2);
            effect->WriteCurrentRecord(s);
        } else {
            s->WriteInt(-1);
        }
        s->WriteNewline();
    }
    s->WriteText("\"\"");
    s->WriteNewline();
    s->WriteText("\"\"");
    s->WriteNewline();
}

void WriteGroups(QV_IoStream* s, const std::vector<M_PointGroup>& groups)
{
    s->WriteText("groups ");
    s->WriteInt(int32_t(groups.size()));
    s->WriteNewline();
    for (const M_PointGroup& g : groups) {
        Tabs(s, 1);
        s->WriteQuoted(g.name.CString());
        s->WriteSpace();
        s->WriteInt(int32_t(g.points.size()));
        s->WriteSpace();
        for (int32_t p : g.points) {
            s->WriteInt(p);
            s->WriteSpace();
        }
        s->WriteNewline();
    }
}

} // namespace

// The latest key frame among both colours and the effects that are present. Starting from 0 keeps
// the result from being negative.
int32_t M_Shape::AnimDuration() const
{
    int32_t d = std::max(std::max(0, fillColor.LastKeyFrame()), lineColor.LastKeyFrame());
    for (const auto& effect : effects)
        if (effect)
            d = std::max(d, effect->AnimDuration());
    return d;
}

// The four lists go together because they hold positions in one another. ReadRecord() does not
// call this; without it a second block is added to the first.
void M_Mesh::Clear()
{
    fPoints.clear();
    fCurves.clear();
    fShapes.clear();
    fGroups.clear();
}

bool M_Mesh::ReadRecord(QV_IoStream* s)
{
    // Taken once, before any item is read, because the block counts its own elements from 0. With
    // 10 points and 3 curves already held, a curve's point 2 becomes 12 and a membership of curve
    // 0 becomes curve 3.
    const size_t basePoints = fPoints.size();
    const size_t baseCurves = fCurves.size();
    const auto readWord = [&](const char* word, bool selection) {
        if (std::strcmp(word, "num_points") == 0)
            return ReadItems(s, [&] { return ReadPoint(s, selection, baseCurves); });
        // Curves and groups carry no selection flag in the older record, so the setting is not
        // passed on to them.
        if (std::strcmp(word, "num_curves") == 0)
            return ReadItems(s, [&] { return ReadCurve(s, basePoints); });
        if (std::strcmp(word, "num_shapes") == 0)
            return ReadItems(s, [&] { return ReadShape(s, selection, baseCurves); });
        if (std::strcmp(word, "num_groups") == 0)
            return ReadItems(s, [&] { return ReadGroup(s, basePoints); });
        return false;
    };
    return ReadBlock(s, "end_cMesh", readWord, [this] {
        // The clean-up follows these numbers as indices: a block whose curves and points
        // do not agree is refused rather than repaired.
        if (!Consistent())
            return false;
        // Edges go first so that a shape left with none is caught by the shape rule in CleanUp().
        DropInvalidEdges();
        CleanUp();
        return true;
    });
}

// Reads one point and appends it once it is complete. The selection flag is in the record just
// when the block announced it; otherwise the field keeps its default and the next value read is
// the membership count.
bool M_Mesh::ReadPoint(QV_IoStream* s, bool selection, size_t baseCurves)
{
    M_Point p;
    int32_t m;
    if (!p.position.ReadRecord(s) || !s->ReadFloat(p.width) || !s->ReadInt(p.parentBone)
        || (selection && !s->ReadBool(p.selected)) || !ReadCount(s, m))
        return false;
    for (int32_t j = 0; j < m; j++) {
        int32_t curve, index;
        if (!s->ReadInt(curve) || !s->ReadInt(index) || curve < 0 || index < 0)
            return false;
        // The curve number is a position in the mesh and is shifted; index is a place within that
        // curve and is kept as read.
        p.memberships.emplace_back(Shifted(curve, baseCurves), index);
    }
    fPoints.push_back(std::move(p));
    return true;
}

bool M_Mesh::ReadCurve(QV_IoStream* s, size_t basePoints)
{
    M_Curve c;
    int32_t count;
    if (!ReadCount(s, count) || !s->ReadBool(c.closed))
        return false;
    for (int32_t j = 0; j < count; j++) {
        int32_t point;
        AnimVal curvature;
        if (!s->ReadInt(point) || point < 0 || !curvature.ReadRecord(s))
            return false;
        // Point and curvature are added together, which keeps both lists the same length for
        // WriteCurves().
        c.points.push_back(Shifted(point, basePoints));
        c.curvatures.push_back(std::move(curvature));
    }
    fCurves.push_back(std::move(c));
    return true;
}

// The edge count stands near the start of the record but the edges themselves come last, after the
// effects, so the count is held until then.
bool M_Mesh::ReadShape(QV_IoStream* s, bool selection, size_t baseCurves)
{
    M_Shape shape;
    int32_t edges;
    if (!ReadText(s, shape.name) || !ReadCount(s, edges) || (selection && !s->ReadBool(shape.selected))
        || !s->ReadBool(shape.fill) || !shape.fillColor.ReadRecord(s) || !s->ReadFloat(shape.lineWidth)
        || !shape.lineColor.ReadRecord(s))
        return false;
    for (auto& effect : shape.effects) {
        int32_t code;
        if (!s->ReadInt(code))
            return false;
        // A negative code marks an empty slot with no record behind it; the slot stays null.
        if (code < 0)
            continue;
        effect = CreateShapeStyle(code);
        // A code that yields no style fails the whole block, as the reader could not tell where
        // that style's record ends.
        if (!effect || !effect->ReadRecord(s))
            return false;
    }
    for (int32_t j = 0; j < edges; j++) {
        int32_t curve, segment;
        if (!s->ReadInt(curve) || !s->ReadInt(segment))
            return false;
        // Numbers out of range are accepted here, unlike in ReadPoint() and ReadCurve():
        // DropInvalidEdges() removes such edges once all curves are known.
        shape.edges.emplace_back(Shifted(curve, baseCurves), segment);
    }
    fShapes.push_back(std::move(shape));
    return true;
}

bool M_Mesh::ReadGroup(QV_IoStream* s, size_t basePoints)
{
    M_PointGroup group;
    int32_t count;
    if (!ReadText(s, group.name) || !ReadCount(s, count))
        return false;
    for (int32_t j = 0; j < count; j++) {
        int32_t point;
        if (!s->ReadInt(point))
            return false;
        // Not checked here either. A number that names no point later costs the whole group, in
        // the last rule of CleanUp().
        group.points.push_back(Shifted(point, basePoints));
    }
    fGroups.push_back(std::move(group));
    return true;
}

// Checks that curves and points describe the same links from both sides: each place on a curve
// names a point that exists, and that point has exactly one membership naming the place back.
// Edges and groups are not looked at.
bool M_Mesh::Consistent() const
{
    // Lays the places of all curves end to end, first[c] being where curve c starts. Curves of 3
    // and 2 points give {0, 3, 5}, so place 1 on curve 1 is number 4.
    std::vector<size_t> first(fCurves.size() + 1, 0);
    for (size_t c = 0; c < fCurves.size(); c++) {
        first[c + 1] = first[c] + fCurves[c].points.size();
        for (int32_t p : fCurves[c].points)
            if (p < 0 || size_t(p) >= fPoints.size())
                return false;
    }
    // Each membership claims one place on one curve; every place is claimed exactly once.
    std::vector<bool> claimed(first.back(), false);
    size_t memberships = 0;
    for (size_t p = 0; p < fPoints.size(); p++) {
        for (const auto& [curve, index] : fPoints[p].memberships) {
            // The order matters: the curve number is tested before it is used to look up the
            // curve, and the index before it is used to look up the point.
            if (curve < 0 || size_t(curve) >= fCurves.size() || index < 0
                || size_t(index) >= fCurves[size_t(curve)].points.size()
                || fCurves[size_t(curve)].points[size_t(index)] != int32_t(p))
                return false;
            const size_t place = first[size_t(curve)] + size_t(index);
            if (claimed[place])
                return false;
            claimed[place] = true;
            memberships++;
        }
    }
    // No place can be claimed twice, so equal totals mean that none was left unclaimed.
    return memberships == first.back();
}

// An edge stays when its curve exists and its segment is below that curve's number of points: 0 to
// 3 for a curve of four points.
void M_Mesh::DropInvalidEdges()
{
    for (M_Shape& shape : fShapes) {
        std::erase_if(shape.edges, [&](const std::pair<int32_t, int32_t>& e) {
            return e.first < 0 || size_t(e.first) >= fCurves.size() || e.second < 0
                || size_t(e.second) >= fCurves[size_t(e.first)].points.size();
        });
    }
}

// Removing a point or a curve never makes another one removable by the same rule, so each rule
// removes all its elements at once: the result is that of removing them one by one, in linear
// time.
void M_Mesh::CleanUp()
{
    // Points on no curve.
    std::vector<bool> unused(fPoints.size());
    for (size_t p = 0; p < fPoints.size(); p++)
        unused[p] = fPoints[p].memberships.empty();
    const Renumbering points(unused);
    if (points.Any()) {
        // No curve number is lost here: in a consistent mesh a point named by a curve has a
        // membership and so is not marked.
        for (M_Curve& curve : fCurves)
            for (int32_t& p : curve.points)
                p = points(p);
        for (M_PointGroup& group : fGroups) {
            // Removal comes before renumbering, as Removed() expects old numbers. With point 1 of
            // five unused, a group of 0, 1 and 3 becomes 0 and 2.
            std::erase_if(group.points, [&](int32_t p) { return points.Removed(p); });
            for (int32_t& p : group.points)
                p = points(p);
        }
        EraseMarked(fPoints, unused);
    }

    // Curves of fewer than two points, with every shape that has an edge on them.
    std::vector<bool> shortCurve(fCurves.size());
    for (size_t c = 0; c < fCurves.size(); c++)
        shortCurve[c] = fCurves[c].points.size() < 2;
    const Renumbering curves(shortCurve);
    if (curves.Any()) {
        // One edge on a short curve is enough to remove the whole shape; the shapes that remain
        // have no removed curve left to renumber.
        std::erase_if(fShapes, [&](const M_Shape& shape) {
            return std::any_of(shape.edges.begin(), shape.edges.end(),
                [&](const std::pair<int32_t, int32_t>& e) { return curves.Removed(e.first); });
        });
        for (M_Shape& shape : fShapes)
            for (auto& edge : shape.edges)
                edge.first = curves(edge.first);
        for (M_Point& point : fPoints) {
            // Drops the links to removed curves, then renumbers the rest. The second number of a
            // pair stays, since places on the surviving curves do not move. A point can lose its
            // last membership here, after the rule for unused points has already run.
            std::erase_if(point.memberships,
                [&](const std::pair<int32_t, int32_t>& m) { return curves.Removed(m.first); });
            for (auto& m : point.memberships)
                m.first = curves(m.first);
        }
        EraseMarked(fCurves, shortCurve);
    }

    // Shapes without an edge, and filled shapes of one edge.
    std::erase_if(fShapes, [](const M_Shape& shape) {
        // Runs after the curve rule, when the edge lists are final. A shape with one edge survives
        // if it is not filled.
        return shape.edges.empty() || (shape.fill && shape.edges.size() == 1);
    });

    // Groups that are empty or name a point that does not exist.
    const size_t pointCount = fPoints.size();
    // Compares with the final point count. Numbers that were bad when read are still negative or
    // past the end after renumbering, so they are found here.
    std::erase_if(fGroups, [&](const M_PointGroup& group) {
        return group.points.empty() || std::any_of(group.points.begin(), group.points.end(), [&](int32_t p) {
            return p < 0 || size_t(p) >= pointCount;
        });
    });
}

// The latest key frame of any point position, curvature or shape; an empty mesh gives 0. If a
// point ends at 24 and a curvature at 40, the result is 40.
int32_t M_Mesh::AnimDuration() const
{
    int32_t d = 0;
    for (const M_Point& p : fPoints)
        d = std::max(d, p.position.LastKeyFrame());
    for (const M_Curve& c : fCurves)
        for (const AnimVal& v : c.curvatures)
            d = std::max(d, v.LastKeyFrame());
    for (const M_Shape& shape : fShapes)
        d = std::max(d, shape.AnimDuration());
    return d;
}

void M_Mesh::WriteCurrentRecord(QV_IoStream* s)
{
    // Needed even straight after a read: when the first clean-up removes a one-point curve, its
    // point can be left without a membership. This second pass removes that point and its entries
    // in the groups before anything is counted or written.
    DropInvalidEdges();
    CleanUp();
    s->WriteText("[");
    s->WriteNewline();
    s->WriteNewline();
    WritePoints(s, fPoints);
    s->WriteNewline();
    WriteCurves(s, fCurves);
    s->WriteNewline();
    s->WriteText("shapes ");
    s->WriteInt(int32_t(fShapes.size()));
    s->WriteNewline();
    for (M_Shape& shape : fShapes)
        WriteShape(s, shape);
    s->WriteNewline();
    WriteGroups(s, fGroups);
    s->WriteNewline();
    s->WriteText("]");
    s->WriteNewline();
}

// Appends the bones of one block. Parents are checked at the end word and not bone by bone,
// because a parent may stand later in the list than its child.
bool M_Skeleton::ReadRecord(QV_IoStream* s)
{
    const size_t base = fBones.size();
    const auto readWord = [&](const char* word, bool selection) {
        if (std::strcmp(word, "num_bones") != 0)
            return false;
        return ReadItems(s, [&] { return ReadBone(s, selection, base); });
    };
    return ReadBlock(s, "end_cSkeleton", readWord, [this] {
        // A parent outside the skeleton would be followed as an index by every reader.
        for (const M_Bone& b : fBones)
            if (b.parent < -1 || (b.parent >= 0 && size_t(b.parent) >= fBones.size()))
                return false;
        return true;
    });
}

bool M_Skeleton::ReadBone(QV_IoStream* s, bool selection, size_t base)
{
    // Versions above 8 hold three more scale items per bone. For the others those fields keep
    // their defaults, and trying to read them would throw off every value that follows.
    const bool laterForm = s->fVersion > 8;
    M_Bone b;
    if (!ReadText(s, b.name) || !s->ReadInt(b.parent) || !s->ReadInt(b.angleControl)
        || !s->ReadFloat(b.angleControlScale) || !s->ReadInt(b.positionControl)
        || !s->ReadFloat(b.positionControlScale[0]) || !s->ReadFloat(b.positionControlScale[1]))
        return false;
    if (laterForm && (!s->ReadInt(b.scaleControl) || !s->ReadFloat(b.scaleControlScale)))
        return false;
    if ((selection && !s->ReadBool(b.selected)) || !s->ReadFloat(b.length) || !s->ReadBool(b.constraints)
        || !s->ReadFloat(b.minAngle) || !s->ReadFloat(b.maxAngle) || !b.position.ReadRecord(s)
        || !b.angle.ReadRecord(s) || (laterForm && !b.scale.ReadRecord(s)) || !b.lock.ReadRecord(s)
        || !b.target.ReadRecord(s) || !b.globalAngle.ReadRecord(s))
        return false;
    // Parents count from the start of the block: with 4 bones already held, parent 0 becomes 4. A
    // bone without a parent keeps its -1.
    b.parent = Shifted(b.parent, base);
    fBones.push_back(std::move(b));
    return true;
}

int32_t M_Skeleton::AnimDuration() const
{
    int32_t d = 0;
    for (const M_Bone& b : fBones)
        d = std::max({ d, b.position.LastKeyFrame(), b.angle.LastKeyFrame(), b.scale.LastKeyFrame() });
    return d;
}

void M_Skeleton::WriteCurrentRecord(QV_IoStream* s)
{
    s->WriteText("[");
    s->WriteNewline();
    s->WriteNewline();
    s->WriteText("bones ");
    s->WriteInt(int32_t(fBones.size()));
    s->WriteNewline();
    for (M_Bone& b : fBones) {
        Tabs(s, 1);
        s->WriteQuoted(b.name.CString());
        // Puts one space before each value, so the whole list stays on the line of the bone's
        // name.
        const auto item = [s](auto write) {
            s->WriteSpace();
            write();
        };
        item([&] { s->WriteInt(b.parent); });
        item([&] { s->WriteInt(b.angleControl); });
        item([&] { s->WriteFloat(b.angleControlScale); });
        item([&] { s->WriteInt(b.positionControl); });
        item([&] { s->WriteFloat(b.positionControlScale[0]); });
        item([&] { s->WriteFloat(b.positionControlScale[1]); });
        // Written whatever the version read; a bone from a record without scale items gives its
        // default values.
        item([&] { s->WriteInt(b.scaleControl); });
        item([&] { s->WriteFloat(b.scaleControlScale); });
        item([&] { Bool(s, b.selected); });
        item([&] { s->WriteFloat(b.length); });
        // This 1 and the two literal lines below are the same for every bone: ReadBone() reads
        // nothing that they could be taken from.
        item([&] { s->WriteFloat(1); });
        s->WriteNewline();
        s->WriteText("0 0");
        s->WriteNewline();
        Tabs(s, 1);
        Bool(s, b.constraints);
        s->WriteSpace();
        s->WriteFloat(b.minAngle);
        s->WriteSpace();
        s->WriteFloat(b.maxAngle);
        s->WriteNewline();
        Tabs(s, 1);
        s->WriteText("false 1 1 1");
        s->WriteNewline();
        b.position.WriteCurrentRecord(s);
        b.angle.WriteCurrentRecord(s);
        b.scale.WriteCurrentRecord(s);
        b.lock.WriteCurrentRecord(s);
        b.target.WriteCurrentRecord(s);
        b.globalAngle.WriteCurrentRecord(s);
    }
    s->WriteNewline();
    s->WriteText("]");
    s->WriteNewline();
}

} // namespace vorn_v4
