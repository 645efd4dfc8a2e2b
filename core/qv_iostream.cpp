#include "qv_iostream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "absolute_folder.h"
#include "number_text.h"
#include "qv_filestream.h"
#include "qv_path.h"
#include "text_scan.h"

namespace {

int32_t ClampByte(int32_t value)
{
    return std::clamp<int32_t>(value, 0, 255);
}

} // namespace

QV_IoStream::QV_IoStream()
    : fReading(false)
    , fVersion(1)
    , fIndent(0)
    , fWholeNumbers(false)
    , fIntegerWhat("a whole number")
    , fScratch()
{
}

QV_IoStream::~QV_IoStream() = default;

bool QV_IoStream::IsFile() const
{
    return false;
}

bool QV_IoStream::IsOpen() const
{
    return false;
}

void QV_IoStream::Close() { }

void QV_IoStream::SavePosition() { }

void QV_IoStream::RestorePosition() { }

void QV_IoStream::Rewind() { }

int32_t QV_IoStream::Size()
{
    return 0;
}

int32_t QV_IoStream::Position()
{
    return 0;
}

void QV_IoStream::Seek(int32_t) { }

bool QV_IoStream::AtEnd()
{
    return false;
}

int32_t QV_IoStream::ReadBytes(void*, int32_t)
{
    return 0;
}

bool QV_IoStream::SkipLine()
{
    return false;
}

bool QV_IoStream::SkipPast(char)
{
    return false;
}

bool QV_IoStream::ReadChar(char&)
{
    return false;
}

bool QV_IoStream::ReadInt(int32_t&)
{
    return false;
}

bool QV_IoStream::ReadFloat(float&)
{
    return false;
}

bool QV_IoStream::ReadBool(bool&)
{
    return false;
}

bool QV_IoStream::ReadWord(int32_t, char*)
{
    return false;
}

bool QV_IoStream::ReadQuoted(QV_String&)
{
    return false;
}

bool QV_IoStream::ReadLine(int32_t, char*)
{
    return false;
}

int32_t QV_IoStream::WriteBytes(const void*, int32_t)
{
    return 0;
}

// Past the white space before a quoted text and its opening quote; false when something else
// stands there.
static bool SkipToOpeningQuote(QV_IoStream& stream)
{
    char c;
    do {
        if (!stream.ReadChar(c))
            return false;
    } while (IsScanSpace(static_cast<unsigned char>(c)));
    return c == '"';
}

bool QV_IoStream::ReadQuoted(int32_t max, char* buffer)
{
    if (!buffer || max <= 0)
        return false;
    buffer[0] = 0;
    if (!SkipToOpeningQuote(*this))
        return false;
    char c;
    int32_t n = 0;
    for (;;) {
        // A full buffer ends the read here: what follows stays for the next read.
        if (n == max - 1 || !ReadChar(c)) {
            buffer[n] = 0;
            return false;
        }
        if (c == '"')
            break;
        if (c == '\n' && n > 0 && buffer[n - 1] == '\r' && IsFile())
            n--;
        buffer[n++] = c;
    }
    buffer[n] = 0;
    return true;
}

bool QV_IoStream::ReadQuotedToLastOnLine(QV_String& text)
{
    if (!SkipToOpeningQuote(*this))
        return false;
    char c;
    std::string read;
    size_t lastQuote = std::string::npos;
    for (;;) {
        const bool more = ReadChar(c);
        if (!more || c == '\r' || c == '\n') {
            // What follows the last quote on its line is not part of the text: white space, or
            // stray bytes that the line-by-line recovery would drop anyway.
            if (lastQuote != std::string::npos) {
                StoreQuotedText(read.data(), int64_t(lastQuote), text, false);
                return true;
            }
            if (!more)
                return false;
        } else if (c == '"') {
            lastQuote = read.size();
        }
        read += c;
    }
}

void QV_IoStream::StoreQuotedText(const char* bytes, int64_t count, QV_String& text, bool doubledQuotes)
{
    // Only the file stream's writer turns LF into CR LF; a memory stream holds what was written.
    const bool file = IsFile();
    std::string kept;
    kept.reserve(size_t(count));
    for (int64_t i = 0; i < count; i++) {
        if (file && bytes[i] == '\r' && i + 1 < count && bytes[i + 1] == '\n')
            continue;
        kept += bytes[i];
        if (doubledQuotes && bytes[i] == '"' && i + 1 < count && bytes[i + 1] == '"')
            i++;
    }
    text = kept.c_str();
}

void QV_IoStream::SetError(const char* text)
{
    if (fError.IsEmpty())
        fError = text;
}

