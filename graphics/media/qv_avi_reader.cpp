/*
 * Opens an AVI through the shared movie file base, copies its length and rate into plain fields,
 * and reduces a requested frame number to that length before decoding.
 */
#include "qv_avi_reader.h"

#include <algorithm>
#include <climits>

QV_AviReader::QV_AviReader()
    : fDepth(0)
    , fRowBytes(0)
    , fLength(1)
    , fStart(0)
    , fFrameRate(0)
{
}

QV_AviReader::~QV_AviReader() = default;

bool QV_AviReader::Open(const char* path, const MovieCountRequest* counting)
{
    Close();
    if (!OpenMovie(path, true, counting))
        return false;
    fDepth = 32;
    fRowBytes = fWidth * 4;
    fStart = 0;
    TakeLength();
    return true;
}

void QV_AviReader::TakeLength()
{
    fLength = fMovie.FrameCount() > 0 ? int32_t(std::min<int64_t>(fMovie.FrameCount(), INT_MAX)) : 1;
    fFrameRate = fMovie.FrameRate() > 0 ? float(fMovie.FrameRate()) : 0.0f;
}

void QV_AviReader::Close()
{
    fMovie.Close();
    fCurrentFrame = -1;
}

void QV_AviReader::GetFrame(const QV_PixelBuffer& raster, int32_t n)
{
    if (!fMovie.IsOpen())
        return;
    // With 10 frames from 0, 12 becomes 2; -3 stays -3, as C++ keeps the sign, and is turned away
    // below.
    n %= fStart + fLength;
    if (n < fStart || !ReadInto(raster, n))
        return;
    fCurrentFrame = n;
}
