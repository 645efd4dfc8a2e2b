#include "qv_filestream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "number_text.h"
#include "plat_atomic_file.h"
#include "plat_files.h"
#include "plat_write_reason.h"
#include "text_scan.h"

namespace {

constexpr int32_t kBlockSize = 64 * 1024;

int32_t ClampToInt32(long value)
{
    if (value < 0)
        return 0;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// The size of a file just opened, its position left at the start.
long MeasuredSize(FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) == 0)
        return long(info.st_size);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}

} // namespace

struct QV_FileStream::NumberBytes {
    QV_FileStream& stream;
    int Peek()
    {
        const int c = stream.NextByte();
        if (c != EOF)
            stream.PutBack();
        return c;
    }
    void Advance() { stream.NextByte(); }
    long Tell() { return stream.Position(); }
    void SeekTo(long position) { stream.Seek(ClampToInt32(position)); }
};

QV_FileStream::QV_FileStream()
    : fFile(nullptr)
    , fMark(0)
    , fReadSize(0)
    , fBlock(nullptr)
    , fBlockStart(0)
    , fBlockPos(0)
    , fBlockEnd(0)
    , fReadPastEnd(false)
    , fWriteFailed(false)
{
}

QV_FileStream::~QV_FileStream()
{
    if (fFile)
        Close();
    delete[] fBlock;
}

int QV_FileStream::NextBlockByte()
{
    // Only a file open for reading fills the block; on any other the byte read is the end.
    if (fReadPastEnd || !fFile || !fReading)
        return EOF;
    if (!fBlock)
        fBlock = new char[kBlockSize];
    fBlockStart += fBlockEnd;
    fBlockPos = 0;
    fBlockEnd = static_cast<int32_t>(std::fread(fBlock, 1, kBlockSize, fFile));
    // Read again after a move back, a part is digested once; after a move ahead, the gap is read
    // when the record is asked for.
    if (fRecorded && fBlockStart <= fDigestedTo && fDigestedTo < fBlockStart + fBlockEnd) {
        fDigest.Add(fBlock + (fDigestedTo - fBlockStart), size_t(fBlockStart + fBlockEnd - fDigestedTo));
        fDigestedTo = fBlockStart + fBlockEnd;
    }
    if (fBlockEnd == 0) {
        fReadPastEnd = true;
        return EOF;
    }
    if (fWatch)
        fWatch(fWatchContext, fBlockStart, fReadSize);
    return static_cast<unsigned char>(fBlock[fBlockPos++]);
}

int32_t QV_FileStream::Open(const char* path, bool reading)
{
    Close();
    fError = "";
    fIndent = 0;
    fOpenQuoteAt = -1;
    fPath = "";
    fReading = reading;
    fWriteFailed = false;
    fFailure = "";
    fDigest = ContentDigest();
    fDigestedTo = 0;
    fDigestLost = false;
    fCommitted = false;
    fRecordStamp = PlatFileStamp();
    if (!path)
        return -3;
    fPath = path;
    if (reading) {
        // Regular files only: a FIFO or device named as a document would block or never end.
        std::string problem;
        fFile = PlatOpenForReading(path, &problem);
        if (!fFile)
            NoteFailure(problem.c_str());
        else if (fRecorded) {
            // Taken before the first byte is read: a write meanwhile gives the file another one.
            fRecordStampAt = PlatStampClock();
            if (!PlatStampOpenFile(fileno(fFile), fRecordStamp))
                fRecordStamp = PlatFileStamp();
        }
    } else {
        // The bytes as they reach the file, many blocks at a time, are what the record digests.
        if (fRecorded)
            fWriter.WatchWrites([this](const char* bytes, size_t count) {
                fDigest.Add(bytes, count);
                fDigestedTo += long(count);
            });
        else
            fWriter.WatchWrites(nullptr);
        if (fWriter.Open(path))
            fFile = fWriter.File();
        else
            NoteFailure(fWriter.Failure().c_str());
    }
    if (!fFile)
        return -6;
    fMark = 0;
    fWritten = 0;
    fNextWatch = kBlockSize;
    fReadSize = reading ? MeasuredSize(fFile) : 0;
    fBlockStart = 0;
    fBlockPos = 0;
    fBlockEnd = 0;
    fReadPastEnd = false;
    return 0;
}

