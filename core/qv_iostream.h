#pragma once

#include <cstdint>

#include "qv_color.h"
#include "qv_rect.h"
#include "qv_string.h"
#include "qv_vector.h"

// The stream under every text format of the program: documents and their records, settings
// files, interface texts, undo snapshots. The virtual primitives are neutral here (false, 0,
// nothing); the typed reads and writes below work on any stream through them and write the one
// fixed text form of each value type.
//
// Every read returns true on success and writes its output only then; what a failed read
// consumed stays consumed. Every write does nothing while fReading is set.
class QV_IoStream {
public:
    QV_IoStream();
    virtual ~QV_IoStream();
    QV_IoStream(const QV_IoStream&) = delete;
    QV_IoStream& operator=(const QV_IoStream&) = delete;

    virtual bool IsFile() const;
    virtual bool IsOpen() const;
    virtual void Close();
    virtual void SavePosition();
    virtual void RestorePosition();
    virtual void Rewind();
    virtual int32_t Size();
    virtual int32_t Position();
    virtual void Seek(int32_t offset);
    virtual bool AtEnd();
    virtual int32_t ReadBytes(void* buffer, int32_t count);
    // Consumes up to and including the first CR or LF (one byte); false when the data ends first.
    virtual bool SkipLine();
    virtual bool SkipPast(char c);
    virtual bool ReadChar(char& c);
    virtual bool ReadInt(int32_t& value);
    virtual bool ReadFloat(float& value);
    virtual bool ReadBool(bool& value);
    // The next white-space-delimited word, cut to max - 1 bytes when max < 256. The buffer must
    // hold max bytes, and 256 when max is larger.
    virtual bool ReadWord(int32_t max, char* buffer);
    // A double-quoted text of any length, in which two quotes in a row stand for one quote of the
    // text (WriteQuoted). White space before it is skipped; a first byte that is not a quote
    // fails, consumed. On a file stream a CR before an LF inside the text is dropped: files are
    // written with CR LF line ends, and the text must read back as it was written.
    virtual bool ReadQuoted(QV_String& text);
    // The bytes up to the next CR or LF, which is consumed (one byte, so a CR LF file shows an
    // empty line after each line). A line of 255 bytes or more fails, unless max allows more:
    // then up to max - 1 bytes read. A last line without a line end fails.
    virtual bool ReadLine(int32_t max, char* buffer);
    virtual int32_t WriteBytes(const void* data, int32_t count);

    // ReadQuoted into a fixed buffer of max bytes: a text of more than max - 2 bytes fails
    // once max - 1 bytes are stored, and the rest of it stays in the stream. The text ends at
    // its first quote: only files of the older generation are read this way, and no writer of
    // theirs ever doubled one. Readers of names and paths use ReadString / ReadPath, which take
    // any length.
    bool ReadQuoted(int32_t max, char* buffer);
    // A double-quoted text that ends at the last quote of the line it closes on, so that it may
    // hold quotes of its own, taken as they stand (not halved). A text without a quote on its
    // first line reads as ReadQuoted does.
    bool ReadQuotedToLastOnLine(QV_String& text);

    // The first error wins: later texts are dropped until the stream is opened again.
    void SetError(const char* text);
    // 1 + the LF bytes before the current position; the position is kept. Counting rereads the
    // stream from its start: a reader keeps a record's Position() and asks LineNumberAt() when it
    // has something to say, never once per record.
    int32_t LineNumber();
    // The line of the byte at the position; the current position is kept.
    int32_t LineNumberAt(int32_t position);
    // The line to name for a read that just failed, the position kept: that of the word the read
    // took, or else of the next one, which it could not take; at the end of the data, the last
    // line holding anything, where the data was cut.
    int32_t ReadErrorLine();

    // A count of items that follow: ReadInt, whose refusal of a number not whole says "a count"
    // ("Read error at line L: "2.5" stands where a count was expected.").
    bool ReadCount(int32_t& count);
    bool ReadVector2(QV_Vector2& v);
    bool ReadVector3(QV_Vector3& v);
    bool ReadColorVector(QV_ColorVector& c);
    // Four integers, each clamped to 0..255.
    bool ReadColor(rgb_color& c);
    bool ReadPoint(QV_Point& p);
    bool ReadString(QV_String& text);
    // Stored paths may come from Windows: '\' becomes '/', unless the path names a file as it
    // stands (a name here may hold a '\'; QV_Path::ToLocalSlashes). On a file stream a relative
    // path is taken from the folder of the stream's file; "./" before a name whose second byte is
    // ':' keeps it from reading as a drive letter's.
    bool ReadPath(QV_String& path);

    void WriteText(const char* text);
    void WriteSpace();
    void WriteNewline();
    // The undo history's stream writes these in a form of its own.
    virtual void WriteIndent();
    virtual void WriteInt(int32_t value);
    virtual void WriteFloat(float value);
    // The text between double quotes, each quote of its own written twice; ReadQuoted gives it
    // back whole. No other byte is changed: line ends, TABs and any other bytes read back as they
    // are between the quotes.
    void WriteQuoted(const char* text);
    // On a file stream a path inside the stream file's folder is written relative to it (after
    // "./" when it would read as a drive letter's); separators are written as '/', and a '\' that
    // is a byte of a name of a file that exists is written as it stands.
    void WritePath(const char* path);
    void WriteVector3(const QV_Vector3& v);
    void WriteColorVector(const QV_ColorVector& c);
    void WriteColor(rgb_color c);
    void WritePoint(const QV_Point& p);

protected:
    // After a number was scanned into fScratch, next the byte after it (-1 at the end): whether the
    // number may be taken under fWholeNumbers. When not, the error "Read error at line L: "WORD"
    // stands where a whole number (a count, a number) was expected." is set.
    bool TakesNumberWhole(int next, bool integer);
    // The bytes between the quotes as the text readers see it: on a file stream CR LF becomes LF,
    // and two quotes in a row become one unless doubledQuotes is false.
    void StoreQuotedText(const char* bytes, int64_t count, QV_String& text, bool doubledQuotes = true);

public:
    bool fReading;
    // Format version of the data being read; survives Open, set by the format readers.
    int32_t fVersion;
    int32_t fIndent;
    // Set by the reader of a format whose numbers are words of their own (documents): a number
    // must end at white space or the end of the data, or "1e9" would give 1 and leave "e9" to be
    // read as what follows. ("-0", which a hand or another tool may write, is 0.) Off, "-12abc"
    // reads as -12 and leaves "abc".
    bool fWholeNumbers;
    // What an integer refused under fWholeNumbers is said to stand in place of.
    const char* fIntegerWhat;
    char fScratch[256];
    QV_String fError;
};
