#include "plat_unblocking_output.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plat_pipe_signal.h"
#include "plat_thread.h"

namespace {

// What may wait for the writer: a megabyte of a script's output is more than any reader of a
// terminal wants at once, and little beside the program's memory.
constexpr size_t kMostQueued = size_t(1) << 20;
// How long the program's end waits for a writer that writes nothing.
constexpr int kEndStallMs = 1000;

struct Queue {
    int fd = -1;
    // Where the writer writes: the descriptor itself, or for the length of a quieting the copy of
    // what it was before (PlatSendUnblockingOutputTo). Read with `target` held, through the write.
    std::atomic<int> target { -1 };
    std::timed_mutex targetLock;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable progress;
    std::string pending;
    // Taken by the writer and not yet written.
    size_t inFlight = 0;
    uint64_t leftOut = 0;
    uint64_t written = 0;
    // The error of the write that found the descriptor unwritable (EPIPE: its reader is gone);
    // from then on nothing more is queued for it.
    int failure = 0;
    bool writerStarted = false;
    std::FILE* stream = nullptr;
};

// Never freed: a writer may still wait in write() for its descriptor while the process ends.
std::atomic<Queue*> gQueues[3] = {};
std::once_flag gMade[3];

void RunWriter(Queue* queue)
{
    std::string piece;
    for (;;) {
        {
            std::unique_lock<std::mutex> held(queue->lock);
            queue->wake.wait(held, [queue] { return !queue->pending.empty(); });
            piece.clear();
            piece.swap(queue->pending);
            queue->inFlight = piece.size();
        }
        size_t done = 0;
        while (done < piece.size()) {
            ssize_t wrote = 0;
            int error = 0;
            {
                PlatPipeSignalHeld held;
                std::lock_guard<std::timed_mutex> target(queue->targetLock);
                wrote = write(queue->target.load(), piece.data() + done, piece.size() - done);
                error = wrote < 0 ? errno : EIO;
            }
            if (wrote < 0 && error == EINTR)
                continue;
            std::lock_guard<std::mutex> held(queue->lock);
            if (wrote <= 0) {
                // The reader is gone or the descriptor failed: what was taken is lost, and so is
                // all that would follow it.
                queue->leftOut += piece.size() - done + queue->pending.size();
                queue->pending.clear();
                queue->failure = error;
                done = piece.size();
            } else {
                done += size_t(wrote);
                queue->written += uint64_t(wrote);
            }
            queue->inFlight = piece.size() - done;
            queue->progress.notify_all();
        }
    }
}

// Queues what there is room for, or with `whole` all of it or nothing.
void Take(Queue* queue, const char* data, size_t size, bool whole)
{
    std::lock_guard<std::mutex> held(queue->lock);
    const size_t queued = queue->pending.size() + queue->inFlight;
    const size_t room = queued < kMostQueued ? kMostQueued - queued : 0;
    // Nothing is written to a descriptor that failed: the writer says so at once.
    const size_t taken = queue->failure != 0 ? 0 : size <= room ? size : whole ? 0 : room;
    // The writer waits only while nothing is pending: only then is it woken.
    const bool wake = queue->pending.empty();
    queue->pending.append(data, taken);
    queue->leftOut += size - taken;
    if (taken > 0 && !queue->writerStarted) {
        PlatThread writer;
        if (writer.Start(queue->fd == 1 ? "standard output writer" : "standard error writer",
                [queue] { RunWriter(queue); })) {
            writer.Detach();
            queue->writerStarted = true;
        }
    }
    if (!queue->writerStarted) {
        queue->leftOut += queue->pending.size();
        queue->pending.clear();
    }
    if (wake)
        queue->wake.notify_one();
}

ssize_t WriteQueued(void* cookie, const char* data, size_t size)
{
    Take(static_cast<Queue*>(cookie), data, size, false);
    // All taken, as far as the stream knows: what was left out is counted, and the stream stays
    // fit for the next write.
    return ssize_t(size);
}

bool WaitForQueue(Queue* queue, int stallMs)
{
    std::unique_lock<std::mutex> held(queue->lock);
    for (;;) {
        if (queue->pending.empty() && queue->inFlight == 0)
            return true;
        const uint64_t before = queue->written;
        queue->progress.wait_for(held, std::chrono::milliseconds(stallMs),
            [queue, before] { return queue->written != before || (queue->pending.empty() && queue->inFlight == 0); });
        if (queue->written == before && !(queue->pending.empty() && queue->inFlight == 0))
            return false;
    }
}

void DrainAtEnd()
{
    for (int fd = 1; fd <= 2; fd++) {
        if (Queue* queue = gQueues[fd].load())
            WaitForQueue(queue, kEndStallMs);
    }
}

Queue* QueueOf(int fd)
{
    if (fd != 1 && fd != 2)
        return nullptr;
    std::call_once(gMade[fd], [fd] {
        auto* queue = new Queue;
        queue->fd = fd;
        queue->target = fd;
        cookie_io_functions_t functions {};
        functions.write = WriteQueued;
        queue->stream = fopencookie(queue, "w", functions);
        if (queue->stream)
            setvbuf(queue->stream, nullptr, _IONBF, 0);
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(DrainAtEnd); });
        gQueues[fd].store(queue);
    });
    return gQueues[fd].load();
}

} // namespace

