// Judging only what the clip keeps of a picture, and filling the rest from it: what lies past the
// clip is never shown, and a gradient filled on past its edge costs few bands more.

#include "eps_seen_gradient.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

struct Grid {
    int32_t width, height;
    size_t At(int32_t x, int32_t y) const { return size_t(y) * size_t(width) + size_t(x); }
};

// The seen samples whose neighbours all round are seen too (past the picture's own edge counts as
// seen: the clip's edge is not there).
std::vector<uint8_t> Judged(const Grid& g, const std::vector<uint8_t>& seen)
{
    std::vector<uint8_t> judged(seen.size(), 0);
    for (int32_t y = 0; y < g.height; y++)
        for (int32_t x = 0; x < g.width; x++) {
            bool all = seen[g.At(x, y)] != 0;
            for (int32_t dy = -1; dy <= 1 && all; dy++)
                for (int32_t dx = -1; dx <= 1 && all; dx++) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < g.width && ny < g.height)
                        all = seen[g.At(nx, ny)] != 0;
                }
            judged[g.At(x, y)] = all ? 1 : 0;
        }
    return judged;
}

int32_t Apart(const uint8_t* a, const uint8_t* b)
{
    return std::max({ std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]) });
}

// Smooth between judged samples side by side but along one line at most, where a later circle of
// a shading covers the earlier ones (two circles neither inside the other): a line crosses each
// row and each column of samples a few times, a photograph's edges cross them all over.
bool SmoothWhereJudged(const Grid& g, const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& judged)
{
    int32_t low[3] = { 255, 255, 255 }, high[3] = {};
    bool any = false;
    int64_t steps = 0;
    const int64_t mostSteps = int64_t(g.width) + g.height;
    for (int32_t y = 0; y < g.height; y++)
        for (int32_t x = 0; x < g.width; x++) {
            const size_t i = g.At(x, y);
            if (!judged[i])
                continue;
            any = true;
            const uint8_t* here = &rgb[i * 3];
            for (int32_t c = 0; c < 3; c++) {
                low[c] = std::min(low[c], int32_t(here[c]));
                high[c] = std::max(high[c], int32_t(here[c]));
            }
            if (x > 0 && judged[i - 1] && Apart(here, &rgb[(i - 1) * 3]) > kEPSSmoothStep)
                steps++;
            if (y > 0 && judged[g.At(x, y - 1)] && Apart(here, &rgb[g.At(x, y - 1) * 3]) > kEPSSmoothStep)
                steps++;
            if (steps > mostSteps)
                return false;
        }
    return any
        && (high[0] - low[0] >= kEPSGradientSpread || high[1] - low[1] >= kEPSGradientSpread
            || high[2] - low[2] >= kEPSGradientSpread);
}

// Each sample not judged given the colour of the judged one nearest it, step by step outwards.
void FillFromJudged(const Grid& g, std::vector<uint8_t>& rgb, std::vector<uint8_t> done)
{
    std::vector<size_t> front;
    for (size_t i = 0; i < done.size(); i++)
        if (done[i])
            front.push_back(i);
    for (size_t at = 0; at < front.size(); at++) {
        const size_t i = front[at];
        const int32_t x = int32_t(i % size_t(g.width)), y = int32_t(i / size_t(g.width));
        for (const auto& [dx, dy] : { std::pair { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= g.width || ny >= g.height || done[g.At(nx, ny)])
                continue;
            const size_t n = g.At(nx, ny);
            done[n] = 1;
            std::copy(&rgb[i * 3], &rgb[i * 3] + 3, &rgb[n * 3]);
            front.push_back(n);
        }
    }
}

} // namespace

bool EPSSeenGradient(EPSGradient& gradient, const std::vector<uint8_t>& seen)
{
    const Grid g { gradient.width, gradient.height };
    const size_t count = size_t(std::max(0, g.width)) * size_t(std::max(0, g.height));
    // A picture the clip hides none of is judged whole, as any other picture is.
    if (count == 0 || seen.size() != count || gradient.rgb.size() < count * 3
        || std::find(seen.begin(), seen.end(), 0) == seen.end())
        return false;
    const std::vector<uint8_t> judged = Judged(g, seen);
    if (!SmoothWhereJudged(g, gradient.rgb, judged))
        return false;
    FillFromJudged(g, gradient.rgb, judged);
    return true;
}
