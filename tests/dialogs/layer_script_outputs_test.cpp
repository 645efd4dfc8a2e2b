// Layer scripts in every output: the export window's movies, the batch export's pictures and
// render_frames give the same frames of a document whose scripts turn a layer, move a layer's
// points and change a shape's style. ImageMagick judges the frames, ffmpeg takes the movies apart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../core/scratch_folder.h"
#include "../lib_vorn/drawing_support.h"
#include "anim_wnd.h"
#include "export_formats.h"
#include "export_run.h"
#include "export_test_support.h"
#include "image_format_registry.h"
#include "layer_script_runner.h"
#include "layer_script_trust.h"
#include "media_presence.h"
#include "meshlayer.h"
#include "plat_pump.h"
#include "qv_avi_writer.h"
#include "qv_filestream.h"
#include "qv_message.h"
#include "qv_qt_movie_writer.h"
#include "render_settings.h"
#include "scoped_env.h"
#include "script_registry.h"
#include "vorn_module.h"
#include "vorndoc.h"
#include "window_test_support.h"

namespace {

constexpr int32_t kFrames = 18;

// The document as the batch export reads it.
VornDoc* ReadProject(const std::string& path)
{
    QV_FileStream stream;
    if (stream.Open(path.c_str(), true) != 0)
        return nullptr;
    auto* document = new VornDoc(&stream);
    if (document->fReadFailed) {
        delete document;
        return nullptr;
    }
    document->SetPath(path.c_str());
    return document;
}

// The program's script host, in which the document's layer scripts run.
struct ScriptHost {
    QV_Message settings;
    ScriptRegistry registry { &settings, OpenVornModule };
    LayerScriptRunner runner { registry };
};

class LayerScriptOutputsTest : public WindowTest {
protected:
    void SetUp() override
    {
        for (const char* program : { "ffmpeg", "compare", "convert" }) {
            if (!HasProgram(program))
                GTEST_SKIP() << program << " is not installed";
        }
        WindowTest::SetUp();
        ImageFormatRegistry::Init();
        gQuickTimePresent = true;
        std::filesystem::create_directories(fFolder.File("bin"));
        fFolder.Put("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + fFolder.File("opened.txt") + "'\n");
        std::filesystem::permissions(fFolder.File("bin/xdg-open"), std::filesystem::perms::owner_all);
        fPath = std::make_unique<ScopedEnv>("PATH", (fFolder.File("bin") + ":" + std::getenv("PATH")).c_str());
        fHost = std::make_unique<ScriptHost>();
        fDocument = WriteDocument();
        // The document's scripts are the test's own.
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
    }
    void TearDown() override
    {
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
        delete gQtSettings;
        gQtSettings = nullptr;
        fHost.reset();
        WindowTest::TearDown();
    }

    // Three squares, each with a script: one turns its layer (a channel's value), one moves a
    // point of its square, one widens its square's outline (a style). Each sets what its frame
    // gives, as a script run at every redraw must.
    std::string WriteDocument()
    {
        const char* scripts[][2] = {
            { "turn.lua", "function LayerScript(si)\n"
                          "  si.layer.fRotationZ.value = math.rad(40) * math.sin(2 * math.pi * si.frame / 24)\n"
                          "end\n" },
            { "points.lua", "function LayerScript(si)\n"
                            "  si:Mesh():Point(0).fPos.x = -0.25 - 0.04 * si.frame\n"
                            "end\n" },
            { "style.lua", "function LayerScript(si)\n"
                           "  si:Mesh():Shape(0).fMyStyle.fLineWidth = 0.004 * si.frame\n"
                           "end\n" },
        };
        VornDoc doc;
        ShapeDocument(doc, 160, 120, 24, 1, kFrames);
        const float left[] = { -1.0f, -0.25f, 0.5f };
        for (int32_t i = 0; i < 3; i++) {
            auto* layer = new MeshLayer;
            AddSquare(layer->fMesh, left[i], -0.25f, left[i] + 0.45f, 0.25f,
                rgb_color { uint8_t(250 - 100 * i), uint8_t(60 * i), 40, 255 }, rgb_color { 0, 0, 0, 255 }, 0.01f);
            const std::string script = fFolder.File(scripts[i][0]);
            std::ofstream(script) << scripts[i][1];
            EXPECT_TRUE(layer->SetLayerScript(script.c_str()));
            doc.AddLayer(layer);
        }
        const std::string path = fFolder.File("scripted.celv");
        doc.SetPath(path.c_str());
        EXPECT_EQ(doc.Save(nullptr), 0);
        return path;
    }

    // The document's frames as numbered PNG pictures through an export run on a document read
    // from its file, as the batch export renders them.
    void BatchPictures(const std::string& pattern)
    {
        std::unique_ptr<VornDoc> doc(ReadProject(fDocument));
        ASSERT_TRUE(doc);
        RenderSettings settings;
        settings.fFormat = PngWriterIndex;
        settings.fStartFrame = 1;
        settings.fEndFrame = kFrames;
        settings.fPath = pattern.c_str();
        QV_BaseImage frame;
        ExportRun run(doc.get(), settings, &frame);
        ASSERT_TRUE(run.AllocateFrame());
        while (run.Step()) { }
        EXPECT_FALSE(run.Failed()) << run.FailureText().CString();
    }

    // The movie that File > Export Animation writes from the open document: the export window
    // on its copy, its thread to the end.
    void ExportWindowMovie(VornDoc* open, int32_t format, const std::string& path)
    {
        auto* settings = new RenderSettings();
        settings->fFormat = format;
        settings->fStartFrame = 1;
        settings->fEndFrame = kFrames;
        settings->fPath = path.c_str();
        auto* window = new AnimWnd(open, settings, nullptr, 100, 100, 100 + 160, 100 + 140);
        const QV_Wnd::Watch watch(window);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!watch.Gone() && std::chrono::steady_clock::now() < end)
            PlatPumpMessageWithin(20);
        ASSERT_TRUE(watch.Gone()) << "the export window did not close by itself";
    }

