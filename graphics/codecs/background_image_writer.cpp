/*
 * Spreads image writes over several worker threads, each with its own image, path and status.
 * Start copies the pixels and StartLent borrows them; both get a free worker from IdleWorker and
 * pass it to Launch, which sets its fBusy and wakes it. Run saves the image, stores the status and
 * clears fBusy. Failures gather in one record, the earliest started winning, until Finish reports
 * and resets it. fMutex guards the flags, statuses and list of workers, while a worker's image and
 * path belong to whichever side fBusy names.
 */
#include "background_image_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>

#include "image_file.h"
#include "plat_machine.h"

namespace {

// The writers' copies may take at most this share of the available memory, as the render
// workers' frames may.
constexpr int64_t kMemoryShareDivisor = 2;

} // namespace

BackgroundImageWriter::BackgroundImageWriter(int32_t workers)
    : fMaxWorkers(workers > 0 ? workers : PlatUsableProcessors())
{
}

BackgroundImageWriter::~BackgroundImageWriter()
{
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this] { return !AnyBusy(); });
        fQuit = true;
    }
    fChanged.notify_all();
    for (const auto& worker : fWorkers)
        worker->fThread.Join();
}

// Waits only if NextWorker had to settle for a busy worker. The old failure is put aside here
// because Launch resets fStatus. The worker returned is not yet marked busy, so starts must come
// one at a time.
BackgroundImageWriter::Worker* BackgroundImageWriter::IdleWorker(int64_t imageBytes)
{
    std::unique_lock<std::mutex> lock(fMutex);
    Worker* worker = NextWorker(imageBytes);
    if (!worker)
        return nullptr;
    fChanged.wait(lock, [worker] { return !worker->fBusy; });
    KeepFailure(*worker);
    return worker;
}

int32_t BackgroundImageWriter::Start(const QV_BaseImage& image, const char* path, int32_t writerIndex)
{
    const QV_PixelBuffer& source = image.buffer;
    if (!source.pixels)
        return QV_RESULT_NO_PIXELS;
    Worker* next = IdleWorker(int64_t(source.rowBytes) * source.height);
    if (!next)
        return QV_RESULT_NO_MEMORY;
    Worker& worker = *next;
    // An idle worker's fields are the caller's: the copy, the longest part, is made unlocked so
    // that the other worker can hand in its result meanwhile.
    const int32_t status = worker.fImage.Allocate(source.width, source.height, source.depth);
    if (status != 0)
        return status;
    const QV_PixelBuffer& copy = worker.fImage.buffer;
    const size_t rowBytes = std::min(size_t(source.rowBytes), size_t(copy.rowBytes));
    for (int32_t y = 0; y < source.height; y++)
        std::memcpy(copy.pixels + ptrdiff_t(y) * copy.rowBytes,
            source.pixels + ptrdiff_t(y) * source.rowBytes, rowBytes);
    // An empty fWritten is what makes Run save fImage rather than fLent.
    worker.fWritten = nullptr;
    return Launch(worker, path, writerIndex);
}

int32_t BackgroundImageWriter::StartLent(
    const QV_BaseImage& image, const char* path, int32_t writerIndex, std::function<void()> written)
{
    if (!image.buffer.pixels)
        return QV_RESULT_NO_PIXELS;
    // Lent pixels take no memory of the writer's.
    Worker* next = IdleWorker(0);
    if (!next)
        return QV_RESULT_NO_MEMORY;
    // Only the buffer's description is taken, so the lender must keep the pixels until written is
    // called, which happens on the worker thread whether or not the save succeeded. If the launch
    // fails it is not called.
    next->fLent.buffer = image.buffer;
    next->fWritten = std::move(written);
    const int32_t status = Launch(*next, path, writerIndex);
    if (status != 0) {
        next->fLent.buffer = QV_PixelBuffer {};
        next->fWritten = nullptr;
    }
    return status;
}

int32_t BackgroundImageWriter::Launch(Worker& worker, const char* path, int32_t writerIndex)
{
    if (!worker.fThread.Started() && !worker.fThread.Start("image writer", [this, &worker] { Run(worker); }))
        return QV_RESULT_NO_MEMORY;
    // Set without the lock: the worker reads these only after it has seen fBusy set under fMutex.
    worker.fPath = path;
    worker.fWriterIndex = writerIndex;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        worker.fStatus = 0;
        worker.fSequence = ++fStarted;
        worker.fBusy = true;
    }
    fChanged.notify_all();
    return 0;
}

