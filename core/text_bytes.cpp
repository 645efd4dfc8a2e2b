/*
 * Takes characters, lines, numbers, words and quoted texts off the front of a byte range in
 * memory, moving one position forward. The position is a reference to the caller's own, so reads
 * of different kinds carry on from each other, and a failed read may still have moved it. Numbers
 * pass through a small adapter to the shared scanner and are then parsed from the scratch text.
 * Words and quoted texts are handed out as pointers into the range itself, neither copied nor
 * zero-ended, so they last only as long as those bytes.
 */
#include "text_bytes.h"

#include <algorithm>
#include <cstring>

#include "number_text.h"
#include "text_scan.h"

namespace {

// The bytes as a source of number bytes (text_scan.h).
struct NumberBytes {
    const char* bytes;
    int32_t length;
    int32_t& position;
    // The cast keeps a byte of 0xFF at 255, apart from the -1 that stands for the end.
    int Peek() const { return position < length ? static_cast<unsigned char>(bytes[position]) : -1; }
    void Advance()
    {
        if (position < length)
            position++;
    }
    int32_t Tell() const { return position; }
    void SeekTo(int32_t to) { position = to; }
};

} // namespace

int32_t TextBytes::Read(void* buffer, int32_t count)
{
    if (!buffer || count <= 0 || AtEnd())
        return 0;
    // AtEnd has ruled out a position at or past the length, so the difference is positive.
    const int32_t copied = std::min(count, length - position);
    std::memcpy(buffer, bytes + position, size_t(copied));
    position += copied;
    return copied;
}

bool TextBytes::ReadChar(char& c)
{
    if (AtEnd())
        return false;
    c = bytes[position++];
    return true;
}

bool TextBytes::SkipLine()
{
    // The loops work on a copy of the position: a store through the reference might change
    // the length, to the compiler's eyes, and have it read again at every byte.
    int32_t at = position;
    while (at < length) {
        const char c = bytes[at++];
        if (c == '\r' || c == '\n') {
            position = at;
            return true;
        }
    }
    position = at;
    return false;
}

bool TextBytes::SkipPast(char c)
{
    int32_t at = position;
    while (at < length) {
        if (bytes[at++] == c) {
            position = at;
            return true;
        }
    }
    position = at;
    return false;
}

bool TextBytes::ReadInt(int32_t& value, char* scratch)
{
    if (AtEnd())
        return false;
    // The source shares this position, so digits taken before a failure stay taken, while value is
    // written only on success.
    NumberBytes source { bytes, length, position };
    int32_t parsed;
    if (!ScanNumber(source, NumberForm::Integer, scratch) || !ParseInt32Prefix(scratch, parsed))
        return false;
    value = parsed;
    return true;
}

bool TextBytes::ReadFloat(float& value, char* scratch)
{
    if (AtEnd())
        return false;
    NumberBytes source { bytes, length, position };
    float parsed;
    if (!ScanNumber(source, NumberForm::Float, scratch) || !ParseStoredFloat(scratch, parsed))
        return false;
    value = parsed;
    return true;
}

bool TextBytes::SkipSpace()
{
    int32_t at = position;
    while (at < length && IsScanSpace(bytes[at]))
        at++;
    position = at;
    return at < length;
}

bool TextBytes::TakeWord(const char*& word, int32_t& size)
{
    if (!SkipSpace())
        return false;
    const int32_t start = position;
    // Comparing the remaining length first keeps start + 255 from overflowing near the top of
    // int32_t.
    const int32_t end = length - start > 255 ? start + 255 : length;
    int32_t at = start;
    while (at < end && !IsScanSpace(bytes[at]))
        at++;
    position = at;
    word = bytes + start;
    size = at - start;
    // A 255-byte word passes only where it ends with the data; any byte after it, even a space,
    // makes the read fail.
    return !(size == 255 && at < length);
}

bool TextBytes::TakeQuoted(const char*& text, int32_t& size)
{
    if (!SkipSpace() || bytes[position++] != '"')
        return false;
    const char* start = bytes + position;
    const char* end = bytes + length;
    const char* close = start;
    for (;;) {
        // For "a""b" the search steps over the doubled pair and stops at the last quote: the text
        // is a""b, size 4, its pair still doubled.
        close = static_cast<const char*>(std::memchr(close, '"', size_t(end - close)));
        if (!close) {
            position = length;
            return false;
        }
        // Two quotes in a row are one of the text's own.
        if (close + 1 < end && close[1] == '"')
            close += 2;
        else
            break;
    }
    text = start;
    size = static_cast<int32_t>(close - start);
    position = static_cast<int32_t>(close - bytes) + 1;
    return true;
}

bool TextBytes::ReadLine(int32_t max, char* buffer)
{
    if (!buffer || max <= 0 || AtEnd())
        return false;
    // With max 10, a 20-byte line gives its first 9 bytes and is consumed whole; a line of 255
    // bytes fails however small max is, with 255 bytes consumed.
    const int32_t limit = max > 256 ? max - 1 : 254;
    const int32_t start = position;
    int32_t at = start;
    while (at < length && bytes[at] != '\r' && bytes[at] != '\n') {
        if (at - start >= limit) {
            position = at + 1;
            return false;
        }
        at++;
    }
    position = at;
    if (at >= length)
        return false;
    int32_t size = at - start;
    position++;
    if (max < 256)
        size = std::min(size, max - 1);
    std::memcpy(buffer, bytes + start, size_t(size));
    buffer[size] = 0;
    return true;
}

bool WordAsBool(const char* word, int32_t size, bool& value)
{
    const auto startsWith = [word, size](const char* prefix) {
        const auto n = int32_t(std::strlen(prefix));
        return size >= n && std::memcmp(word, prefix, size_t(n)) == 0;
    };
    const bool isTrue = startsWith("true") || startsWith("1");
    const bool isFalse = startsWith("false") || startsWith("0");
    if (!isTrue && !isFalse)
        return false;
    value = isTrue;
    return true;
}