int32_t QV_IoStream::LineNumber()
{
    int32_t position = Position();
    Rewind();
    int32_t line = 1;
    int32_t remaining = position;
    char chunk[4096];
    LineEndCount ends;
    while (remaining > 0) {
        int32_t got = ReadBytes(chunk, std::min<int32_t>(remaining, sizeof(chunk)));
        if (got <= 0)
            break;
        line += ends.In(chunk, got);
        remaining -= got;
    }
    Seek(position);
    return line;
}

int32_t QV_IoStream::LineNumberAt(int32_t position)
{
    const int32_t kept = Position();
    Seek(position);
    const int32_t line = LineNumber();
    Seek(kept);
    return line;
}

bool QV_IoStream::TakesNumberWhole(int next, bool integer)
{
    if (!fWholeNumbers)
        return true;
    if (next < 0 || IsScanSpace(next))
        return true;
    // The rest of the word is named with it, and left in the stream.
    std::string word = fScratch;
    if (next >= 0 && !IsScanSpace(next)) {
        const int32_t at = Position();
        char c;
        while (word.size() < 40 && ReadChar(c) && !IsScanSpace(static_cast<unsigned char>(c)))
            word += c;
        Seek(at);
    }
    QV_String text("Read error at line ");
    text.AppendInt(LineNumber());
    text.Append(": \"");
    text.Append(word.c_str());
    text.Append("\" stands where ");
    text.Append(integer ? fIntegerWhat : "a number");
    text.Append(" was expected.");
    SetError(text.CString());
    return false;
}

bool QV_IoStream::ReadCount(int32_t& count)
{
    int32_t value;
    fIntegerWhat = "a count";
    const bool read = ReadInt(value);
    fIntegerWhat = "a whole number";
    if (!read)
        return false;
    count = value;
    return true;
}

int32_t QV_IoStream::ReadErrorLine()
{
    const int32_t position = Position();
    const auto byteAt = [this](int32_t at, char& c) {
        Seek(at);
        return ReadBytes(&c, 1) == 1;
    };
    char c = 0;
    int32_t at = position;
    // Right after a word it took: its line is the position's.
    if (at == 0 || !byteAt(at - 1, c) || !IsScanSpace(static_cast<unsigned char>(c))) {
        Seek(position);
        return LineNumber();
    }
    Seek(position);
    while (ReadBytes(&c, 1) == 1) {
        if (!IsScanSpace(static_cast<unsigned char>(c))) {
            Seek(Position() - 1);
            const int32_t line = LineNumber();
            Seek(position);
            return line;
        }
    }
    // Only white space is left: back to the last byte that is not.
    while (at > 0 && byteAt(at - 1, c) && IsScanSpace(static_cast<unsigned char>(c)))
        at--;
    Seek(at);
    const int32_t line = LineNumber();
    Seek(position);
    return line;
}

bool QV_IoStream::ReadVector2(QV_Vector2& v)
{
    float x, y;
    if (!ReadFloat(x) || !ReadFloat(y))
        return false;
    v.x = x;
    v.y = y;
    return true;
}

bool QV_IoStream::ReadVector3(QV_Vector3& v)
{
    float x, y, z;
    if (!ReadFloat(x) || !ReadFloat(y) || !ReadFloat(z))
        return false;
    v.x = x;
    v.y = y;
    v.z = z;
    return true;
}

bool QV_IoStream::ReadColorVector(QV_ColorVector& c)
{
    float r, g, b, a;
    if (!ReadFloat(r) || !ReadFloat(g) || !ReadFloat(b) || !ReadFloat(a))
        return false;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return true;
}

bool QV_IoStream::ReadColor(rgb_color& c)
{
    int32_t r, g, b, a;
    if (!ReadInt(r) || !ReadInt(g) || !ReadInt(b) || !ReadInt(a))
        return false;
    c.r = static_cast<uint8_t>(ClampByte(r));
    c.g = static_cast<uint8_t>(ClampByte(g));
    c.b = static_cast<uint8_t>(ClampByte(b));
    c.a = static_cast<uint8_t>(ClampByte(a));
    return true;
}

bool QV_IoStream::ReadPoint(QV_Point& p)
{
    int32_t x, y;
    if (!ReadInt(x) || !ReadInt(y))
        return false;
    p.x = x;
    p.y = y;
    return true;
}

bool QV_IoStream::ReadString(QV_String& text)
{
    QV_String read;
    if (!ReadQuoted(read))
        return false;
    text = read;
    return true;
}

