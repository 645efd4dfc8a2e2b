#include "picture_data_bound.h"

std::string PictureDataShortfall(
    const char* format, int64_t width, int64_t height, double pixelsPerByte, int64_t available)
{
    // A little over the bound for the headers and trailers the format's overhead counts in
    // neither direction, so that no picture a file can hold is refused.
    const double mostPixels = (double(available) + 64) * pixelsPerByte;
    if (available < 0 || double(width) * double(height) <= mostPixels)
        return std::string();
    return std::string("the ") + (format ? format : "picture") + " file's " + std::to_string(available)
        + " bytes cannot hold a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}
