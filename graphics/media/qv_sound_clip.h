#pragma once
#include <cstdint>
#include <memory>

#include <sndfile.h>

struct PlatDecodedSound;

// A whole sound file decoded into memory as interleaved float samples (frame 0 channel 0, frame
// 0 channel 1, ...), nominally -1 .. 1. Audio layers hold one each; the mixer plays them and
// scripts measure them over time windows. A clip without samples is valid and measures 0.
//
// Built once on the interface thread and only read afterwards; the mixer's audio thread reads
// fSamples, fSampleCount and the channels without a lock, so a clip must outlive every playing
// mixer that refers to it.
class QV_SoundClip {
public:
    // libsndfile loads keep at most this many frames; later samples are never read.
    static constexpr int64_t kMaxFrames = 53000000;
    // Channel counts beyond this are not sound a layer can play.
    static constexpr int32_t kMaxChannels = 64;

    QV_SoundClip();
    ~QV_SoundClip();
    QV_SoundClip(const QV_SoundClip&) = delete;
    QV_SoundClip& operator=(const QV_SoundClip&) = delete;

    // libsndfile first; MPEG audio and a file it cannot read (AAC, a movie's sound) go to the movie libraries,
    // whose 16-bit samples are stored as sample / 32767. 0 with samples; -6 when neither reads
    // the file; -1 when the samples cannot be held (the clip then stays empty).
    int32_t Load(const char* path);
    // The samples of a sound decoded by the movie libraries (gathered while a movie's pictures
    // were counted), taken as Load takes them; the decoded sound is emptied. 0 with samples.
    int32_t TakeDecoded(PlatDecodedSound& sound);
    void Clear();

    bool HasSamples() const { return fSamples != nullptr; }
    // The file ended before the sound its header named: what it held is played.
    bool EndsEarly() const { return fEndsEarly; }
    // Parts of the file could not be decoded and were passed over: the sound around them plays.
    bool Damaged() const { return fDamaged; }
    int32_t Channels() const { return fInfo.channels; }
    int32_t SampleRate() const { return fInfo.samplerate; }

    // Seconds; 0 without samples.
    float Duration() const;
    // rate x channels x seconds in single precision, rounded half away from zero and lowered to
    // a whole frame; with clamp kept within 0 .. fSampleCount - 1. 0 without samples.
    int64_t SampleIndex(float seconds, bool clamp) const;
    // Over the window, samples of magnitude above 1.001 are skipped but still count in the
    // divisor. 0 without samples, for a negative duration or an empty window.
    float GetAmplitude(float start, float duration) const;
    float GetRMSAmplitude(float start, float duration) const;
    // The largest magnitude; -1,000,000 when every sample of the window is skipped.
    float GetMaxAmplitude(float start, float duration) const;

    SF_INFO fInfo;
    // Floats in fSamples: channels x frames.
    int64_t fSampleCount;
    int64_t fFramesRead;
    std::unique_ptr<float[]> fSamples;

private:
    bool fEndsEarly = false;
    bool fDamaged = false;
    // False, reading nothing, when the sound library does not open the file or it holds MPEG audio.
    bool LoadWithSndfile(const char* path, int32_t& status);
    // The movie libraries' decoding of a sound the sound library read short: its samples when it
    // gives more frames, and its word on sound missing within either way; promised is the
    // header's length (0 when unknown).
    void SecondOpinion(const char* path, int64_t promised, int32_t& status);
    int32_t LoadWithMovieLibraries(const char* path);
    // The window's float range [a, b); false when it is empty.
    bool Window(float start, float duration, int64_t& a, int64_t& b) const;
};

// A sample or a sum of samples held within full scale, -1 .. 1; what is no number is silence.
inline float FullScale(float sample)
{
    if (!(sample == sample))
        return 0;
    return sample > 1 ? 1 : sample < -1 ? -1 : sample;
}

// The clip's first frames (at most fFramesRead) as 16-bit PCM for a movie's sound track, samples
// beyond -1 .. 1 held at the ends; null when there are none or the memory cannot be had.
std::unique_ptr<int16_t[]> SoundClipAsPcm16(const QV_SoundClip& clip, int64_t frames);

// Reads an opened sound file's frames as interleaved floats into samples (sampleCount =
// channels x frames), as many as decode, at most kMaxFrames: the block grows as they come, so a
// header naming more (or an unknown length) costs nothing. A read the decoder breaks off is asked
// once more; damaged tells that sound came after such a break, brokenOff that the reading ended
// at one. False when the header names no channels or rate a clip can hold, no frames, nothing
// decodes, or the samples cannot be had. Sound of more than two channels is folded into two
// (info.channels then says 2): the mixer plays left and right only, and would lose the others.
bool ReadSoundFileFrames(SNDFILE* file, SF_INFO& info, std::unique_ptr<float[]>& samples,
    int64_t& sampleCount, int64_t& framesRead, bool* damaged = nullptr, bool* brokenOff = nullptr);
