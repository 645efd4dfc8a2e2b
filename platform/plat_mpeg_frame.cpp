#include "plat_mpeg_frame.h"

namespace {

// Kilobits a second by bit-rate index 1 .. 14, for MPEG 1 layers I, II, III and for MPEG 2 and
// 2.5 layer I, and layers II and III.
constexpr int kRates[5][14] = {
    { 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
    { 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
    { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    { 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
    { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
};

constexpr int kSampleRates[3] = { 44100, 48000, 32000 };

} // namespace

int PlatMpegFrameBytes(const uint8_t* bytes, int size)
{
    if (!bytes || size < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (bytes[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = 4 - ((bytes[1] >> 1) & 3); // 1 .. 3; 4 is reserved
    const int rateIndex = bytes[2] >> 4;
    const int sampleIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || layer == 4 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return 0;
    const bool first = version == 3;
    const int table = first ? layer - 1 : (layer == 1 ? 3 : 4);
    const int bitRate = kRates[table][rateIndex - 1] * 1000;
    const int sampleRate = kSampleRates[sampleIndex] >> (first ? 0 : version == 2 ? 1 : 2);
    const int padding = (bytes[2] >> 1) & 1;
    if (layer == 1)
        return (12 * bitRate / sampleRate + padding) * 4;
    // Layer III of MPEG 2 and 2.5 holds half the samples a frame, in half the bytes.
    const int perFrame = layer == 3 && !first ? 72 : 144;
    return perFrame * bitRate / sampleRate + padding;
}
