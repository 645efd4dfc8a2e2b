#include "file_seen.h"

#include <limits>

#include "plat_files.h"
#include "qv_filestream.h"

FileSeen SeeFile(const char* path, ContentWatch watch, void* context)
{
    FileSeen seen;
    // Stamped before the bytes are read: a write while they are makes the stamp another one.
    const int64_t takenAt = PlatStampClock();
    PlatFileStamp stamp;
    if (!path || !PlatStampFile(path, stamp))
        return seen;
    seen.digest = FileContentHash(path, std::numeric_limits<int64_t>::max(), watch, context);
    if (seen.digest.empty())
        return seen;
    seen.path = path;
    seen.size = stamp.size;
    seen.stamp = stamp;
    seen.stampVouches = PlatStampTellsLaterWrites(stamp, takenAt, false);
    return seen;
}

FileSeen SeenThrough(QV_FileStream& stream, const char* path)
{
    FileSeen seen;
    if (!path || !*path || !stream.Record(seen.size, seen.digest))
        return FileSeen();
    seen.path = path;
    int64_t takenAt = 0;
    bool written = false;
    if (stream.RecordStamp(seen.stamp, takenAt, written) && seen.stamp.size == seen.size)
        seen.stampVouches = PlatStampTellsLaterWrites(seen.stamp, takenAt, written);
    else
        seen.stamp = PlatFileStamp();
    return seen;
}

bool ReplacesUnseenFile(const FileSeen& seen, const char* path, ContentWatch watch, void* context)
{
    if (!path || PlatKindOfFile(path) != PlatFileKind::kRegular)
        return false;
    if (!seen.Holds() || seen.path != path)
        return true;
    PlatFileStamp stamp;
    if (!PlatStampFile(path, stamp) || stamp.size != seen.size)
        return true;
    // Untouched since a stamp that changes with every write: the bytes are the ones seen.
    if (seen.stampVouches && stamp == seen.stamp)
        return false;
    // The same size and time may hide other bytes written within the clock's grain, and a later
    // time the same bytes written again, which lose nothing: the bytes decide.
    return FileContentHash(path, std::numeric_limits<int64_t>::max(), watch, context) != seen.digest;
}
