#include "movie_file_reader.h"

#include <climits>

#include "movie_frame.h"

bool MovieFileReader::OpenMovie(const char* path, bool aviOnly, const MovieCountRequest* counting)
{
    const bool opened = counting
        ? fMovie.OpenCounting(path, counting->soundFrames, counting->woken, counting->context)
        : fMovie.Open(path);
    if (!opened)
        return false;
    if ((aviOnly && !fMovie.IsAvi()) || fMovie.FrameCount() > INT_MAX) {
        fMovie.Close();
        return false;
    }
    fWidth = fMovie.Width();
    fHeight = fMovie.Height();
    fCurrentFrame = -1;
    return true;
}

bool MovieFileReader::ReadInto(const QV_PixelBuffer& raster, int32_t n)
{
    if (!fMovie.ReadFrame(n))
        return false;
    PutMovieFrame(fMovie, raster);
    return true;
}
