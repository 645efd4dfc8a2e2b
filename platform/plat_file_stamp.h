#pragma once
#include <cstdint>

// What the file system says of a regular file, for the caches of what a file holds (a script's
// text version, a trusted script's digest): the same stamp, the same bytes. A rewrite changes
// the times, or within the clock's grain at least usually the size or the inode.
struct PlatFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t changed = 0;
    int64_t modified = 0;
    bool operator==(const PlatFileStamp& other) const = default;
};

// The stamp of the file at path; false when it is no regular file (missing, a folder, a FIFO).
bool PlatStampFile(const char* path, PlatFileStamp& stamp);
// The same of a file open as fd: the file read or written, whatever its name holds by now.
bool PlatStampOpenFile(int fd, PlatFileStamp& stamp);

// Now on the clock file times are kept on, in nanoseconds since the epoch: taken before a stamp,
// it says the stamp is no older than that.
int64_t PlatStampClock();

// Whether a stamp taken no earlier than takenAt (PlatStampClock) changes with every later write
// of the file, so that the same stamp later proves the same bytes. A write within the grain of the
// file system's clock after the last change keeps the times, and a change time is all a program
// cannot put back: a change that recent when the stamp was taken vouches for nothing. ownWrite:
// the last change was the writer's own rename of the file just written into place, whose grain
// belongs to that save (a program writing within it wrote during the save, which no stamp or
// digest taken before the rename could tell either); on a file system keeping whole seconds that
// grain is too long to count as the save's, and the stamp vouches for nothing.
bool PlatStampTellsLaterWrites(const PlatFileStamp& stamp, int64_t takenAt, bool ownWrite);
