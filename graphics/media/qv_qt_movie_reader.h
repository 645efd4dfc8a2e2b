#pragma once
#include <cstdint>

#include "movie_file_reader.h"

// Reads movies of any kind the movie libraries open (MOV, MP4, ...). Frame numbers are taken
// modulo the frame count and clamped to the frames, so every number reads a frame.
class QV_QtMovieReader : public MovieFileReader {
public:
    QV_QtMovieReader();
    ~QV_QtMovieReader();

    bool Open(const char* path, const MovieCountRequest* counting = nullptr);
    // Takes the movie's length and rate again (once its frames are counted).
    void TakeLength();
    void Close();
    void GetFrame(const QV_PixelBuffer& raster, int32_t n);

    // -1 until known (a movie without video samples never knows it).
    float fFrameRate;
    // At least 1.
    int32_t fFrameCount;
};
