#include "flac_frames.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "plat_files.h"

namespace {

// The frames are looked for within this many bytes of the file's start and end.
constexpr size_t kEdgeBytes = size_t(1) << 16;

struct FrameHeader {
    bool variable;
    // The frame's number (fixed block sizes) or its first sample's (variable).
    uint64_t number;
    uint32_t blockSize;
    // The codes of rate, channels and sample size: every frame of a stream has the same.
    uint32_t kind;
};

uint8_t Crc8(const uint8_t* bytes, size_t count)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The frame header at b, of at most count bytes, when its sync code, coded number and check
// byte read as a frame's.
bool ReadFrameHeader(const uint8_t* b, size_t count, FrameHeader& header)
{
    if (count < 6 || b[0] != 0xFF || (b[1] & 0xFE) != 0xF8 || (b[3] & 1) != 0)
        return false;
    header.variable = (b[1] & 1) != 0;
    const int sizeCode = b[2] >> 4;
    const int rateCode = b[2] & 0x0F;
    if (sizeCode == 0 || rateCode == 15 || (b[3] >> 4) > 10)
        return false;
    // The number, coded as UTF-8 codes its characters (up to 36 bits in 7 bytes).
    size_t at = 4;
    int more = 0;
    uint64_t number = b[at];
    if (b[at] < 0x80) {
        more = 0;
    } else if (b[at] >= 0xC0 && b[at] < 0xFE) {
        while ((b[at] << (more + 1)) & 0x80)
            more++;
        number = b[at] & (0x3F >> more);
    } else if (b[at] == 0xFE) {
        more = 6;
        number = 0;
    } else {
        return false;
    }
    at++;
    for (int i = 0; i < more; ++i, ++at) {
        if (at >= count || (b[at] & 0xC0) != 0x80)
            return false;
        number = number << 6 | (b[at] & 0x3F);
    }
    uint32_t blockSize = 0;
    if (sizeCode == 1)
        blockSize = 192;
    else if (sizeCode <= 5)
        blockSize = 576u << (sizeCode - 2);
    else if (sizeCode >= 8)
        blockSize = 256u << (sizeCode - 8);
    const size_t sizeBytes = sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
    const size_t rateBytes = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    if (at + sizeBytes + rateBytes >= count)
        return false;
    if (sizeCode == 6)
        blockSize = uint32_t(b[at]) + 1;
    else if (sizeCode == 7)
        blockSize = (uint32_t(b[at]) << 8 | b[at + 1]) + 1;
    at += sizeBytes + rateBytes;
    if (Crc8(b, at) != b[at])
        return false;
    header = { header.variable, number, blockSize, uint32_t(b[2] & 0x0F) << 8 | b[3] };
    return true;
}

// Where the frames begin: after the "fLaC" mark and the metadata blocks; 0 when the bytes do not
// reach them.
size_t FirstFrameAt(const uint8_t* bytes, size_t count)
{
    if (count < 8 || std::memcmp(bytes, "fLaC", 4) != 0)
        return 0;
    size_t at = 4;
    for (;;) {
        if (at + 4 > count)
            return 0;
        const bool last = (bytes[at] & 0x80) != 0;
        at += 4 + (size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
        if (last)
            return at;
    }
}

int64_t SamplesOf(const FrameHeader& first, const FrameHeader& last)
{
    if (last.variable)
        return int64_t(last.number) + last.blockSize;
    return int64_t(last.number) * first.blockSize + last.blockSize;
}

} // namespace

int64_t FlacFrameSamples(const uint8_t* bytes, size_t count)
{
    const size_t start = FirstFrameAt(bytes, count);
    FrameHeader first {};
    if (start == 0 || !ReadFrameHeader(bytes + start, count - start, first))
        return -1;
    // The last frame: the last header of the stream's kind in the bytes.
    for (size_t at = count - 1; at > start; --at) {
        FrameHeader last {};
        if (bytes[at] == 0xFF && ReadFrameHeader(bytes + at, count - at, last) && last.kind == first.kind
            && last.variable == first.variable)
            return SamplesOf(first, last);
    }
    return SamplesOf(first, first);
}

int64_t FlacFrameSamples(const char* path)
{
    std::FILE* file = path ? PlatOpenForReading(path) : nullptr;
    if (!file)
        return -1;
    const int64_t size = PlatOpenFileSize(file);
    std::vector<uint8_t> bytes;
    if (size > 0) {
        // The head (metadata and first frame) and the tail, joined when they do not meet: the
        // frames are found by their headers, which the join cannot make.
        const size_t whole = size_t(size);
        const size_t head = whole > 2 * kEdgeBytes ? kEdgeBytes : whole;
        bytes.resize(head);
        bytes.resize(std::fread(bytes.data(), 1, head, file));
        if (head < whole && fseeko(file, off_t(whole - kEdgeBytes), SEEK_SET) == 0) {
            std::vector<uint8_t> tail(kEdgeBytes);
            tail.resize(std::fread(tail.data(), 1, tail.size(), file));
            bytes.insert(bytes.end(), tail.begin(), tail.end());
        }
    }
    std::fclose(file);
    return FlacFrameSamples(bytes.data(), bytes.size());
}
