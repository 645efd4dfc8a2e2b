/*
 * Cuts an MP3 file into its frames and deals them out as stream blocks, one call per movie frame.
 * FromBytes skips a leading ID3 tag, then notes the offset and size of each frame and refuses
 * sounds whose rate the format cannot code. WriteHead must come before the blocks. WriteBlock
 * compares movie time with sound time, both in samples, and copies as many whole MP3 frames as are
 * due.
 */
#include "swf_sound_stream.h"

#include "swf_file_bytes.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kTagSoundStreamHead2 = 45;
constexpr int kTagSoundStreamBlock = 19;
constexpr int kMp3 = 2;

struct FrameHeader {
    int32_t fRate, fSamples;
    size_t fSize;
    bool fStereo;
};

// A layer III frame header at p; false for anything else.
bool ParseHeader(const uint8_t* p, FrameHeader& h)
{
    static const int kBitratesV1[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int kBitratesV2[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static const int kRatesV1[3] = { 44100, 48000, 32000 };
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    const int layer = (p[1] >> 1) & 3;    // 1 layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Refused are the reserved version, other layers, free and invalid bitrates and the reserved
    // sample rate; this also keeps rateIndex inside its table of three.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const bool mpeg1 = version == 3;
    const int divisor = version == 3 ? 1 : (version == 2 ? 2 : 4);
    h.fRate = kRatesV1[rateIndex] / divisor;
    const int bitrate = (mpeg1 ? kBitratesV1 : kBitratesV2)[bitrateIndex] * 1000;
    const int padding = (p[2] >> 1) & 1;
    h.fSamples = mpeg1 ? 1152 : 576;
    // The division truncates before the padding byte is added: 128 kbit/s at 44100 Hz gives 417,
    // or 418 with padding.
    h.fSize = static_cast<size_t>((mpeg1 ? 144 : 72) * bitrate / h.fRate + padding);
    h.fStereo = (p[3] >> 6) != 3;
    return true;
}

size_t Id3Length(const std::vector<uint8_t>& b)
{
    if (b.size() < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3')
        return 0;
    // Each size byte carries 7 bits: 0, 0, 2, 1 means 257.
    const size_t size = (static_cast<size_t>(b[6] & 0x7F) << 21) | ((b[7] & 0x7F) << 14) | ((b[8] & 0x7F) << 7) | (b[9] & 0x7F);
    return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

int RateCode(int32_t rate)
{
    // FromBytes lets only three rates through, so the last case is 44100.
    return rate == 11025 ? 1 : (rate == 22050 ? 2 : 3);
}

}  // namespace

SwfSoundStream* SwfSoundStream::FromPath(const char* path)
{
    std::vector<uint8_t> bytes;
    return SwfReadFileBytes(path, bytes) ? FromBytes(bytes) : nullptr;
}

SwfSoundStream* SwfSoundStream::FromBytes(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<SwfSoundStream> stream(new SwfSoundStream);
    size_t at = Id3Length(bytes);
    FrameHeader first = {};
    while (at + 4 <= bytes.size()) {
        FrameHeader h;
        if (!ParseHeader(&bytes[at], h) || at + h.fSize > bytes.size()) {
            // Before the first frame, look for the next sync; after it, the frames have ended
            // (a trailing tag or junk).
            if (!stream->fFrames.empty())
                break;
            ++at;
            continue;
        }
        // The first frame sets rate and channels; a frame that differs ends the sound, since one
        // head describes all blocks.
        if (stream->fFrames.empty())
            first = h;
        else if (h.fRate != first.fRate || h.fStereo != first.fStereo)
            break;
        stream->fFrames.push_back({ at, h.fSize });
        // Frames therefore lie back to back, which lets WriteBlock copy a run of them as one span.
        at += h.fSize;
    }
    if (stream->fFrames.empty() || (first.fRate != 11025 && first.fRate != 22050 && first.fRate != 44100))
        return nullptr;
    stream->fRate = first.fRate;
    stream->fSamplesPerFrame = first.fSamples;
    stream->fStereo = first.fStereo;
    stream->fBytes = bytes;
    return stream.release();
}

int64_t SwfSoundStream::SamplesBefore(int32_t n, float movieRate) const
{
    if (!(movieRate > 0))
        return 0;
    // At 44100 Hz and 12 frames a second, n = 2 gives 7350. Rounding the total, not each frame,
    // avoids drift.
    return static_cast<int64_t>(std::floor(static_cast<double>(n) * fRate / movieRate));
}

void SwfSoundStream::WriteHead(SwfBits& out, float movieRate) const
{
    // Rate code in bits 2 and 3, then 16-bit samples, then stereo: 44100 Hz stereo gives 15.
    const uint32_t format = static_cast<uint32_t>(RateCode(fRate) << 2) | 2u | (fStereo ? 1u : 0u);
    SwfBits body;
    body.U8(format);
    body.U8((kMp3 << 4) | format);
    const int64_t perFrame = SamplesBefore(1, movieRate);
    body.U16(static_cast<uint32_t>(perFrame > 0xFFFF ? 0xFFFF : perFrame));
    body.S16(0);  // latency seek
    out.Tag(kTagSoundStreamHead2, body);
}

void SwfSoundStream::SetStart(double seconds)
{
    const double sample = std::floor(seconds * fRate + 0.5);
    // Negative, NaN and huge starts fall back to 0.
    fStartSample = sample > 0 && sample < 1e15 ? static_cast<int64_t>(sample) : 0;
}

void SwfSoundStream::WriteBlock(SwfBits& out, int32_t n, float movieRate) const
{
    // Whole MP3 frames until the sound has caught up with the end of movie frame n: after the
    // frames the blocks before delivered, or, for the first block, from the frame holding the
    // start.
    const int64_t perFrame = fSamplesPerFrame;
    // Rounds up to whole frames: sample 3675 with 1152 per frame gives 4.
    const auto framesTo = [perFrame](int64_t sample) { return static_cast<size_t>((sample + perFrame - 1) / perFrame); };
    // For n above 0 this repeats the formula that ended block n - 1, so no MP3 frame is skipped or
    // sent twice between them.
    const size_t firstFrame
        = n == 0 ? static_cast<size_t>(fStartSample / perFrame) : framesTo(SampleAt(n, movieRate));
    size_t lastFrame = framesTo(SampleAt(n + 1, movieRate));
    if (lastFrame > fFrames.size())
        lastFrame = fFrames.size();
    if (firstFrame >= lastFrame)
        return;
    // Samples to skip inside the first MP3 frame: with 1152 per frame, a start at 2000 lies in
    // frame 1, 848 samples in.
    const int64_t seek = n == 0 ? fStartSample - static_cast<int64_t>(firstFrame) * perFrame : 0;
    const int64_t samples = static_cast<int64_t>(lastFrame - firstFrame) * perFrame - seek;
    SwfBits body;
    body.U16(static_cast<uint32_t>(samples > 0xFFFF ? 0xFFFF : samples));
    body.S16(static_cast<int32_t>(seek));
    const size_t begin = fFrames[firstFrame].fOffset;
    const size_t end = fFrames[lastFrame - 1].fOffset + fFrames[lastFrame - 1].fSize;
    body.Bytes(fBytes.data() + begin, end - begin);
    out.Tag(kTagSoundStreamBlock, body, true);
}
