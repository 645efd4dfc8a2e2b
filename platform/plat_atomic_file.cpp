#include "plat_atomic_file.h"

#include "plat_background_sync.h"
#include "plat_thread.h"
#include "plat_write_reason.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<uint32_t> gSerial { 0 };

// As the system counts them before giving up with ELOOP.
constexpr int kMaxLinkHops = 40;
// Room for the decoration within the 255-byte name limit.
constexpr size_t kMaxNameKept = 200;
// New data that makes a background sync worth its thread: two frames of an uncompressed 1080p
// movie. Smaller steps gained nothing measurable; much larger ones leave the final sync more.
// A small file never starts one.
constexpr off_t kSyncAlongStep = off_t(16) << 20;
// How often a commit that waits for the disk lets its caller's window answer: about as often as
// a progress bar moves.
constexpr int kWaitingStepMs = 30;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the links at the end of the path, one at a time, so that a link naming a file that does
// not exist yet still leads to where that file will be. 0, or the error that stopped the walk.
int ResolveLinks(const std::string& path, std::string& resolved)
{
    resolved = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info;
        if (lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        std::string content(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(resolved.c_str(), content.data(), content.size());
        if (n < 0)
            return errno;
        content.resize(size_t(n));
        resolved = content.front() == '/' ? content : FolderOf(resolved) + content;
    }
    return ELOOP;
}

// Makes a rename just done survive a crash; a folder that cannot be synced costs nothing more.
void SyncFolder(const std::string& file)
{
    const std::string folder = FolderOf(file);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

void PlatIgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

PlatAtomicFile::PlatAtomicFile() = default;

PlatAtomicFile::~PlatAtomicFile()
{
    Discard();
}

bool PlatAtomicFile::Open(const char* path)
{
    Discard();
    fFailed = false;
    fInPlace = false;
    fWatchedEnd = 0;
    fWatchMoved = false;
    fCommittedStamp = PlatFileStamp();
    fSyncAskedAt = 0;
    fFailure.clear();
    fTarget.clear();
    if (!path || !*path) {
        MarkFailed(ENOENT);
        return false;
    }
    if (const int error = ResolveLinks(path, fTarget)) {
        MarkFailed(error);
        return false;
    }
    struct stat info;
    if (stat(fTarget.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            MarkFailed(errno);
            return false;
        }
        return OpenBeside(nullptr);
    }
    if (S_ISDIR(info.st_mode)) {
        MarkFailed(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode) && fFilesOnly) {
        MarkFailed("it is not a file but a device, a pipe or the like");
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return OpenInPlace();
    // The rename would replace a file that may not be written: refuse it, as editors do. No write
    // permission at all holds even for the superuser, whom the system would let through.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(fTarget.c_str(), W_OK) != 0) {
        MarkFailed("the file is read-only");
        return false;
    }
    return OpenBeside(&info);
}

bool PlatAtomicFile::OpenInPlace()
{
    // Not blocking: a pipe without a reader fails at once (ENXIO) instead of waiting for ever.
    const int fd = open(fTarget.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        MarkFailed(errno);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fInPlace = true;
    fWritePath = fTarget;
    if (!StartStream(fd, "wb")) {
        fWritePath.clear();
        return false;
    }
    return true;
}

bool PlatAtomicFile::OpenBeside(const struct stat* existing)
{
    const std::string folder = FolderOf(fTarget);
    const std::string name = fTarget.substr(folder.size(), kMaxNameKept);
    const std::string stem = folder + "." + name + "." + std::to_string(getpid()) + "-";
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fWritePath = stem + std::to_string(gSerial.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
        // 0666 so that a new file gets the permissions the umask gives any new file.
        fd = open(fWritePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        MarkFailed(errno);
        fWritePath.clear();
        return false;
    }
    if (existing) {
        // The group may differ where the folder's is another; failing that, the file is ours.
        if (fchown(fd, existing->st_uid, existing->st_gid) != 0) { }
        fchmod(fd, existing->st_mode & 07777);
    }
    // Before a byte is written, so that no one else can read the secret in the meantime.
    if (fOwnerOnly)
        fchmod(fd, S_IRUSR | S_IWUSR);
    if (!StartStream(fd, "w+b")) {
        unlink(fWritePath.c_str());
        fWritePath.clear();
        return false;
    }
    return true;
}

bool PlatAtomicFile::StartStream(int fd, const char* mode)
{
    // The stream's writes come through here, so that the system's reason for a failed write is
    // kept when it happens, even when a library learns of it only by a short count.
    const cookie_io_functions_t calls { StreamRead, StreamWrite, StreamSeek, nullptr };
    fFile = fopencookie(this, mode, calls);
    if (!fFile) {
        MarkFailed(errno);
        close(fd);
        return false;
    }
    fFd = fd;
    return true;
}

ssize_t PlatAtomicFile::StreamRead(void* self, char* buffer, size_t size)
{
    return read(static_cast<PlatAtomicFile*>(self)->fFd, buffer, size);
}

ssize_t PlatAtomicFile::StreamWrite(void* self, const char* data, size_t size)
{
    PlatAtomicFile* file = static_cast<PlatAtomicFile*>(self);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(file->fFd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            file->MarkFailed(n < 0 ? errno : EIO);
            // The stream reads 0 as a failed write.
            return 0;
        }
        if (file->fWatch)
            file->fWatch(data + done, size_t(n));
        file->fWatchedEnd += n;
        done += size_t(n);
    }
    return ssize_t(done);
}

int PlatAtomicFile::StreamSeek(void* self, off64_t* position, int whence)
{
    PlatAtomicFile* file = static_cast<PlatAtomicFile*>(self);
    const off64_t at = lseek64(file->fFd, *position, whence);
    if (at < 0)
        return -1;
    // Where the next write lands: anywhere but after the last one, the watched bytes are no longer
    // the file in order.
    if (at != file->fWatchedEnd)
        file->fWatchMoved = true;
    file->fWatchedEnd = at;
    *position = at;
    return 0;
}

bool PlatAtomicFile::Write(const void* data, size_t n)
{
    if (!fFile || fFailed)
        return false;
    if (n > 0 && fwrite(data, 1, n, fFile) != n)
        MarkFailed(errno);
    return !fFailed;
}

bool PlatAtomicFile::WriteByte(int value)
{
    const unsigned char byte = static_cast<unsigned char>(value);
    return Write(&byte, 1);
}

void PlatAtomicFile::MarkFailed(int error)
{
    MarkFailed(error != 0 ? PlatWriteReason(error, fTarget).c_str() : nullptr);
}

void PlatAtomicFile::MarkFailed(const char* reason)
{
    fFailed = true;
    if (fFailure.empty())
        fFailure = reason && *reason ? reason : "the data could not be written";
}

bool PlatAtomicFile::TellFailure(std::string* failure) const
{
    if (failure)
        *failure = fFailure;
    return false;
}

bool PlatAtomicFile::Commit()
{
    if (!fFile) {
        MarkFailed(EBADF);
        return false;
    }
    Close(true);
    return !fFailed;
}

void PlatAtomicFile::SyncAlong()
{
    if (!fFile || fInPlace || fFailed)
        return;
    struct stat info;
    if (fstat(fFd, &info) != 0 || info.st_size - fSyncAskedAt < kSyncAlongStep)
        return;
    if (!fSyncer)
        fSyncer = std::make_unique<PlatBackgroundSync>(fFd);
    fSyncer->Poke();
    fSyncAskedAt = info.st_size;
}

void PlatAtomicFile::Discard()
{
    if (fFile)
        Close(false);
}

void PlatAtomicFile::Close(bool keep)
{
    if (keep && fWhileDurable)
        FinishAside();
    else
        Finish(keep);
    fWritePath.clear();
}

void PlatAtomicFile::FinishAside()
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    // Set however the steps end, so that the wait below always ends.
    struct Signal {
        std::promise<void>& promise;
        ~Signal() { promise.set_value(); }
    };
    PlatThread worker;
    const bool started = worker.Start("file commit", [this, &finished] {
        const Signal signal { finished };
        Finish(true);
    });
    if (!started) {
        Finish(true);
        return;
    }
    while (done.wait_for(std::chrono::milliseconds(kWaitingStepMs)) != std::future_status::ready)
        fWhileDurable();
    worker.Join();
}

void PlatAtomicFile::Finish(bool keep)
{
    // The background sync ends before the file it syncs is closed, and its failure is the file's.
    if (fSyncer) {
        const int error = fSyncer->Stop(keep && !fFailed);
        fSyncer.reset();
        if (keep && error != 0)
            MarkFailed(error);
    }
    if (keep && !fFailed && (fflush(fFile) != 0 || ferror(fFile)))
        MarkFailed(errno);
    // A device or a pipe has nothing to sync, and some refuse to be asked.
    if (keep && !fFailed && !fInPlace && fsync(fFd) != 0)
        MarkFailed(errno);
    PlatFileStamp written;
    if (!keep || fFailed || !PlatStampOpenFile(fFd, written))
        written = PlatFileStamp();
    fclose(fFile);
    if (close(fFd) != 0 && keep)
        MarkFailed(errno);
    fFile = nullptr;
    fFd = -1;
    if (!fInPlace) {
        if (keep && !fFailed) {
            if (rename(fWritePath.c_str(), fTarget.c_str()) == 0)
                SyncFolder(fTarget);
            else
                MarkFailed(errno);
        }
        if (!keep || fFailed)
            unlink(fWritePath.c_str());
    }
    if (keep && !fFailed)
        StampCommitted(written);
}

void PlatAtomicFile::StampCommitted(const PlatFileStamp& written)
{
    fCommittedAt = PlatStampClock();
    PlatFileStamp now;
    if (written.size < 0 || !PlatStampFile(fTarget.c_str(), now))
        return;
    // The rename gave the file a new change time; another file renamed over it since is not it.
    if (now.device == written.device && now.inode == written.inode)
        fCommittedStamp = fInPlace ? written : now;
}

bool PlatAtomicFile::CommittedStamp(PlatFileStamp& stamp, int64_t& takenAt) const
{
    if (fCommittedStamp.size < 0)
        return false;
    stamp = fCommittedStamp;
    takenAt = fCommittedAt;
    return true;
}
