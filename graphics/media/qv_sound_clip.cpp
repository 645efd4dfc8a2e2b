#include "qv_sound_clip.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>

#include "flac_frames.h"
#include "plat_files.h"
#include "plat_movie_in.h"
#include "sound_file_open.h"
#include "sound_file_problem.h"
#include "stored_sample_rate.h"

namespace {

// Samples beyond this magnitude are taken for garbage and left out of the measurements.
constexpr float kMeasuredLimit = 1.001f;

int64_t RoundHalfAway(float value)
{
    return int64_t(value < 0 ? value - 0.5f : value + 0.5f);
}

// Lowers n to the nearest multiple of k at or below it, negative n included.
int64_t FloorToMultiple(int64_t n, int64_t k)
{
    int64_t r = n % k;
    if (r < 0)
        r += k;
    return n - r;
}

// The mean of measure(sample) over samples a..b - 1; garbage samples add nothing but still count.
template <typename Measure> float MeanMeasured(const float* samples, int64_t a, int64_t b, Measure measure)
{
    float sum = 0;
    for (int64_t i = a; i < b; ++i) {
        const float s = samples[size_t(i)];
        if (std::fabs(s) <= kMeasuredLimit)
            sum += measure(s);
    }
    return sum / float(b - a);
}

// Frames asked of the sound library at a time.
constexpr int64_t kReadFrames = 65536;
// Samples held at first for a sound whose length cannot be weighed against the file's bytes
// (compressed, or of unknown length): twelve seconds of stereo at 44.1 kHz, whatever the number
// of channels the header claims.
constexpr int64_t kFirstBlockSamples = int64_t(1) << 20;

// Bytes a sample takes in a coding that stores every sample as it is; 0 for codings that pack
// them (ADPCM, GSM and the compressed formats), whose frames a byte may give are not known here.
int64_t PlainSampleBytes(const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// The frames to make room for before reading: the header's length where the file's bytes can
// hold it, otherwise a first block that grows as frames decode. The header's length is never
// trusted further than the file: a few bytes may claim hours.
int64_t FirstBlockFrames(SNDFILE* file, const SF_INFO& info)
{
    const int64_t sampleBytes = PlainSampleBytes(info);
    SF_EMBED_FILE_INFO whole {};
    if (sampleBytes > 0 && info.frames != SF_COUNT_MAX
        && sf_command(file, SFC_GET_EMBED_FILE_INFO, &whole, sizeof whole) == 0 && whole.length > 0)
        return std::min<int64_t>(info.frames, whole.length / (sampleBytes * info.channels));
    return std::min<int64_t>(info.frames, std::max<int64_t>(kFirstBlockSamples / info.channels, 1));
}

// MP3, FLAC and Ogg: decoders that may give up at damage the movie libraries pass over.
bool IsCompressedSound(const SF_INFO& info)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

// Interleaved floats that grow as a file's frames are decoded.
class SoundBlock {
public:
    SoundBlock(int32_t channels, int64_t expectedFrames)
        : fChannels(channels)
        , fWanted(std::max<int64_t>(expectedFrames, 0))
    {
    }
    // Room for `frames` more after `used`; null when the memory cannot be had.
    float* Room(int64_t used, int64_t frames)
    {
        const int64_t needed = used + frames;
        if (needed > fCapacity) {
            int64_t grown = std::max(fCapacity * 2, std::min(fWanted, QV_SoundClip::kMaxFrames));
            grown = std::min(std::max(grown, needed), QV_SoundClip::kMaxFrames);
            std::unique_ptr<float[]> bigger(new (std::nothrow) float[size_t(grown * fChannels)]);
            if (!bigger)
                return nullptr;
            if (used > 0)
                std::memcpy(bigger.get(), fSamples.get(), size_t(used * fChannels) * sizeof(float));
            fSamples = std::move(bigger);
            fCapacity = grown;
        }
        return fSamples.get() + used * fChannels;
    }
    // The first `frames` frames, in a block of their own size when the room left over is large.
    bool Take(int64_t frames, std::unique_ptr<float[]>& samples)
    {
        if (fCapacity - frames > frames / 8) {
            std::unique_ptr<float[]> exact(new (std::nothrow) float[size_t(frames * fChannels)]);
            if (exact) {
                std::memcpy(exact.get(), fSamples.get(), size_t(frames * fChannels) * sizeof(float));
                fSamples = std::move(exact);
            }
        }
        samples = std::move(fSamples);
        return samples != nullptr;
    }

private:
    int32_t fChannels;
    int64_t fWanted;
    int64_t fCapacity = 0;
    std::unique_ptr<float[]> fSamples;
};

// Folds frames of more than two interleaved channels into left and right, in place: the first
// two stay each side's own, every other channel goes to both sides at -3 dB (where the file does
// not say which is which, a centre or surround channel is heard on both). Each side is scaled so
// that full scale on every channel stays within full scale.
void FoldIntoStereo(float* samples, int64_t frames, int32_t channels)
{
    const float share = 0.70710678f;
    const float scale = 1.0f / (1.0f + share * float(channels - 2));
    for (int64_t f = 0; f < frames; ++f) {
        const float* in = samples + f * channels;
        float both = 0.0f;
        for (int32_t c = 2; c < channels; ++c)
            both += in[c];
        const float left = (in[0] + share * both) * scale;
        const float right = (in[1] + share * both) * scale;
        samples[f * 2] = left;
        samples[f * 2 + 1] = right;
    }
}

} // namespace

QV_SoundClip::QV_SoundClip()
    : fInfo()
    , fSampleCount(0)
    , fFramesRead(0)
{
}

QV_SoundClip::~QV_SoundClip() = default;

void QV_SoundClip::Clear()
{
    fSamples.reset();
    fInfo = SF_INFO();
    fSampleCount = 0;
    fFramesRead = 0;
    fEndsEarly = false;
    fDamaged = false;
}

int32_t QV_SoundClip::Load(const char* path)
{
    Clear();
    if (!path || !*path)
        return -6;
    // A device or pipe named by a document would never end or would block the reader.
    if (PlatKindOfFile(path) != PlatFileKind::kRegular)
        return -6;
    // Read at a rate the file does not hold, the samples would be a sound of another length and
    // pitch: the file is refused (SoundFileProblem says why), as the movie libraries refuse it.
    if (!StoredSampleRateProblem(path).empty())
        return -6;
    int32_t status = 0;
    if (!IsMpegSoundFile(path) && LoadWithSndfile(path, status))
        return status;
    return LoadWithMovieLibraries(path);
}

bool QV_SoundClip::LoadWithSndfile(const char* path, int32_t& status)
{
    SF_INFO info = SF_INFO();
    SNDFILE* file = OpenSoundFile(path, SFM_READ, &info);
    if (!file)
        return false;
    // MPEG audio in another container (a WAV) is the movie libraries' too.
    const int coding = info.format & SF_FORMAT_SUBMASK;
    if (coding == SF_FORMAT_MPEG_LAYER_I || coding == SF_FORMAT_MPEG_LAYER_II || coding == SF_FORMAT_MPEG_LAYER_III) {
        sf_close(file);
        return false;
    }
    status = -1;
    bool brokenOff = false;
    if (ReadSoundFileFrames(file, info, fSamples, fSampleCount, fFramesRead, &fDamaged, &brokenOff)) {
        fInfo = info;
        fInfo.frames = fFramesRead;
        fDamaged = fDamaged || SoundFileHasHoles(file);
        // Sound missing within is said as damage, not as an end.
        fEndsEarly = !fDamaged && SoundFileEndsEarly(file, info, fFramesRead);
        status = 0;
    } else if (info.frames == 0 && info.channels > 0) {
        // An empty file is a clip without samples, not a failure to read.
        fInfo = info;
        status = 0;
    }
    sf_close(file);
    // A FLAC stream's header may claim fewer samples than its frames hold, and the sound library
    // stops at the claim.
    const bool framesHoldMore = status == 0 && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC
        && FlacFrameSamples(path) > fFramesRead;
    // A compressed sound whose decoder stopped short (at damage, often without a word, or at a
    // length its header claims) or gave nothing may decode further with the movie libraries,
    // which find their way back after it, and tell sound missing within (pages passed over) from
    // a missing end.
    if ((brokenOff || fEndsEarly || framesHoldMore || (status != 0 && info.frames > 0)) && IsCompressedSound(info))
        SecondOpinion(path, info.frames == SF_COUNT_MAX ? 0 : info.frames, status);
    return true;
}

bool ReadSoundFileFrames(SNDFILE* file, SF_INFO& info, std::unique_ptr<float[]>& samples,
    int64_t& sampleCount, int64_t& framesRead, bool* damaged, bool* brokenOff)
{
    if (damaged)
        *damaged = false;
    if (brokenOff)
        *brokenOff = false;
    if (info.channels <= 0 || info.channels > QV_SoundClip::kMaxChannels || info.frames <= 0
        || info.samplerate <= 0)
        return false;
    // The header's length may be unknown (a cut Ogg stream), a guess, or damaged: the block grows
    // with what decodes.
    SoundBlock block(info.channels, FirstBlockFrames(file, info));
    int64_t frames = 0;
    bool failed = false;
    while (frames < QV_SoundClip::kMaxFrames) {
        const int64_t want = std::min<int64_t>(kReadFrames, QV_SoundClip::kMaxFrames - frames);
        float* into = block.Room(frames, want);
        if (!into)
            return false;
        const int64_t got = sf_readf_float(file, into, want);
        if (got > 0) {
            if (failed && damaged)
                *damaged = true;
            failed = false;
            frames += got;
            continue;
        }
        // A decoder that stopped at damage is asked once more: some find the next good frame.
        if (sf_error(file) == SF_ERR_NO_ERROR || failed)
            break;
        failed = true;
    }
    if (brokenOff)
        *brokenOff = failed;
    if (frames <= 0 || !block.Take(frames, samples))
        return false;
    if (info.channels > 2) {
        FoldIntoStereo(samples.get(), frames, info.channels);
        info.channels = 2;
    }
    sampleCount = frames * info.channels;
    framesRead = frames;
    return true;
}

void QV_SoundClip::SecondOpinion(const char* path, int64_t promised, int32_t& status)
{
    PlatDecodedSound sound;
    if (!PlatDecodeSound(path, kMaxFrames, sound))
        return;
    if (sound.frames > fFramesRead) {
        if (TakeDecoded(sound) != 0)
            return;
        status = 0;
        // Sound missing within is said as damage; otherwise the header's length tells a missing end.
        fEndsEarly = !fDamaged && (fEndsEarly || fFramesRead < promised);
        return;
    }
    // The samples read stay. Pages passed over without a word from the sound library are sound
    // missing within, not a missing end.
    if (status == 0 && sound.damaged) {
        fDamaged = true;
        fEndsEarly = false;
    }
}

int32_t QV_SoundClip::LoadWithMovieLibraries(const char* path)
{
    PlatDecodedSound sound;
    if (!PlatDecodeSound(path, kMaxFrames, sound))
        return -6;
    return TakeDecoded(sound);
}

int32_t QV_SoundClip::TakeDecoded(PlatDecodedSound& sound)
{
    Clear();
    if (!sound.samples || sound.frames <= 0 || sound.channels <= 0 || sound.sampleRate <= 0)
        return -6;
    if (sound.channels > kMaxChannels)
        return -6;
    const int64_t count = sound.frames * sound.channels;
    fSamples = std::move(sound.samples);
    fInfo = SF_INFO();
    fInfo.frames = sound.frames;
    fInfo.samplerate = sound.sampleRate;
    fInfo.channels = sound.channels;
    fInfo.format = SF_FORMAT_PCM_16;
    fSampleCount = count;
    fFramesRead = sound.frames;
    fDamaged = sound.damaged;
    fEndsEarly = sound.brokenOff;
    sound = PlatDecodedSound();
    return 0;
}

std::unique_ptr<int16_t[]> SoundClipAsPcm16(const QV_SoundClip& clip, int64_t frames)
{
    if (!clip.fSamples || frames <= 0 || frames > clip.fFramesRead || clip.Channels() <= 0)
        return nullptr;
    const int64_t count = frames * clip.Channels();
    std::unique_ptr<int16_t[]> samples(new (std::nothrow) int16_t[size_t(count)]);
    if (!samples)
        return nullptr;
    for (int64_t i = 0; i < count; ++i) {
        samples[size_t(i)] = int16_t(std::lrintf(FullScale(clip.fSamples[size_t(i)]) * 32767.0f));
    }
    return samples;
}

float QV_SoundClip::Duration() const
{
    if (!fSamples || fInfo.samplerate <= 0)
        return 0;
    return float(fInfo.frames) / float(fInfo.samplerate);
}

int64_t QV_SoundClip::SampleIndex(float seconds, bool clamp) const
{
    if (!fSamples || fInfo.channels <= 0)
        return 0;
    const float exact = float(fInfo.samplerate) * float(fInfo.channels) * seconds;
    // Out-of-range times (huge or not a number) land on the clip's ends.
    int64_t n;
    if (!(exact == exact))
        n = 0;
    else if (exact > 9.0e18f)
        n = INT64_MAX / 2;
    else if (exact < -9.0e18f)
        n = -(INT64_MAX / 2);
    else
        n = FloorToMultiple(RoundHalfAway(exact), fInfo.channels);
    if (clamp) {
        if (n > fSampleCount - 1)
            n = fSampleCount - 1;
        if (n < 0)
            n = 0;
    }
    return n;
}

bool QV_SoundClip::Window(float start, float duration, int64_t& a, int64_t& b) const
{
    if (!fSamples || duration < 0)
        return false;
    a = SampleIndex(start, true);
    b = SampleIndex(start + duration, true);
    return a < b;
}

float QV_SoundClip::GetAmplitude(float start, float duration) const
{
    int64_t a = 0;
    int64_t b = 0;
    if (!Window(start, duration, a, b))
        return 0;
    return MeanMeasured(fSamples.get(), a, b, [](float sample) { return std::fabs(sample); });
}

float QV_SoundClip::GetRMSAmplitude(float start, float duration) const
{
    int64_t a = 0;
    int64_t b = 0;
    if (!Window(start, duration, a, b))
        return 0;
    return std::sqrt(MeanMeasured(fSamples.get(), a, b, [](float sample) { return sample * sample; }));
}

float QV_SoundClip::GetMaxAmplitude(float start, float duration) const
{
    int64_t a = 0;
    int64_t b = 0;
    if (!Window(start, duration, a, b))
        return 0;
    float best = -1000000.0f;
    for (int64_t i = a; i < b; ++i) {
        const float m = std::fabs(fSamples[size_t(i)]);
        if (m <= kMeasuredLimit && m > best)
            best = m;
    }
    return best;
}
