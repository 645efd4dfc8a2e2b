#pragma once

#include <cstdint>
#include <string>

// A picture's header names its size, and the raster for it is made before its data is read: a
// small file claiming a huge picture would cost the memory and the time of the huge one before
// its data was found short. Every reader weighs the claim against the bytes the file has, by the
// densest coding its format allows (the most pixels one stored byte can give): a file that could
// not hold the picture even so is refused before anything of the picture's size is made.

// Deflate gives at most 258 bytes for a code pair of two bits.
constexpr double kMostDeflatedBytesPerByte = 1032;

// Empty when `available` bytes of data can hold a picture of width x height in a coding that gives
// at most pixelsPerByte pixels for a byte; otherwise why not, in words that name the format:
// "the PNG file's 16418 bytes cannot hold a picture of 16384 x 16384 pixels".
std::string PictureDataShortfall(
    const char* format, int64_t width, int64_t height, double pixelsPerByte, int64_t available);
