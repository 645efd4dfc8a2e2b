#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "content_hash.h"
#include "plat_atomic_file.h"
#include "qv_iostream.h"
#include "qv_path.h"

// The stream over a file opened by its UTF-8 path.
//
// A file open for reading is read through a block of the stream's own: a document is read a byte
// at a time and asks for its position before every keyed channel, which would otherwise cost a
// locked library call per byte and a system call per position.
//
// Files are read in binary and written as text files made on the original platform: every LF
// written reaches the disk as CR LF, so positions and sizes count the CR bytes.
//
// Writing goes through the program's one file writer (PlatAtomicFile), so it never puts the old
// file at risk: the text goes to a temporary file beside the target, and Commit renames that over
// the target only when every write, the flush, the sync and the close succeeded. Devices are
// written in place; a read-only file or a directory is refused; a link is written through.
class QV_FileStream : public QV_IoStream {
public:
    QV_FileStream();
    // Commits a file still open for writing.
    ~QV_FileStream() override;

    // Closes the current file first. Returns 0, -3 for a null path, -6 when the file (or the
    // temporary file beside it) cannot be opened; the path stays stored then.
    int32_t Open(const char* path, bool reading);
    // Files written after this are readable by their owner alone (see PlatAtomicFile).
    void SetOwnerOnly(bool on) { fWriter.SetOwnerOnly(on); }
    // Only a regular file (or none yet) is written: a device or a pipe is refused (PlatAtomicFile).
    void SetFilesOnly(bool on) { fWriter.SetFilesOnly(on); }
    // Closes the file. For a written file: true only when everything written reached the
    // target. On failure the target keeps its old contents (unless it was written in place).
    // False when no file was open.
    bool Commit();
    // Closes a file open for writing without replacing the target; the temporary file goes.
    void Discard();
    // Long reads and writes say how far they came, so that the one waiting can be shown it: the
    // watch is called with the bytes read so far and the file's size at every block read, and
    // with the bytes written so far (total 0) every block's worth written, and while Commit waits
    // for them to reach the disk, every few hundredths of a second with done and total both the
    // bytes written. Null: none. Kept across Open.
    using Watch = void (*)(void* context, int64_t done, int64_t total);
    void WatchProgress(Watch watch, void* context)
    {
        fWatch = watch;
        fWatchContext = context;
    }
    // The path given to Open; empty after Close.
    const QV_Path& Path() const { return fPath; }
    // Why the last Open, a write or Commit failed, in words for the user (why it was not written,
    // or that the file is read-only; for reading, a sentence naming the path, such as that it is
    // not a regular file); empty while nothing failed. Open empties it.
    const QV_String& Failure() const { return fFailure; }

    bool IsFile() const override;
    bool IsOpen() const override;
    // Commit without its result.
    void Close() override;
    void SavePosition() override;
    void RestorePosition() override;
    void Rewind() override;
    // A file read is measured once, when it is opened: asking again costs nothing and keeps the
    // read buffer (readers ask before every keyed channel).
    int32_t Size() override;
    int32_t Position() override;
    void Seek(int32_t offset) override;
    // True only after a read has tried to go past the last byte.
    bool AtEnd() override;
    int32_t ReadBytes(void* buffer, int32_t count) override;
    bool SkipLine() override;
    bool SkipPast(char c) override;
    bool ReadChar(char& c) override;
    bool ReadInt(int32_t& value) override;
    bool ReadFloat(float& value) override;
    // Exact words only: "true" or "1", "false" or "0".
    bool ReadBool(bool& value) override;
    // A word longer than 254 bytes is split: the rest is left for the next read.
    bool ReadWord(int32_t max, char* buffer) override;
    using QV_IoStream::ReadQuoted;
    bool ReadQuoted(QV_String& text) override;
    // Where the opening quote stands of the last quoted text read that ran over a line end or to
    // the end of the file (-1: none did): a quote left open swallows the lines after it, and the
    // read fails far from the damage.
    int32_t OpenQuoteAt() const { return fOpenQuoteAt; }
    bool ReadLine(int32_t max, char* buffer) override;
    // Returns the number of bytes taken; fewer than count once a write has failed.
    int32_t WriteBytes(const void* data, int32_t count) override;

