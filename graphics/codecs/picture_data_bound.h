#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A picture's header names its size, and the raster for it is made before its data is read: a
// small file claiming a huge picture would cost the memory and the time of the huge one before
// its data was found short, and a few honest bytes of a dense coding can name a picture that
// costs a gigabyte. Every reader weighs the claim as soon as it knows it, before anything of the
// picture's size is made: against the bytes the file has, by the densest its coding allows (the
// coding's row in image_formats.cpp), and against the most pixels a picture may have.

// The most pixels a picture read from a file may have: 256 MB at four bytes a pixel, more than
// any camera's photograph and many times what a layer, a brush or a texture draws.
constexpr int64_t kMostPicturePixels = int64_t(1) << 26;

// Empty when a file of `available` bytes can hold a picture of width x height whose pixels have
// bitsPerPixel bits, in the format's coding of that name, and the picture has no more pixels than
// a picture may; otherwise why not, in words that name the format:
// "the PNG file's 16418 bytes cannot hold a picture of 16384 x 16384 pixels". A coding the
// format's row does not name holds nothing.
std::string PictureClaimRefusal(const char* format, const char* coding, int64_t width, int64_t height,
    int bitsPerPixel, int64_t available);

// Whether the open file can hold the picture it claims; when not, the reason is noted
// (AddImageReadNote). No object of this frame outlives it, so an error raised after it skips
// no destructor.
bool PictureClaimHeld(
    const char* format, const char* coding, FILE* file, int64_t width, int64_t height, int bitsPerPixel);
