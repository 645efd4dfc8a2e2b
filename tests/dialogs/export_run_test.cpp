// The export run the export and batch windows drive: ffprobe and the SWF parsers judge its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../core/scratch_folder.h"
#include "audiolayer.h"
#include "export_formats.h"
#include "export_run.h"
#include "export_test_support.h"
#include "../lib_vorn/drawing_support.h"
#include "group_masks.h"
#include "image_format_registry.h"
#include "imagelayer.h"
#include "media_presence.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "png_codec.h"
#include "qv_baseimage.h"
#include "qv_filestream.h"
#include "qv_qt_movie_writer.h"
#include "render_settings.h"
#include "shape_style_factory.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_soft.h"
#include "swf.h"
#include "swf_check.h"
#include "vorndoc.h"
#include "write_failure.h"

namespace {

class ExportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImageFormatRegistry::Init();
        gQuickTimePresent = true;
        fMedia = HasProgram("ffprobe") && HasProgram("ffmpeg");
    }
    // Every movie writer that opens keeps its compression for the rest of the run: the next test
    // starts without it.
    void TearDown() override
    {
        delete gQtSettings;
        gQtSettings = nullptr;
    }
    // Runs the export to the end, or for that many steps; the run's finish result.
    bool Export(VornDoc& doc, RenderSettings& settings, int32_t steps = -1)
    {
        QV_BaseImage frame;
        ExportRun run(&doc, settings, &frame);
        EXPECT_TRUE(run.AllocateFrame());
        if (KindOfFormat(settings.fFormat) == ExportKind::Movie)
            EXPECT_EQ(run.OpenMovie(nullptr, true), 0);
        else if (KindOfFormat(settings.fFormat) == ExportKind::SWF)
            run.PrepareSWF();
        while ((steps < 0 || steps-- > 0) && run.Step()) {
        }
        EXPECT_FALSE(run.Failed()) << run.FailureText().CString();
        QV_String reason;
        const bool finished = run.Finish(true, reason);
        EXPECT_TRUE(finished) << reason.CString();
        return finished;
    }
    RenderSettings& Settings(int32_t format, int32_t start, int32_t end, const std::string& path)
    {
        fSettings.SetDefaults();
        fSettings.fFormat = format;
        fSettings.fStartFrame = start;
        fSettings.fEndFrame = end;
        fSettings.fPath = path.c_str();
        return fSettings;
    }
    // A document of shapes over frames 1 to 24 with a second of stereo 440 Hz tone on a sound layer.
    bool ToneDocument(VornDoc& doc, int32_t width, int32_t height)
    {
        const std::string tone = fFolder.File("tone.wav");
        if (RunProgram({ "ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2",
                           "-ar", "44100", tone },
                "", nullptr, 60000)
            != 0)
            return false;
        ShapeDocument(doc, width, height, 24, 1, 24);
        auto* audio = new AudioLayer;
        if (audio->SetAudioFile(tone.c_str()) != 0) {
            delete audio;
            return false;
        }
        doc.AddLayer(audio);
        return true;
    }
    int32_t Avi() const { return ExportWriterCount(); }
    int32_t Swf() const { return ExportWriterCount() + 2; }

    ScratchFolder fFolder;
    RenderSettings fSettings;
    bool fMedia = false;
};

TEST_F(ExportRunTest, HalfFrameRateHalvesRateAndFrames)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    VornDoc doc;
    ShapeDocument(doc, 64, 48, 24, 1, 25);
    const std::string path = fFolder.File("half.avi");
    RenderSettings& settings = Settings(Avi(), 1, 25, path);
    settings.fHalfFrameRate = true;
    ASSERT_TRUE(Export(doc, settings));
    EXPECT_EQ(Probe(path, "v:0", "nb_read_frames"), "12");
    EXPECT_EQ(Probe(path, "v:0", "r_frame_rate"), "12/1");
    EXPECT_EQ(Probe(path, "v:0", "width"), "64");
}

