/*
 * These tests drive AudioLayer and VornDoc's audio mixdown with real sound files. A test typically
 * writes a sound into a temporary folder, loads it into a layer directly, from a record or through
 * a document, then checks timing, saved text, console lines or the samples of the mixed WAV. The
 * mixing tests compare output frames with the formula that generated the input, so a shift, a
 * swapped channel or a wrong gain shows up as a wrong number. The folder object has to outlive the
 * files used in its test, because its destructor deletes them. The last test looks at pixels
 * instead and checks when the layer draws its icon.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <sndfile.h>

#include "../graphics/movie_test_support.h"
#include "audiolayer.h"
#include "format_version.h"
#include "interpsetting.h"
#include "layer_test_support.h"
#include "layerfactory.h"
#include "qv_baseimage.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "raster_fill.h"
#include "resource_images.h"
#include "vorn_test_support.h"
#include "vorndoc.h"
#include "write_failure.h"
#include "xgraphics.h"

namespace {

// A fresh folder under the temporary folder, removed with everything in it.
class SoundFolder {
public:
    SoundFolder()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/celvane_audio_XXXXXX";
        if (const char* folder = mkdtemp(pattern))
            fFolder = folder;
    }
    ~SoundFolder()
    {
        // The overload taking an error code reports a failed removal there instead of throwing,
        // which a destructor must not do.
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }
    std::string Path(const char* name) const { return fFolder + "/" + name; }

private:
    std::string fFolder;
};

// A 16-bit WAV file (or of the major format given) whose sample of frame i, channel c is sample(i, c).
void WriteSound(const std::string& path, int32_t rate, int32_t channels, int64_t frames,
    const std::function<float(int64_t, int32_t)>& sample, int32_t format = SF_FORMAT_WAV)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    // A bare major format such as SF_FORMAT_WAV has no sample encoding, so 16-bit PCM is added. A
    // format that already carries one, such as WAV with SF_FORMAT_FLOAT, goes through unchanged.
    info.format = format & SF_FORMAT_SUBMASK ? format : format | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from this helper alone; the calling test carries on without the
    // file.
    ASSERT_NE(file, nullptr);
    // Samples are interleaved, as libsndfile expects: in a stereo sound, frame 3 on the right is
    // at 3 * 2 + 1 = 7. With zero frames the vector stays empty and the file is a header without
    // samples.
    std::vector<float> data(size_t(frames * channels));
    for (int64_t i = 0; i < frames; i++)
        for (int32_t c = 0; c < channels; c++)
            data[size_t(i * channels + c)] = sample(i, c);
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
}

// Left and Right assume two interleaved channels and do not check bounds. Frame k sits at 2k and
// 2k + 1, so k must be below info.frames.
struct Mixed {
    SF_INFO info {};
    std::vector<float> samples;
    float Left(int64_t k) const { return samples[size_t(2 * k)]; }
    float Right(int64_t k) const { return samples[size_t(2 * k + 1)]; }
};

Mixed ReadMix(const std::string& path)
{
    Mixed mix;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &mix.info);
    if (!file)
        return mix;
    mix.samples.resize(size_t(mix.info.frames * mix.info.channels));
    sf_readf_float(file, mix.samples.data(), mix.info.frames);
    sf_close(file);
    return mix;
}

// Loads the sound, requires that to succeed, and hands the layer to the document; the returned
// pointer is for further setup and is not deleted by the tests. Positioning is switched off so
// that the sound sits in the middle and reaches both sides at the same level, whatever the camera
// does.
AudioLayer* AddAudio(VornDoc& doc, const std::string& sound)
{
    AudioLayer* layer = new AudioLayer;
    EXPECT_EQ(layer->SetAudioFile(sound.c_str()), 0);
    layer->SetSpatialPositioning(false);
    doc.AddLayer(layer);
    return layer;
}

// One and a half steps of a 16-bit sample, about 0.000046. It allows for rounding once when the
// source is stored and again when the mix is written. Neighbouring Saw samples differ by 0.002,
// over forty times as much, so being off by a single sample still fails.
constexpr float kQuantum = 1.5f / 32768;

// A sawtooth that never repeats within a few hundred samples, so positions can be told apart.
float Saw(int64_t i)
{
    // The ramp climbs from -0.4 at sample 0 to 0.398 at sample 399, then drops back to -0.4 at
    // sample 400.
    return float(i % 400) / 400 * 0.8f - 0.4f;
}

// Gives a layer's saved form as text, so that tests can search it, feed it to another layer or
// compare two layers in one step.
std::string RecordText(VornLayer& layer)
{
    QV_MemStream stream;
    stream.Open(0);
    layer.WriteRecord(&stream);
    return StreamText(stream);
}

} // namespace

TEST(AudioLayer, SoundTimingFollowsJumpsAndCycles)
{
    AudioLayer layer;
    // The length of one frame at 24 frames a second. Sound time is zero at frame 1, not frame 0,
    // so frame 25 lies 24 frames, or one second, into the sound.
    const float s = 1.0f / 24;
    EXPECT_FLOAT_EQ(layer.AudioTimeAt(1, s), 0);
    EXPECT_FLOAT_EQ(layer.AudioTimeAt(25, s), 1);

    // A jump key restarts the sound from its value in frames.
    layer.fJumpToFrame.SetValue(50, 0);
    EXPECT_FLOAT_EQ(layer.AudioTimeAt(50, s), 0);
    EXPECT_FLOAT_EQ(layer.AudioTimeAt(51, s), s);
    layer.fJumpToFrame.SetValue(50, 12);
    EXPECT_FLOAT_EQ(layer.AudioTimeAt(52, s), 14 * s);

    // A cycle key at 48 back to frame 24 replays what frame 24 onwards played.
    AudioLayer cycling;
    // The key's value of 47 is where the sound would be at frame 48 anyway, 47 frames after frame
    // 1. The key thus leaves the sound where it was, and what changes from frame 49 on is due to
    // the cycle.
    cycling.fJumpToFrame.SetValue(48, 47);
    cycling.fJumpToFrame.SetKeyInterp(48, INTERP_CYCLE, 0, 24);
    const int32_t mapped = MapCycleFrame(48, 24, 49);
    EXPECT_LE(mapped, 48);
    // Comparing with the mapped frame ties the sound to the same cycle rule as MapCycleFrame,
    // without repeating its arithmetic here. The next check makes sure that time really went back
    // after frame 48 and did not simply run on.
    EXPECT_FLOAT_EQ(cycling.AudioTimeAt(49, s), cycling.AudioTimeAt(mapped, s));
    EXPECT_LT(cycling.AudioTimeAt(49, s), cycling.AudioTimeAt(48, s));
}

TEST(AudioLayer, LevelSilenceAndDuration)
{
    AudioLayer layer;
    // A negative level is held at zero. Frame 0 lies before this key and keeps the default level
    // of 1, until hiding the layer there brings its level to zero too.
    layer.fAudioLevel.SetValue(5, -0.5f);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(5), 0);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(0), 1);
    layer.fVisibility.SetValue(0, false);
    EXPECT_FLOAT_EQ(layer.GetAudioLevel(0), 0);

    // A layer counts as silent when its level stays at zero throughout: a zero at frame 0 is
    // enough while it stands alone, but a later key of 1 at frame 10 makes the layer audible
    // again.
    AudioLayer silent;
    EXPECT_FALSE(silent.IsSilent());
    silent.fAudioLevel.SetValue(0, 0);
    EXPECT_TRUE(silent.IsSilent());
    silent.fAudioLevel.SetValue(10, 1);
    EXPECT_FALSE(silent.IsSilent());

    SoundFolder folder;
    const std::string two = folder.Path("two.wav");
    WriteSound(two, 44100, 1, 88200, [](int64_t i, int32_t) { return Saw(i); });
    VornDoc doc;
    AudioLayer* sound = AddAudio(doc, two);
    // 88,200 samples at 44,100 a second last 2 s, which is 48 frames at 24 frames a second. The
    // sound begins at frame 1, so the result is 49.
    EXPECT_EQ(sound->LayerDuration(), 49);
    // Saw peaks at 0.4, so the bound leaves room for however finely the peak is measured.
    EXPECT_GT(sound->MaxAmplitude(), 0.2f);
    EXPECT_EQ(sound->LayerType(), LT_AUDIO);
    EXPECT_TRUE(sound->IsAudioType());

    // Without a sound the duration is -1 and the amplitude 1. The two failures have their own
    // codes: -6 for an empty name and -5 for a file that gives no sound. After -5 the path is
    // still kept, so the layer goes on naming the file it could not load.
    AudioLayer empty;
    EXPECT_EQ(empty.LayerDuration(), -1);
    EXPECT_FLOAT_EQ(empty.MaxAmplitude(), 1);
    EXPECT_EQ(empty.SetAudioFile(""), -6);
    EXPECT_EQ(empty.SetAudioFile(folder.Path("missing.wav").c_str()), -5);
    EXPECT_EQ(empty.Sound(), nullptr);
    EXPECT_EQ(std::string(empty.AudioFile().CString()), folder.Path("missing.wav"));

    // Clearing the file clears the stored path: the record no longer names the old sound.
    EXPECT_EQ(sound->SetAudioFile(""), -6);
    EXPECT_EQ(sound->Sound(), nullptr);
    EXPECT_TRUE(sound->AudioFile().IsEmpty());
    const std::string cleared = RecordText(*sound);
    EXPECT_EQ(cleared.find(two), std::string::npos);
    QV_MemStream stream;
    FillStream(stream, cleared);
    // A bare record has no document header in front of it to state a version, so the stream is
    // told which one to read by.
    stream.fVersion = kCurrentFormatVersion;
    AudioLayer reopened;
    ASSERT_TRUE(reopened.ReadRecord(&stream)) << stream.fError.CString();
    EXPECT_EQ(reopened.Sound(), nullptr);
    EXPECT_TRUE(reopened.AudioFile().IsEmpty());
    // A path with a double quote is stored whole: the record doubles it.
    EXPECT_EQ(empty.SetAudioFile("a\"b.wav"), -5);
    EXPECT_EQ(std::string(empty.AudioFile().CString()), "a\"b.wav");
}

TEST(AudioLayer, StereoPositionIsTheOriginsSceneX)
{
    VornDoc doc;
    AudioLayer* layer = new AudioLayer;
    doc.AddLayer(layer);
    // The key is at frame 0 and the position is asked for at frame 1, so the value has to carry
    // forward.
    layer->fTranslation.SetValue(0, QV_Vector3 { 1, 0, 0 });
    // Through the camera's projection, so only nearly exact.
    EXPECT_NEAR(layer->GetStereoPosition(1), 1, 1e-4);
    // With positioning off the same layer reports 0, the middle, although its translation is still
    // 1.
    layer->SetSpatialPositioning(false);
    EXPECT_FLOAT_EQ(layer->GetStereoPosition(1), 0);
}

TEST(AudioLayer, RecordRoundTripsThroughTheFactory)
{
    SoundFolder folder;
    const std::string path = folder.Path("beep.wav");
    WriteSound(path, 22050, 1, 2205, [](int64_t i, int32_t) { return Saw(i); });

    // Name, level, jump, positioning and text are all set before saving, so that losing one of
    // them on the way changes the second record.
    AudioLayer layer;
    layer.SetName("Beep");
    ASSERT_EQ(layer.SetAudioFile(path.c_str()), 0);
    layer.SetSpatialPositioning(false);
    layer.fAudioLevel.SetValue(12, 0.25f);
    layer.fJumpToFrame.SetValue(30, 5);
    layer.SetAudioText("say \"hi\"");
    EXPECT_STREQ(layer.AudioText().CString(), "say \"hi\"");
    const std::string text = RecordText(layer);
    // The closing brace follows the kept text on its line; its quotes are doubled.
    EXPECT_NE(text.find("audio_text \n\"say \"\"hi\"\"\""), std::string::npos) << text;
    // The first search finds the doubled quotes; this one makes sure that no line break comes
    // after the text's closing quote.
    EXPECT_EQ(text.find("\"say \"\"hi\"\"\"\n"), std::string::npos) << text;

    std::unique_ptr<VornLayer> back(LayerFactory(LT_AUDIO));
    ASSERT_NE(back, nullptr);
    QV_MemStream stream;
    FillStream(stream, text);
    stream.fVersion = kCurrentFormatVersion;
    ASSERT_TRUE(back->ReadRecord(&stream)) << stream.fError.CString();
    // The cast relies on the factory having been asked for LT_AUDIO.
    AudioLayer* audio = static_cast<AudioLayer*>(back.get());
    EXPECT_NE(audio->Sound(), nullptr);
    EXPECT_FALSE(audio->SpatialPositioning());
    EXPECT_FLOAT_EQ(audio->fAudioLevel.GetValue(12), 0.25f);
    EXPECT_FLOAT_EQ(audio->fJumpToFrame.GetValue(30), 5);
    // Writing the reopened layer again must give the same text, which also covers the fields not
    // checked one by one above.
    EXPECT_EQ(RecordText(*back), text);

    // An undecodable sound keeps the document readable; a bad value does not.
    QV_MemStream missing;
    FillStream(missing, "{\naudio_file \"/nowhere/gone.wav\"\naudio_text\n\"x\" }\n");
    AudioLayer silent;
    EXPECT_TRUE(silent.ReadRecord(&missing));
    EXPECT_EQ(silent.Sound(), nullptr);
    QV_MemStream bad;
    FillStream(bad, "{\nspatial_positioning maybe\n}\n");
    AudioLayer failing;
    EXPECT_FALSE(failing.ReadRecord(&bad));
    EXPECT_EQ(std::string(bad.fError.CString()).rfind("Read error at line 2. In code file lib_vorn/audiolayer", 0), 0u)
        << bad.fError.CString();
}

// A sound file that gives the layer no samples is said on the console once, with its reason, in
// the words a person reads; the layer stays silent and the document readable. A missing file is
// left to the search for missing files.
TEST(AudioLayer, DamagedSoundFilesAreSaidOnceWithTheirReason)
{
    SoundFolder folder;
    const std::string good = folder.Path("good.wav");
    WriteSound(good, 22050, 2, 2205, [](int64_t i, int32_t) { return Saw(i); });
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A plain PCM WAV header takes 44 bytes, so anything longer holds samples too. The edits below
    // count on that layout.
    ASSERT_GT(bytes.size(), 44u);
    // The temporary stream is closed at the end of its statement, so the bytes are on disk before
    // the path is returned.
    const auto put = [&](const char* name, const std::string& content) {
        std::ofstream(folder.Path(name), std::ios::binary) << content;
        return folder.Path(name);
    };
    std::string noChannels = bytes;
    // Bytes 22 and 23 of the header hold the channel count.
    noChannels[22] = noChannels[23] = 0;
    std::filesystem::create_directory(folder.Path("folder.wav"));
    WriteSound(folder.Path("silent.wav"), 22050, 1, 0, [](int64_t, int32_t) { return 0.0f; });
    // Building the table writes most of the files. RIFX marks a big-endian file, so the
    // little-endian sizes that follow it no longer make sense. Cutting at 30 bytes ends inside the
    // format chunk, which runs from byte 12 to byte 36.
    const struct {
        std::string path;
        std::string said;
    } cases[] = {
        { put("rifx.wav", "RIFX" + bytes.substr(4)), "the WAV header is damaged (malformed 'fmt ' chunk)" },
        { put("nochannels.wav", noChannels), "the WAV header is damaged (channel count is zero)" },
        { put("cut.wav", bytes.substr(0, 30)), "the WAV file ends inside its header" },
        { put("empty.wav", ""), "the file is empty" },
        { folder.Path("folder.wav"), "it is a folder, not a sound" },
        { folder.Path("silent.wav"), "it holds no samples" },
        { put("text.wav", "just some words\n"), "this is not a WAV file" },
        { put("notes.aiff", "just some words\n"), "it is not a sound file that can be read" },
    };
    // Capturing starts after the files are made, so the lines seen come from loading them.
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        console.lines.clear();
        QV_MemStream record;
        FillStream(record, "{\naudio_file \"" + c.path + "\"\n}\n");
        AudioLayer layer;
        // ReadRecord succeeds although the sound does not load: a damaged sound must not cost the
        // reader the rest of the document.
        EXPECT_TRUE(layer.ReadRecord(&record));
        EXPECT_EQ(layer.Sound(), nullptr);
        // Read again, as every render thread's copy of the document does: said once.
        AudioLayer again;
        EXPECT_EQ(again.SetAudioFile(c.path.c_str()), -5);
        // Comparing the whole list checks the wording and the count together; a second line from
        // the other layer would fail here.
        EXPECT_EQ(console.lines, std::vector<std::string> { "The sound " + c.path + " could not be read: " + c.said + "." });
    }
    // Neither a missing file nor a sound one may add a line. The missing file still returns -5, so
    // the caller learns of it from the result.
    console.lines.clear();
    AudioLayer missing;
    EXPECT_EQ(missing.SetAudioFile(folder.Path("gone.wav").c_str()), -5);
    AudioLayer whole;
    EXPECT_EQ(whole.SetAudioFile(good.c_str()), 0);
    EXPECT_EQ(console.lines, std::vector<std::string> {});
}

// A sound file cut short plays what it holds, and the console says, once, that its end is
// missing; a file whose header names an unknown length, as a stream writer leaves it, is whole.
// A name that is a loop of links is said, not taken for a missing file.
TEST(AudioLayer, SoundsCutShortAreSaidAndPlayedAsFarAsRead)
{
    SoundFolder folder;
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto put = [&](const char* name, const std::string& content) {
        std::ofstream(folder.Path(name), std::ios::binary) << content;
        return folder.Path(name);
    };
    // The reason expected for all three formats, so the wording must not depend on the kind of
    // file.
    const std::string partly = "the file ends before its sound does; what it holds is played";
    const struct {
        const char* whole;
        int32_t format;
    } kinds[] = { { "whole.wav", SF_FORMAT_WAV }, { "whole.aiff", SF_FORMAT_AIFF }, { "whole.au", SF_FORMAT_AU } };
    for (const auto& kind : kinds) {
        WriteSound(folder.Path(kind.whole), 8000, 1, 8000, [](int64_t i, int32_t) { return Saw(i); }, kind.format);
        const std::string bytes = bytesOf(folder.Path(kind.whole));
        // The header is tiny beside the 16,000 bytes of samples, so half the file is about half a
        // second. For a WAV of 16,044 bytes, 8,022 remain; less 44 of header that is 3,989
        // samples, or 0.499 s, well within the tolerance below.
        const std::string cut = put((std::string("cut-") + kind.whole).c_str(), bytes.substr(0, bytes.size() / 2));
        SCOPED_TRACE(cut);
        ConsoleCapture console;
        AudioLayer layer;
        // A partly read sound counts as loaded: the result is 0, not -5, and the layer has a sound
        // to play.
        EXPECT_EQ(layer.SetAudioFile(cut.c_str()), 0);
        ASSERT_NE(layer.Sound(), nullptr);
        EXPECT_NEAR(layer.Sound()->Duration(), 0.5f, 0.01f);
        AudioLayer again;
        EXPECT_EQ(again.SetAudioFile(cut.c_str()), 0);
        AudioLayer whole;
        EXPECT_EQ(whole.SetAudioFile(folder.Path(kind.whole).c_str()), 0);
        // Three loads leave one line: the second load of the cut file is not reported again, and
        // the whole file has nothing to report.
        EXPECT_EQ(console.lines, std::vector<std::string> { "The sound " + cut + " was read in part: " + partly + "." });
    }
    // A WAV written to a stream: its sizes say "unknown".
    std::string streamed = bytesOf(folder.Path("whole.wav"));
    const size_t data = streamed.find("data");
    ASSERT_NE(data, std::string::npos);
    // The size at byte 4 covers the whole file, and the one just after the "data" name covers the
    // samples. Both have to be set, or the header would still give a definite length.
    streamed.replace(4, 4, "\xFF\xFF\xFF\xFF");
    streamed.replace(data + 4, 4, "\xFF\xFF\xFF\xFF");
    const std::string stream = put("stream.wav", streamed);
    const std::string loop = folder.Path("loop.wav");
    // The link's target is relative to its own folder, so the link points at itself and following
    // it can never reach a file.
    ASSERT_EQ(symlink("loop.wav", loop.c_str()), 0);
    ConsoleCapture console;
    AudioLayer fromStream;
    EXPECT_EQ(fromStream.SetAudioFile(stream.c_str()), 0);
    AudioLayer looped;
    EXPECT_EQ(looped.SetAudioFile(loop.c_str()), -5);
    // The list holds the loop's line alone, which also shows that the streamed WAV loaded without
    // a remark.
    EXPECT_EQ(console.lines,
        std::vector<std::string> { "The sound " + loop + " could not be read: its name is a link that leads round in a loop." });
}

// Compressed sounds damaged or cut are played as far as ffmpeg decodes them, which finds its way
// past damage, and said for what they are: damaged within, cut at the end, or (an MP3 whose tag
// hides its frame count, so that its length is a guess) whole.
TEST(AudioLayer, DamagedAndCutCompressedSoundsPlayWhatDecodes)
{
    REQUIRE_MEDIA_TOOLS();
    SoundFolder folder;
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Bytes of no pattern in place of the middle's.
    const auto garbled = [](std::string bytes) {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated. The
        // unsigned arithmetic wraps by definition, and the top byte is taken because the low bits
        // of such a generator repeat quickly. The file must reach 2,000 bytes past its middle.
        uint32_t state = 12345;
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; i++) {
            state = state * 1103515245u + 12345u;
            bytes[i] = char(state >> 24);
        }
        return bytes;
    };
    const auto halved = [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
    // An ID3 tag said to be 128 bytes long, running over the frame that counts the MP3's frames.
    const auto longTag = [](std::string bytes) { return bytes.replace(6, 4, std::string("\0\0\1\0", 4)); };
    // Four seconds of stereo tone at 44,100 samples a second, which is where the upper bound of
    // 4.05 s below comes from.
    const std::string tone = "-f lavfi -i sine=frequency=440:duration=4 -ac 2 -ar 44100 ";
    const std::string damaged = "parts of the file are damaged; the sound around them is played";
    const std::string cut = "the file ends before its sound does; what it holds is played";
    // An encoding is put between the input options and the output name. An empty reason means that
    // the console must stay quiet.
    const struct {
        const char* name;
        std::string encoding;
        std::function<std::string(std::string)> change;
        std::string said;
    } cases[] = {
        { "garbled.mp3", "", garbled, damaged },
        { "tagged.mp3", "", longTag, "" },
        { "cut.mp3", "", halved, cut },
        { "garbled.flac", "", garbled, damaged },
        { "cut.flac", "", halved, cut },
        // Pages of 20 ms, so that half the file holds sound after the codec's setup.
        { "cut.ogg", "-c:a libvorbis -page_duration 20000 ", halved, cut },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's own name ends the path, so its extension tells ffmpeg which format to write.
        const std::string whole = folder.Path((std::string("whole-") + c.name).c_str());
        ASSERT_TRUE(Ffmpeg(tone + c.encoding + "'" + whole + "'"));
        const std::string path = folder.Path(c.name);
        std::ofstream(path, std::ios::binary) << c.change(bytesOf(whole));
        const double frames = DecodedFrames(path);
        // Without this check a file that decodes to nothing would turn the lower bound into -0.05
        // s, which would accept a sound of no length.
        ASSERT_GT(frames, 0.0);
        ConsoleCapture console;
        AudioLayer layer;
        EXPECT_EQ(layer.SetAudioFile(path.c_str()), 0);
        ASSERT_NE(layer.Sound(), nullptr);
        // As far as ffmpeg gets at least (its own muxing drops a little more after damage), and
        // never beyond the whole sound.
        EXPECT_GT(layer.Sound()->Duration(), frames / 44100 - 0.05);
        EXPECT_LT(layer.Sound()->Duration(), 4.05f);
        EXPECT_EQ(console.lines,
            c.said.empty()
                ? std::vector<std::string> {}
                : std::vector<std::string> { "The sound " + path + " was read in part: " + c.said + "." });
    }
}

TEST(AudioLayer, SoundtrackOfAnOlderFileBecomesAnAudioLayer)
{
    SoundFolder folder;
    WriteSound(folder.Path("music.wav"), 44100, 2, 4410, [](int64_t i, int32_t) { return Saw(i); });
    const std::string docPath = folder.Path("old.txt");
    FILE* f = std::fopen(docPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The soundtrack is named without a folder. The layer's path checked below is the full one, so
    // the name has to be resolved against the folder of the document.
    std::fputs("application/x-vnd.qv_vorndoc\nversion 19\nsoundtrack \"music.wav\"\n", f);
    std::fclose(f);

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(docPath.c_str(), true), 0);
    VornDoc doc(&stream);
    // The constructor does the reading, so its outcome is checked before the layers are touched.
    ASSERT_FALSE(doc.fReadFailed) << stream.fError.CString();
    ASSERT_EQ(doc.fLayers.fCount, 1);
    VornLayer* layer = doc.Layer(0);
    ASSERT_EQ(layer->LayerType(), LT_AUDIO);
    EXPECT_STREQ(layer->Name().CString(), "music.wav");
    AudioLayer* audio = static_cast<AudioLayer*>(layer);
    EXPECT_EQ(std::string(audio->AudioFile().CString()), folder.Path("music.wav"));
    EXPECT_NE(audio->Sound(), nullptr);
    // The sound has moved to the layer. Left in the old field as well, it would be held twice.
    EXPECT_TRUE(doc.fSoundtrack.IsEmpty());
}

// Saved again, such a document keeps the sound as its audio layer: the file changes form, but
// the sound is the same file, starts at frame 1 and plays whole, at full level, in the middle,
// in what is saved and in what is mixed for an export; and the next save writes the same file.
TEST(AudioLayer, SoundtrackSavedAsAnAudioLayerPlaysAsBefore)
{
    SoundFolder folder;
    // The right side is the left one negated, so swapped or merged channels cannot go unnoticed.
    WriteSound(folder.Path("music.wav"), 44100, 2, 4410, [](int64_t i, int32_t c) { return c == 0 ? Saw(i) : -Saw(i); });
    const std::string docPath = folder.Path("old.txt");
    FILE* f = std::fopen(docPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("application/x-vnd.qv_vorndoc\nversion 19\nfps 10\nsoundtrack \"music.wav\"\n", f);
    std::fclose(f);
    // A chain of files: each pass opens one, checks it and, except on the last, saves it under the
    // next name. The first is the old form, the second is saved from the old form, and the third
    // is saved from the new one.
    const std::string paths[] = { docPath, folder.Path("saved.txt"), folder.Path("again.txt") };
    for (size_t i = 0; i < std::size(paths); i++) {
        const std::string& path = paths[i];
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), true), 0);
        VornDoc doc(&stream);
        ASSERT_FALSE(doc.fReadFailed) << path << ": " << stream.fError.CString();
        ASSERT_EQ(doc.fLayers.fCount, 1) << path;
        ASSERT_EQ(doc.Layer(0)->LayerType(), LT_AUDIO) << path;
        auto* audio = static_cast<AudioLayer*>(doc.Layer(0));
        EXPECT_EQ(std::string(audio->AudioFile().CString()), folder.Path("music.wav")) << path;
        EXPECT_STREQ(audio->Name().CString(), "music.wav");
        const std::string out = folder.Path("mix.wav");
        // At 10 frames a second one frame lasts 4,410 samples, exactly the length of the sound, so
        // sample 4,409 is its last.
        ASSERT_TRUE(doc.MixdownAudio(1, 1, out.c_str())) << path;
        const Mixed mix = ReadMix(out);
        ASSERT_EQ(mix.info.frames, 4410) << path;
        for (int64_t k : { 0, 1, 2000, 4409 }) {
            EXPECT_NEAR(mix.Left(k), Saw(k), kQuantum) << path << " " << k;
            EXPECT_NEAR(mix.Right(k), -Saw(k), kQuantum) << path << " " << k;
        }
        if (i + 1 < std::size(paths)) {
            // Save writes to the document's own path, so that path is moved on first; otherwise
            // the file just read would be overwritten.
            doc.SetPath(paths[i + 1].c_str());
            ASSERT_EQ(doc.Save(nullptr), 0);
        }
    }
    // The two new files must match byte for byte. The first file is left out because its form is
    // the older one.
    EXPECT_EQ(FileText(paths[2]), FileText(paths[1]));
}

TEST(AudioMixdown, OneSecondAtTwentyFourFramesIsFortyFourThousandStereoFrames)
{
    SoundFolder folder;
    const std::string sound = folder.Path("saw.wav");
    WriteSound(sound, 44100, 2, 44100, [](int64_t i, int32_t c) { return c == 0 ? Saw(i) : -Saw(i); });
    VornDoc doc;
    doc.SetFps(24);
    const std::string out = folder.Path("mix.wav");
    // With no audio layer there is nothing to mix: the call returns false and must not leave a
    // file behind.
    EXPECT_FALSE(doc.MixdownAudio(1, 24, out.c_str()));
    EXPECT_FALSE(std::filesystem::exists(out));

    AddAudio(doc, sound);
    // A range that ends before it starts is refused, and so is a folder that does not exist.
    EXPECT_FALSE(doc.MixdownAudio(5, 4, out.c_str()));
    EXPECT_FALSE(doc.MixdownAudio(1, 24, folder.Path("no/such/folder/mix.wav").c_str()));
    // Written through the program's file writer: a locked file and a full disk refuse the mix.
    const std::string base = std::filesystem::path(out).parent_path().string();
    const std::string locked = LockedFile(base, "locked.wav");
    EXPECT_FALSE(doc.MixdownAudio(1, 24, locked.c_str()));
    // The locked file still has its 3 bytes, so the refused mix did not cut or replace it.
    EXPECT_EQ(std::filesystem::file_size(locked), 3u);
    EXPECT_FALSE(doc.MixdownAudio(1, 24, LinkToFullDisk(base, "full.wav").c_str()));
    ASSERT_TRUE(doc.MixdownAudio(1, 24, out.c_str()));
    const Mixed mix = ReadMix(out);
    EXPECT_EQ(mix.info.frames, 44100);
    EXPECT_EQ(mix.info.channels, 2);
    EXPECT_EQ(mix.info.samplerate, 44100);
    EXPECT_EQ(mix.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The sound starts at layer frame 1 and keeps its channels apart.
    for (int64_t k : { 0, 1, 399, 1000, 44099 }) {
        EXPECT_NEAR(mix.Left(k), Saw(k), kQuantum) << k;
        EXPECT_NEAR(mix.Right(k), -Saw(k), kQuantum) << k;
    }
    // No partial file may remain beside the finished mix.
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

TEST(AudioMixdown, StereoPositionsFadeTheFarSide)
{
    SoundFolder folder;
    const std::string sound = folder.Path("dc.wav");
    // A constant sound makes every output sample the gain times 0.5, so one frame is enough to
    // read the gain of each side.
    WriteSound(sound, 44100, 1, 44100, [](int64_t, int32_t) { return 0.5f; });
    struct Case {
        float x;
        float left;
        float right;
    };
    // At x = 1 the left side has half its level, 0.25 out of 0.5, while the right keeps all of it.
    // At x = 3 the left side is silent and does not go below zero. The case of -1 is the mirror
    // image, and 0 leaves both sides full.
    const Case cases[] = { { 1, 0.25f, 0.5f }, { 3, 0, 0.5f }, { -1, 0.5f, 0.25f }, { 0, 0.5f, 0.5f } };
    for (const Case& c : cases) {
        VornDoc doc;
        AudioLayer* layer = AddAudio(doc, sound);
        // AddAudio switched positioning off, and without turning it back on the translation would
        // have no effect on the mix.
        layer->SetSpatialPositioning(true);
        layer->fTranslation.SetValue(0, QV_Vector3 { c.x, 0, 0 });
        const std::string out = folder.Path("pan.wav");
        ASSERT_TRUE(doc.MixdownAudio(1, 2, out.c_str()));
        const Mixed mix = ReadMix(out);
        ASSERT_GT(mix.info.frames, 100);
        EXPECT_NEAR(mix.Left(50), c.left, kQuantum) << c.x;
        EXPECT_NEAR(mix.Right(50), c.right, kQuantum) << c.x;
    }
}

TEST(AudioMixdown, LowRateMonoSoundFeedsBothSidesAtItsOwnPace)
{
    SoundFolder folder;
    const std::string sound = folder.Path("mono.wav");
    WriteSound(sound, 22050, 1, 22050, [](int64_t i, int32_t) { return Saw(i); });
    VornDoc doc;
    AddAudio(doc, sound);
    const std::string out = folder.Path("mix.wav");
    // Twelve frames at 24 a second are half a second, or 22,050 output samples, drawn from 11,025
    // samples of the sound.
    ASSERT_TRUE(doc.MixdownAudio(1, 12, out.c_str()));
    const Mixed mix = ReadMix(out);
    ASSERT_EQ(mix.info.frames, 22050);
    // Each source sample is used twice with no blending between neighbours: outputs 2 and 3 both
    // give sample 1. Outputs 799 and 800 straddle the sawtooth's drop from 0.398 to -0.4, where a
    // blended value would stand out.
    for (int64_t k : { 0, 1, 2, 3, 799, 800, 20001 }) {
        EXPECT_NEAR(mix.Left(k), Saw(k / 2), kQuantum) << k;
        EXPECT_NEAR(mix.Right(k), Saw(k / 2), kQuantum) << k;
    }
}

TEST(AudioMixdown, JumpRestartsAndSilentOrHiddenLayersStayOut)
{
    SoundFolder folder;
    const std::string sound = folder.Path("saw.wav");
    WriteSound(sound, 44100, 1, 44100 * 4, [](int64_t i, int32_t) { return Saw(i); });
    VornDoc doc;
    AudioLayer* layer = AddAudio(doc, sound);
    layer->fJumpToFrame.SetValue(49, 0);
    // Three more layers play the same sound but must not be heard: one at level zero, one hidden
    // and one marked as edit-only. Any of them in the mix would be added to the values checked
    // below.
    AudioLayer* muted = AddAudio(doc, sound);
    muted->fAudioLevel.SetValue(0, 0);
    AudioLayer* hidden = AddAudio(doc, sound);
    hidden->fVisible = false;
    AudioLayer* editOnly = AddAudio(doc, sound);
    editOnly->SetEditOnly(true);

    const std::string out = folder.Path("mix.wav");
    ASSERT_TRUE(doc.MixdownAudio(1, 60, out.c_str()));
    const Mixed mix = ReadMix(out);
    // Frame 49 starts at 2 s, sample 88,200.
    const int64_t restart = 88200;
    // Without the jump, sample 88,200 would be Saw(200), which is 0; after the restart it is
    // Saw(0), -0.4. The check after this loop looks at the sample just before, which must still
    // follow the old run.
    for (int64_t d : { 0, 1, 150, 3000 })
        EXPECT_NEAR(mix.Left(restart + d), Saw(d), kQuantum) << d;
    EXPECT_NEAR(mix.Left(restart - 1), Saw(restart - 1), kQuantum);
}

TEST(AudioMixdown, LoudSoundsTogetherAreHeldAtFullScale)
{
    // Two full-scale sounds sum to twice full scale: the 16-bit mix must hold the edge, never wrap
    // round to the other sign. A float sound's samples that are no number are silence.
    SoundFolder folder;
    const std::string sound = folder.Path("loud.wav");
    const auto loud = [](int64_t i, int32_t) { return std::sin(float(i) * 0.05f) * 0.999f; };
    WriteSound(sound, 44100, 1, 4410, loud);
    const std::string nan = folder.Path("nan.wav");
    // The file is stored as floats because a 16-bit sample cannot hold a NaN. The odd frames are
    // the ones without a number.
    WriteSound(nan, 44100, 1, 4410, [](int64_t i, int32_t) { return i % 2 ? NAN : 0.25f; }, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    VornDoc doc;
    AddAudio(doc, sound);
    AddAudio(doc, sound);
    const std::string out = folder.Path("mix.wav");
    ASSERT_TRUE(doc.MixdownAudio(1, 2, out.c_str()));
    const Mixed mix = ReadMix(out);
    ASSERT_GT(mix.info.frames, 3000);
    for (int64_t k = 0; k < 3000; k++) {
        // At k = 10 the sum is about 0.96 and passes through; at k = 31 it is nearly 2 and is held
        // at 1. The highest 16-bit value reads back one step below 1, which the tolerance covers.
        const float want = std::clamp(2 * loud(k, 0), -1.0f, 1.0f);
        // Each sound was stored in 16 bits: twice its step apart at most.
        ASSERT_NEAR(mix.Left(k), want, 2 * kQuantum) << k;
        ASSERT_NEAR(mix.Right(k), want, 2 * kQuantum) << k;
    }

    // A document of its own keeps the loud layers out, while the same output path is used again
    // and the earlier mix is replaced.
    VornDoc damaged;
    AddAudio(damaged, nan);
    ASSERT_TRUE(damaged.MixdownAudio(1, 2, out.c_str()));
    const Mixed quiet = ReadMix(out);
    ASSERT_GT(quiet.info.frames, 100);
    for (int64_t k = 0; k < 100; k++)
        ASSERT_NEAR(quiet.Left(k), k % 2 ? 0 : 0.25f, kQuantum) << k;
}

TEST(AudioMixdown, AtMostSixtyFourSourcesAreMixed)
{
    SoundFolder folder;
    const std::string sound = folder.Path("dc.wav");
    WriteSound(sound, 44100, 1, 4410, [](int64_t, int32_t) { return 0.01f; });
    VornDoc doc;
    for (int32_t i = 0; i < 66; i++)
        AddAudio(doc, sound);
    const std::string out = folder.Path("mix.wav");
    ASSERT_TRUE(doc.MixdownAudio(1, 1, out.c_str()));
    const Mixed mix = ReadMix(out);
    ASSERT_GT(mix.info.frames, 10);
    // 64 sources of 0.01 give 0.64, and all 66 would give 0.66, far outside the tolerance. That is
    // wider than kQuantum because the rounding of the source adds up: 0.01 is stored as 328/32768,
    // and 64 times that is 0.640625.
    EXPECT_NEAR(mix.Left(10), 0.64f, 0.001f);
}

TEST(AudioLayer, DrawsOnlyItsOriginAndIconWhileBeingEdited)
{
    const rgb_color white { 255, 255, 255, 255 };
    // Draws one layer on a white raster and returns how many pixels are no longer white. A null
    // current stands for the drawn layer itself being the current one. The document passed to Draw
    // is null, so drawing has to manage without one.
    auto changed = [&](VornLayer* current, int32_t mode) {
        QV_BaseImage image;
        image.Allocate(80, 60, 32);
        QV_PixelBuffer raster;
        image.GetPixelBuffer(raster);
        FillRaster(raster, white);
        XGraphics graphics;
        graphics.SetRaster(&raster);
        graphics.fZoom = 50;
        graphics.BeginDraw();
        AudioLayer layer;
        layer.fTranslation.SetValue(0, QV_Vector3 { 0.6f, 0.6f, 0 });
        layer.SetCurFrame(0);
        layer.Draw(nullptr, &graphics, nullptr, mode, current ? current : &layer, nullptr, nullptr);
        EXPECT_FALSE(graphics.fSmoothing);
        QV_Point origin;
        if (mode == DRAW_EDIT && !current && graphics.WorldToScreen(QV_Vector2 { 0.6f, 0.6f }, origin)) {
            // Drawn last, the icon's opaque pixels stand as they are, its centre on the origin.
            const QV_PixelBuffer* icon = GetResourceImage("audio_type");
            // The lambda returns a value, so an ASSERT cannot be used in it. The loops therefore
            // test the icon again and are skipped when it is missing.
            EXPECT_TRUE(icon && icon->pixels);
            int32_t opaque = 0;
            for (int32_t y = 0; icon && icon->pixels && y < icon->height; y++)
                for (int32_t x = 0; x < icon->width; x++) {
                    const uint8_t* from = icon->pixels + y * icon->rowBytes + x * 4;
                    const int32_t tx = origin.x - icon->width / 2 + x, ty = origin.y - icon->height / 2 + y;
                    // Pixels that are partly transparent mix with what lies beneath and cannot be
                    // compared byte for byte. Those that fall outside the raster were not drawn
                    // and must not be read.
                    if (from[3] != 255 || tx < 0 || ty < 0 || tx >= raster.width || ty >= raster.height)
                        continue;
                    opaque++;
                    EXPECT_EQ(std::memcmp(raster.pixels + ty * raster.rowBytes + tx * 4, from, 4), 0) << x << "," << y;
                }
            // Makes sure that enough pixels were compared, as the loop would also pass if it had
            // skipped them all.
            EXPECT_GT(opaque, 16);
        }
        // Matrices pushed while drawing must be popped again, or whatever is drawn next would be
        // displaced.
        EXPECT_EQ(graphics.fMatrixDepth, 0);
        int32_t count = 0;
        for (int32_t y = 0; y < raster.height; y++)
            for (int32_t x = 0; x < raster.width; x++)
                count += std::memcmp(raster.pixels + y * raster.rowBytes + x * 4, &white, 4) != 0;
        return count;
    };
    AudioLayer other;
    EXPECT_GT(changed(nullptr, DRAW_EDIT), 0);
    // Edit mode is not enough: with another layer current nothing is drawn. The loop after this
    // covers the reverse, a current layer in other modes.
    EXPECT_EQ(changed(&other, DRAW_EDIT), 0);
    for (int32_t mode : { DRAW_BELOW, DRAW_CURRENT, DRAW_QUICK_PREVIEW, DRAW_ONION })
        EXPECT_EQ(changed(nullptr, mode), 0) << mode;
}
