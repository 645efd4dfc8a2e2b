/*
 * Keeps a clip region as a list of rectangles with inclusive edges, none of them empty and no two
 * sharing a pixel. Clipping and cutting build a new list from the old one and swap it in. Adding
 * is a cut followed by an append, which is why Area may simply sum the rectangles.
 */
#include "plat_region.h"

#include <algorithm>

PlatRect PlatIntersect(const PlatRect& a, const PlatRect& b)
{
    PlatRect r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    return r;
}

PlatRegion::PlatRegion(const PlatRect& rect)
{
    SetRect(rect);
}

void PlatRegion::SetRect(const PlatRect& rect)
{
    fRects.clear();
    if (!rect.IsEmpty())
        fRects.push_back(rect);
}

void PlatRegion::IntersectRect(const PlatRect& rect)
{
    std::vector<PlatRect> kept;
    for (const PlatRect& r : fRects) {
        PlatRect overlap = PlatIntersect(r, rect);
        if (!overlap.IsEmpty())
            kept.push_back(overlap);
    }
    fRects.swap(kept);
}

void PlatRegion::SubtractRect(const PlatRect& cut)
{
    if (cut.IsEmpty())
        return;
    std::vector<PlatRect> kept;
    for (const PlatRect& r : fRects) {
        // Cutting { 3, 3, 5, 5 } out of { 0, 0, 9, 9 } leaves { 0, 0, 9, 2 }, { 0, 6, 9, 9 }, { 0,
        // 3, 2, 5 } and { 6, 3, 9, 5 }: 30 + 40 + 9 + 12 = 91 pixels, the 100 less the 9 cut.
        PlatRect overlap = PlatIntersect(r, cut);
        if (overlap.IsEmpty()) {
            kept.push_back(r);
            continue;
        }
        // Up to four pieces: the bands above and below the cut across the
        // whole width, then the pieces left and right of it beside the cut.
        if (r.top < overlap.top)
            kept.push_back({ r.left, r.top, r.right, overlap.top - 1 });
        if (overlap.bottom < r.bottom)
            kept.push_back({ r.left, overlap.bottom + 1, r.right, r.bottom });
        if (r.left < overlap.left)
            kept.push_back({ r.left, overlap.top, overlap.left - 1, overlap.bottom });
        if (overlap.right < r.right)
            kept.push_back({ overlap.right + 1, overlap.top, r.right, overlap.bottom });
    }
    fRects.swap(kept);
}

void PlatRegion::AddRect(const PlatRect& rect)
{
    if (rect.IsEmpty())
        return;
    // Pixels already covered go first; listed twice, they would be counted twice by Area.
    SubtractRect(rect);
    fRects.push_back(rect);
}

bool PlatRegion::Contains(int32_t x, int32_t y) const
{
    for (const PlatRect& r : fRects) {
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return true;
    }
    return false;
}

int64_t PlatRegion::Area() const
{
    int64_t area = 0;
    for (const PlatRect& r : fRects)
        area += int64_t(r.right - r.left + 1) * (r.bottom - r.top + 1);
    return area;
}
