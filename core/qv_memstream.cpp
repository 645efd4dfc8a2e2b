/*
 * Keeps a stream's text in one growing heap block, with a single position shared by reads and
 * writes. Open must come first and leaves an empty stream ready for writing; a null fBuffer means
 * closed. Reads work on a TextBytes view of the block, and numbers and quoted texts then pass
 * through the base class's checks and conversions. Writes go in at the position and are refused
 * while fReading is set.
 */
#include "qv_memstream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text_bytes.h"

namespace {

constexpr int32_t kDefaultCapacity = 2048;

} // namespace

QV_MemStream::QV_MemStream()
    : fBuffer(nullptr)
    , fPosition(0)
    , fLength(0)
    , fCapacity(0)
    , fMark(0)
{
}

QV_MemStream::~QV_MemStream()
{
    std::free(fBuffer);
}

int32_t QV_MemStream::Open(int32_t initialCapacity)
{
    // Frees the block of an earlier Open, which would leak otherwise.
    Close();
    fIndent = 0;
    fReading = false;
    fLength = 0;
    fPosition = 0;
    fMark = 0;
    fCapacity = initialCapacity > 0 ? initialCapacity : kDefaultCapacity;
    fBuffer = static_cast<char*>(std::malloc(fCapacity));
    if (!fBuffer) {
        fCapacity = 0;
        return -1;
    }
    return 0;
}

bool QV_MemStream::IsFile() const
{
    return false;
}

bool QV_MemStream::IsOpen() const
{
    return fBuffer != nullptr;
}

void QV_MemStream::Close()
{
    std::free(fBuffer);
    // Makes IsOpen false and a second Close, or the destructor, harmless. The length and position
    // keep their old values, which is why Size and Position test the buffer.
    fBuffer = nullptr;
}

void QV_MemStream::SavePosition()
{
    fMark = fPosition;
}

void QV_MemStream::RestorePosition()
{
    fPosition = fMark;
}

void QV_MemStream::Rewind()
{
    fPosition = 0;
}

int32_t QV_MemStream::Size()
{
    return fBuffer ? fLength : 0;
}

int32_t QV_MemStream::Position()
{
    return fBuffer ? fPosition : 0;
}

void QV_MemStream::Seek(int32_t offset)
{
    if (!fBuffer)
        return;
    if (offset >= fLength)
        fPosition = std::max<int32_t>(fLength - 1, 0);
    else
        fPosition = std::max<int32_t>(offset, 0);
}

bool QV_MemStream::AtEnd()
{
    return !fBuffer || fPosition >= fLength;
}

TextBytes QV_MemStream::Text()
{
    // A closed stream is presented as zero bytes long.
    return TextBytes { fBuffer, fBuffer ? fLength : 0, fPosition };
}

int32_t QV_MemStream::ReadBytes(void* buffer, int32_t count)
{
    return Text().Read(buffer, count);
}

bool QV_MemStream::SkipLine()
{
    return Text().SkipLine();
}

bool QV_MemStream::SkipPast(char target)
{
    return Text().SkipPast(target);
}

bool QV_MemStream::ReadChar(char& c)
{
    return Text().ReadChar(c);
}

bool QV_MemStream::CollectWord()
{
    const char* word = nullptr;
    int32_t size = 0;
    if (!Text().TakeWord(word, size))
        return false;
    // The word and its terminator must fit the 256 bytes of fScratch.
    std::memcpy(fScratch, word, size_t(size));
    fScratch[size] = 0;
    return true;
}

int QV_MemStream::PeekByte()
{
    // The cast keeps bytes from 0x80 up positive, so that none is mistaken for the -1 of the end.
    return fBuffer && fPosition < fLength ? static_cast<unsigned char>(fBuffer[fPosition]) : -1;
}

bool QV_MemStream::ReadInt(int32_t& value)
{
    int32_t read;
    // The check runs only after a successful scan, as it relies on the number's text in fScratch
    // and on the position just after it. A refused number leaves value untouched.
    if (!Text().ReadInt(read, fScratch) || !TakesNumberWhole(PeekByte(), true))
        return false;
    value = read;
    return true;
}

bool QV_MemStream::ReadFloat(float& value)
{
    float read;
    if (!Text().ReadFloat(read, fScratch) || !TakesNumberWhole(PeekByte(), false))
        return false;
    value = read;
    return true;
}

bool QV_MemStream::ReadBool(bool& value)
{
    return CollectWord() && WordAsBool(fScratch, int32_t(std::strlen(fScratch)), value);
}

bool QV_MemStream::ReadWord(int32_t max, char* buffer)
{
    if (!buffer || max <= 0 || !CollectWord())
        return false;
    // With max 5, "texture" is cut to "text"; a shorter word already ends before this byte.
    if (max < 256)
        fScratch[max - 1] = 0;
    std::strcpy(buffer, fScratch);
    return true;
}

bool QV_MemStream::ReadQuoted(QV_String& text)
{
    const char* quoted = nullptr;
    int32_t size = 0;
    if (!Text().TakeQuoted(quoted, size))
        return false;
    // Doubled quotes are halved here, while CR LF stays, as this is no file stream.
    StoreQuotedText(quoted, size, text);
    return true;
}

bool QV_MemStream::ReadLine(int32_t max, char* buffer)
{
    return Text().ReadLine(max, buffer);
}

int32_t QV_MemStream::WriteBytes(const void* data, int32_t count)
{
    if (!fBuffer || fReading || !data || count <= 0)
        return 0;
    // Growth is measured from the position, so that two spare bytes always follow the data.
    int64_t capacity = std::max<int32_t>(fCapacity, 1);
    // With capacity 2048 and position 2000, 46 bytes are usable, so writing 100 doubles the block
    // to 4096. The 64-bit sum lets the doubling pass INT32_MAX without overflow, to be refused
    // below.
    while (capacity - fPosition - 2 < count)
        capacity *= 2;
    if (capacity > INT32_MAX)
        return 0;
    if (capacity != fCapacity) {
        // The old block is freed only after the copy: when this allocation fails, nothing is
        // written and the stream keeps its data.
        char* grown = static_cast<char*>(std::malloc(capacity));
        if (!grown)
            return 0;
        std::memcpy(grown, fBuffer, fLength);
        std::free(fBuffer);
        fBuffer = grown;
        fCapacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(fBuffer + fPosition, data, count);
    fPosition += count;
    // Overwriting in the middle keeps the length: 3 bytes written at position 4 of 10 leave it at
    // 10.
    fLength = std::max(fLength, fPosition);
    return count;
}