int32_t BackgroundImageWriter::Finish(QV_String& failedPath, QV_String* reason)
{
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [this] { return !AnyBusy(); });
    for (const auto& worker : fWorkers)
        KeepFailure(*worker);
    const int32_t status = fFailureStatus;
    if (status != 0) {
        failedPath = fFailurePath;
        if (reason)
            *reason = fFailureReason;
    }
    fFailureStatus = 0;
    fFailureSequence = 0;
    fFailed.store(false, std::memory_order_release);
    return status;
}

// Prefers the idle worker used longest ago, then a new one, then the busy one started first, as
// the likeliest to end soonest. Null comes back only when there is no worker and none could be
// made. Call with fMutex held.
BackgroundImageWriter::Worker* BackgroundImageWriter::NextWorker(int64_t imageBytes)
{
    Worker* idle = nullptr;
    Worker* oldest = nullptr;
    for (const auto& worker : fWorkers) {
        if (!worker->fBusy && (!idle || worker->fSequence < idle->fSequence))
            idle = worker.get();
        if (!oldest || worker->fSequence < oldest->fSequence)
            oldest = worker.get();
    }
    if (idle)
        return idle;
    if (int32_t(fWorkers.size()) < fMaxWorkers) {
        // Every worker's copy stays while the writer lives: one more must fit beside them.
        const int64_t available = PlatAvailableMemory();
        // With 1000 MB available and images of 200 MB, a second worker fits (400 of 500) but a
        // third does not (600). The first is made whatever the memory, and a negative figure sets
        // no limit.
        const bool fits = available < 0 || !oldest
            || (int64_t(fWorkers.size()) + 1) * imageBytes <= available / kMemoryShareDivisor;
        if (fits) {
            try {
                fWorkers.push_back(std::make_unique<Worker>());
                return fWorkers.back().get();
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return oldest;
}

// Workers end in any order, so the sequence decides: if image 6 fails and is recorded first, a
// failure of image 4 still replaces it. Clearing fStatus keeps one failure from being counted
// twice.
void BackgroundImageWriter::KeepFailure(Worker& worker)
{
    if (worker.fStatus == 0)
        return;
    if (fFailureStatus == 0 || worker.fSequence < fFailureSequence) {
        fFailureStatus = worker.fStatus;
        fFailureSequence = worker.fSequence;
        fFailurePath = worker.fPath;
        fFailureReason = worker.fReason;
    }
    worker.fStatus = 0;
}

bool BackgroundImageWriter::AnyBusy() const
{
    return std::any_of(fWorkers.begin(), fWorkers.end(), [](const auto& w) { return w->fBusy; });
}

void BackgroundImageWriter::Run(Worker& worker)
{
    std::unique_lock<std::mutex> lock(fMutex);
    for (;;) {
        fChanged.wait(lock, [this, &worker] { return worker.fBusy || fQuit; });
        if (fQuit)
            return;
        lock.unlock();
        QV_String reason;
        const QV_BaseImage& image = worker.fWritten ? worker.fLent : worker.fImage;
        int32_t status = QV_RESULT_NO_MEMORY;
        try {
            status = SaveImageFile(image, worker.fPath.CString(), worker.fWriterIndex, &reason);
        } catch (...) {
            // Memory ran out on the way: the file is said unwritten and the writer goes on.
        }
        // The pixels go back while the write still counts as under way, so that Finish does not
        // answer before the lender has them.
        if (worker.fWritten) {
            // The worker lets go of the pixels before the call, since the lender may free them in
            // it. A moved-from function has no certain state, hence the explicit null that the
            // next run's choice of image depends on.
            worker.fLent.buffer = QV_PixelBuffer {};
            std::function<void()> written = std::move(worker.fWritten);
            worker.fWritten = nullptr;
            written();
        }
        lock.lock();
        worker.fStatus = status;
        worker.fReason = reason;
        // Only raised here, so another worker's later success does not hide a failure; Finish
        // lowers it.
        if (status != 0)
            fFailed.store(true, std::memory_order_release);
        worker.fBusy = false;
        fChanged.notify_all();
    }
}