void QV_FileStream::Finish(bool keep, bool* succeeded)
{
    if (!fFile) {
        if (succeeded)
            *succeeded = false;
        return;
    }
    bool ok = true;
    if (fReading) {
        ok = std::fclose(fFile) == 0;
    } else {
        // A failed write has its reason already; the writer keeps the first one it is given.
        if (fWriteFailed)
            fWriter.MarkFailed(fFailure.CString());
        if (keep) {
            // Taken before the file goes: a lost thread is read back from the stream's own file,
            // which is still the one written, before the rename gives it the target's name.
            // Flushed first, so that every byte went by the watch.
            std::fflush(fFile);
            fDigestLost = fDigestLost || fWriter.WatchedWritesMoved();
            if (fDigestLost && !fWriteFailed && DigestWritten())
                fDigestLost = false;
            // The last of the file reaching the disk can take a second on a busy one: the one
            // watching is told all along, so that its window goes on answering.
            if (fWatch)
                fWriter.WhileDurable([this] { fWatch(fWatchContext, fWritten, fWritten); });
            else
                fWriter.WhileDurable(nullptr);
            ok = fWriter.Commit();
            if (!ok)
                NoteFailure(fWriter.Failure().c_str());
            fCommitted = ok && fRecorded && !fDigestLost;
            fCommittedSize = int64_t(fDigestedTo);
            fCommittedDigest = fCommitted ? fDigest.Finish() : std::string();
            if (!fCommitted || !fWriter.CommittedStamp(fRecordStamp, fRecordStampAt))
                fRecordStamp = PlatFileStamp();
        } else {
            fWriter.Discard();
        }
    }
    fFile = nullptr;
    fPath = "";
    fWriteFailed = false;
    fBlockStart = 0;
    fBlockPos = 0;
    fBlockEnd = 0;
    fReadPastEnd = false;
    if (succeeded)
        *succeeded = ok && keep;
}

void QV_FileStream::NoteFailure(const char* reason)
{
    if (fFailure.IsEmpty())
        fFailure = reason;
}

void QV_FileStream::NoteSystemFailure(int error)
{
    // The writer under the stream saw the failure first, and knows where the file really lies.
    if (!fWriter.Failure().empty())
        NoteFailure(fWriter.Failure().c_str());
    else
        NoteFailure(PlatWriteReason(error, fPath.CString()).c_str());
}

bool QV_FileStream::Commit()
{
    bool ok = false;
    Finish(true, &ok);
    return ok;
}

void QV_FileStream::Discard()
{
    Finish(false, nullptr);
}

bool QV_FileStream::IsFile() const
{
    return true;
}

bool QV_FileStream::IsOpen() const
{
    return fFile != nullptr;
}

void QV_FileStream::Close()
{
    Finish(true, nullptr);
}

void QV_FileStream::SavePosition()
{
    if (fFile)
        fMark = Position();
}

void QV_FileStream::RestorePosition()
{
    Seek(ClampToInt32(fMark));
}

void QV_FileStream::Rewind()
{
    Seek(0);
}

int32_t QV_FileStream::Size()
{
    if (!fFile)
        return 0;
    if (fReading)
        return ClampToInt32(fReadSize);
    long position = std::ftell(fFile);
    std::fseek(fFile, 0, SEEK_END);
    long size = std::ftell(fFile);
    std::fseek(fFile, position, SEEK_SET);
    if (std::ferror(fFile))
        fWriteFailed = true;
    return ClampToInt32(size);
}

int32_t QV_FileStream::Position()
{
    if (!fFile)
        return 0;
    return ClampToInt32(fReading ? fBlockStart + fBlockPos : std::ftell(fFile));
}

