#pragma once
#include <cstdint>

// No raster holds more pixels than this (the same bound as the base image's).
constexpr int64_t kPlatMaxPixels = int64_t(1) << 28;

// The movie libraries' own log lines (a damaged frame, a resync) are taken in here and dropped:
// they would reach the console, and bad input is answered by results, which the program says in
// its own words. Called before the libraries are used.
void PlatQuietMediaLog();

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct PlatDecodedSound;
struct SwrContext;

// Decodes the first audio stream of an open file from the packets handed to it, to interleaved
// signed 16-bit samples, keeping at most maxFrames frames: the sound of a movie gathered on the
// way through its pictures, or of a file read for its sound alone.
class PlatSoundGather {
public:
    explicit PlatSoundGather(int64_t maxFrames);
    ~PlatSoundGather();
    PlatSoundGather(const PlatSoundGather&) = delete;
    PlatSoundGather& operator=(const PlatSoundGather&) = delete;

    // Takes the file's best audio stream; false when it has none that decodes.
    bool Open(AVFormatContext* format);
    // The stream taken, -1 before.
    int Stream() const { return fStream; }
    // As many frames as it keeps are decoded.
    bool Full() const { return fFrames >= fMaxFrames; }
    // A packet of the file: those of other streams are passed over. False once the samples
    // cannot be held (the sound is then lost).
    bool Feed(const AVPacket* packet);
    // Drains the decoder; false, leaving out empty, when nothing decoded or the sound was lost.
    bool Finish(PlatDecodedSound& out);

private:
    // Converts what the decoder has ready; false when the samples cannot be held.
    bool Drain();
    // The decoder refused a packet or a picture of sound, or packets are missing: the frames
    // gathered so far are noted, so that sound after them tells damage passed over from an end
    // broken off.
    void NoteDecodingError() { fErrorAt = fFrames; }
    // Notes sound missing before the packet (its time lies beyond the end of the one before, as
    // when the demuxer passes over a damaged page) and a packet cut short of its frame's length.
    void Inspect(const AVPacket* packet);
    // The sound the stream's header promises, in frames; 0 when it promises none (a length
    // guessed from the file's size and bit rate is no promise).
    int64_t PromisedFrames(const AVFormatContext* format) const;

    AVCodecContext* fDecoder = nullptr;
    SwrContext* fResampler = nullptr;
    AVFrame* fFrame = nullptr;
    int fStream = -1;
    int fChannels = 0;
    int64_t fMaxFrames;
    std::unique_ptr<int16_t[]> fSamples;
    int64_t fCapacity = 0;
    int64_t fFrames = 0;
    bool fLost = false;
    // Frames gathered when the decoder last refused its input; -1 while it refused nothing.
    int64_t fErrorAt = -1;
    int64_t fPromised = 0;
    // The most samples one decoded frame held: the unit of a codec's delay and padding.
    int64_t fLongestFrame = 0;
    // Where the last packet of the stream ends in the stream's time; none before the first.
    int64_t fNextTime;
    bool fMpeg = false;
    // The last packet of the stream is shorter than its frame: the file was cut inside it.
    bool fLastPacketCut = false;
};
