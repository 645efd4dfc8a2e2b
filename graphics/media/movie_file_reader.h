#pragma once
#include <cstdint>

#include "plat_movie_in.h"

struct QV_PixelBuffer;

// A movie opened for its first pictures whose frames are counted on a thread of their own
// (PlatMovieIn::OpenCounting): the sound to gather on the way (at most soundFrames frames, none
// when 0) and whom to wake, from that thread, as the count starts and as it ends.
struct MovieCountRequest {
    // No count at all: the movie's length stays its own estimate (PlatMovieIn::OpenEstimating).
    bool estimateOnly = false;
    int64_t soundFrames = 0;
    void (*woken)(void*) = nullptr;
    void* context = nullptr;
};

// What the AVI reader and the general movie reader share: the open movie, its picture size and
// the last frame read.
class MovieFileReader {
public:
    MovieFileReader() = default;
    MovieFileReader(const MovieFileReader&) = delete;
    MovieFileReader& operator=(const MovieFileReader&) = delete;

    PlatMovieIn fMovie;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fCurrentFrame = -1;

protected:
    ~MovieFileReader() = default;
    // Opens the file and takes its size; false, with nothing open, when it does not open, is not
    // an AVI file while aviOnly, or counts more frames than an int32_t holds. With a counting
    // request the frames are counted on a thread of their own.
    bool OpenMovie(const char* path, bool aviOnly, const MovieCountRequest* counting = nullptr);
    // Frame n into the raster, converted to its pixel size; false, the raster unchanged, when
    // the frame cannot be read.
    bool ReadInto(const QV_PixelBuffer& raster, int32_t n);
};