TEST_F(ExportRunTest, SoundOnlyWhenTheExportStartsAtTheDocumentsStart)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    VornDoc doc;
    ASSERT_TRUE(ToneDocument(doc, 64, 48));

    const std::string whole = fFolder.File("whole.avi");
    ASSERT_TRUE(Export(doc, Settings(Avi(), 1, 24, whole)));
    EXPECT_EQ(Probe(whole, "a:0", "sample_rate"), "44100");
    EXPECT_EQ(Probe(whole, "a:0", "channels"), "2");

    const std::string later = fFolder.File("later.avi");
    ASSERT_TRUE(Export(doc, Settings(Avi(), 5, 24, later)));
    EXPECT_EQ(Probe(later, "v:0", "nb_read_frames"), "20");
    EXPECT_EQ(Probe(later, "a:0", "sample_rate"), "");
}

// A disk that fills while the sound is mixed, the movie's frames already down: the movie may stand,
// but the run never says done without its sound. Whatever the limit, either no movie is left or a
// whole one (ffprobe reads every frame) with words that say the sound is missing from it.
TEST_F(ExportRunTest, AMovieWhoseSoundCouldNotBeWrittenIsNotSaidDone)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    VornDoc doc;
    ASSERT_TRUE(ToneDocument(doc, 32, 24));
    // The mix of one second is 176,444 bytes; the movie's frames come to less than the middle
    // limits, more than the first ones.
    bool movieLeft = false;
    for (const long limit : { 0L, 1L, 4096L, 44L + 88200L, 176444L - 4096L, 176443L }) {
        SCOPED_TRACE(limit);
        const std::string path = fFolder.File("sound" + std::to_string(limit) + ".avi");
        const std::string said = WithFileSizeLimit(limit, [&] {
            QV_BaseImage frame;
            ExportRun run(&doc, Settings(Avi(), 1, 24, path), &frame);
            if (!run.AllocateFrame() || run.OpenMovie(nullptr, true) != 0)
                return std::string("not opened: ") + run.MovieFailure().CString();
            while (run.Step()) { }
            QV_String reason;
            const bool finished = run.Finish(true, reason) && !run.Failed();
            return std::string(finished ? "done: " : "failed: ") + reason.CString();
        });
        EXPECT_EQ(said.rfind("done: ", 0), std::string::npos) << said;
        if (std::filesystem::exists(path)) {
            movieLeft = true;
            EXPECT_NE(said.find("written without its sound"), std::string::npos) << said;
            EXPECT_NE(said.find("larger than the system lets a file grow"), std::string::npos) << said;
            EXPECT_EQ(Probe(path, "v:0", "nb_read_frames"), "24");
            EXPECT_EQ(Probe(path, "a:0", "sample_rate"), "");
        }
    }
    // The sound, not the movie, met the full disk at some limit.
    EXPECT_TRUE(movieLeft);
}

// A movie's sound track goes into an exported movie as loudly as the same file on an audio
// layer, and at the movie layer's speed.
TEST_F(ExportRunTest, MovieLayerSoundReachesAviAndMov)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    const std::string clip = fFolder.File("clip.mov");
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=24:duration=2", "-f",
                             "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-ar", "44100", "-c:v",
                             "mjpeg", "-c:a", "pcm_s16le", clip },
                  "", nullptr, 60000),
        0);
    enum class Source { Audio, Movie, SlowMovie };
    const auto exportWith = [&](Source source, int32_t format, const std::string& name) {
        VornDoc doc;
        ShapeDocument(doc, 64, 48, 24, 1, 24);
        if (source == Source::Audio) {
            auto* audio = new AudioLayer;
            EXPECT_EQ(audio->SetAudioFile(clip.c_str()), 0);
            doc.AddLayer(audio);
        } else {
            auto* movie = new ImageLayer;
            EXPECT_TRUE(movie->SetSourceImage(clip.c_str()));
            doc.AddLayer(movie);
            if (source == Source::SlowMovie) {
                movie->LoadMedia(32);
                movie->SetMovieFps(12);
                EXPECT_FLOAT_EQ(movie->PlaybackRate(), 0.5f);
            }
        }
        const std::string path = fFolder.File(name);
        EXPECT_TRUE(Export(doc, Settings(format, 1, 24, path)));
        return path;
    };
    for (const int32_t format : { Avi(), Avi() + 1 }) {
        const char* extension = format == Avi() ? ".avi" : ".mov";
        SCOPED_TRACE(extension);
        const std::string audio = exportWith(Source::Audio, format, std::string("audio") + extension);
        const std::string movie = exportWith(Source::Movie, format, std::string("movie") + extension);
        const std::string slow = exportWith(Source::SlowMovie, format, std::string("slow") + extension);
        EXPECT_EQ(Probe(movie, "a:0", "sample_rate"), "44100");
        EXPECT_EQ(Probe(movie, "a:0", "channels"), "2");
        const double reference = AudioMeasure(audio, "volumedetect", "mean_volume");
        ASSERT_GT(reference, -30.0);
        EXPECT_NEAR(AudioMeasure(movie, "volumedetect", "mean_volume"), reference, 0.5);
        EXPECT_NEAR(AudioMeasure(slow, "volumedetect", "mean_volume"), reference, 0.5);
        // The tone crosses zero as often as the reference, or half as often at half speed.
        const double crossings = AudioMeasure(audio, "astats", "Zero crossings rate");
        EXPECT_NEAR(AudioMeasure(movie, "astats", "Zero crossings rate"), crossings, crossings * 0.02);
        EXPECT_NEAR(AudioMeasure(slow, "astats", "Zero crossings rate"), crossings / 2, crossings * 0.02);
    }
}

