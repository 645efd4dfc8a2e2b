/*
 * Mixes sound clips into one interleaved float stream for the audio device, and starts, seeks and
 * ends that playback. Control calls store positions, rate and range in atomics; the device
 * callback runs Mix, which reads them afresh for each frame, sums the tracks with MixFrame and
 * moves time on with Advance. The mix position counts output samples (channels x frames), while a
 * track's position counts samples of its own clip; both are lowered to whole frames. Tracks come
 * first: without any, no stream opens and Play and PlayRange do nothing.
 */
#include "qv_sound_mixer.h"

#include <cmath>

#include "media_presence.h"
#include "plat_audio.h"
#include "qv_sound_clip.h"

namespace {

// Enough for values that stand alone. Only fTrackCount publishes other data, so its store releases
// and the reads that go on to walk the tracks acquire.
constexpr auto kRelaxed = std::memory_order_relaxed;

// The C++ remainder of a negative n is negative, hence the correction: -3 with k = 2 gives -4, not
// -2, so a position before a clip's start still falls on a frame's first sample.
int64_t FloorToMultiple(int64_t n, int64_t k)
{
    int64_t r = n % k;
    if (r < 0)
        r += k;
    return n - r;
}

int64_t RoundHalfAway(float value)
{
    // Converting a NaN or an out-of-range float to an integer is undefined, so NaN becomes 0 and
    // huge values stop at half the integer range, which leaves room for later additions.
    if (!(value == value))
        return 0;
    if (std::fabs(value) > 9.0e18f)
        return value < 0 ? -(INT64_MAX / 2) : INT64_MAX / 2;
    return int64_t(value < 0 ? value - 0.5f : value + 0.5f);
}

void MixCallback(void* user, float* out, unsigned long frames)
{
    static_cast<QV_SoundMixer*>(user)->Mix(out, frames);
}

} // namespace

QV_SoundMixer::QV_SoundMixer()
    : fSampleRate(44100)
    , fChannels(2)
    , fTrackCount(0)
    , fPlaying(false)
    , fRangeLimited(false)
    , fStarted(false)
    , fMuted(false)
    , fPosition(0)
    , fRangeStart(0)
    , fRangeEnd(0)
    , fRate(1)
    , fRateAcc(0)
    , fStream(nullptr)
{
}

QV_SoundMixer::~QV_SoundMixer()
{
    // The callback holds a pointer to this mixer, so the stream is stopped before anything else is
    // torn down.
    if (fStarted) {
        PlatAudioStopStream(fStream);
        fStarted = false;
    }
    fPlaying = false;
    fRangeLimited = false;
    PlatAudioCloseStream(fStream);
    fStream = nullptr;
}

QV_MixerTrack* QV_SoundMixer::AddTrack(const QV_SoundClip* clip, float start, void* userData)
{
    const int32_t count = fTrackCount.load(kRelaxed);
    if (count >= kMaxTracks)
        return nullptr;
    QV_MixerTrack& t = fTracks[count];
    t.fClip = clip;
    t.fStart = start;
    // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz stream gives 0.5.
    t.fRateRatio = clip && clip->SampleRate() > 0 ? float(clip->SampleRate()) / float(fSampleRate) : 1.0f;
    t.fLevel.store(1, kRelaxed);
    t.fPan.store(0, kRelaxed);
    t.fSpeed.store(1, kRelaxed);
    t.fUserData = userData;
    // The audio thread sees the record whole once it sees the new count.
    fTrackCount.store(count + 1, std::memory_order_release);
    return &t;
}

bool QV_SoundMixer::OpenStream()
{
    if (!gAudioAvailable || fTrackCount.load(kRelaxed) <= 0)
        return false;
    if (!fStream)
        fStream = PlatAudioOpenOutput(fChannels, fSampleRate, MixCallback, this);
    return fStream != nullptr;
}

