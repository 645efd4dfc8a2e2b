/*
 * Weighs the picture size a header claims against the bytes the file has, then against a fixed
 * pixel limit. The first check to fail supplies the words of the refusal; an empty text means the
 * claim holds.
 */
#include "picture_data_bound.h"

#include "image_formats.h"
#include "image_read_note.h"
#include "plat_files.h"

namespace {

std::string Size(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

} // namespace

std::string PictureClaimRefusal(const char* format, const char* coding, int64_t width, int64_t height,
    int bitsPerPixel, int64_t available)
{
    const PictureCoding* found = PictureCodingOf(format, coding);
    // An unknown coding leaves 0 here, so a known length refuses every picture with pixels. A
    // bound given per bit is divided by the depth: 8000 at 32 bits a pixel becomes 250.
    double pixelsPerByte = found ? found->mostPixelsPerByte : 0;
    if (found && found->perBitOfPixel)
        pixelsPerByte /= bitsPerPixel > 0 ? bitsPerPixel : 1;
    // A little over the bound for the headers and trailers the format's overhead counts in
    // neither direction, so that no picture a file can hold is refused.
    const double mostPixels = (double(available) + 64) * pixelsPerByte;
    const double pixels = double(width) * double(height);
    // A negative length skips this check and leaves only the pixel limit.
    if (available >= 0 && pixels > mostPixels)
        return std::string("the ") + (format ? format : "picture") + " file's " + std::to_string(available)
            + " bytes cannot hold a picture of " + Size(width, height);
    // Exactly 8192 x 8192 still passes.
    if (pixels > double(kMostPicturePixels))
        return "the picture's " + Size(width, height) + " are more than a picture may have ("
            + std::to_string(kMostPicturePixels) + ", as 8192 x 8192)";
    return std::string();
}

bool PictureClaimHeld(
    const char* format, const char* coding, FILE* file, int64_t width, int64_t height, int bitsPerPixel)
{
    const std::string refusal
        = PictureClaimRefusal(format, coding, width, height, bitsPerPixel, PlatOpenFileSize(file));
    if (!refusal.empty())
        AddImageReadNote(refusal.c_str());
    return refusal.empty();
}
