/*
 * Drives the sound mixer and the click-to-play sound player by hand and checks the floats they
 * produce. The tests fill clips in memory, add them as tracks, position the mixer with Rewind,
 * Seek or SetRange, and then pull interleaved stereo frames through Mix, so no audio device has to
 * run. The expected times and positions all rest on an output rate of 44100 frames per second.
 * Samples are counted per channel, so a stereo clip moves two samples per frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media_presence.h"
#include "qv_sound_mixer.h"
#include "qv_sound_player.h"
#include "sound_test_support.h"

namespace {

// Sample i of a clip is i + 1 (scaled to stay below 1), so every output names its sample.
float Ramp(int64_t i)
{
    // The + 1 keeps sample 0 distinct from silence, which is exactly 0.
    return float(i + 1) / 1.0e6f;
}

std::vector<float> Mix(QV_SoundMixer& mixer, unsigned long frames)
{
    // The buffer starts at -9, a value outside the output range, so a frame that Mix leaves
    // unwritten cannot pass for silence.
    std::vector<float> out(frames * 2, -9.0f);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(SoundMixerTest, AMono22050ClipIsHeardTwicePerSampleOnBothChannels)
{
    QV_SoundClip clip;
    FillClip(clip, 22050, 1, 100, Ramp);
    QV_SoundMixer mixer;
    QV_MixerTrack* track = mixer.AddTrack(&clip, 0, nullptr);
    ASSERT_TRUE(track);
    // 22050 / 44100 = 0.5: the track moves half a sample per output frame, so frames 0 and 1 both
    // give sample 0, and frames 6 and 7 give sample 3.
    EXPECT_FLOAT_EQ(track->fRateRatio, 0.5f);
    mixer.Rewind();
    const std::vector<float> out = Mix(mixer, 8);
    for (int f = 0; f < 8; ++f) {
        EXPECT_FLOAT_EQ(out[f * 2], Ramp(f / 2)) << f;
        EXPECT_FLOAT_EQ(out[f * 2 + 1], Ramp(f / 2)) << f;
    }
}

TEST(SoundMixerTest, ATrackStartingLaterStaysSilentUntilItsTime)
{
    QV_SoundClip clip;
    FillClip(clip, 44100, 2, 44100, Ramp);
    QV_SoundMixer mixer;
    mixer.AddTrack(&clip, 2.0f, nullptr);
    mixer.Rewind();
    mixer.Seek(1.0f);
    // At 1 s the track's start at 2 s is still ahead, which the mixer expresses as a negative
    // position. Mixing 44100 frames then brings the time to exactly 2 s.
    EXPECT_LT(mixer.fTracks[0].fSamplePos.load(), 0);
    const std::vector<float> before = Mix(mixer, 44100);
    for (float s : before)
        ASSERT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(mixer.CurrentTime(), 2.0f);
    const std::vector<float> after = Mix(mixer, 2);
    EXPECT_FLOAT_EQ(after[0], Ramp(0));
    EXPECT_FLOAT_EQ(after[1], Ramp(1));
    EXPECT_FLOAT_EQ(after[2], Ramp(2));
}

TEST(SoundMixerTest, ARangeEndsAfterItsFrames)
{
    QV_SoundClip clip;
    FillClip(clip, 44100, 2, 44100 * 3, Ramp);
    QV_SoundMixer mixer;
    mixer.AddTrack(&clip, 0, nullptr);
    mixer.SetRange(1.0f, 0.5f, 1.0f);
    const std::vector<float> first = Mix(mixer, 1);
    // The range starts 1 s into a stereo clip: 44100 frames * 2 channels = sample 88200. Its 0.5 s
    // lasts 22050 frames, mixed here as 1 + 22049, after which the mixer stops and its time
    // returns to 0.
    EXPECT_FLOAT_EQ(first[0], Ramp(88200));
    Mix(mixer, 22049);
    EXPECT_FALSE(mixer.IsPlaying());
    EXPECT_EQ(mixer.CurrentTime(), 0.0f);
    const std::vector<float> after = Mix(mixer, 4);
    for (float s : after)
        EXPECT_EQ(s, 0.0f);
}

TEST(SoundMixerTest, PanAndLevelShapeTheChannels)
{
    QV_SoundClip clip;
    FillClip(clip, 44100, 1, 10, [](int64_t) { return 0.5f; });
    struct PanCase {
        float pan;
        float left;
        float right;
    };
    // Pan lowers the channel it points away from and leaves the other at full level: pan 1 halves
    // the left from 0.5 to 0.25. Values beyond 2 either way leave that channel silent, never
    // negative.
    for (const PanCase& c : { PanCase { 1, 0.25f, 0.5f }, PanCase { -2.5f, 0.5f, 0 }, PanCase { -1, 0.5f, 0.25f },
             PanCase { 3, 0, 0.5f }, PanCase { 0, 0.5f, 0.5f } }) {
        QV_SoundMixer mixer;
        mixer.AddTrack(&clip, 0, nullptr)->fPan = c.pan;
        mixer.Rewind();
        const std::vector<float> out = Mix(mixer, 1);
        EXPECT_FLOAT_EQ(out[0], c.left) << c.pan;
        EXPECT_FLOAT_EQ(out[1], c.right) << c.pan;
    }
    QV_SoundMixer mixer;
    QV_MixerTrack* loud = mixer.AddTrack(&clip, 0, nullptr);
    QV_MixerTrack* quiet = mixer.AddTrack(&clip, 0, nullptr);
    loud->fLevel = 2;
    quiet->fLevel = 0.0005f;
    mixer.Rewind();
    EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], 1.0f);
}

TEST(SoundMixerTest, LoudTracksTogetherAreHeldAtFullScale)
{
    QV_SoundClip high;
    // The sums are 1.8, -1.8 and 0, so the first two must be held at 1 and -1. Sample 3 is NaN in
    // the high clip only.
    FillClip(high, 44100, 1, 4, [](int64_t i) { return i == 3 ? NAN : 0.9f; });
    QV_SoundClip low;
    FillClip(low, 44100, 1, 4, [](int64_t i) { return i == 3 ? 0.5f : -0.9f; });
    struct Case {
        const QV_SoundClip* a;
        const QV_SoundClip* b;
        float want[3];
    };
    for (const Case& c : { Case { &high, &high, { 1, 1, 1 } }, Case { &low, &low, { -1, -1, -1 } },
             Case { &high, &low, { 0, 0, 0 } } }) {
        QV_SoundMixer mixer;
        mixer.AddTrack(c.a, 0, nullptr);
        mixer.AddTrack(c.b, 0, nullptr);
        mixer.Rewind();
        const std::vector<float> out = Mix(mixer, 4);
        for (int f = 0; f < 3; ++f) {
            EXPECT_NEAR(out[f * 2], c.want[f], 1e-6f) << f;
            EXPECT_NEAR(out[f * 2 + 1], c.want[f], 1e-6f) << f;
        }
        // A sample that is no number silences that instant instead of the device's stream.
        EXPECT_TRUE(std::isfinite(out[6]));
    }
}

TEST(SoundMixerTest, MutingKeepsTimeRunning)
{
    QV_SoundClip clip;
    FillClip(clip, 44100, 2, 44100, Ramp);
    QV_SoundMixer mixer;
    mixer.AddTrack(&clip, 0, nullptr);
    mixer.Rewind();
    mixer.fMuted = true;
    for (float s : Mix(mixer, 4410))
        ASSERT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(mixer.CurrentTime(), 0.1f);
    mixer.fMuted = false;
    // The 4410 muted frames used up 8820 stereo samples, so sound resumes there and not where it
    // was muted.
    EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], Ramp(8820));
}

// Time keeps moving long into a document, where a single-precision position would stall.
TEST(SoundMixerTest, TimeAdvancesFarIntoTheTimeline)
{
    QV_SoundClip clip;
    FillClip(clip, 22050, 1, 10, Ramp);
    QV_SoundMixer mixer;
    mixer.AddTrack(&clip, 0, nullptr);
    mixer.Rewind();
    mixer.fRate = 0.5f;
    // 600 s is sample 13230000 of this clip, where neighbouring floats lie 1 apart. Each frame
    // moves only 0.5 * 0.5 = 0.25 samples, which would round away.
    mixer.Seek(600.0f);
    Mix(mixer, 44100);
    EXPECT_FLOAT_EQ(mixer.CurrentTime(), 600.5f);
}

TEST(SoundMixerTest, TrackListLimitsAndStreamsWithoutAudio)
{
    QV_SoundClip clip;
    FillClip(clip, 44100, 2, 10, Ramp);
    QV_SoundMixer mixer;
    EXPECT_FALSE(mixer.OpenStream());
    for (int i = 0; i < QV_SoundMixer::kMaxTracks; ++i)
        ASSERT_TRUE(mixer.AddTrack(&clip, 0, nullptr));
    EXPECT_EQ(mixer.AddTrack(&clip, 0, nullptr), nullptr);
    // This flag is global to the test program, so its value is put back for the tests that follow.
    const bool audio = gAudioAvailable;
    gAudioAvailable = false;
    EXPECT_FALSE(mixer.OpenStream());
    mixer.Play();
    EXPECT_FALSE(mixer.IsPlaying());
    gAudioAvailable = audio;
    mixer.fTrackCount = 0;
    EXPECT_EQ(mixer.CurrentTime(), 0.0f);
    // Setting the count to 0 frees the slots: the next track takes the first one again.
    EXPECT_EQ(mixer.AddTrack(&clip, 0, nullptr), &mixer.fTracks[0]);
}

TEST(SoundPlayerTest, ASecondClickRestartsTheSound)
{
    QV_SoundPlayer player(nullptr);
    QV_SoundClip samples;
    FillClip(samples, 44100, 1, 1000, Ramp);
    player.fInfo = samples.fInfo;
    player.fSampleCount = samples.fSampleCount;
    // The player takes over the sample array, so the clip must not be used for sound afterwards.
    player.fSamples = std::move(samples.fSamples);
    std::vector<float> out(1000);
    player.Rewind();
    player.Render(out.data(), 300);
    EXPECT_FLOAT_EQ(out[299], Ramp(299));
    player.Rewind();
    player.Render(out.data(), 2);
    EXPECT_FLOAT_EQ(out[0], Ramp(0));
    EXPECT_FLOAT_EQ(out[1], Ramp(1));
    // Played through, it stays silent at the end.
    player.Render(out.data(), 1000);
    player.Render(out.data(), 2);
    EXPECT_EQ(out[0], 0.0f);
    // After 2 + 1000 requested samples the position stops at the clip's length of 1000.
    EXPECT_EQ(player.fPosition.load(), 1000);
}

} // namespace
