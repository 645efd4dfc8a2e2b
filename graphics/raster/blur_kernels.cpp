/*
 * Blurs, shrinks and grows the alpha of 32-bit rasters while leaving colour unfiltered. The two
 * builders fill a square table of integer weights and its sum, which ApplyBlurKernel then needs
 * for its weighted average. DiscBlur instead runs the middle row of the disc kernel along rows and
 * then columns, in place. Erosion and dilation share one windowed minimum or maximum routine. The
 * operations that need temporary planes change nothing when memory runs out.
 */
#include "blur_kernels.h"

#include "raster_rows.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

namespace {

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(float value)
{
    return static_cast<int32_t>(value >= 0 ? std::floor(value + 0.5f) : std::ceil(value - 0.5f));
}

int32_t ClampInt(int32_t value, int32_t lo, int32_t hi)
{
    return value < lo ? lo : value > hi ? hi : value;
}

// An S-curve from 0 to 1 that is flat at both ends, with 0.5 mapping to 0.5. It turns back outside
// that range, so callers keep t within 0 to 1.
float Ease(float t)
{
    return 3 * t * t - 2 * t * t * t;
}

bool Is32(const QV_PixelBuffer& raster)
{
    return raster.pixels && raster.bytesPerPixel == 4 && raster.width > 0 && raster.height > 0;
}

bool SameSize32(const QV_PixelBuffer& a, const QV_PixelBuffer& b)
{
    return Is32(a) && Is32(b) && a.width == b.width && a.height == b.height;
}

void SumWeights(PixelKernel& kernel)
{
    const int32_t size = 2 * kernel.radius + 1;
    int32_t sum = 0;
    for (int32_t y = 0; y < size; y++)
        for (int32_t x = 0; x < size; x++)
            sum += kernel.weights[y][x];
    // The sum is used as a divisor, so it is never left below 1.
    kernel.weightSum = sum < 1 ? 1 : sum;
}

// The alpha bytes of a raster, row after row; null when out of memory.
std::unique_ptr<uint8_t[]> CopyAlpha(const QV_PixelBuffer& raster)
{
    // The plane is packed at one byte per pixel, so its row length is the width and not the
    // raster's row bytes.
    const size_t width = static_cast<size_t>(raster.width);
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[width * static_cast<size_t>(raster.height)]);
    if (!plane)
        return plane;
    for (int32_t y = 0; y < raster.height; y++) {
        const uint8_t* p = RasterRow(raster, y);
        uint8_t* out = plane.get() + y * width;
        for (int32_t x = 0; x < raster.width; x++)
            out[x] = p[x * 4 + kAlpha];
    }
    return plane;
}

// Minimum or maximum over the clamped square window, separably: rows first, then columns.
template <typename Pick>
void RankAlpha(
    const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius, uint8_t start, Pick pick)
{
    if (!SameSize32(source, destination))
        return;
    // A negative radius acts as 0, where the window is the pixel itself and alpha is simply
    // copied.
    if (radius < 0)
        radius = 0;
    const int32_t width = source.width;
    const int32_t height = source.height;
    // Reading from a copy lets source and destination be the same raster.
    std::unique_ptr<uint8_t[]> alpha = CopyAlpha(source);
    std::unique_ptr<uint8_t[]> across(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
    if (!alpha || !across)
        return;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* in = alpha.get() + size_t(y) * size_t(width);
        uint8_t* out = across.get() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; x++) {
            // The start value must not influence the pick: 255 for a minimum, 0 for a maximum.
            uint8_t value = start;
            const int32_t last = x + radius < width ? x + radius : width - 1;
            for (int32_t k = x - radius < 0 ? 0 : x - radius; k <= last; k++)
                value = pick(value, in[k]);
            out[x] = value;
        }
    }
    // The extreme of a square equals the extreme of its row extremes, so a second pass over the
    // first one's results is enough. At radius 3 that costs 14 reads per pixel instead of 49. Only
    // alpha is written; the destination keeps its own colours.
    for (int32_t y = 0; y < height; y++) {
        uint8_t* p = RasterRow(destination, y);
        const int32_t last = y + radius < height ? y + radius : height - 1;
        for (int32_t x = 0; x < width; x++) {
            uint8_t value = start;
            for (int32_t k = y - radius < 0 ? 0 : y - radius; k <= last; k++)
                value = pick(value, across[size_t(k) * size_t(width) + size_t(x)]);
            p[x * 4 + kAlpha] = value;
        }
    }
}

