#pragma once
#include <cstdint>

#include "movie_file_reader.h"

// Reads AVI files. Frame numbers are taken modulo fStart + fLength, and a number below fStart
// (a negative one too) reads nothing.
class QV_AviReader : public MovieFileReader {
public:
    QV_AviReader();
    ~QV_AviReader();

    // False, with nothing open, for anything but an AVI file with a readable video stream.
    bool Open(const char* path, const MovieCountRequest* counting = nullptr);
    // Takes the movie's length and rate again (once its frames are counted).
    void TakeLength();
    void Close();
    // Frame n into the raster, converted to its pixel size; the raster is unchanged when the
    // frame cannot be read.
    void GetFrame(const QV_PixelBuffer& raster, int32_t n);

    // Bits per pixel of the decoded frames.
    int32_t fDepth;
    int32_t fRowBytes;
    // At least 1, so that an empty stream still has a length to reduce by.
    int32_t fLength;
    int32_t fStart;
    float fFrameRate;
};