// A document read from its file, as Batch Export reads it, whose movie layer names the movie as
// its sound: the movie's sound goes into every movie kind as loudly as the same file on an audio
// layer.
TEST_F(ExportRunTest, AReadMovieLayersSoundReachesEveryMovie)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    const std::string clip = fFolder.File("clip.mp4");
    ASSERT_EQ(
        RunProgram({ "ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=24:duration=2",
                       "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-c:v", "mpeg4",
                       "-c:a", "aac", clip },
            "", nullptr, 60000),
        0);
    const auto exportOf
        =
            [&](const char* layer, int32_t format, const std::string& name) {
                const std::string docPath = fFolder.File(name + ".txt");
                std::ofstream(docPath)
                    << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 24\n"
                       "fps 24\n"
                    << layer << "\naudio_file \"clip.mp4\"\n}\n";
                QV_FileStream stream;
                EXPECT_EQ(stream.Open(docPath.c_str(), true), 0);
                VornDoc doc(&stream);
                EXPECT_FALSE(doc.fReadFailed) << stream.fError.CString();
                doc.SetPath(docPath.c_str());
                const std::string path = fFolder.File(name);
                EXPECT_TRUE(Export(doc, Settings(format, 1, 24, path)));
                return path;
            };
    for (const int32_t format : { Avi(), Avi() + 1 }) {
        const std::string extension = format == Avi() ? ".avi" : ".mov";
        SCOPED_TRACE(extension);
        const std::string audio = exportOf("layer_type 9\n{", format, "audio" + extension);
        const std::string movie
            = exportOf("layer_type 2\n{\nimage \"clip.mp4\"", format, "movie" + extension);
        const double reference = AudioMeasure(audio, "volumedetect", "mean_volume");
        ASSERT_GT(reference, -30.0);
        EXPECT_NEAR(AudioMeasure(movie, "volumedetect", "mean_volume"), reference, 0.5);
    }
}

TEST_F(ExportRunTest, AStoppedExportLeavesAShorterFinishedMovie)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    VornDoc doc;
    ShapeDocument(doc, 64, 48, 24, 1, 2000);
    const std::string path = fFolder.File("stopped.avi");
    ASSERT_TRUE(Export(doc, Settings(Avi(), 1, 2000, path), 40));
    const int frames = std::atoi(Probe(path, "v:0", "nb_read_frames").c_str());
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 2000);
}