// One pass of the 1-D disc weights over `count` alphas at `stride` bytes apart, in place.
void DiscPass(uint8_t* first, int32_t count, ptrdiff_t stride, const int32_t* weights, int32_t r, int32_t sum)
{
    // The ring keeps original alphas that the pass has already overwritten. The window of 2r + 1
    // entries must fit in it, or an entering value would replace one still in use.
    constexpr int32_t kRing = 64;
    uint8_t ring[kRing];
    auto at = [first, stride](int32_t i) -> uint8_t& { return first[static_cast<ptrdiff_t>(i) * stride]; };
    // Positions before the start repeat the first pixel, and those past the end repeat the last.
    for (int32_t k = 0; k <= 2 * r; k++)
        ring[k] = at(ClampInt(k - r, 0, count - 1));
    for (int32_t x = 0; x < count; x++) {
        int32_t total = 0;
        for (int32_t k = 0; k <= 2 * r; k++)
            total += ring[(x + k) % kRing] * weights[k];
        // The column entering the window is read before it is overwritten.
        const int32_t entering = x + r + 1 < count ? x + r + 1 : count - 1;
        const uint8_t next = at(entering);
        const int32_t value = total / sum;
        at(x) = static_cast<uint8_t>(value > 255 ? 255 : value);
        // Slot x + k holds pixel x + k - r. With r = 2 and x = 0, pixel 3 goes into slot 5, the
        // last slot of the next window.
        ring[(x + 2 * r + 1) % kRing] = next;
    }
}

} // namespace

void BuildDiscKernel(int32_t& radius, PixelKernel& kernel)
{
    // The caller's radius is halved, limited and written back, so 7 becomes 3. Callers must use
    // the returned value to index the weights.
    const int32_t r = ClampInt(radius / 2, 1, PixelKernel::kMaxRadius);
    radius = r;
    kernel.radius = r;
    for (int32_t dy = -r; dy <= r; dy++) {
        for (int32_t dx = -r; dx <= r; dx++) {
            float l = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / static_cast<float>(r);
            // Corners lie beyond the radius and are held at 1, so they get the rim weight of 1
            // rather than 0. For r = 2 the middle row is 1, 2, 3, 2, 1.
            l = l < 0 ? 0 : l > 1 ? 1 : l;
            kernel.weights[dy + r][dx + r]
                = RoundHalfAway(static_cast<float>(r + 1) - static_cast<float>(r) * Ease(l));
        }
    }
    SumWeights(kernel);
}

void BuildMotionBlurKernel(int32_t& length, PixelKernel& kernel, int32_t angle)
{
    const int32_t n = ClampInt(length, 1, PixelKernel::kMaxRadius);
    length = n;
    kernel.radius = n;
    // A blur line has no front or back, so angles fold into 0 to 179: -30 becomes 330 and then
    // 150.
    int32_t folded = angle % 360;
    if (folded < 0)
        folded += 360;
    if (folded >= 180)
        folded -= 180;
    const float pi = 3.1415927f;
    const float twoPi = 6.2831855f;
    const float quarter = 1.5707964f;
    const float along = static_cast<float>(folded) * pi / 180.0f;
    const float fn = static_cast<float>(n);
    for (int32_t dy = -n; dy <= n; dy++) {
        for (int32_t dx = -n; dx <= n; dx++) {
            const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // The centre has no direction to measure; its distance of 0 gives it the full weight n
            // + 1 whatever the reach.
            float reach = 1;
            if (dx != 0 || dy != 0) {
                // Rows grow downwards, so dy is negated to make angles run counter-clockwise on
                // screen.
                float theta = std::atan2(static_cast<float>(-dy), static_cast<float>(dx));
                if (theta < 0)
                    theta += twoPi;
                if (theta > twoPi)
                    theta -= twoPi;
                if (theta >= pi)
                    theta -= pi;
                float u = std::fabs(theta - along);
                if (u > 1.5707973f)
                    u -= quarter;
                float v = u / quarter;
                v = v < 0 ? 0 : v > 1 ? 1 : v;
                // Reach stretches the distance from 1 times along the line to n times across it.
                // With n = 4, an offset of 2 along the line has q = 0.5 and weight 3; across it q
                // = 2 and the weight is 0.
                reach = (fn - 1) * v + 1;
            }
            const float q = reach * dist / fn;
            kernel.weights[dy + n][dx + n] = q > 1 ? 0 : RoundHalfAway((fn + 1) - fn * Ease(q));
        }
    }
    SumWeights(kernel);
}

