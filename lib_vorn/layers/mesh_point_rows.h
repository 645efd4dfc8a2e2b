#pragma once

#include <cstdint>
#include <vector>

#include "channel_list.h"

class M_Mesh;

// What a vector layer's point rows count and list, read from a large mesh's points in ranges on
// several threads (ForEachNumberedRange), which only read them: the timeline walks these rows
// for every point whenever the document changes, and on a mesh of hundreds of thousands of
// points that walk was the longest part of an undo. Each pass starts its threads anew, which
// costs a millisecond or more on a busy machine, so every row is listed in one pass, and each
// list is then handed to the walk that asks for its row.

struct PointRowCounts {
    int32_t selectedPoints = 0;
    int32_t curvatures = 0;
    int32_t selectedCurvatures = 0;
};

// Each range's counts, the ranges as CountRanges shares the points out.
void CountPointRows(const M_Mesh& mesh, std::vector<PointRowCounts>& ranges);
PointRowCounts SumPointRows(const std::vector<PointRowCounts>& ranges);

// The point rows, as the layer orders them: motion, then curvature, each of every point and of
// the selected ones, and the widths at the end of its rows.
enum PointRow : int32_t {
    kMotionRow,
    kSelectedMotionRow,
    kCurvatureRow,
    kSelectedCurvatureRow,
    kWidthRow,
    kSelectedWidthRow,
    kPointRowCount
};

// Every point row's channels in point order: each point's motion or width channel, or the
// curvature channel of every curve through it (null where the point's reference names no curve
// or no position of it). In pages of their own: on a large mesh each list is megabytes, and
// growing one in the heap would leave the C library keeping the freed room.
struct PointRowLists {
    ChannelList rows[kPointRowCount];
};

// Lists every point row, each range of the points (counted by CountPointRows, the mesh unchanged
// since) into its own slice of each list.
void GatherPointRows(M_Mesh& mesh, const std::vector<PointRowCounts>& ranges, PointRowLists& lists);