// An SWF movie is at most 1024 pixels on its longer side: a larger frame is scaled down, after
// Half size, and the movie's words say so; one within the bound says nothing of its size.
TEST_F(ExportRunTest, SwfFramesAreClampedTo1024AfterHalvingAndSaySo)
{
    struct Case {
        bool halfSize;
        int width, height;
        const char* said;
    };
    for (const Case& c : { Case { false, 1024, 768, "the frame's size of 2000 x 1500 pixels (an SWF movie is at most "
                                                    "1024 pixels on its longer side: this one is 1024 x 768)" },
             Case { true, 1000, 750, nullptr } }) {
        SCOPED_TRACE(c.width);
        VornDoc doc;
        ShapeDocument(doc, 2000, 1500, 24, 1, 3);
        doc.AddLayer(new MeshLayer);
        const std::string path = fFolder.File(c.halfSize ? "half.swf" : "full.swf");
        RenderSettings& settings = Settings(Swf(), 1, 3, path);
        settings.fHalfSize = c.halfSize;
        QV_BaseImage frame;
        ExportRun run(&doc, settings, &frame);
        ASSERT_TRUE(run.AllocateFrame());
        run.PrepareSWF();
        while (run.Step()) {
        }
        QV_String reason;
        ASSERT_TRUE(run.Finish(true, reason)) << reason.CString();
        const std::string leftOut = run.LeftOut().CString();
        if (c.said)
            EXPECT_NE(leftOut.find(c.said), std::string::npos) << leftOut;
        else
            EXPECT_EQ(leftOut.find("size"), std::string::npos) << leftOut;
        SwfReadMovie movie;
        ReadJudgedSwf(path, movie);
        EXPECT_TRUE(movie.fCompressed);
        EXPECT_EQ(movie.fSize.fXMax - movie.fSize.fXMin, c.width * 20);
        EXPECT_EQ(movie.fSize.fYMax - movie.fSize.fYMin, c.height * 20);
        EXPECT_EQ(movie.fFrames, 3);
        EXPECT_EQ(movie.fRate, 24 * 256);
    }
}

namespace {

// A second of 16-bit mono silence as a WAV file.
void WriteWav(const std::string& path)
{
    constexpr uint32_t kRate = 22050;
    std::ofstream out(path, std::ios::binary);
    const auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++)
            out.put(char(value >> (8 * i)));
    };
    out << "RIFF";
    le(36 + kRate * 2, 4);
    out << "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(kRate, 4), le(kRate * 2, 4), le(2, 2), le(16, 2);
    out << "data";
    le(kRate * 2, 4);
    for (uint32_t i = 0; i < kRate; i++)
        le(0, 2);
}

} // namespace