    // The movie's frames as numbered PNG pictures.
    void Frames(const std::string& movie, const std::string& pattern)
    {
        ASSERT_EQ(RunProgram({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, pattern }, "", nullptr, 60000),
            0);
    }

    // The picture over the document's background: the numbered PNG pictures keep the
    // transparency that a movie's frames fill.
    std::string Flat(const std::string& picture)
    {
        const std::string flat = picture + "-flat.png";
        EXPECT_EQ(RunProgram({ "convert", picture, "-background", "rgb(40,90,200)", "-flatten", flat }, "", nullptr), 0);
        return flat;
    }
    // Pixels of two pictures that differ by more than the fuzz.
    long Differing(const std::string& a, const std::string& b, const char* fuzz = "3%")
    {
        const std::string count = fFolder.File("count.txt");
        RunProgram({ "sh", "-c",
                       "compare -metric AE -fuzz " + std::string(fuzz) + " '" + a + "' '" + b + "' null: 2>'" + count
                           + "'" },
            "", nullptr);
        return std::atol(fFolder.Get("count.txt").c_str());
    }

    static std::string Numbered(const std::string& stem, int32_t frame, const char* from = "")
    {
        char name[32];
        std::snprintf(name, sizeof name, "%04d", frame);
        return stem + from + name + ".png";
    }

