#include "file_seen.h"

#include <limits>

#include "content_hash.h"
#include "plat_file_stamp.h"
#include "plat_files.h"
#include "qv_filestream.h"

FileSeen SeeFile(const char* path)
{
    FileSeen seen;
    PlatFileStamp stamp;
    if (!path || !PlatStampFile(path, stamp))
        return seen;
    seen.digest = FileContentHash(path, std::numeric_limits<int64_t>::max());
    if (seen.digest.empty())
        return seen;
    seen.path = path;
    seen.size = stamp.size;
    return seen;
}

FileSeen SeenThrough(QV_FileStream& stream, const char* path)
{
    FileSeen seen;
    if (!path || !*path || !stream.Record(seen.size, seen.digest))
        return FileSeen();
    seen.path = path;
    return seen;
}

bool ReplacesUnseenFile(const FileSeen& seen, const char* path)
{
    if (!path || PlatKindOfFile(path) != PlatFileKind::kRegular)
        return false;
    if (!seen.Holds() || seen.path != path)
        return true;
    PlatFileStamp stamp;
    if (!PlatStampFile(path, stamp) || stamp.size != seen.size)
        return true;
    // The same size and time may hide other bytes written within the clock's grain, and a later
    // time the same bytes written again, which lose nothing: the bytes decide.
    return FileContentHash(path, std::numeric_limits<int64_t>::max()) != seen.digest;
}
