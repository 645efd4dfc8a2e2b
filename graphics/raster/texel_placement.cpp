#include "texel_placement.h"

#include <algorithm>
#include <cmath>

#include "growing_alpha.h"
#include "qv_matrix.h"
#include "qv_pixelbuffer.h"
#include "raster_rows.h"

namespace {

// A pixel centre within 1/256 px of its texel centre gets the texel itself from the filtered
// sampling, to within a level.
constexpr double kSnap = 1.0 / 256;
// The 3D camera frames the plane at z = 0 through a rounded distance (1.7321 for the square root
// of 3), so everything there is drawn 0.003 % nearer the frame's centre than its own size puts
// it: 0.03 px at the edge of a frame 2,000 px wide. Positions that near are taken as the whole
// pixels they were meant to be.
constexpr double kCameraRounding = 5e-5;

// The pixel a layer point lands on, from the matrix's float entries in double arithmetic, so
// that a 2,000-pixel picture loses nothing to rounding; false behind the camera.
bool PixelOf(const QV_Matrix& m, double x, double y, double margin, double& px, double& py)
{
    const double w = x * double(m.m[3]) + y * double(m.m[7]) + double(m.m[15]);
    if (!(w > 1e-12))
        return false;
    px = (x * double(m.m[0]) + y * double(m.m[4]) + double(m.m[12])) / w - margin;
    py = (x * double(m.m[1]) + y * double(m.m[5]) + double(m.m[13])) / w - margin;
    return std::isfinite(px) && std::isfinite(py);
}

} // namespace

bool FindTexelPlacement(const QV_Matrix& toPixels, double w, double h, double margin, int32_t extent,
    int32_t width, int32_t height, TexelPlacement& out)
{
    if (width <= 0 || height <= 0)
        return false;
    const double slack = kSnap + kCameraRounding * std::max(extent, 0);
    const auto near = [slack](double a, double b) { return std::fabs(a - b) <= slack; };
    // Texture corners (0, 0), (1, 0), (0, 1) and (1, 1): the first texel's outer corner is the
    // picture's top left in layer units.
    double x[4], y[4];
    const double cx[4] = { -w / 2, w / 2, -w / 2, w / 2 };
    const double cy[4] = { h / 2, h / 2, -h / 2, -h / 2 };
    for (int32_t i = 0; i < 4; i++) {
        if (!PixelOf(toPixels, cx[i], cy[i], margin, x[i], y[i]))
            return false;
    }
    const double ax = std::round(x[0]), ay = std::round(y[0]);
    if (std::fabs(ax) > 1e9 || std::fabs(ay) > 1e9)
        return false;
    const bool mirrorX = x[1] < x[0], mirrorY = y[2] < y[0];
    const double bx = mirrorX ? ax - width : ax + width;
    const double by = mirrorY ? ay - height : ay + height;
    if (!(near(x[0], ax) && near(y[0], ay) && near(x[1], bx) && near(y[1], ay) && near(x[2], ax)
            && near(y[2], by) && near(x[3], bx) && near(y[3], by)))
        return false;
    out.left = int32_t(mirrorX ? bx : ax);
    out.top = int32_t(mirrorY ? by : ay);
    out.mirrorX = mirrorX;
    out.mirrorY = mirrorY;
    return true;
}

void BlendTexelsAt(QV_PixelBuffer& target, const QV_PixelBuffer& texture, const TexelPlacement& at)
{
    if (!target.pixels || !texture.pixels || target.bytesPerPixel != 4 || texture.bytesPerPixel != 4)
        return;
    const int64_t x0 = std::max<int64_t>(0, at.left);
    const int64_t x1 = std::min<int64_t>(target.width, int64_t(at.left) + texture.width);
    const int64_t y0 = std::max<int64_t>(0, at.top);
    const int64_t y1 = std::min<int64_t>(target.height, int64_t(at.top) + texture.height);
    for (int64_t y = y0; y < y1; y++) {
        const int64_t j = y - at.top;
        const int32_t row = int32_t(at.mirrorY ? texture.height - 1 - j : j);
        for (int64_t x = x0; x < x1; x++) {
            const int64_t i = x - at.left;
            const int32_t column = int32_t(at.mirrorX ? texture.width - 1 - i : i);
            const uint32_t texel = LoadPixel32(RasterPixel(texture, column, row));
            if (texel >> 24)
                BlendGrowingAlpha(RasterPixel(target, int32_t(x), int32_t(y)), texel);
        }
    }
}