    ScratchFolder fFolder;
    std::unique_ptr<ScopedEnv> fPath;
    std::unique_ptr<ScriptHost> fHost;
    std::string fDocument;
};

TEST_F(LayerScriptOutputsTest, MoviesBatchPicturesAndRenderFramesShowTheSameScriptedFrames)
{
    std::filesystem::create_directories(fFolder.File("batch"));
    BatchPictures(fFolder.File("batch/shot.png"));
    // The scripts make every frame its own: frames 1, 6 and 18 differ plainly.
    const std::string batch = fFolder.File("batch/shot");
    ASSERT_TRUE(std::filesystem::exists(Numbered(batch, 1))) << "no pictures";
    EXPECT_GT(Differing(Numbered(batch, 1), Numbered(batch, 6)), 300);
    EXPECT_GT(Differing(Numbered(batch, 6), Numbered(batch, 18)), 300);

    // render_frames, as the tests and the library's thumbnails use it.
    std::filesystem::create_directories(fFolder.File("tool"));
    ASSERT_EQ(RunProgram({ CELVANE_RENDER_FRAMES, fDocument, "1", std::to_string(kFrames), fFolder.File("tool/shot.png"), "--allow-scripts" },
                  "", nullptr, 120000),
        0);

    // The export window on the open document, which stands at its last frame, as the editor
    // leaves it after playing; AVI uncompressed and QuickTime PNG keep every pixel.
    std::unique_ptr<VornDoc> open(ReadProject(fDocument));
    ASSERT_TRUE(open);
    open->SetCurFrame(kFrames);
    gAviOptionsValid = false;
    // The compression a writer opened before stored is replaced, not lost.
    QtCompression png = CurrentQtCompression(3);
    png.fCodec = FourCharCode("png ");
    delete gQtSettings;
    gQtSettings = new QtCompression(png);
    for (int32_t kind = 0; kind < ExportMovieKindCount(); kind++) {
        const std::string name = kind == 0 ? "anim.avi" : "anim.mov";
        SCOPED_TRACE(name);
        const std::string movie = fFolder.File(name);
        ExportWindowMovie(open.get(), ExportWriterCount() + kind, movie);
        if (HasFatalFailure())
            return;
        const std::string stem = fFolder.File(name + "-");
        Frames(movie, stem + "%04d.png");
        for (int32_t frame = 1; frame <= kFrames; frame++) {
            SCOPED_TRACE(frame);
            const std::string picture = Flat(Numbered(batch, frame));
            EXPECT_LE(Differing(picture, Numbered(stem, frame)), 20);
            EXPECT_LE(Differing(picture, Flat(Numbered(fFolder.File("tool/shot"), frame))), 20);
        }
    }
}

// Frame 0 is drawn with its scripts by every output, as the editor draws it: a document read from
// its file stands at frame 0 without its layers having been set there. The script moves its square
// the same at every frame, so frame 0 must look as frame 1 does, and not as the unscripted square.
TEST_F(LayerScriptOutputsTest, FrameZeroIsDrawnWithItsScriptsInEveryOutput)
{
    const std::string script = fFolder.File("lift.lua");
    std::ofstream(script) << "function LayerScript(si)\n  si.layer.fTranslation.value.y = 0.4\nend\n";
    const std::string document = fFolder.File("lift.celv");
    {
        VornDoc doc;
        ShapeDocument(doc, 160, 120, 24, 0, 1);
        auto* layer = new MeshLayer;
        AddSquare(layer->fMesh, -0.3f, -0.3f, 0.3f, 0.3f, rgb_color { 230, 40, 40, 255 }, rgb_color { 0, 0, 0, 255 },
            0.01f);
        ASSERT_TRUE(layer->SetLayerScript(script.c_str()));
        doc.AddLayer(layer);
        doc.SetPath(document.c_str());
        ASSERT_EQ(doc.Save(nullptr), 0);
    }
    const auto renderFrames = [&](const std::string& out, bool scripts) {
        std::vector<std::string> command { CELVANE_RENDER_FRAMES, document, "0", "1", out };
        if (scripts)
            command.push_back("--allow-scripts");
        ASSERT_EQ(RunProgram(command, "", nullptr, 120000), 0);
    };
    for (const char* folder : { "plain", "tool", "batch", "movie" })
        std::filesystem::create_directories(fFolder.File(folder));
    renderFrames(fFolder.File("plain/shot.png"), false);
    renderFrames(fFolder.File("tool/shot.png"), true);
    renderFrames(fFolder.File("movie/lift.avi"), true);
    Frames(fFolder.File("movie/lift.avi"), fFolder.File("movie/shot%04d.png"));
    {
        std::unique_ptr<VornDoc> doc(ReadProject(document));
        ASSERT_TRUE(doc);
        RenderSettings settings;
        settings.fFormat = PngWriterIndex;
        settings.fStartFrame = 0;
        settings.fEndFrame = 1;
        const std::string pattern = fFolder.File("batch/shot.png");
        settings.fPath = pattern.c_str();
        QV_BaseImage frame;
        ExportRun run(doc.get(), settings, &frame);
        ASSERT_TRUE(run.AllocateFrame());
        while (run.Step()) { }
        EXPECT_FALSE(run.Failed()) << run.FailureText().CString();
    }
    const std::string plain = Flat(Numbered(fFolder.File("plain/shot"), 0));
    ASSERT_GT(Differing(plain, Flat(Numbered(fFolder.File("tool/shot"), 1))), 300) << "the script moves nothing";
    // The movie's frames count from 1.
    const std::pair<std::string, int32_t> outputs[] = {
        { "tool/shot", 0 },
        { "batch/shot", 0 },
        { "movie/shot", 1 },
    };
    for (const auto& [stem, first] : outputs) {
        SCOPED_TRACE(stem);
        const std::string zero = Numbered(fFolder.File(stem), first);
        const std::string one = Numbered(fFolder.File(stem), first + 1);
        ASSERT_TRUE(std::filesystem::exists(zero) && std::filesystem::exists(one));
        EXPECT_LE(Differing(Flat(zero), Flat(one)), 20);
    }
}

} // namespace

