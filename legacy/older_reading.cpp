#include "older_reading.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "absolute_folder.h"
#include "older_notes.h"
#include "qv_color.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "text_scan.h"
#include "trailing_padding.h"

namespace vorn_v4 {

bool ReadWord(QV_IoStream* stream, char* word, int32_t size)
{
    word[0] = 0;
    return stream->ReadWord(size, word) && word[0] != 0;
}

bool ReadText(QV_IoStream* stream, QV_String& text, int32_t max)
{
    // The stream's fixed-buffer reader keeps two bytes to itself: one for the NUL, one to see
    // that the text went on.
    char buffer[514];
    if (max > int32_t(sizeof buffer) - 2)
        max = int32_t(sizeof buffer) - 2;
    if (!stream->ReadQuoted(max + 1, buffer))
        return false;
    text = buffer;
    return true;
}

bool ReadKeptColor(QV_IoStream* stream, rgb_color& color)
{
    int32_t parts[4];
    for (int32_t& part : parts) {
        if (!stream->ReadInt(part))
            return false;
    }
    uint8_t* bytes[4] = { &color.r, &color.g, &color.b, &color.a };
    for (int32_t i = 0; i < 4; i++) {
        const int32_t kept = std::clamp(parts[i], 0, 255);
        // The current reader's words for the same value.
        if (kept != parts[i])
            NoteOlderRead(stream, "a colour component",
                "a colour component " + std::to_string(parts[i]) + " is beyond 0 to 255; it is read as "
                    + std::to_string(kept));
        *bytes[i] = uint8_t(kept);
    }
    return true;
}

bool ReadCount(QV_IoStream* stream, int32_t& count)
{
    int32_t value;
    if (!stream->ReadInt(value) || value < 0)
        return false;
    // Every element takes at least one byte and one separator. Small counts cost little even
    // when wrong, and measuring what is left moves a file stream's buffer: only large ones are
    // measured.
    constexpr int32_t kSmallCount = 1024;
    if (value > kSmallCount) {
        const int64_t left = int64_t(stream->Size()) - int64_t(stream->Position());
        if (int64_t(value) * 2 > left + 1)
            return false;
    }
    count = value;
    return true;
}

bool IsRelativePath(const char* path)
{
    if (!path[0] || path[0] == '/' || path[0] == '\\')
        return false;
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
    return !drive;
}

void JoinToDocumentFolder(QV_IoStream* stream, QV_String& path)
{
    if (!stream->IsFile() || !IsRelativePath(path.CString()))
        return;
    // Absolute, so that the converted document names the same file wherever it is saved.
    const QV_String folder = AbsoluteFolder(static_cast<QV_FileStream*>(stream)->Path().CString());
    QV_String joined = folder;
    if (joined.CString()[joined.Length() - 1] != '/')
        joined.Append('/');
    joined.Append(path);
    path = joined;
}

int32_t FirstBinaryLine(QV_IoStream* stream)
{
    stream->Rewind();
    int32_t line = 1;
    int32_t offset = 0;
    char chunk[4096];
    LineEndCount ends;
    for (int32_t got; (got = stream->ReadBytes(chunk, int32_t(sizeof chunk))) > 0; offset += got) {
        for (int32_t i = 0; i < got; i++) {
            const unsigned char c = static_cast<unsigned char>(chunk[i]);
            if (ends.Ends(chunk[i]))
                line++;
            else if ((c < 0x20 && !IsScanSpace(c)) || c == 0x7f) {
                // An end-of-file mark or NUL padding after the last line is no damage.
                const bool padding = IsPaddingByte(c) && OnlyPaddingFrom(stream, offset + i);
                stream->Rewind();
                return padding ? 0 : line;
            }
        }
    }
    stream->Rewind();
    return 0;
}

} // namespace vorn_v4
