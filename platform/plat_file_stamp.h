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
