#include "mesh_point_rows.h"

#include "animchannel.h"
#include "console_sink.h"
#include "each_range.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"

namespace {

// A curvature channel its curve has not made yet, which only one thread may make: the row's
// entry at index waits for it.
struct UnmadeCurvature {
    int32_t row;
    size_t index;
    M_Curve* curve;
    int32_t position;
};

// What a range leaves to the calling thread: the curvature channels to be made, and how many
// references name a curve the mesh does not have, to be told on the console as a lookup of each
// would.
struct Leftovers {
    std::vector<UnmadeCurvature> unmade;
    int32_t missingCurves = 0;
};

// Where a range's slice of each row starts.
struct Slices {
    size_t at[kPointRowCount] = {};
};

// The curvature channel of the point's curve reference j, or null.
AnimChannel* Curvature(const M_Point& point, int32_t j, bool selected, const Slices& slices, Leftovers& left)
{
    const M_Mesh* owner = point.fMesh;
    if (!owner)
        return nullptr;
    const int32_t id = point.fCurveIDs[j];
    if (id < 0 || id >= owner->fNumCurves) {
        left.missingCurves += selected ? 2 : 1;
        return nullptr;
    }
    M_Curve* curve = owner->fCurves[id];
    const int32_t position = point.fCurvePositions[j];
    if (!curve || position < 0 || position >= curve->fNumPoints)
        return nullptr;
    AnimVal* const* slots = curve->fCurvature.fSlots;
    if (slots && slots[position])
        return slots[position];
    left.unmade.push_back({ kCurvatureRow, slices.at[kCurvatureRow], curve, position });
    if (selected)
        left.unmade.push_back({ kSelectedCurvatureRow, slices.at[kSelectedCurvatureRow], curve, position });
    return nullptr;
}

// Fills the range's slices, at up to limit, of every row.
void GatherRange(const M_Mesh& mesh, int32_t first, int32_t end, Slices at, const Slices& limit,
    PointRowLists& lists, Leftovers& left)
{
    AnimChannel** rows[kPointRowCount];
    for (int32_t row = 0; row < kPointRowCount; row++)
        rows[row] = lists.rows[row].data();
    // Never past the slice, should the points differ from what was counted.
    const auto put = [&](int32_t row, AnimChannel* channel) {
        if (at.at[row] < limit.at[row])
            rows[row][at.at[row]++] = channel;
    };
    for (int32_t i = first; i < end; i++) {
        M_Point& point = *mesh.fPoints[i];
        const bool selected = point.fSelected;
        put(kMotionRow, &point.fAnimPos);
        put(kWidthRow, &point.fWidth);
        if (selected) {
            put(kSelectedMotionRow, &point.fAnimPos);
            put(kSelectedWidthRow, &point.fWidth);
        }
        for (int32_t j = 0; j < point.fNumCurves; j++) {
            AnimChannel* curvature = Curvature(point, j, selected, at, left);
            put(kCurvatureRow, curvature);
            if (selected)
                put(kSelectedCurvatureRow, curvature);
        }
    }
}

} // namespace

void CountPointRows(const M_Mesh& mesh, std::vector<PointRowCounts>& ranges)
{
    const int32_t points = mesh.fNumPoints;
    ranges.assign(size_t(CountRanges(points, kObjectsPerRun)), PointRowCounts());
    ForEachNumberedRangeOrHere(points, int32_t(ranges.size()), [&](int32_t range, int32_t first, int32_t end) {
        PointRowCounts c;
        for (int32_t i = first; i < end; i++) {
            const M_Point& point = *mesh.fPoints[i];
            c.curvatures += point.fNumCurves;
            if (point.fSelected) {
                c.selectedPoints++;
                c.selectedCurvatures += point.fNumCurves;
            }
        }
        ranges[size_t(range)] = c;
    });
}

PointRowCounts SumPointRows(const std::vector<PointRowCounts>& ranges)
{
    PointRowCounts total;
    for (const PointRowCounts& c : ranges) {
        total.selectedPoints += c.selectedPoints;
        total.curvatures += c.curvatures;
        total.selectedCurvatures += c.selectedCurvatures;
    }
    return total;
}

void GatherPointRows(M_Mesh& mesh, const std::vector<PointRowCounts>& ranges, PointRowLists& lists)
{
    const int32_t points = mesh.fNumPoints;
    const auto count = int32_t(ranges.size());
    std::vector<Slices> starts(ranges.size() + 1);
    for (int32_t range = 0; range < count; range++) {
        const PointRowCounts& c = ranges[size_t(range)];
        const Slices& at = starts[size_t(range)];
        Slices& next = starts[size_t(range) + 1];
        const auto own = size_t(RangeStart(points, count, range + 1) - RangeStart(points, count, range));
        next.at[kMotionRow] = at.at[kMotionRow] + own;
        next.at[kWidthRow] = at.at[kWidthRow] + own;
        next.at[kSelectedMotionRow] = at.at[kSelectedMotionRow] + size_t(c.selectedPoints);
        next.at[kSelectedWidthRow] = at.at[kSelectedWidthRow] + size_t(c.selectedPoints);
        next.at[kCurvatureRow] = at.at[kCurvatureRow] + size_t(c.curvatures);
        next.at[kSelectedCurvatureRow] = at.at[kSelectedCurvatureRow] + size_t(c.selectedCurvatures);
    }
    for (int32_t row = 0; row < kPointRowCount; row++) {
        lists.rows[row].assign(starts.back().at[row], nullptr);
    }
    std::vector<Leftovers> left(ranges.size());
    ForEachNumberedRangeOrHere(points, count, [&](int32_t range, int32_t first, int32_t end) {
        left[size_t(range)] = Leftovers();
        GatherRange(
            mesh, first, end, starts[size_t(range)], starts[size_t(range) + 1], lists, left[size_t(range)]);
    });
    for (const Leftovers& range : left) {
        for (int32_t k = 0; k < range.missingCurves; k++)
            PrintOutOfRange("M_Mesh:Curve");
        for (const UnmadeCurvature& unmade : range.unmade)
            lists.rows[unmade.row][unmade.index] = unmade.curve->fCurvature[unmade.position];
    }
}
