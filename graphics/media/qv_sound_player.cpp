/*
 * Decodes a short sound into memory once and plays it on demand through an output stream of its
 * own. PlayClickSound drives it from the caller's side: it opens the stream on first use, rewinds
 * the position and starts the stream if it is not running yet. From then on the audio thread calls
 * Render, which copies frames at fPosition and gives silence past the end. The two sides share
 * only relaxed atomics, so no order between separate fields is promised.
 */
#include "qv_sound_player.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media_presence.h"
#include "plat_audio.h"
#include "plat_files.h"
#include "qv_sound_clip.h"
#include "sound_file_open.h"
#include "stored_sample_rate.h"

QV_SoundPlayer* gClickPlayer = nullptr;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

void RenderCallback(void* user, float* out, unsigned long frames)
{
    static_cast<QV_SoundPlayer*>(user)->Render(out, frames);
}

} // namespace

QV_SoundPlayer::QV_SoundPlayer(const char* path)
    : fInfo()
    , fSampleCount(0)
    , fFramesRead(0)
    , fStopAtEnd(false)
    , fLoop(false)
    , fPosition(0)
    , fLoopStart(0)
    , fEnd(0)
    , fRate(1)
    , fRateAcc(0)
    , fStream(nullptr)
    , fStarted(false)
{
    if (!gAudioAvailable || !path || PlatKindOfFile(path) != PlatFileKind::kRegular
        || !StoredSampleRateProblem(path).empty())
        return;
    SF_INFO info = SF_INFO();
    SNDFILE* file = OpenSoundFile(path, SFM_READ, &info);
    if (!file)
        return;
    // A click too long to hold, or a block that cannot be had, leaves the player silent.
    if (ReadSoundFileFrames(file, info, fSamples, fSampleCount, fFramesRead))
        fInfo = info;
    sf_close(file);
}

QV_SoundPlayer::~QV_SoundPlayer()
{
    // The stream goes first, while fSamples still exists, because its callback reads the samples
    // through a raw pointer to this object.
    PlatAudioCloseStream(fStream);
}

bool QV_SoundPlayer::OpenStream()
{
    if (!gAudioAvailable || !fSamples)
        return false;
    if (!fStream)
        fStream = PlatAudioOpenOutput(fInfo.channels, fInfo.samplerate, RenderCallback, this);
    return fStream != nullptr;
}

void QV_SoundPlayer::Rewind()
{
    fRateAcc.store(0, kRelaxed);
    fLoopStart.store(0, kRelaxed);
    fEnd.store(fSampleCount, kRelaxed);
    fLoop.store(false, kRelaxed);
    fStopAtEnd.store(true, kRelaxed);
    fPosition.store(0, kRelaxed);
}

void QV_SoundPlayer::Render(float* out, unsigned long frames)
{
    // Without decoded samples the channel count is 0; taking 1 keeps the output pointer moving and
    // the division below valid.
    const int32_t k = fInfo.channels > 0 ? fInfo.channels : 1;
    for (unsigned long f = 0; f < frames; ++f, out += k) {
        int64_t position = fPosition.load(kRelaxed);
        const int64_t end = fEnd.load(kRelaxed);
        for (int32_t c = 0; c < k; ++c) {
            if (position >= end && fLoop.load(kRelaxed)) {
                position = fLoopStart.load(kRelaxed);
                fRateAcc.store(double(position), kRelaxed);
            }
            out[c] = position < end && position + c < fSampleCount ? fSamples[size_t(position + c)] : 0.0f;
        }
        // The stream is not stopped at the end: it goes on giving silence, so a later Rewind is
        // enough to sound again.
        if (fStopAtEnd.load(kRelaxed) && position >= end) {
            fPosition.store(position, kRelaxed);
            continue;
        }
        const float rate = fRate.load(kRelaxed);
        if (rate > 0.999999f) {
            position += k;
        } else {
            // Slow rates gather in fRateAcc, and the position moves only once a whole frame is
            // reached. In stereo at rate 0.5 the sum goes 1, 2, 3, 4 and the position 0, 2, 2, 4,
            // so each frame plays twice.
            const double acc = fRateAcc.load(kRelaxed) + double(rate) * k;
            fRateAcc.store(acc, kRelaxed);
            if (acc >= double(position + k)) {
                position = int64_t(acc) / k * k;
                if (position > fSampleCount)
                    position = fSampleCount;
                if (position < 0)
                    position = 0;
            }
        }
        fPosition.store(position, kRelaxed);
    }
}

void PlayClickSound()
{
    QV_SoundPlayer* player = gClickPlayer;
    if (!player || !player->HasSamples() || !player->OpenStream())
        return;
    // Rewind comes before the first start because the constructor leaves fEnd at 0, which would
    // play as silence.
    player->Rewind();
    if (!player->fStarted)
        player->fStarted = PlatAudioStartStream(player->fStream);
}
