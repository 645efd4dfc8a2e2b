#pragma once
#include <cstdint>
#include <memory>

#include "movie_file_reader.h"

class QV_AviReader;
class QV_QtMovieReader;
struct PlatDecodedSound;
struct QV_PixelBuffer;

// Hides the kind of movie being read: AVI files go to the AVI reader, other videos (and AVI
// files it cannot read) to the general one.
class QV_MovieReader {
public:
    QV_MovieReader();
    ~QV_MovieReader();
    QV_MovieReader(const QV_MovieReader&) = delete;
    QV_MovieReader& operator=(const QV_MovieReader&) = delete;

    // Closes what was open; true when a reader is open. Only paths whose media type is "video"
    // are tried.
    bool Open(const char* path, const MovieCountRequest* counting = nullptr);
    // The frames are still being counted (after an Open with a counting request): FrameCount is
    // the movie's own estimate until TakeCount.
    bool Counting() const;
    // How far the count has come, 0 to 1.
    float CountProgress() const;
    // Once the count has ended, takes it (and the sound gathered, into sound when not null):
    // true when the length may have changed.
    bool TakeCount(PlatDecodedSound* sound);
    // Waits for the count to end, then takes it as TakeCount does.
    bool FinishCount(PlatDecodedSound* sound);
    // Ends the count unfinished, keeping the estimate.
    void StopCounting();
    // Why the last Open failed when that is known (the movie's index is missing or damaged);
    // null otherwise.
    const char* Failure() const;
    void Close();
    bool IsOpen() const;
    // Closes what was open and takes what other holds (a count running included), and why it
    // failed; other is left closed.
    void TakeFrom(QV_MovieReader& other);

    // 8 x 8 at 30 frames per second with 1 frame when nothing is open.
    int32_t Width() const;
    int32_t Height() const;
    float FrameRate() const;
    int32_t FrameCount() const;
    // Once counted, the file ends before its container says it does: a copy broken off.
    bool CutShort() const;
    // Frame n into the raster, converted to its pixel size; nothing when nothing is open.
    void GetFrame(const QV_PixelBuffer& raster, int32_t n);

    std::unique_ptr<QV_AviReader> fAvi;
    std::unique_ptr<QV_QtMovieReader> fQt;

private:
    const char* fFailure = nullptr;
};
