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
    while (position < length) {
        const char c = bytes[position++];
        if (c == '\r' || c == '\n')
            return true;
    }
    return false;
}

bool TextBytes::SkipPast(char c)
{
    while (position < length) {
        if (bytes[position++] == c)
            return true;
    }
    return false;
}

bool TextBytes::ReadInt(int32_t& value, char* scratch)
{
    if (AtEnd())
        return false;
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

bool TextBytes::TakeWord(const char*& word, int32_t& size)
{
    while (position < length && IsScanSpace(bytes[position]))
        position++;
    if (position >= length)
        return false;
    const int32_t start = position;
    while (position < length && position - start < 255 && !IsScanSpace(bytes[position]))
        position++;
    word = bytes + start;
    size = position - start;
    return !(size == 255 && position < length);
}

bool TextBytes::TakeQuoted(const char*& text, int32_t& size)
{
    while (position < length && IsScanSpace(bytes[position]))
        position++;
    if (position >= length || bytes[position++] != '"')
        return false;
    const char* start = bytes + position;
    const char* close = static_cast<const char*>(std::memchr(start, '"', size_t(length - position)));
    if (!close) {
        position = length;
        return false;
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
    const int32_t limit = max > 256 ? max - 1 : 254;
    const int32_t start = position;
    while (position < length && bytes[position] != '\r' && bytes[position] != '\n') {
        if (position - start >= limit) {
            position++;
            return false;
        }
        position++;
    }
    if (position >= length)
        return false;
    int32_t size = position - start;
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
