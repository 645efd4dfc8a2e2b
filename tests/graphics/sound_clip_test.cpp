#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "movie_test_support.h"
#include "qv_sound_clip.h"
#include "sound_file_problem.h"
#include "sound_test_support.h"

namespace {

float Zero(int64_t)
{
    return 0;
}

TEST(SoundClipTest, SampleIndexRoundsToWholeFramesAndClamps)
{
    QV_SoundClip stereo;
    FillClip(stereo, 44100, 2, 44100, Zero);
    QV_SoundClip mono;
    FillClip(mono, 44100, 1, 44100, Zero);
    EXPECT_EQ(stereo.SampleIndex(0.5f, true), 44100);
    EXPECT_EQ(mono.SampleIndex(0.5f, true), 22050);
    EXPECT_EQ(stereo.SampleIndex(1.0f / 3.0f, true), 29400);
    // 3 samples at 1 / 29,400 s round to 3, then fall to the frame at 2; negatives fall too.
    EXPECT_EQ(stereo.SampleIndex(3.0f / 88200.0f, false), 2);
    EXPECT_EQ(stereo.SampleIndex(-3.0f / 88200.0f, false), -4);
    EXPECT_EQ(stereo.SampleIndex(-1.0f, true), 0);
    EXPECT_EQ(stereo.SampleIndex(5.0f, true), 88199);
    EXPECT_EQ(stereo.SampleIndex(1e30f, true), 88199);
    EXPECT_FLOAT_EQ(stereo.Duration(), 1.0f);
}

TEST(SoundClipTest, AClipWithoutSamplesMeasuresNothing)
{
    QV_SoundClip clip;
    EXPECT_FALSE(clip.HasSamples());
    EXPECT_EQ(clip.Duration(), 0.0f);
    EXPECT_EQ(clip.SampleIndex(1.0f, true), 0);
    EXPECT_EQ(clip.GetAmplitude(0, 1), 0.0f);
    EXPECT_EQ(clip.GetRMSAmplitude(0, 1), 0.0f);
    EXPECT_EQ(clip.GetMaxAmplitude(0, 1), 0.0f);
}

// Samples of magnitude 1.5 are skipped but still count in the divisor.
TEST(SoundClipTest, MeasurementsSkipGarbageButCountIt)
{
    QV_SoundClip clip;
    const float values[] = { 0.5f, 1.5f, -0.5f, -1.5f };
    FillClip(clip, 4, 1, 4, [&](int64_t i) { return values[i]; });
    EXPECT_FLOAT_EQ(clip.GetAmplitude(0, 0.75f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(clip.GetRMSAmplitude(0, 0.75f), std::sqrt(0.5f / 3.0f));
    EXPECT_FLOAT_EQ(clip.GetMaxAmplitude(0, 0.75f), 0.5f);
    EXPECT_FLOAT_EQ(clip.GetMaxAmplitude(0.25f, 0.25f), -1000000.0f);
    EXPECT_EQ(clip.GetAmplitude(0, -0.1f), 0.0f);
    // A window wholly after the end clamps both ends to the last sample.
    EXPECT_EQ(clip.GetAmplitude(3, 1), 0.0f);
    EXPECT_EQ(clip.GetRMSAmplitude(3, 1), 0.0f);
    EXPECT_EQ(clip.GetMaxAmplitude(3, 1), 0.0f);
}

// WAV goes through libsndfile; M4A (AAC) through the movie libraries as 16-bit samples.
TEST(SoundClipTest, LoadsWavAndM4a)
{
    REQUIRE_MEDIA_TOOLS();
    ScratchFolder folder;
    const std::string wav = folder / "tone.wav";
    const std::string m4a = folder / "tone.m4a";
    const std::string tone = "-f lavfi -i sine=frequency=500:sample_rate=22050:duration=1 -af 'volume=0.5,pan=stereo|c0=c0|c1=c0' ";
    ASSERT_TRUE(Ffmpeg(tone + "'" + wav + "'"));
    ASSERT_TRUE(Ffmpeg(tone + "-c:a aac -b:a 128k '" + m4a + "'"));
    for (const std::string& path : { wav, m4a }) {
        QV_SoundClip clip;
        ASSERT_EQ(clip.Load(path.c_str()), 0) << path;
        EXPECT_EQ(clip.SampleRate(), 22050);
        EXPECT_EQ(clip.Channels(), 2);
        EXPECT_NEAR(clip.Duration(), 1.0f, 0.06f) << path;
        EXPECT_EQ(clip.fSampleCount, clip.fInfo.frames * 2);
        // A sine of amplitude 1/8 (ffmpeg's tone) halved: RMS of 1/16 / sqrt 2.
        EXPECT_NEAR(clip.GetRMSAmplitude(0.2f, 0.5f), 0.0625f / std::sqrt(2.0f), 0.005f) << path;
    }
}

// Sound in a channel past the first two (a centre channel) is heard on both sides, whichever
// reader takes the file: WAV, FLAC and AIFF through libsndfile, AAC through the movie libraries.
TEST(SoundClipTest, ChannelsPastTheFirstTwoAreFoldedIntoBoth)
{
    REQUIRE_MEDIA_TOOLS();
    ScratchFolder folder;
    const std::string centre = "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=1 -af "
                               "'pan=5.1|FL=0*c0|FR=0*c0|FC=c0|LFE=0*c0|BL=0*c0|BR=0*c0' ";
    for (const char* name : { "six.wav", "six.flac", "six.aiff", "six.m4a" }) {
        const std::string path = folder / name;
        ASSERT_TRUE(Ffmpeg(centre + "'" + path + "'")) << name;
        QV_SoundClip clip;
        ASSERT_EQ(clip.Load(path.c_str()), 0) << name;
        ASSERT_EQ(clip.Channels(), 2) << name;
        EXPECT_EQ(clip.fSampleCount, clip.fInfo.frames * 2) << name;
        float left = 0, right = 0;
        for (int64_t f = clip.fInfo.frames / 4; f < clip.fInfo.frames / 2; ++f) {
            left = std::max(left, std::fabs(clip.fSamples[size_t(f * 2)]));
            right = std::max(right, std::fabs(clip.fSamples[size_t(f * 2 + 1)]));
        }
        // ffmpeg's tone peaks at 1/8; folded at -3 dB and scaled, it stays clearly heard.
        EXPECT_GT(left, 0.02f) << name;
        EXPECT_GT(right, 0.02f) << name;
        EXPECT_NEAR(left, right, 0.005f) << name;
    }
}

// The file's bytes with `bytes` written over them at the offset from the start of the first
// chunk or block of that name.
std::vector<uint8_t> Patched(const std::string& path, const char* name, size_t offset, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> file = ReadBytes(path);
    const std::string text(file.begin(), file.end());
    const size_t at = text.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos && at + offset + bytes.size() <= file.size())
        std::copy(bytes.begin(), bytes.end(), file.begin() + ptrdiff_t(at + offset));
    return file;
}

// ffprobe's length of the file in seconds; negative when it refuses the file.
double ProbedSeconds(const std::string& path)
{
    const CommandResult r
        = RunCommand("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'");
    return r.status == 0 ? std::atof(r.output.c_str()) : -1;
}

// A header that lies about its blocks, frames and length is read for the sound its frames hold, as
// ffmpeg decodes it; one whose sample rate is none a sound may have is refused in a person's words
// (ffprobe refuses it too), not played at a rate the file does not hold.
TEST(SoundClipTest, HeadersThatLieAreReadForWhatTheDataHoldsOrRefused)
{
    REQUIRE_MEDIA_TOOLS();
    ScratchFolder folder;
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=";
    ASSERT_TRUE(Ffmpeg(tone + "3 '" + (folder / "tone.flac") + "'"));
    ASSERT_TRUE(Ffmpeg(tone + "1 '" + (folder / "tone.aiff") + "'"));
    ASSERT_TRUE(Ffmpeg(tone + "1 '" + (folder / "tone.wav") + "'"));

    // STREAMINFO after "fLaC" and its block's header: blocks of 65535 samples at least and at
    // most, frames of 2^24 - 1 bytes at least and at most, and 4852 samples in all (0.11 s) where
    // its frames hold 3 s, which ffmpeg decodes whole.
    const std::string flac = folder / "lying.flac";
    std::vector<uint8_t> lying = Patched(folder / "tone.flac", "fLaC", 8, std::vector<uint8_t>(10, 0xFF));
    lying[21] &= 0xF0;
    for (int i = 0; i < 4; ++i)
        lying[size_t(22 + i)] = uint8_t(4852u >> (24 - 8 * i));
    WriteBytes(flac, lying);
    const CommandResult decoded = RunCommand("ffmpeg -v error -i '" + flac + "' -f s16le - | wc -c");
    ASSERT_EQ(std::atol(decoded.output.c_str()), 3 * 44100 * 2);
    QV_SoundClip clip;
    ASSERT_EQ(clip.Load(flac.c_str()), 0);
    EXPECT_NEAR(clip.Duration(), 3.0f, 0.01f);
    EXPECT_FALSE(clip.EndsEarly());

    // The AIFF's rate: 10 bytes at 16 in its common chunk. The WAV's: 4 bytes at 12 in "fmt ".
    const std::string words = "its header names a sample rate of ";
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        std::string said;
    } refused[] = {
        { "zero.aiff", Patched(folder / "tone.aiff", "COMM", 16, std::vector<uint8_t>(10, 0)),
            words + "0 a second, which no sound has" },
        { "infinite.aiff", Patched(folder / "tone.aiff", "COMM", 16, { 0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0 }),
            "its header's sample rate is not a number" },
        { "huge.aiff", Patched(folder / "tone.aiff", "COMM", 16, { 0x7E, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0 }),
            words + "about 2^16000 a second, which no sound has" },
        { "huge.wav", Patched(folder / "tone.wav", "fmt ", 12, { 0xFF, 0xFF, 0xFF, 0xFF }),
            words + "4294967295 a second, which no sound has" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        WriteBytes(path, c.file);
        EXPECT_LT(ProbedSeconds(path), 0);
        QV_SoundClip refusedClip;
        EXPECT_EQ(refusedClip.Load(path.c_str()), -6);
        EXPECT_FALSE(refusedClip.HasSamples());
        EXPECT_EQ(SoundFileProblem(path.c_str()), c.said);
    }
}

TEST(SoundClipTest, UnreadableFilesLeaveTheClipEmpty)
{
    ScratchFolder folder;
    const std::string junk = folder / "junk.wav";
    WriteBytes(junk, std::vector<uint8_t>(1000, 0x33));
    QV_SoundClip clip;
    EXPECT_EQ(clip.Load(junk.c_str()), -6);
    EXPECT_EQ(clip.Load((folder / "missing.wav").c_str()), -6);
    EXPECT_EQ(clip.Load(nullptr), -6);
    // Devices and folders are refused before anything reads them: /dev/zero would never end.
    EXPECT_EQ(clip.Load("/dev/zero"), -6);
    EXPECT_EQ(clip.Load(folder.Path().c_str()), -6);
    EXPECT_FALSE(clip.HasSamples());
    EXPECT_EQ(clip.GetAmplitude(0, 1), 0.0f);
}

// Render threads load the sounds of their own copies of a document at once; a failed open leaves
// its reason where every thread writes (a race under ThreadSanitizer), and a good one still loads.
TEST(SoundClipTest, ManyThreadsLoadGoodAndUnreadableSoundsAtOnce)
{
    ScratchFolder folder;
    const std::string junk = folder / "junk.wav";
    WriteBytes(junk, std::vector<uint8_t>(1000, 0x33));
    const std::string wav = folder / "tone.wav";
    {
        SF_INFO info = SF_INFO();
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        const std::vector<short> samples(800, 1000);
        ASSERT_EQ(sf_write_short(file, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
        sf_close(file);
    }
    constexpr int kThreads = 8;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; i++) {
                QV_SoundClip clip;
                failures[size_t(t)] += clip.Load(junk.c_str()) != -6;
                failures[size_t(t)] += clip.Load(wav.c_str()) != 0 || clip.fInfo.frames != 800;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(failures[size_t(t)], 0) << t;
}

} // namespace