void QV_FileStream::Seek(int32_t offset)
{
    if (!fFile)
        return;
    if (!fReading) {
        // Moving flushes pending writes; a failed flush is a failed write.
        if (std::fseek(fFile, offset, SEEK_SET) != 0 && std::ferror(fFile))
            fWriteFailed = true;
        return;
    }
    // A place inside the block is reached without the file; a failed move changes nothing.
    if (offset >= fBlockStart && offset <= fBlockStart + fBlockEnd) {
        fBlockPos = static_cast<int32_t>(offset - fBlockStart);
        // The file may have met its end while filling the block: reads go on from there.
        std::clearerr(fFile);
    } else {
        if (std::fseek(fFile, offset, SEEK_SET) != 0)
            return;
        fBlockStart = offset;
        fBlockPos = 0;
        fBlockEnd = 0;
    }
    fReadPastEnd = false;
}

bool QV_FileStream::AtEnd()
{
    if (!fFile)
        return false;
    return fReading ? fReadPastEnd : std::feof(fFile) != 0;
}

int32_t QV_FileStream::ReadBytes(void* buffer, int32_t count)
{
    if (!fFile || !buffer || count <= 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (fBlockPos == fBlockEnd) {
            const int c = NextBlockByte();
            if (c == EOF)
                break;
            out[done++] = static_cast<char>(c);
            continue;
        }
        const int32_t run = std::min(count - done, fBlockEnd - fBlockPos);
        std::memcpy(out + done, fBlock + fBlockPos, size_t(run));
        fBlockPos += run;
        done += run;
    }
    return done;
}

bool QV_FileStream::SkipLine()
{
    if (!fFile)
        return false;
    for (int c = NextByte(); c != EOF; c = NextByte()) {
        if (c == '\r' || c == '\n')
            return true;
    }
    return false;
}

bool QV_FileStream::SkipPast(char target)
{
    if (!fFile)
        return false;
    for (int c = NextByte(); c != EOF; c = NextByte()) {
        if (static_cast<char>(c) == target)
            return true;
    }
    return false;
}

bool QV_FileStream::ReadChar(char& c)
{
    if (!fFile)
        return false;
    int got = NextByte();
    if (got == EOF)
        return false;
    c = static_cast<char>(got);
    return true;
}

void QV_FileStream::SkipScanSpace()
{
    int c;
    while ((c = NextByte()) != EOF && IsScanSpace(c)) { }
    if (c != EOF)
        PutBack();
}

bool QV_FileStream::ScanWord(int32_t limit)
{
    SkipScanSpace();
    int32_t n = 0;
    int c;
    while (n < limit && (c = NextByte()) != EOF) {
        if (IsScanSpace(c)) {
            PutBack();
            break;
        }
        fScratch[n++] = static_cast<char>(c);
    }
    fScratch[n] = 0;
    return n > 0;
}

bool QV_FileStream::ReadInt(int32_t& value)
{
    if (!fFile)
        return false;
    NumberBytes source { *this };
    int32_t parsed;
    if (!ScanNumber(source, NumberForm::Integer, fScratch) || !ParseInt32Prefix(fScratch, parsed)
        || !TakesNumberWhole(source.Peek(), true))
        return false;
    value = parsed;
    return true;
}

bool QV_FileStream::ReadFloat(float& value)
{
    if (!fFile)
        return false;
    NumberBytes source { *this };
    float parsed;
    if (!ScanNumber(source, NumberForm::Float, fScratch) || !ParseStoredFloat(fScratch, parsed)
        || !TakesNumberWhole(source.Peek(), false))
        return false;
    value = parsed;
    return true;
}

bool QV_FileStream::ReadBool(bool& value)
{
    if (!fFile || !ScanWord(255))
        return false;
    if (std::strcmp(fScratch, "true") == 0 || std::strcmp(fScratch, "1") == 0) {
        value = true;
        return true;
    }
    if (std::strcmp(fScratch, "false") == 0 || std::strcmp(fScratch, "0") == 0) {
        value = false;
        return true;
    }
    return false;
}

bool QV_FileStream::ReadWord(int32_t max, char* buffer)
{
    if (!fFile || !buffer || max <= 0 || !ScanWord(254))
        return false;
    if (max < 256)
        fScratch[std::min<int32_t>(max - 1, 254)] = 0;
    std::strcpy(buffer, fScratch);
    return true;
}

