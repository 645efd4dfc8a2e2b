/*
 * Keeps one owned pixel block and the descriptor that points into it in step: allocation owns the
 * memory, buffer.pixels borrows it, and null pixels mean there is no image whatever the other
 * fields say. Allocate replaces both, Free clears both, and the getters copy the descriptor, so
 * what they hand out dangles once the pixels are replaced or freed.
 */
#include "qv_baseimage.h"
#include <cstddef>
#include <cstdlib>

#include "plat_machine.h"

void QV_BaseImage::PixelsFree::operator()(uint8_t* pixels) const
{
    std::free(pixels);
}

QV_BaseImage::~QV_BaseImage()
{
    // Only this class's allocation: a derived image has released its own
    // resources in its destructor already.
    allocation.reset();
    buffer.pixels = nullptr;
}

int32_t QV_BaseImage::Allocate(int32_t width, int32_t height, int32_t depth)
{
    if (buffer.pixels && width == buffer.width && height == buffer.height && depth == buffer.depth)
        return 0;
    // The old pixels go before the new size is checked, so a refused size also leaves the image
    // without pixels.
    Free();
    if (width <= 0 || height <= 0)
        return -3;
    int32_t bytesPerPixel = BytesPerPixelOf(depth);
    if (bytesPerPixel == 0)
        return -3;
    // Sizes come straight from file headers: check them in 64 bits so that a
    // huge image is refused rather than wrapped into a small block.
    int64_t pixelCount = int64_t(width) * height;
    if (pixelCount > kMaxPixels)
        return -3;
    // Rounds up to a multiple of 4: 5 pixels of 3 bytes are 15, stored as 16.
    int64_t rowBytes = (int64_t(width) * bytesPerPixel + 3) & ~int64_t(3);
    int64_t size = rowBytes * height;

    // Set before the allocation is known to succeed; after -1 they hold the new size with null
    // pixels, so a repeated call tries again.
    buffer.width = width;
    buffer.height = height;
    buffer.depth = depth;
    buffer.bytesPerPixel = bytesPerPixel;
    buffer.rowBytes = static_cast<int32_t>(rowBytes);

    allocation.reset(static_cast<uint8_t*>(PlatAllocatePixels(size_t(size))));
    if (!allocation)
        return -1;
    buffer.pixels = allocation.get();
    return 0;
}

void QV_BaseImage::Free()
{
    allocation.reset();
    buffer.pixels = nullptr;
}

int32_t QV_BaseImage::Width() const
{
    return buffer.pixels ? buffer.width : -1;
}

int32_t QV_BaseImage::Height() const
{
    return buffer.pixels ? buffer.height : -1;
}

int32_t QV_BaseImage::GetPixelBuffer(QV_PixelBuffer& out) const
{
    out = buffer;
    return buffer.pixels ? 0 : -4;
}

int32_t QV_BaseImage::GetSubPixelBuffer(QV_Rect rect, QV_PixelBuffer& out) const
{
    out = buffer;
    QV_Rect bounds;
    bounds.right = buffer.width - 1;
    bounds.bottom = buffer.height - 1;
    if (!rect.Intersect(bounds))
        return -3;
    // Both edges are inclusive: left 2 and right 5 make 4 pixels.
    out.width = rect.right - rect.left + 1;
    out.height = rect.bottom - rect.top + 1;
    if (!buffer.pixels)
        return -4;
    // Only the start moves; rowBytes stays that of the whole image, so stepping down a row still
    // lands in the same column.
    out.pixels
        = buffer.pixels + ptrdiff_t(rect.left) * buffer.bytesPerPixel + ptrdiff_t(rect.top) * buffer.rowBytes;
    return 0;
}
