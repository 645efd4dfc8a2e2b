#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "plat_file_stamp.h"

// The one way the program writes a file. The bytes go to a hidden temporary file beside the
// target; Commit flushes it to the disk and renames it over the target only when every write, the
// flush, the sync and the close succeeded. A failure therefore never leaves a half-written file
// under the target's name, never loses the old file, and always says why.
//
// - The replacement keeps the target's permission bits.
// - A target without write permission is refused, not replaced ("the file is read-only").
// - A symbolic link is written through: the file it names (made when it does not exist yet) is
//   replaced beside itself, and the link stays a link.
// - A target that is not a regular file cannot be replaced: a folder is refused ("there is a
//   folder of that name"); a device is written in place and its write errors are reported (a link
//   to /dev/full fails as "there is no room left on the disk"); a pipe is written in place when a
//   reader is waiting and refused otherwise rather than waiting for one.
//
// Writers that open files by name (the movie and sound libraries) write into WritePath() and
// then call Commit as any other writer.
class PlatBackgroundSync;

// A write past the process's file-size limit (ulimit -f) fails with "File too large" like any
// other failed write, instead of the system ending the process with everything unsaved; every
// program calls this first thing at start.
void PlatIgnoreFileSizeSignal();

class PlatAtomicFile {
public:
    PlatAtomicFile();
    // Discards a file not committed.
    ~PlatAtomicFile();
    PlatAtomicFile(const PlatAtomicFile&) = delete;
    PlatAtomicFile& operator=(const PlatAtomicFile&) = delete;

    // For files that hold secrets: the replacement is readable and writable by its owner only,
    // whatever the target's permissions were. Set before Open; it stays for later files.
    void SetOwnerOnly(bool on) { fOwnerOnly = on; }
    // For files that must be files (a document): a target that is a device, a pipe or the like,
    // itself or through a link, is refused rather than written in place, where the bytes would
    // go to whatever reads there and nothing could be opened again. Set before Open; it stays.
    void SetFilesOnly(bool on) { fFilesOnly = on; }
    // Called with the bytes of each write as they reach the file, in order, until Open is called
    // again; `moved` is set once a write lands elsewhere than after the last one.
    void WatchWrites(std::function<void(const char*, size_t)> watch) { fWatch = std::move(watch); }
    bool WatchedWritesMoved() const { return fWatchMoved; }

    // Discards a previous file, then makes the temporary file (or opens the target written in
    // place). False, with Failure() saying why, when that is impossible.
    bool Open(const char* path);
    bool IsOpen() const { return fFile != nullptr; }
    // Buffered binary stream over the file, readable too unless written in place.
    FILE* File() const { return fFile; }
    // The file the bytes go to: the temporary file, or the target when written in place.
    const std::string& WritePath() const { return fWritePath; }
    // The file that Commit replaces: the path given to Open with its links resolved.
    const std::string& Target() const { return fTarget; }
    // Whether the target is written in place (a device or a pipe).
    bool InPlace() const { return fInPlace; }

    // Writes all n bytes; a short write fails the file with its reason.
    bool Write(const void* data, size_t n);
    bool WriteByte(int value);
    // For writers that learn of a failure some other way; the first reason is kept (later
    // failures follow from it). An error of 0 or an empty reason says only that the data could
    // not be written.
    void MarkFailed(int error);
    void MarkFailed(const char* reason);
    bool Failed() const { return fFailed; }

    // For a writer of a large file: once enough new data has been written, a thread of the file's
    // own starts making it durable, so that Commit's sync is left with the last few megabytes
    // instead of the whole file. Does nothing for a file written in place.
    void SyncAlong();

    // For a program with a window to keep alive: while Commit waits for the disk (the end of a
    // background sync, the flush, the sync, the close and the rename over the target, each only
    // once the one before succeeded), `waiting` is called on the committing thread every few
    // hundredths of a second, and those steps run on a thread of their own meanwhile. Empty:
    // Commit takes them itself. It stays for later files.
    void WhileDurable(std::function<void()> waiting) { fWhileDurable = std::move(waiting); }

    // Flushes, syncs, closes and renames over the target. False when no file was open or anything
    // failed on the way; the temporary file is gone either way.
    bool Commit();
    // Closes the file and removes the temporary file; the target stays as it was.
    void Discard();
    // The stamp of the file the last Commit put in place, taken as its name was given to it, and
    // when (PlatStampClock before it); false when Commit failed, or what stands at the target by
    // then is another file.
    bool CommittedStamp(PlatFileStamp& stamp, int64_t& takenAt) const;

    // Why Open, a write or Commit failed, in a person's words (PlatWriteReason) or "the file is
    // read-only"; empty while nothing failed. Open empties it.
    const std::string& Failure() const { return fFailure; }
    // Copies Failure() into `failure` when one is given, and answers false: for writers that end
    // with `return file.Commit() || file.TellFailure(failure);`.
    bool TellFailure(std::string* failure) const;

private:
    bool OpenInPlace();
    bool OpenBeside(const struct stat* existing);
    bool StartStream(int fd, const char* mode);
    static ssize_t StreamRead(void* self, char* buffer, size_t size);
    static ssize_t StreamWrite(void* self, const char* data, size_t size);
    static int StreamSeek(void* self, off64_t* position, int whence);
    void Close(bool keep);
    // Close's steps, on the calling thread.
    void Finish(bool keep);
    // Finish(true) on a thread of its own while fWhileDurable is called here.
    void FinishAside();
    // The stamp of the file now at the target when it is the one of fd (written in place: the
    // stamp of fd itself).
    void StampCommitted(const PlatFileStamp& written);

    FILE* fFile = nullptr;
    int fFd = -1;
    // The file's size at the last background sync asked for.
    off_t fSyncAskedAt = 0;
    std::unique_ptr<PlatBackgroundSync> fSyncer;
    bool fFailed = false;
    bool fInPlace = false;
    bool fOwnerOnly = false;
    bool fFilesOnly = false;
    std::function<void(const char*, size_t)> fWatch;
    std::function<void()> fWhileDurable;
    off64_t fWatchedEnd = 0;
    bool fWatchMoved = false;
    PlatFileStamp fCommittedStamp;
    int64_t fCommittedAt = 0;
    std::string fTarget;
    std::string fWritePath;
    std::string fFailure;
};