std::FILE* PlatUnblockingOutput(int fd)
{
    Queue* queue = QueueOf(fd);
    return queue ? queue->stream : nullptr;
}

bool PlatIsUnblockingOutput(const std::FILE* stream)
{
    for (int fd = 1; fd <= 2; fd++) {
        const Queue* queue = gQueues[fd].load();
        if (stream && queue && queue->stream == stream)
            return true;
    }
    return false;
}

uint64_t PlatUnblockingLeftOut(int fd)
{
    Queue* queue = QueueOf(fd);
    if (!queue)
        return 0;
    std::lock_guard<std::mutex> held(queue->lock);
    return queue->leftOut;
}

int PlatUnblockingOutputFailure(int fd)
{
    Queue* queue = QueueOf(fd);
    if (!queue)
        return 0;
    std::lock_guard<std::mutex> held(queue->lock);
    return queue->failure;
}

bool PlatDrainUnblockingOutput(int fd, int stallMs)
{
    Queue* queue = QueueOf(fd);
    return !queue || WaitForQueue(queue, stallMs);
}

void PlatSendUnblockingOutputTo(int fd, int target)
{
    Queue* queue = QueueOf(fd);
    if (!queue)
        return;
    // A writer held by a pipe nobody reads is writing to what it read before the change, which a
    // change of the descriptor cannot reach: it is waited for only briefly.
    const bool locked = queue->targetLock.try_lock_for(std::chrono::milliseconds(100));
    queue->target = target >= 0 ? target : fd;
    if (locked)
        queue->targetLock.unlock();
    // What failed was the other descriptor.
    std::lock_guard<std::mutex> held(queue->lock);
    queue->failure = 0;
}

void PlatErrorLine(const char* format, ...)
{
    char line[1024];
    std::string longer;
    va_list values;
    va_start(values, format);
    const int length = vsnprintf(line, sizeof line, format, values);
    va_end(values);
    if (length < 0)
        return;
    const char* text = line;
    if (size_t(length) >= sizeof line) {
        longer.resize(size_t(length) + 1);
        va_start(values, format);
        vsnprintf(longer.data(), longer.size(), format, values);
        va_end(values);
        text = longer.data();
    }
    if (Queue* queue = QueueOf(2))
        Take(queue, text, size_t(length), true);
}

void PlatErrorLineNow(const char* format, ...)
{
    char line[1024];
    va_list values;
    va_start(values, format);
    const int length = vsnprintf(line, sizeof line, format, values);
    va_end(values);
    if (length <= 0)
        return;
    // A pipe or a terminal is opened anew without waiting, so that the descriptor the program
    // shares with whoever started it keeps its own mode; a file never holds a write for long.
    int fd = 2;
    struct stat what {};
    const bool known = fstat(2, &what) == 0;
    const size_t size = size_t(length) < sizeof line ? size_t(length) : sizeof line - 1;
    if (known && S_ISSOCK(what.st_mode)) {
        (void)!send(2, line, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        return;
    }
    if (known && (S_ISFIFO(what.st_mode) || S_ISCHR(what.st_mode))) {
        fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;
    }
    PlatPipeSignalHeld held;
    ssize_t wrote;
    do {
        wrote = write(fd, line, size);
    } while (wrote < 0 && errno == EINTR);
    if (fd != 2)
        close(fd);
}
