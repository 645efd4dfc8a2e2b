#include "plat_file_stamp.h"

#include <ctime>
#include <sys/stat.h>

namespace {

constexpr int64_t kSecond = 1000000000;
// The coarsest grain a file system keeps times in (two seconds on FAT); clocks of network file
// systems a little apart from this one's are within it too.
constexpr int64_t kCoarsestGrain = 2 * kSecond;

bool StampOf(const struct stat& info, PlatFileStamp& stamp)
{
    if (!S_ISREG(info.st_mode))
        return false;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.changed = int64_t(info.st_ctim.tv_sec) * kSecond + info.st_ctim.tv_nsec;
    stamp.modified = int64_t(info.st_mtim.tv_sec) * kSecond + info.st_mtim.tv_nsec;
    return true;
}

} // namespace

bool PlatStampFile(const char* path, PlatFileStamp& stamp)
{
    struct stat info {};
    return path && ::stat(path, &info) == 0 && StampOf(info, stamp);
}

bool PlatStampOpenFile(int fd, PlatFileStamp& stamp)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 && StampOf(info, stamp);
}

int64_t PlatStampClock()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * kSecond + now.tv_nsec;
}

bool PlatStampTellsLaterWrites(const PlatFileStamp& stamp, int64_t takenAt, bool ownWrite)
{
    if (stamp.size < 0)
        return false;
    // Times in whole seconds, both of them, are a file system that keeps no finer ones.
    const bool fine = stamp.changed % kSecond != 0 || stamp.modified % kSecond != 0;
    if (ownWrite)
        return fine;
    return stamp.changed + kCoarsestGrain <= takenAt && stamp.modified + kCoarsestGrain <= takenAt;
}
