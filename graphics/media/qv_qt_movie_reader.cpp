/*
 * Reads movies through the shared file base while the movie libraries are present, keeping a
 * length of at least one frame so that any frame number can be reduced to a valid one.
 */
#include "qv_qt_movie_reader.h"

#include <algorithm>
#include <climits>

#include "media_presence.h"

QV_QtMovieReader::QV_QtMovieReader()
    : fFrameRate(-1)
    , fFrameCount(1)
{
}

QV_QtMovieReader::~QV_QtMovieReader() = default;

bool QV_QtMovieReader::Open(const char* path, const MovieCountRequest* counting)
{
    Close();
    if (!gQuickTimePresent || !OpenMovie(path, false, counting))
        return false;
    TakeLength();
    return true;
}

void QV_QtMovieReader::TakeLength()
{
    fFrameCount = fMovie.FrameCount() > 0 ? int32_t(std::min<int64_t>(fMovie.FrameCount(), INT_MAX)) : 1;
    fFrameRate = fMovie.FrameCount() > 0 && fMovie.FrameRate() > 0 ? float(fMovie.FrameRate()) : -1.0f;
}

void QV_QtMovieReader::Close()
{
    fMovie.Close();
    fFrameRate = -1;
    fCurrentFrame = -1;
    fFrameCount = 1;
}

void QV_QtMovieReader::GetFrame(const QV_PixelBuffer& raster, int32_t n)
{
    if (!fMovie.IsOpen())
        return;
    // With 10 frames, 12 becomes 2; -3 stays -3 after the remainder and is raised to 0 below.
    n %= fFrameCount;
    if (n < 0)
        n = 0;
    if (n > fFrameCount - 1)
        n = fFrameCount - 1;
    if (!ReadInto(raster, n))
        return;
    // One past the frame just read, where the AVI reader stores the frame's own number.
    fCurrentFrame = n + 1;
}