// What an SWF movie cannot carry is said layer by layer once it is saved: a group's mask, a WAV
// sound (swf-parser finds no sound in the file), the shape effects other than a gradient of
// stops, a layer's effects and blend mode, a 3D layer, a GIF picture. A movie that lost nothing
// says nothing.
TEST_F(ExportRunTest, AnSwfMovieSaysWhatItsLayersLostInIt)
{
    RegisterShapeStyles();
    const auto exported = [&](VornDoc& doc, const std::string& path) {
        QV_BaseImage frame;
        ExportRun run(&doc, Settings(Swf(), 1, 3, path), &frame);
        EXPECT_TRUE(run.AllocateFrame());
        run.PrepareSWF();
        while (run.Step()) {
        }
        QV_String reason;
        EXPECT_TRUE(run.Finish(true, reason)) << reason.CString();
        return std::string(run.LeftOut().CString());
    };
    // A mask that shows everything, which no layer takes from, draws as the movie does.
    VornDoc plain;
    ShapeDocument(plain, 320, 240, 24, 1, 3);
    auto* group = new GroupLayer;
    group->SetName("Open");
    group->fGroupMask = GROUP_MASK_SHOW_ALL;
    for (float x : { -0.5f, 0.0f }) {
        auto* square = new MeshLayer;
        AddSquare(square->fMesh, x, -0.5f, x + 0.5f, 0.5f, rgb_color { 200, 0, 0, 255 });
        group->AddLayer(square);
    }
    plain.AddLayer(group);
    EXPECT_EQ(exported(plain, fFolder.File("plain.swf")), "");

    VornDoc doc;
    ShapeDocument(doc, 320, 240, 24, 1, 3);
    doc.fNoiseGrain = 10;
    AddMaskedGroup(doc);
    // Three of the four shapes keep their gradients of stops, one of them from its second slot
    // under a halo; the other two effects are lost.
    auto* sky = new MeshLayer;
    sky->SetName("Sky");
    M_ShapeStyle* const effects[4][2] = { { new SS_Gradient2, nullptr }, { new SS_Soft, nullptr },
        { new SS_Halo, new SS_Gradient2 }, { new SS_Gradient2, nullptr } };
    for (int32_t i = 0; i < 4; i++) {
        const int32_t shape = AddSquare(sky->fMesh, -1 + 0.5f * float(i), -1, -0.6f + 0.5f * float(i), 0,
            rgb_color { 0, 0, 200, 255 });
        sky->fMesh.fShapes[shape]->fMyStyle.fEffects[0] = effects[i][0];
        sky->fMesh.fShapes[shape]->fMyStyle.fEffects[1] = effects[i][1];
    }
    doc.AddLayer(sky);
    // A layer whose blur, shadow, multiply blending and motion blur the movie leaves out.
    auto* soft = new MeshLayer;
    soft->SetName("Soft");
    AddSquare(soft->fMesh, 0, 0, 0.5f, 0.5f, rgb_color { 0, 200, 0, 255 });
    soft->fBlur.SetValue(0, 0.02f);
    soft->fLayerShadow.SetValue(0, true);
    soft->SetBlendingMode(BM_MULTIPLY);
    soft->fMotionBlur.SetValue(0, true);
    doc.AddLayer(soft);
    auto* cube = new Mesh3DLayer;
    cube->SetName("Cube");
    doc.AddLayer(cube);
    // The smallest GIF: one white pixel.
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x2C,
        0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B };
    const std::string gifPath = fFolder.File("anim.gif");
    std::ofstream(gifPath, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof(gif));
    auto* anim = new ImageLayer;
    anim->SetName("Anim");
    anim->SetSourceImage(gifPath.c_str());
    doc.AddLayer(anim);
    const std::string wav = fFolder.File("silence.wav");
    WriteWav(wav);
    auto* audio = new AudioLayer;
    audio->SetName("Tone");
    ASSERT_EQ(audio->SetAudioFile(wav.c_str()), 0);
    doc.AddLayer(audio);
    const std::string path = fFolder.File("lossy.swf");
    const std::string leftOut = exported(doc, path);
    EXPECT_EQ(leftOut.rfind("The SWF movie left out the ", 0), 0u) << leftOut;
    for (const char* what : { "the noise grain of the document", "the mask of the group \"Masked\" (it plays unmasked)",
             "the shape effects Soft Edge and Halo of 2 of the 4 shapes of the layer \"Sky\"",
             "the blur, shadow, motion blur and blend mode (Multiply) of the layer \"Soft\"",
             "the 3D layer \"Cube\" (an SWF movie carries no 3D layers)",
             "the picture of the image layer \"Anim\" (an SWF movie carries JPEG and PNG pictures only)",
             "the sound of the audio layer \"Tone\" (an SWF movie carries MP3 sound only)" })
        EXPECT_NE(leftOut.find(what), std::string::npos) << what << "\n" << leftOut;
    SwfReadMovie movie;
    ReadJudgedSwf(path, movie);
    const SwfJudgement judged = JudgeSwf(path);
    if (!judged.fSkipped) {
        EXPECT_EQ(judged.fText.find("soundhead"), std::string::npos) << judged.fText;
    }
}