void ApplyBlurKernel(
    const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const PixelKernel& kernel)
{
    if (!SameSize32(source, destination) || kernel.radius < 0 || kernel.radius > PixelKernel::kMaxRadius)
        return;
    const int32_t r = kernel.radius;
    const int32_t width = source.width;
    const int32_t height = source.height;
    std::unique_ptr<uint8_t[]> alpha = CopyAlpha(source);
    if (!alpha)
        return;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* in = RasterRow(source, y);
        uint8_t* out = RasterRow(destination, y);
        for (int32_t x = 0; x < width; x++) {
            int32_t total = 0;
            int32_t divisor = kernel.weightSum;
            // When the whole window fits in the raster, the bounds tests below can be skipped.
            const bool inside = x - r >= 0 && x + r < width && y - r >= 0 && y + r < height;
            for (int32_t dy = -r; dy <= r; dy++) {
                const int32_t sy = y + dy;
                const int32_t* weights = kernel.weights[dy + r];
                if (!inside && (sy < 0 || sy >= height)) {
                    // Weights that fall outside leave the divisor too, so a border pixel averages
                    // only what exists and a uniform alpha stays uniform up to the edge.
                    for (int32_t dx = -r; dx <= r; dx++)
                        divisor -= weights[dx + r];
                    continue;
                }
                const uint8_t* line = alpha.get() + size_t(sy) * size_t(width);
                for (int32_t dx = -r; dx <= r; dx++) {
                    const int32_t sx = x + dx;
                    if (!inside && (sx < 0 || sx >= width)) {
                        divisor -= weights[dx + r];
                        continue;
                    }
                    total += weights[dx + r] * line[sx];
                }
            }
            // Guards the division in case the weights left inside the raster add up to nothing.
            if (divisor < 1)
                divisor = 1;
            int32_t value = total / divisor;
            value = ClampInt(value, 0, 255);
            // Colour from the source; when the rasters are one, the colour is already in place.
            out[x * 4 + kBlue] = in[x * 4 + kBlue];
            out[x * 4 + kGreen] = in[x * 4 + kGreen];
            out[x * 4 + kRed] = in[x * 4 + kRed];
            out[x * 4 + kAlpha] = static_cast<uint8_t>(value);
        }
    }
}

void ErodeAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius)
{
    RankAlpha(source, destination, radius, 255, [](uint8_t a, uint8_t b) { return b < a ? b : a; });
}

void DilateAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, int32_t radius)
{
    RankAlpha(source, destination, radius, 0, [](uint8_t a, uint8_t b) { return b > a ? b : a; });
}

void DiscBlur(const QV_PixelBuffer& raster, int32_t radius)
{
    if (radius < 1 || !Is32(raster))
        return;
    PixelKernel kernel;
    int32_t r = radius;
    BuildDiscKernel(r, kernel);
    // Row r is the one with dy = 0, the horizontal cut through the disc's centre.
    const int32_t* weights = kernel.weights[r];
    // The kernel's weightSum covers the whole square, so a one-dimensional pass needs the sum of
    // this row alone.
    int32_t sum = 0;
    for (int32_t k = 0; k <= 2 * r; k++)
        sum += weights[k];
    if (sum < 1)
        sum = 1;
    for (int32_t y = 0; y < raster.height; y++)
        DiscPass(RasterRow(raster, y) + kAlpha, raster.width, 4, weights, r, sum);
    // The column pass works on the alphas the row pass has just written, stepping by the raster's
    // row bytes. Unlike ApplyBlurKernel, both passes repeat the edge pixel instead of dropping
    // weights.
    for (int32_t x = 0; x < raster.width; x++)
        DiscPass(RasterPixel(raster, x, 0) + kAlpha, raster.height, raster.rowBytes, weights, r, sum);
}