// Puts every track at its clip's first sample whatever its fStart, which only Seek takes into
// account. fRate keeps its last value.
void QV_SoundMixer::Rewind()
{
    fRateAcc.store(0, kRelaxed);
    fRangeStart.store(0, kRelaxed);
    fRangeEnd.store(-1, kRelaxed);
    fRangeLimited.store(false, kRelaxed);
    fPosition.store(0, kRelaxed);
    const int32_t count = fTrackCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i) {
        fTracks[i].fSamplePos.store(0, kRelaxed);
        fTracks[i].fSamplePosAcc.store(0, kRelaxed);
    }
    fPlaying.store(true, kRelaxed);
}

void QV_SoundMixer::Play()
{
    if (fTrackCount.load(kRelaxed) <= 0 || !OpenStream())
        return;
    Rewind();
    // A running stream is left alone, as the rewind is enough to restart the sound; after a failed
    // start, the next call tries again.
    if (!fStarted)
        fStarted = PlatAudioStartStream(fStream);
}

void QV_SoundMixer::SetRange(float start, float duration, float rate)
{
    const int64_t first = SampleIndex(start);
    fRangeStart.store(first, kRelaxed);
    fRangeEnd.store(SampleIndex(start + duration), kRelaxed);
    fRate.store(rate, kRelaxed);
    // Seek returns early when there are no tracks, so the mix position is also stored here.
    Seek(start);
    fRateAcc.store(double(first), kRelaxed);
    fPosition.store(first, kRelaxed);
    fRangeLimited.store(true, kRelaxed);
    fPlaying.store(true, kRelaxed);
}

void QV_SoundMixer::PlayRange(float start, float duration, float rate)
{
    if (fTrackCount.load(kRelaxed) <= 0 || !OpenStream())
        return;
    SetRange(start, duration, rate);
    if (!fStarted)
        fStarted = PlatAudioStartStream(fStream);
}

void QV_SoundMixer::Seek(float seconds)
{
    const int32_t count = fTrackCount.load(std::memory_order_acquire);
    if (count <= 0)
        return;
    const int64_t position = SampleIndex(seconds);
    fPosition.store(position, kRelaxed);
    fRateAcc.store(double(position), kRelaxed);
    for (int32_t i = 0; i < count; ++i) {
        QV_MixerTrack& t = fTracks[i];
        int64_t pos = 0;
        if (t.fClip && t.fClip->HasSamples()) {
            const int32_t channels = t.fClip->Channels();
            // Negative for a track that starts later: seeking to 0.5 s with fStart 2 and speed 1
            // puts a 44100 Hz mono clip at -66150, and MixFrame leaves it out until the position
            // has climbed to 0.
            const float clipTime = (seconds - t.fStart) * t.fSpeed.load(kRelaxed);
            pos = FloorToMultiple(RoundHalfAway(clipTime * float(channels * t.fClip->SampleRate())), channels);
        }
        t.fSamplePos.store(pos, kRelaxed);
        t.fSamplePosAcc.store(double(pos), kRelaxed);
    }
}

bool QV_SoundMixer::IsPlaying()
{
    if (!fPlaying.load(kRelaxed))
        return false;
    const int64_t end = fRangeEnd.load(kRelaxed);
    if (!fRangeLimited.load(kRelaxed) || end <= 0 || fPosition.load(kRelaxed) < end)
        return true;
    // Mix does not test the range's end while muted, so a muted range is ended here.
    fPlaying.store(false, kRelaxed);
    fRangeLimited.store(false, kRelaxed);
    return false;
}

float QV_SoundMixer::CurrentTime() const
{
    if (fTrackCount.load(kRelaxed) <= 0 || !fPlaying.load(kRelaxed))
        return 0;
    return float(double(fPosition.load(kRelaxed)) / (double(fChannels) * fSampleRate));
}

int64_t QV_SoundMixer::SampleIndex(float seconds) const
{
    const int64_t n = FloorToMultiple(RoundHalfAway(float(fChannels) * float(fSampleRate) * seconds), fChannels);
    return n < 0 ? 0 : n;
}

