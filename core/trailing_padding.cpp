#include "trailing_padding.h"

#include <string_view>

#include "qv_iostream.h"
#include "text_scan.h"

bool OnlyPaddingFrom(QV_IoStream* stream, int32_t offset)
{
    const int32_t kept = stream->Position();
    stream->Seek(offset);
    bool padding = true;
    char chunk[4096];
    for (int32_t got; padding && (got = stream->ReadBytes(chunk, int32_t(sizeof chunk))) > 0;) {
        for (int32_t i = 0; i < got && padding; i++) {
            const unsigned char c = static_cast<unsigned char>(chunk[i]);
            padding = IsPaddingByte(c) || IsScanSpace(c);
        }
    }
    stream->Seek(kept);
    return padding;
}

bool EndsInsideALine(QV_IoStream* stream, const char* closingWord)
{
    const int32_t kept = stream->Position();
    const int32_t size = stream->Size();
    // The last line is read from at most this far before the end: a longer one is cut all the same.
    constexpr int32_t kTail = 4096;
    const int32_t from = size > kTail ? size - kTail : 0;
    char tail[kTail];
    stream->Seek(from);
    int32_t got = size > from ? stream->ReadBytes(tail, size - from) : 0;
    stream->Seek(kept);
    while (got > 0 && IsPaddingByte(static_cast<unsigned char>(tail[got - 1])))
        got--;
    if (got == 0 || tail[got - 1] == '\n' || tail[got - 1] == '\r')
        return false;
    int32_t start = got;
    while (start > 0 && tail[start - 1] != '\n' && tail[start - 1] != '\r')
        start--;
    int32_t first = start;
    while (first < got && IsScanSpace(static_cast<unsigned char>(tail[first])))
        first++;
    int32_t last = got;
    while (last > first && IsScanSpace(static_cast<unsigned char>(tail[last - 1])))
        last--;
    if (last == first)
        return false;
    // A comment, or the bracket that closes a record, loses nothing however it ends: the last line
    // a document is written with is one or the other ("### layers" without layers).
    const bool closing = last - first == 1 && (tail[first] == '}' || tail[first] == ']');
    const bool closingWordLine = closingWord && std::string_view(tail + first, size_t(last - first)) == closingWord;
    return !closing && !closingWordLine && tail[first] != '#';
}

int32_t FirstStrayNulLine(QV_IoStream* stream)
{
    const int32_t kept = stream->Position();
    stream->Seek(0);
    int32_t line = 1;
    int32_t offset = 0;
    int32_t found = 0;
    char chunk[65536];
    LineEndCount ends;
    for (int32_t got; !found && (got = stream->ReadBytes(chunk, int32_t(sizeof chunk))) > 0; offset += got) {
        for (int32_t i = 0; i < got; i++) {
            if (ends.Ends(chunk[i])) {
                line++;
            } else if (chunk[i] == 0) {
                found = OnlyPaddingFrom(stream, offset + i) ? -1 : line;
                break;
            }
        }
    }
    stream->Seek(kept);
    return found > 0 ? found : 0;
}
