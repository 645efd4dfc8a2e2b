#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plat_thread.h"
#include "qv_baseimage.h"
#include "qv_string.h"

// Encodes and writes image files on worker threads of its own, so that the frames after a
// numbered image file render while that file is written. Encoding a large frame takes about as
// long as rendering one, so with frames rendered on every processor the writes need as many:
// a worker is added whenever all are busy, up to the usable processors (or the count asked), and
// only while half the available memory holds another copy of the image. The image is copied
// when its write starts; each worker keeps its copy's memory for the next image of the same
// size. A caller that can leave an image's pixels alone until they are written lends them
// instead, and no copy is made. Writers commit through PlatAtomicFile, so a failed or abandoned write leaves no
// half-written file.
//
// Results are kept in start order: of several failed writes, the one started first is reported,
// whichever worker found out first. One caller thread drives the writer.
class BackgroundImageWriter {
public:
    // At most `workers` threads; 0 for the usable processors.
    explicit BackgroundImageWriter(int32_t workers = 0);
    BackgroundImageWriter(const BackgroundImageWriter&) = delete;
    BackgroundImageWriter& operator=(const BackgroundImageWriter&) = delete;
    // Waits for every write under way.
    ~BackgroundImageWriter();

    // Starts writing a copy of the image with the writer of that index on an idle worker, or,
    // when all are busy, on the worker of the oldest write once that write is done. A failure
    // of the write a worker held is kept for Finish. 0, or the status of the allocation of the
    // copy or of the worker thread that failed (nothing was started then).
    int32_t Start(const QV_BaseImage& image, const char* path, int32_t writerIndex);
    // The same with the image's own pixels, no copy: the caller leaves them unchanged until
    // `written` has been called, on the worker's thread, once the write is over (done or failed),
    // before Finish or the destructor can answer. 0, or the status of the thread that could not
    // be started (nothing was started and `written` is not called).
    int32_t StartLent(const QV_BaseImage& image, const char* path, int32_t writerIndex, std::function<void()> written);
    // Waits for every write under way: the status of the earliest started write that failed
    // since the last Finish (0 when none did), its path and (when asked) the writer's reason.
    // Clears the results and Failed().
    int32_t Finish(QV_String& failedPath, QV_String* reason = nullptr);
    // Whether a write has failed since the last Finish; never waits.
    bool Failed() const { return fFailed.load(std::memory_order_acquire); }
    // The most workers it may have.
    int32_t MaxWorkers() const { return fMaxWorkers; }

private:
    struct Worker {
        PlatThread fThread;
        // Owned by the worker thread while fBusy, by the caller otherwise.
        QV_BaseImage fImage;
        // A lent image's pixels (a descriptor, without their allocation) and the call that
        // gives them back; empty for a copy.
        QV_BaseImage fLent;
        std::function<void()> fWritten;
        QV_String fPath;
        int32_t fWriterIndex = -1;
        // Guarded by fMutex.
        bool fBusy = false;
        int32_t fStatus = 0;
        QV_String fReason;
        // The start order of the write it holds; 0 before its first.
        uint64_t fSequence = 0;
    };

    void Run(Worker& worker);
    // The worker for the next write once it is idle, its earlier failure kept; null when there
    // is none.
    Worker* IdleWorker(int64_t imageBytes);
    // Sets the idle worker writing; 0 or the status of the thread that could not be started.
    int32_t Launch(Worker& worker, const char* path, int32_t writerIndex);
    // The worker for the next write: an idle one, else a new one while the processors and the
    // memory for an image of that many bytes allow, else the one of the oldest write. Null when
    // there is none and none can be added.
    Worker* NextWorker(int64_t imageBytes);
    // Moves a failure the worker found into the kept failure when it was started earlier.
    void KeepFailure(Worker& worker);
    bool AnyBusy() const;

    std::mutex fMutex;
    std::condition_variable fChanged;
    int32_t fMaxWorkers = 1;
    // Added, never removed, while the writer lives; guarded by fMutex.
    std::vector<std::unique_ptr<Worker>> fWorkers;
    // Guarded by fMutex.
    bool fQuit = false;
    uint64_t fStarted = 0;
    int32_t fFailureStatus = 0;
    uint64_t fFailureSequence = 0;
    QV_String fFailurePath;
    QV_String fFailureReason;
    std::atomic<bool> fFailed { false };
};
