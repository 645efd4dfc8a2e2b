#include "stored_sample_rate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "plat_files.h"

namespace {

// Bytes of the head read: the format chunks stand before the samples, within the first few.
constexpr size_t kHeadBytes = 4096;

uint32_t Little32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t Big32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

std::string Beyond(const std::string& shown)
{
    return "its header names a sample rate of " + shown + " a second, which no sound has";
}

std::string RateProblem(double rate)
{
    if (rate >= kLeastSampleRate && rate <= kMostSampleRate)
        return std::string();
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.10g", rate);
    return Beyond(shown);
}

// The body of the first chunk of that name after the 12 bytes of the container's header; null
// when it does not lie wholly within the head.
const uint8_t* FindChunk(const uint8_t* head, size_t count, const char* name, bool bigEndian, size_t least)
{
    size_t at = 12;
    while (at + 8 <= count) {
        const uint32_t size = bigEndian ? Big32(head + at + 4) : Little32(head + at + 4);
        if (std::memcmp(head + at, name, 4) == 0)
            return at + 8 + least <= count ? head + at + 8 : nullptr;
        // Chunks are padded to an even size.
        const uint64_t next = uint64_t(at) + 8 + size + (size & 1);
        if (next > count)
            return nullptr;
        at = size_t(next);
    }
    return nullptr;
}

// An AIFF's rate: an IEEE 754 extended number of 80 bits, said as the header holds it.
std::string ExtendedRateProblem(const uint8_t* b)
{
    const bool negative = (b[0] & 0x80) != 0;
    const int exponent = int(b[0] & 0x7F) << 8 | b[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | b[2 + i];
    if (exponent == 0x7FFF)
        return "its header's sample rate is not a number";
    if (mantissa == 0)
        return Beyond("0");
    // The value's power of two: its exponent's, less the bias, for a mantissa of one before the
    // point. Far beyond the range it is said as a power; a double holds the rest.
    const int power = exponent - 16383;
    if (!negative && power > 64)
        return Beyond("about 2^" + std::to_string(power));
    if (power < -64)
        return Beyond(negative ? "less than 0" : "less than 1");
    const double rate = std::ldexp(double(mantissa), power - 63);
    return RateProblem(negative ? -rate : rate);
}

} // namespace

std::string StoredSampleRateProblem(const uint8_t* head, size_t count)
{
    if (count < 12)
        return std::string();
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0;
    const bool rifx = std::memcmp(head, "RIFX", 4) == 0;
    if ((riff || rifx) && std::memcmp(head + 8, "WAVE", 4) == 0) {
        // The format chunk: its coding and channels, then the rate, an unsigned count of 32 bits.
        const uint8_t* format = FindChunk(head, count, "fmt ", rifx, 8);
        if (!format)
            return std::string();
        return RateProblem(double(rifx ? Big32(format + 4) : Little32(format + 4)));
    }
    if (std::memcmp(head, "FORM", 4) == 0 && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) {
        // The common chunk: channels (2 bytes), frames (4), bits a sample (2), then the rate.
        const uint8_t* common = FindChunk(head, count, "COMM", true, 18);
        return common ? ExtendedRateProblem(common + 8) : std::string();
    }
    return std::string();
}

std::string StoredSampleRateProblem(const char* path)
{
    std::FILE* file = path ? PlatOpenForReading(path) : nullptr;
    if (!file)
        return std::string();
    uint8_t head[kHeadBytes];
    const size_t count = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return StoredSampleRateProblem(head, count);
}