    // Digests the bytes as they are read or written, for Record (a document's file); set before
    // Open, it stays for later files. Without it, Record of a written file fails, and that of a
    // file read reads it again through the same opening.
    void SetRecorded(bool on) { fRecorded = on; }
    // The size and digest (content_hash.h) of the file as this stream had it, from its own bytes,
    // never from the name on the disk, which another program may have given other bytes since:
    // while a file is open for reading, the bytes read and the rest to its end read now through
    // the same opening; after a Commit that succeeded, the bytes written. False when they cannot
    // be told (nothing recorded was written, or the rest could not be read).
    bool Record(int64_t& size, std::string& digest);
    // The stamp of the file Record describes, taken as it was opened for reading (before a byte was
    // read) or as Commit gave it the target's name (written true), and when (PlatStampClock, taken
    // before it). False when none was taken.
    bool RecordStamp(PlatFileStamp& stamp, int64_t& takenAt, bool& written) const;

private:
    int32_t fOpenQuoteAt = -1;
    // The file as a source of number bytes (text_scan.h).
    struct NumberBytes;

    // The next byte read, or EOF (which marks the end as reached).
    int NextByte()
    {
        if (fBlockPos < fBlockEnd)
            return static_cast<unsigned char>(fBlock[fBlockPos++]);
        return NextBlockByte();
    }
    int NextBlockByte();
    // Steps back over the byte NextByte has just given.
    void PutBack() { fBlockPos--; }
    void SkipScanSpace();
    // Collects up to limit non-white-space bytes into fScratch; false at the end of the file.
    bool ScanWord(int32_t limit);
    void Finish(bool keep, bool* succeeded);
    // Keeps the first reason only: later failures follow from it.
    void NoteFailure(const char* reason);
    void NoteSystemFailure(int error);
    // Digests the file from fDigestedTo to its end through the stream's opening; false when it
    // could not be read.
    bool DigestRest();
    // Digests a file written so far anew from its start (after a write that moved).
    bool DigestWritten();

    QV_Path fPath;
    FILE* fFile;
    long fMark;
    // The size of a file open for reading.
    long fReadSize;
    // The read block: fBlockEnd bytes of the file from offset fBlockStart, the next one to read
    // at fBlockPos. The file itself stands at fBlockStart + fBlockEnd.
    char* fBlock;
    long fBlockStart;
    int32_t fBlockPos;
    int32_t fBlockEnd;
    // A read has tried to go past the last byte; a seek clears it.
    bool fReadPastEnd;
    // Set on the first short write or stream error; nothing is written after it.
    bool fWriteFailed;
    PlatAtomicFile fWriter;
    QV_String fFailure;
    Watch fWatch = nullptr;
    void* fWatchContext = nullptr;
    // The bytes written since Open, and where the watch is next called.
    int64_t fWritten = 0;
    int64_t fNextWatch = 0;
    // The bytes read from the start of the file without a gap, or written (as they reach the
    // file, PlatAtomicFile::WatchWrites): the digest of the first fDigestedTo of them. A write
    // after a move loses the thread (fDigestLost).
    bool fRecorded = false;
    ContentDigest fDigest;
    long fDigestedTo = 0;
    bool fDigestLost = false;
    // The written file's record, from its Commit.
    bool fCommitted = false;
    int64_t fCommittedSize = 0;
    std::string fCommittedDigest;
    // The stamp of the file recorded (RecordStamp); size -1: none.
    PlatFileStamp fRecordStamp;
    int64_t fRecordStampAt = 0;
};