bool QV_IoStream::ReadPath(QV_String& path)
{
    QV_Path read;
    if (!ReadString(read))
        return false;
    int32_t stored = 0;
    if (IsFile() && !read.IsEmpty()) {
        // A drive letter marks a path stored on Windows as absolute: it is kept as it was. A
        // name of ours that would read as one was written after "./" (WritePath).
        const char* text = read.CString();
        const bool absolute = text[0] == '/' || text[0] == '\\' || (read.Length() > 1 && text[1] == ':');
        if (std::strncmp(text, "./", 2) == 0 && read.Length() > 3 && text[3] == ':')
            read = read.Right(read.Length() - 2);
        if (!absolute) {
            // From the file's own folder, whatever the working folder: the path must still
            // name the same file once the document is saved somewhere else.
            QV_Path joined(AbsoluteFolder(static_cast<QV_FileStream*>(this)->Path().CString()));
            joined.Append(read);
            stored = joined.Length() - read.Length();
            read = joined;
        }
    }
    // Separators of a path stored on Windows; a name of this system's that holds a '\' of its
    // own is found as it stands.
    read.ToLocalSlashes(stored);
    path = read;
    return true;
}

void QV_IoStream::WriteText(const char* text)
{
    if (fReading || !text)
        return;
    WriteBytes(text, static_cast<int32_t>(std::strlen(text)));
}

// A record writes one of these between every two numbers: no measuring of the text.
void QV_IoStream::WriteSpace()
{
    if (!fReading)
        WriteBytes(" ", 1);
}

void QV_IoStream::WriteNewline()
{
    if (!fReading)
        WriteBytes("\n", 1);
}

void QV_IoStream::WriteIndent()
{
    if (fReading)
        return;
    // Deeply nested records indent by many TABs: they go out in blocks.
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int32_t kBlock = int32_t(sizeof kTabs) - 1;
    for (int32_t left = fIndent; left > 0; left -= kBlock)
        WriteBytes(kTabs, std::min(left, kBlock));
}

void QV_IoStream::WriteInt(int32_t value)
{
    if (fReading)
        return;
    WriteBytes(fScratch, FormatInt32(fScratch, value));
}

void QV_IoStream::WriteFloat(float value)
{
    if (fReading)
        return;
    WriteBytes(fScratch, FormatStoredFloat(fScratch, value));
}

void QV_IoStream::WriteQuoted(const char* text)
{
    if (fReading)
        return;
    WriteBytes("\"", 1);
    // A quote of the text's own is written twice, so that whatever a name holds reads back; a
    // text without one is written as it always was.
    for (const char* run = text ? text : ""; *run;) {
        const char* quote = std::strchr(run, '"');
        if (!quote) {
            WriteText(run);
            break;
        }
        WriteBytes(run, static_cast<int32_t>(quote - run) + 1);
        WriteBytes("\"", 1);
        run = quote + 1;
    }
    WriteBytes("\"", 1);
}

void QV_IoStream::WritePath(const char* path)
{
    if (fReading)
        return;
    if (!IsFile()) {
        WriteQuoted(path);
        return;
    }
    QV_Path stored(path ? path : "");
    // Paths read from files are absolute (ReadPath): compared with the absolute folder, a
    // document saved by a relative path still writes the files beside it relative to it. A file
    // kept in memory until it is written has no folder yet: its paths are written whole.
    const auto* file = dynamic_cast<const QV_FileStream*>(this);
    QV_String folder = file ? AbsoluteFolder(file->Path().CString()) : QV_String();
    int32_t n = folder.Length();
    const char* text = stored.CString();
    // A '\' that is a byte of a name is no separator: "folder\x" lies beside the folder.
    if (n > 0 && stored.Length() > n && std::memcmp(text, folder.CString(), n) == 0 && text[n] == '/') {
        stored.ToLocalSlashes(n);
        stored = stored.Right(stored.Length() - n - 1);
        // A name whose second byte is ':' would read back as a drive letter's path.
        if (stored.Length() > 1 && stored.CString()[1] == ':')
            stored = QV_String("./") + stored;
    } else {
        stored.ToLocalSlashes();
    }
    WriteQuoted(stored.CString());
}

void QV_IoStream::WriteVector3(const QV_Vector3& v)
{
    if (fReading)
        return;
    WriteFloat(v.x);
    WriteSpace();
    WriteFloat(v.y);
    WriteSpace();
    WriteFloat(v.z);
}

void QV_IoStream::WriteColorVector(const QV_ColorVector& c)
{
    if (fReading)
        return;
    WriteFloat(c.r);
    WriteSpace();
    WriteFloat(c.g);
    WriteSpace();
    WriteFloat(c.b);
    WriteSpace();
    WriteFloat(c.a);
}

void QV_IoStream::WriteColor(rgb_color c)
{
    if (fReading)
        return;
    WriteInt(c.r);
    WriteSpace();
    WriteInt(c.g);
    WriteSpace();
    WriteInt(c.b);
    WriteSpace();
    WriteInt(c.a);
}

void QV_IoStream::WritePoint(const QV_Point& p)
{
    if (fReading)
        return;
    WriteInt(p.x);
    WriteSpace();
    WriteInt(p.y);
}
