/*
 * Opens a movie in one of three ways, by the counting request, and copies its frames into the
 * caller's raster.
 */
#include "movie_file_reader.h"

#include <climits>

#include "movie_frame.h"

bool MovieFileReader::OpenMovie(const char* path, bool aviOnly, const MovieCountRequest* counting)
{
    bool opened = false;
    if (!counting)
        opened = fMovie.Open(path);
    else if (counting->estimateOnly)
        opened = fMovie.OpenEstimating(path);
    else
        opened = fMovie.OpenCounting(path, counting->soundFrames, counting->woken, counting->context);
    if (!opened)
        return false;
    // Frames are addressed by int32_t, so a longer movie is closed again.
    if ((aviOnly && !fMovie.IsAvi()) || fMovie.FrameCount() > INT_MAX) {
        fMovie.Close();
        return false;
    }
    fWidth = fMovie.Width();
    fHeight = fMovie.Height();
    // No frame has been read yet; ReadInto leaves this field to its callers.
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
