// Ordering the segments of one shape for the SWF export: connected segments in a row, and each
// contour turned so that holes wind against their outline.

#include <cmath>
#include <utility>

#include "meshlayer_swf.h"

namespace {

constexpr float kSame = 0.000001f;

// The signed turn from one chord to the next, within -pi to pi: the next chord is rotated back by
// the previous one's direction, so (1,0) followed by (0,1) gives pi / 2.
float ChordAngleAfter(const SwfWorkSegment& previous, const SwfWorkSegment& next)
{
    QV_Vector2 unit = previous.fP[3] - previous.fP[0];
    unit.NormMe();
    const float phi = std::atan2(unit.y, unit.x);
    QV_Vector2 chord = next.fP[3] - next.fP[0];
    chord.Rotate(-phi);
    return std::atan2(chord.y, chord.x);
}

}  // namespace

void SwfWorkSegment::Reverse()
{
    std::swap(fP[0], fP[3]);
    std::swap(fP[1], fP[2]);
    std::swap(fW0, fW1);
}

bool SwfSamePoint(const QV_Vector2& a, const QV_Vector2& b)
{
    return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame;
}

// For each segment, searches the later ones for one that touches its end and swaps it into the
// next place. Without a match the order stays as it is, and the next segment begins a new contour.
void ChainSwfSegments(SwfWorkSegment* segments, int32_t count)
{
    for (int32_t j = 0; j + 1 < count; j++) {
        const QV_Vector2 end = segments[j].fP[3];
        for (int32_t k = j + 1; k < count; k++) {
            // An open segment is not pulled forward as a continuation, though a swap may still
            // move it to a later place.
            if (segments[k].fFlags & kSwfSegmentOpen)
                continue;
            if (SwfSamePoint(segments[k].fP[0], end)) {
                std::swap(segments[k], segments[j + 1]);
                break;
            }
            if (SwfSamePoint(segments[k].fP[3], end)) {
                std::swap(segments[k], segments[j + 1]);
                // It touched with its far end, so it is turned round to start where segment j
                // stops.
                segments[j + 1].Reverse();
                break;
            }
        }
    }
}

void OrientSwfContours(SwfWorkSegment* segments, int32_t count, bool mirrored)
{
    int32_t start = 0;
    while (start < count) {
        int32_t end = start + 1;
        // A contour is a run in which each segment starts at the previous end, so ChainSwfSegments
        // has to run first.
        while (end < count && SwfSamePoint(segments[end].fP[0], segments[end - 1].fP[3]))
            end++;
        // The closing turn from last to first is not added: a square with turns of +pi / 2 sums to
        // 3 pi / 2, which still shows its direction. A contour of one segment sums to 0 and stays
        // as it is.
        float turning = 0;
        for (int32_t k = start; k + 1 < end; k++)
            turning += ChordAngleAfter(segments[k], segments[k + 1]);
        // Flipping the sign for later contours makes the same test below leave them turning the
        // other way from the first.
        if (start != 0)
            turning = -turning;
        if (mirrored)
            turning = -turning;
        if (turning > 0) {
            // Turning a contour round takes both loops: the order of the segments and the points
            // inside each one. Either alone would break the links from end to start.
            for (int32_t a = start, b = end - 1; a < b; a++, b--)
                std::swap(segments[a], segments[b]);
            for (int32_t k = start; k < end; k++)
                segments[k].Reverse();
        }
        start = end;
    }
}
