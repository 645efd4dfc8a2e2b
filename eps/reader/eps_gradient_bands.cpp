#include "eps_gradient_bands.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The colour steps a band may stray from each sample it covers, tried in turn: the finest that
// keeps to the count wins.
constexpr int32_t kSteps[] = { 2, 3, 4, 6, 8, 12 };

struct Samples {
    int32_t width, height;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

int32_t Apart(const uint8_t* a, const uint8_t* b)
{
    return std::max({ std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]) });
}

// Every two by two square of samples as one, its mean.
Samples Halved(const Samples& in)
{
    Samples out { std::max(1, (in.width + 1) / 2), std::max(1, (in.height + 1) / 2), {} };
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    for (int32_t y = 0; y < out.height; y++)
        for (int32_t x = 0; x < out.width; x++)
            for (int32_t c = 0; c < 3; c++) {
                int32_t sum = 0, count = 0;
                for (int32_t dy = 0; dy < 2; dy++)
                    for (int32_t dx = 0; dx < 2; dx++) {
                        const int32_t sx = 2 * x + dx, sy = 2 * y + dy;
                        if (sx < in.width && sy < in.height) {
                            sum += in.At(sx, sy)[c];
                            count++;
                        }
                    }
                out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3 + size_t(c)] = uint8_t((sum + count / 2) / count);
            }
    return out;
}

// Runs along each row within `step` of their first sample, each joined to the rectangle above it
// where that spans the same columns in a colour within `step`; empty once past `most`.
std::vector<EPSBand> Runs(const Samples& s, int32_t step, size_t most)
{
    std::vector<EPSBand> bands;
    // The rectangles still open at the row above, and the sums of their samples for the mean.
    std::vector<size_t> open, next;
    std::vector<int64_t> sums;
    auto colour = [&](size_t i) {
        const EPSBand& b = bands[i];
        const int64_t n = int64_t(b.x1 - b.x0) * (b.y1 - b.y0);
        bands[i].r = uint8_t((sums[i * 3] + n / 2) / n);
        bands[i].g = uint8_t((sums[i * 3 + 1] + n / 2) / n);
        bands[i].b = uint8_t((sums[i * 3 + 2] + n / 2) / n);
    };
    for (int32_t y = 0; y < s.height; y++) {
        next.clear();
        size_t above = 0;
        for (int32_t x0 = 0; x0 < s.width;) {
            const uint8_t* first = s.At(x0, y);
            int32_t x1 = x0 + 1;
            while (x1 < s.width && Apart(s.At(x1, y), first) <= step)
                x1++;
            int64_t sum[3] = {};
            for (int32_t x = x0; x < x1; x++)
                for (int32_t c = 0; c < 3; c++)
                    sum[c] += s.At(x, y)[c];
            while (above < open.size() && bands[open[above]].x0 < x0)
                above++;
            size_t joined = bands.size();
            if (above < open.size() && bands[open[above]].x0 == x0 && bands[open[above]].x1 == x1) {
                const size_t i = open[above];
                colour(i);
                const uint8_t mean[3] = { bands[i].r, bands[i].g, bands[i].b };
                uint8_t here[3];
                for (int32_t c = 0; c < 3; c++)
                    here[c] = uint8_t(sum[c] / (x1 - x0));
                if (Apart(mean, here) <= step)
                    joined = i;
            }
            if (joined == bands.size()) {
                if (bands.size() >= most)
                    return {};
                bands.push_back(EPSBand { x0, y, x1, y, 0, 0, 0 });
                sums.insert(sums.end(), { 0, 0, 0 });
            }
            bands[joined].y1 = y + 1;
            for (int32_t c = 0; c < 3; c++)
                sums[joined * 3 + size_t(c)] += sum[c];
            next.push_back(joined);
            x0 = x1;
        }
        open.swap(next);
    }
    for (size_t i = 0; i < bands.size(); i++)
        colour(i);
    return bands;
}

} // namespace

std::vector<EPSBand> EPSGradientBands(const EPSGradient& gradient, size_t most)
{
    if (gradient.width <= 0 || gradient.height <= 0 || most == 0
        || gradient.rgb.size() < size_t(gradient.width) * size_t(gradient.height) * 3)
        return {};
    Samples s { gradient.width, gradient.height, gradient.rgb };
    s.rgb.resize(size_t(s.width) * size_t(s.height) * 3);
    // Each halving covers a square of samples twice as wide: its rectangles are scaled back.
    for (int32_t scale = 1;; scale *= 2) {
        for (const int32_t step : kSteps) {
            std::vector<EPSBand> bands = Runs(s, step, most);
            if (bands.empty())
                continue;
            for (EPSBand& b : bands) {
                b.x0 *= scale;
                b.y0 *= scale;
                b.x1 = std::min(b.x1 * scale, gradient.width);
                b.y1 = std::min(b.y1 * scale, gradient.height);
            }
            return bands;
        }
        // Coarser than this, the blocks would be a mosaic, no gradient.
        constexpr int32_t kFewestAcross = 16;
        if (std::max(s.width, s.height) <= kFewestAcross)
            return {};
        s = Halved(s);
    }
}
