#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "movie_file_reader.h"
#include "plat_thread.h"
#include "qv_baseimage.h"
#include "qv_movie_reader.h"

// A movie opened, and its first picture decoded, on a thread of its own, so that the window
// drawing a layer of a long movie does not wait for the file's headers and its first picture.
// The thread touches only this object: its own reader, the picture and the path; the count the
// reader starts wakes whom the request names, from its own thread, as any count aside does.
// The owner asks Done, then Finish (which waits when it is not done) on its own thread, and
// takes the reader and the picture; destroyed unfinished, it waits for the thread and closes
// what it opened.
class MovieOpening {
public:
    MovieOpening() = default;
    ~MovieOpening();
    MovieOpening(const MovieOpening&) = delete;
    MovieOpening& operator=(const MovieOpening&) = delete;

    // False when no thread could be started: the owner opens the movie itself.
    bool Start(const char* path, const MovieCountRequest& counting, int32_t depth);
    // The thread has ended (the movie opened or not).
    bool Done() const { return fDone.load(std::memory_order_acquire); }
    // The depth the picture is read at.
    int32_t Depth() const { return fDepth; }
    // Waits for the thread to end. Then reader holds the movie (or is closed, with its reason),
    // and picture its first frame when one could be read (no pixels otherwise).
    void Finish();

    QV_MovieReader reader;
    QV_BaseImage picture;

private:
    void Run();

    std::string fPath;
    MovieCountRequest fCounting;
    int32_t fDepth = 32;
    std::atomic<bool> fDone { false };
    PlatThread fThread;
};
