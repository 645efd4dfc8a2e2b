#include "audiolayer.h"
#include "qv_baseimage.h"
#include "qv_temp_file.h"
#include "render_job.h"
#include "render_settings.h"
#include "swf.h"
#include "swf_check.h"
#include "vorndoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool HaveFfmpeg()
{
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// A tone of that many seconds made by ffmpeg in the format the extension names (ID3 tag included
// for MP3).
std::string MakeTone(const char* extension, int seconds = 1)
{
    const std::string path = std::string(TempFileName().CString()) + extension;
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050:duration="
        + std::to_string(seconds) + " -metadata title=tone " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

// Renders document frames first to last (1 to 4) of a document holding only the audio layer
// into an SWF movie.
SwfReadMovie ExportAudio(const std::string& sound, int32_t timingOffset, int32_t first = 1, int32_t last = 4)
{
    VornDoc doc;
    doc.SetShape(64, 48);
    doc.SetEndFrame(last);
    AudioLayer* layer = new AudioLayer;
    layer->SetAudioFile(sound.c_str());
    layer->fTimingOffset = timingOffset;
    doc.AddLayer(layer);
    QV_BaseImage image;
    EXPECT_EQ(image.Allocate(64, 48, 32), 0);
    SWFMovie movie = newSWFMovie();
    SWFMovie_setDimension(movie, 64, 48);
    SWFMovie_setRate(movie, 24);
    RenderSettings settings;
    settings.SetDefaults();
    settings.fDoc = &doc;
    settings.fImage = &image;
    settings.fStartFrame = first;
    settings.fEndFrame = last;
    settings.fSWFMovie = movie;
    RenderJob job;
    job.fSettings = &settings;
    job.fFrame = first;
    for (int32_t steps = 0; steps < 1000 && job.RenderFrame(); steps++) {
    }
    EXPECT_EQ(job.LastStatus(), 0);
    const std::string path = std::string(TempFileName().CString()) + ".swf";
    EXPECT_GT(SWFMovie_save(movie, path.c_str(), 9), 0);
    // The layer's reference and the movie's are separate: the movie goes first here.
    destroySWFMovie(movie);
    SwfReadMovie read;
    ReadJudgedSwf(path, read);
    std::remove(path.c_str());
    return read;
}

bool IsSoundTag(int code)
{
    return code == 18 || code == 45 || code == 19;
}

TEST(AudioLayerSwfTest, Mp3LayerStreamsFromItsFirstLayerFrameAndWavAddsNothing)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string mp3 = MakeTone(".mp3");
    const std::string wav = MakeTone(".wav");

    // Layer frame 1 falls on document frame 1, then, with an offset of -2, on document frame 3.
    for (const int32_t offset : { 0, -2 }) {
        SCOPED_TRACE(offset);
        const SwfReadMovie movie = ExportAudio(mp3, offset);
        ASSERT_EQ(SwfTagsOf(movie.fTags, 45).size() + SwfTagsOf(movie.fTags, 18).size(), 1u);
        const auto frames = SwfFrames(movie.fTags);
        ASSERT_EQ(frames.size(), 4u);
        const size_t first = size_t(1 - offset) - 1;
        for (size_t f = 0; f < frames.size(); f++) {
            bool block = false;
            for (const SwfReadTag* tag : frames[f]) {
                SwfReadSoundBlock decoded;
                block = block || (tag->fCode == 19 && DecodeSwfSoundBlock(*tag, decoded) && decoded.fSamples > 0);
            }
            EXPECT_EQ(block, f >= first) << "frame " << f + 1;
        }
    }

    const SwfReadMovie silent = ExportAudio(wav, 0);
    EXPECT_EQ(SwfFrames(silent.fTags).size(), 4u);
    for (const SwfReadTag& tag : silent.fTags)
        EXPECT_FALSE(IsSoundTag(tag.fCode)) << tag.fCode;
    std::remove(mp3.c_str());
    std::remove(wav.c_str());
}

// A movie of frames 12 to 48 streams the sound from where frame 12 plays it: a block in every
// frame, the first starting with the MP3 frame that holds that moment and skipping the samples
// before it.
TEST(AudioLayerSwfTest, AMovieStartingLaterStreamsTheSoundFromThere)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string mp3 = MakeTone(".mp3", 3);
    const SwfReadMovie movie = ExportAudio(mp3, 0, 12, 48);
    std::remove(mp3.c_str());
    const auto heads = SwfTagsOf(movie.fTags, 45);
    ASSERT_EQ(heads.size(), 1u);
    SwfReadSoundHead head;
    ASSERT_TRUE(DecodeSwfSoundHead(*heads[0], head));
    const auto frames = SwfFrames(movie.fTags);
    ASSERT_EQ(frames.size(), 37u);
    std::vector<SwfReadSoundBlock> blocks;
    for (size_t f = 0; f < frames.size(); f++) {
        size_t inFrame = 0;
        for (const SwfReadTag* tag : frames[f]) {
            SwfReadSoundBlock decoded;
            if (tag->fCode == 19 && DecodeSwfSoundBlock(*tag, decoded)) {
                blocks.push_back(decoded);
                inFrame++;
            }
        }
        EXPECT_EQ(inFrame, 1u) << "movie frame " << f + 1;
    }
    ASSERT_FALSE(blocks.empty());
    // Frame 12 begins 11 / 24 s in: sample 10106 at 22,050 Hz, in the MP3 frame of 576 samples
    // that starts at sample 9792.
    EXPECT_EQ(blocks[0].fSeek, 10106 - 9792);
    int64_t samples = 0;
    for (const SwfReadSoundBlock& block : blocks)
        samples += block.fSamples;
    // The blocks reach the end of frame 48, two seconds in, in whole MP3 frames.
    EXPECT_GE(samples, 44100 - 10106);
    EXPECT_LT(samples, 44100 - 10106 + 576);
}

} // namespace
