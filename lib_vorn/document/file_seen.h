#pragma once

#include <cstdint>
#include <string>

#include "content_hash.h"
#include "plat_file_stamp.h"

// What this program last read from or wrote to a document's file: enough to tell, before a save
// replaces the file, whether another program (or another run of this one) wrote it since, whose
// work the save would otherwise lose without a word.
struct FileSeen {
    // Empty: no file seen.
    std::string path;
    int64_t size = -1;
    // The digest of its bytes (content_hash.h).
    std::string digest;
    // What the file system said of it (size -1: nothing), and whether that stamp changes with any
    // later write (PlatStampTellsLaterWrites): while it stands, the bytes are the ones digested.
    PlatFileStamp stamp;
    bool stampVouches = false;

    bool Holds() const { return !path.empty() && !digest.empty(); }
};

class QV_FileStream;

// The file at path as it is now; nothing seen (Holds false) when it is no regular file that
// can be read to its end. watch (may be null) is told how far the reading came.
FileSeen SeeFile(const char* path, ContentWatch watch = nullptr, void* context = nullptr);
// The file at path as the stream read it (still open) or wrote it (committed), from the stream's
// own bytes (QV_FileStream::Record): what another program puts in its place meanwhile is not
// taken for them. Nothing seen when the stream cannot tell.
FileSeen SeenThrough(QV_FileStream& stream, const char* path);

// Whether a write at path would replace a file other than the one seen: false when nothing is
// there to replace (or what is there is no regular file, which the write itself refuses), true
// for a file of another path, of another size or other bytes, or one that cannot be read. The
// bytes are read only when the stamp seen does not vouch for them or the file's stamp is another
// now; watch (may be null) is told how far that reading came.
bool ReplacesUnseenFile(const FileSeen& seen, const char* path, ContentWatch watch = nullptr, void* context = nullptr);