bool QV_FileStream::ReadQuoted(QV_String& text)
{
    if (!fFile)
        return false;
    SkipScanSpace();
    const int32_t opened = Position();
    if (NextByte() != '"')
        return false;
    std::string read;
    try {
        for (int c = NextByte();; c = NextByte()) {
            if (c == EOF || read.size() >= INT32_MAX - 2) {
                fOpenQuoteAt = opened;
                return false;
            }
            if (c == '"') {
                const int next = NextByte();
                if (next != '"') {
                    if (next != EOF)
                        PutBack();
                    break;
                }
                read += '"';
            }
            read += static_cast<char>(c);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (read.find('\n') != std::string::npos)
        fOpenQuoteAt = opened;
    StoreQuotedText(read.data(), int64_t(read.size()), text);
    return true;
}

bool QV_FileStream::ReadLine(int32_t max, char* buffer)
{
    if (!fFile || !buffer || max <= 0)
        return false;
    size_t limit = max > 256 ? max - 1 : 254;
    std::string line;
    for (;;) {
        int c = NextByte();
        if (c == EOF)
            return false;
        if (c == '\r' || c == '\n')
            break;
        if (line.size() >= limit)
            return false;
        line += static_cast<char>(c);
    }
    if (max < 256 && line.size() > static_cast<size_t>(max - 1))
        line.resize(max - 1);
    std::memcpy(buffer, line.c_str(), line.size() + 1);
    return true;
}

int32_t QV_FileStream::WriteBytes(const void* data, int32_t count)
{
    if (fReading || !fFile || !data || count <= 0 || fWriteFailed)
        return 0;
    const char* bytes = static_cast<const char*>(data);
    int32_t done = 0;
    // A stream is written by one thread at a time, a word at a time: the C library's
    // lock taken for every word was most of the writing of a large document.
    while (done < count) {
        const char* lineEnd = static_cast<const char*>(std::memchr(bytes + done, '\n', count - done));
        int32_t run = lineEnd ? static_cast<int32_t>(lineEnd - (bytes + done)) : count - done;
        if (run > 0 && fwrite_unlocked(bytes + done, 1, run, fFile) != static_cast<size_t>(run)) {
            NoteSystemFailure(errno);
            fWriteFailed = true;
            return done;
        }
        done += run;
        if (lineEnd) {
            if (fwrite_unlocked("\r\n", 1, 2, fFile) != 2) {
                NoteSystemFailure(errno);
                fWriteFailed = true;
                return done;
            }
            done++;
        }
    }
    fWritten += count;
    if (fWatch && fWritten >= fNextWatch) {
        fNextWatch = fWritten + kBlockSize;
        fWatch(fWatchContext, fWritten, 0);
    }
    return count;
}

bool QV_FileStream::DigestRest()
{
    // Read through the opening the stream holds, which stays on the same file whatever is
    // renamed over its name.
    std::vector<char> buffer(kBlockSize);
    if (std::fseek(fFile, fDigestedTo, SEEK_SET) != 0)
        return false;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), fFile)) > 0) {
        fDigest.Add(buffer.data(), got);
        fDigestedTo += long(got);
    }
    const bool whole = !std::ferror(fFile);
    std::clearerr(fFile);
    return whole;
}

bool QV_FileStream::DigestWritten()
{
    if (std::fflush(fFile) != 0 || std::fseek(fFile, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(fFile);
    fDigest = ContentDigest();
    fDigestedTo = 0;
    return DigestRest() && fDigestedTo == end;
}

bool QV_FileStream::RecordStamp(PlatFileStamp& stamp, int64_t& takenAt, bool& written) const
{
    if (fRecordStamp.size < 0 || (!fFile && !fCommitted) || (fFile && !fReading))
        return false;
    stamp = fRecordStamp;
    takenAt = fRecordStampAt;
    written = !fFile;
    return true;
}

bool QV_FileStream::Record(int64_t& size, std::string& digest)
{
    if (!fFile) {
        if (!fCommitted)
            return false;
        size = fCommittedSize;
        digest = fCommittedDigest;
        return true;
    }
    if (!fReading)
        return false;
    const bool whole = DigestRest();
    // The reads go on from where the block ends.
    std::fseek(fFile, fBlockStart + fBlockEnd, SEEK_SET);
    if (!whole)
        return false;
    size = int64_t(fDigestedTo);
    digest = fDigest.Finish();
    return true;
}
