// Glyph outlines as move, line and curve commands.

#include "glyph_outline.h"

#include <ft2build.h>
#include FT_OUTLINE_H

namespace {

// The longest piece sent at once; the arrays hold one point more, for the origin that may close
// the contour.
constexpr int32_t kMaxRun = 64;

// The run leaves out the point it starts from, which is where the previous command ended.
void Flush(GlyphOutlineSink& b, const QV_Vector2* run, const uint8_t* tags, int32_t n)
{
    if (n == 1)
        b.LineTo(run[0].x, run[0].y);
    else if (n > 1)
        b.CurveTo(run, n, tags, (tags[0] & kPathTagCubic) ? 2 : 1);
}

void ConvertOutline(GlyphOutlineSink& b, const FT_Outline& outline)
{
    int32_t start = 0;
    for (int32_t c = 0; c < outline.n_contours; c++) {
        // FreeType gives each contour by the index of its last point; one that runs backwards or
        // past the points ends the conversion.
        const int32_t end = outline.contours[c];
        if (end < start || end >= outline.n_points)
            break;
        const int32_t count = end - start + 1;
        if (count < 3) {
            start = end + 1;
            continue;
        }
        auto at = [&](int32_t i) {
            return QV_Vector2 { float(outline.points[i].x), float(outline.points[i].y) };
        };
        auto tag = [&](int32_t i) { return uint8_t(outline.tags[i] & 3); };
        int32_t from;
        QV_Vector2 origin;
        // A contour whose first point is off the curve starts at its last point when that one is
        // on it, and the loop then ends there.
        if (!(tag(start) & kPathTagOn) && (tag(end) & kPathTagOn)) {
            origin = at(end);
            from = start;
        } else {
            origin = at(start);
            from = start + 1;
        }
        b.MoveTo(origin.x, origin.y);
        QV_Vector2 run[kMaxRun + 1];
        uint8_t tags[kMaxRun + 1];
        int32_t n = 0;
        for (int32_t i = from; i <= end; i++) {
            run[n] = at(i);
            tags[n] = tag(i);
            n++;
            const bool last = i == end;
            if ((tags[n - 1] & kPathTagOn) || last || n == kMaxRun) {
                // A contour that ends in a control point needs the origin as the curve's end: on
                // A, on B, off C gives a line to B and then the run C, A.
                if (last && !(tags[n - 1] & kPathTagOn) && (run[n - 1] - origin).Mag() > 1e-6f) {
                    run[n] = origin;
                    tags[n] = kPathTagOn;
                    n++;
                }
                Flush(b, run, tags, n);
                n = 0;
            }
        }
        b.ClosePath();
        start = end + 1;
    }
}

} // namespace

void AddGlyphOutline(GlyphOutlineSink& sink, const FT_Outline_& outline)
{
    ConvertOutline(sink, outline);
}