void QV_SoundMixer::MixFrame(float* out, int32_t count)
{
    for (int32_t c = 0; c < fChannels; ++c)
        out[c] = 0;
    for (int32_t i = 0; i < count; ++i) {
        const QV_MixerTrack& t = fTracks[i];
        const QV_SoundClip* clip = t.fClip;
        const int64_t pos = t.fSamplePos.load(kRelaxed);
        const float level = t.fLevel.load(kRelaxed);
        if (!clip || !clip->HasSamples() || pos < 0 || pos >= clip->fSampleCount || level < 0.001f)
            continue;
        const float pan = t.fPan.load(kRelaxed);
        const bool sameChannels = clip->Channels() == fChannels;
        for (int32_t c = 0; c < fChannels; ++c) {
            // When the channel counts differ, the clip's first channel feeds every output channel;
            // a mono clip is thus heard on both sides.
            float s = clip->fSamples[size_t(sameChannels ? pos + c : pos)];
            // Pan only lowers the opposite side: 1 halves the left and leaves the right as it is,
            // and 2 silences the left.
            if (std::fabs(pan) > 1e-6f) {
                if (c == 0 && pan > 0)
                    s *= pan > 2 ? 0 : 1 - pan / 2;
                else if (c == 1 && pan < 0)
                    s *= pan < -2 ? 0 : 1 + pan / 2;
            }
            out[c] += s * level;
        }
    }
    // Loud tracks together are held at full scale, as every device would take them.
    for (int32_t c = 0; c < fChannels; ++c)
        out[c] = FullScale(out[c]);
}

void QV_SoundMixer::Advance(int32_t count)
{
    const float rate = fRate.load(kRelaxed);
    const int64_t position = fPosition.load(kRelaxed);
    // The accumulator keeps the fractions that the whole-frame position drops. In stereo at rate
    // 0.5 it goes 1, 2, 3, 4 while the position goes 0, 2, 2, 4.
    const double acc = fRateAcc.load(kRelaxed) + double(fChannels) * rate;
    fRateAcc.store(acc, kRelaxed);
    if (acc >= double(position + fChannels)) {
        const int64_t next = FloorToMultiple(int64_t(acc), fChannels);
        fPosition.store(next < 0 ? 0 : next, kRelaxed);
    }
    for (int32_t i = 0; i < count; ++i) {
        QV_MixerTrack& t = fTracks[i];
        const int32_t channels = t.fClip && t.fClip->Channels() > 0 ? t.fClip->Channels() : 1;
        // Nothing is interpolated: a 22050 Hz stereo clip at rate and speed 1 steps by 1, so each
        // of its two-sample frames is played twice.
        const double step = double(t.fRateRatio) * rate * t.fSpeed.load(kRelaxed) * channels;
        const double trackAcc = t.fSamplePosAcc.load(kRelaxed) + step;
        t.fSamplePosAcc.store(trackAcc, kRelaxed);
        if (trackAcc >= double(t.fSamplePos.load(kRelaxed) + channels))
            t.fSamplePos.store(FloorToMultiple(int64_t(trackAcc), channels), kRelaxed);
    }
}

void QV_SoundMixer::Mix(float* out, unsigned long frames)
{
    for (unsigned long f = 0; f < frames; ++f, out += fChannels) {
        // Read once per frame, so that MixFrame and Advance work on the same tracks even if one is
        // added meanwhile.
        const int32_t count = fTrackCount.load(std::memory_order_acquire);
        const bool limited = fRangeLimited.load(kRelaxed);
        const int64_t end = fRangeEnd.load(kRelaxed);
        // Muting silences the output but still reaches Advance, so the tracks are in time when the
        // sound returns.
        if (fMuted.load(kRelaxed) || !fPlaying.load(kRelaxed)) {
            for (int32_t c = 0; c < fChannels; ++c)
                out[c] = 0;
        } else if (limited && end >= 1 && fPosition.load(kRelaxed) >= end) {
            fPlaying.store(false, kRelaxed);
            fRangeLimited.store(false, kRelaxed);
            for (int32_t c = 0; c < fChannels; ++c)
                out[c] = 0;
        } else {
            MixFrame(out, count);
        }
        // A range that has reached its end holds its time.
        if (fRangeLimited.load(kRelaxed) && fPosition.load(kRelaxed) >= fRangeEnd.load(kRelaxed))
            continue;
        Advance(count);
    }
}