// Half size keeps a side of one pixel: a document the project settings take exports at half
// size too. ffprobe judges the pictures' sizes.
TEST_F(ExportRunTest, HalfSizeKeepsAtLeastOnePixelASide)
{
    if (!fMedia)
        GTEST_SKIP() << "ffprobe is not installed";
    struct Case {
        int32_t width, height;
        const char* size;
    };
    for (const Case& c : { Case { 1, 1, "1x1" }, Case { 3, 1, "1x1" }, Case { 1, 5, "1x2" }, Case { 9, 4, "4x2" } }) {
        SCOPED_TRACE(c.size);
        VornDoc doc;
        ShapeDocument(doc, c.width, c.height, 24, 1, 1);
        doc.AddLayer(new MeshLayer);
        const std::string folder = fFolder.File(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::filesystem::create_directory(folder);
        RenderSettings& settings = Settings(PngWriterIndex, 1, 1, folder + "/out.png");
        settings.fHalfSize = true;
        ASSERT_TRUE(Export(doc, settings));
        const std::string picture = folder + "/out0001.png";
        EXPECT_EQ(Probe(picture, "v:0", "width") + "x" + Probe(picture, "v:0", "height"), c.size);
    }
}

// PNG pictures keep their transparency where the movie shows the document's background colour,
// and the export says so; ImageMagick reads a transparent corner and the opaque square.
TEST_F(ExportRunTest, PngPicturesSayTheyLeaveOutTheBackgroundColour)
{
    if (!HasProgram("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    VornDoc doc;
    ShapeDocument(doc, 32, 24, 24, 1, 1);
    doc.fBackColor = { 255, 255, 255, 255 };
    auto* square = new MeshLayer;
    AddSquare(square->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 200, 0, 0, 255 });
    doc.AddLayer(square);
    QV_BaseImage frame;
    ExportRun run(&doc, Settings(PngWriterIndex, 1, 1, fFolder.File("white.png")), &frame);
    ASSERT_TRUE(run.AllocateFrame());
    while (run.Step()) {
    }
    QV_String reason;
    ASSERT_TRUE(run.Finish(true, reason)) << reason.CString();
    EXPECT_STREQ(run.LeftOut().CString(),
        "The PNG pictures keep their transparency: where no layer covers the frame they are transparent, not the "
        "document's background colour.");
    const std::string command
        = "identify -format '%[pixel:p{0,0}] %[pixel:p{16,12}]' '" + fFolder.File("white0001.png") + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    EXPECT_EQ(out, "srgba(0,0,0,0) srgba(200,0,0,1)") << out;

    // A movie has the colour: nothing to say.
    VornDoc swf;
    ShapeDocument(swf, 32, 24, 24, 1, 1);
    QV_BaseImage swfFrame;
    ExportRun movie(&swf, Settings(Swf(), 1, 1, fFolder.File("white.swf")), &swfFrame);
    ASSERT_TRUE(movie.AllocateFrame());
    movie.PrepareSWF();
    while (movie.Step()) {
    }
    ASSERT_TRUE(movie.Finish(true, reason)) << reason.CString();
    EXPECT_STREQ(movie.LeftOut().CString(), "");
}

TEST_F(ExportRunTest, AnSwfMovieOutOfIdsStopsAtOnceWithTheReasonAndLeavesNoFile)
{
    VornDoc doc;
    ShapeDocument(doc, 32, 24, 24, 1, 50);
    const std::string path = fFolder.File("full.swf");
    QV_BaseImage frame;
    ExportRun run(&doc, Settings(Swf(), 1, 50, path), &frame);
    ASSERT_TRUE(run.AllocateFrame());
    run.PrepareSWF();
    // As if one earlier frame had used up the 16-bit character ids.
    SWFMovie movie = run.fSettings.fSWFMovie;
    std::vector<SWFDisplayItem> items;
    for (int i = 0; i < 65536; ++i) {
        SWFShape shape = newSWFShape();
        items.push_back(SWFMovie_add(movie, shape));
        destroySWFShape(shape);
        if (i % 4096 == 4095) {
            SWFMovie_nextFrame(movie);
            for (SWFDisplayItem item : items)
                SWFMovie_remove(movie, item);
            items.clear();
        }
    }
    while (run.Step()) {
    }
    EXPECT_TRUE(run.Failed());
    EXPECT_EQ(run.OutputFrame(), 1);
    EXPECT_NE(std::string(run.FailureText().CString()).find("65,535 characters"), std::string::npos)
        << run.FailureText().CString();
    QV_String reason;
    EXPECT_FALSE(run.Finish(false, reason));
    EXPECT_NE(std::string(reason.CString()).find("65,535 characters"), std::string::npos) << reason.CString();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Every output of an export goes through the program's file writer: onto a full disk each says
// the reason in a person's words, once, and the link to the disk is left as it was.
TEST_F(ExportRunTest, EveryOutputSaysTheFileWritersReasonOnce)
{
    VornDoc doc;
    ShapeDocument(doc, 32, 24, 24, 1, 3);
    struct Road {
        const char* name;
        int32_t format;
        const char* file;
    };
    const Road roads[] = {
        { "png", PngWriterIndex, "out0001.png" },
        { "psd", kRenderFormatPSD, "out0001.psd" },
        { "avi", Avi(), "out.avi" },
        { "mov", Avi() + 1, "out.mov" },
        { "swf", Swf(), "out.swf" },
    };
    const std::string why = "there is no room left on the disk";
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const ExportKind kind = KindOfFormat(road.format);
        if (kind == ExportKind::Movie && !fMedia)
            continue;
        const std::string link = LinkToFullDisk(fFolder.Path(), road.file);
        ASSERT_FALSE(link.empty());
        const std::string path = fFolder.File(std::string("out.") + (std::strchr(road.file, '.') + 1));
        QV_BaseImage frame;
        ExportRun run(&doc, Settings(road.format, 1, 3, path), &frame);
        ASSERT_TRUE(run.AllocateFrame());
        std::string said;
        if (kind == ExportKind::Movie && run.OpenMovie(nullptr, true) != 0) {
            said = run.MovieFailure().CString();
        } else {
            if (kind == ExportKind::SWF)
                run.PrepareSWF();
            while (run.Step()) { }
            if (run.Failed())
                said = run.FailureText().CString();
            QV_String reason;
            EXPECT_FALSE(run.Finish(false, reason) && said.empty());
            if (said.empty())
                said = reason.CString();
        }
        EXPECT_NE(said.find(why), std::string::npos) << said;
        EXPECT_EQ(said.find(why), said.rfind(why)) << said;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
}

TEST_F(ExportRunTest, AJobThatFailsIsToldFromOneThatCompleted)
{
    VornDoc doc;
    ShapeDocument(doc, 32, 32, 24, 1, 3);
    QV_BaseImage frame;
    ExportRun run(&doc, Settings(PngWriterIndex, 1, 3, "/nonexistent-folder/x/frame.png"), &frame);
    ASSERT_TRUE(run.AllocateFrame());
    while (run.Step()) {
    }
    EXPECT_TRUE(run.Failed());
    EXPECT_FALSE(run.FailureText().IsEmpty());
}

TEST_F(ExportRunTest, PreDrawLoadsThePicturesAtTheStartFrameAndLeavesTheFrameAndQuality)
{
    uint8_t pixels[4 * 6 * 4] = {};
    QV_PixelBuffer raster;
    raster.pixels = pixels;
    raster.width = 4;
    raster.height = 6;
    raster.depth = 32;
    raster.bytesPerPixel = 4;
    raster.rowBytes = 16;
    const std::string picture = fFolder.File("picture.png");
    ASSERT_TRUE(WritePng(picture.c_str(), raster));
    VornDoc doc;
    ShapeDocument(doc, 32, 24, 24, 1, 10);
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    ASSERT_TRUE(layer->SetSourceImage(picture.c_str()));
    doc.SetCurFrame(7);
    const int32_t quality = ViewQualityFlags();
    QV_BaseImage frame;
    ExportRun run(&doc, Settings(Avi(), 3, 10, fFolder.File("movie.avi")), &frame);
    ASSERT_TRUE(run.AllocateFrame());
    ASSERT_EQ(layer->PixelWidth(), -1);
    run.PreDraw();
    EXPECT_EQ(layer->PixelWidth(), 4);
    EXPECT_EQ(layer->PixelHeight(), 6);
    EXPECT_EQ(doc.CurFrame(), 7);
    EXPECT_EQ(ViewQualityFlags(), quality);
}

TEST(CopyDocument, RendersWhatTheDocumentWasWhenCopied)
{
    VornDoc doc;
    ShapeDocument(doc, 30, 20, 12, 1, 5);
    VornDoc* copy = CopyDocument(&doc);
    ASSERT_NE(copy, nullptr);
    doc.fWidth = 99;
    EXPECT_EQ(copy->Width(), 30);
    EXPECT_EQ(copy->Fps(), 12);
    EXPECT_EQ(copy->fEndFrame, 5);
    delete copy;
}

} // namespace
