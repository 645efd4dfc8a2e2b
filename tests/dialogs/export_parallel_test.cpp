// An export on several render threads against the same export on one: the same files byte for
// byte, the same failure at the same frame, and a stop that leaves only finished files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "../core/scratch_folder.h"
#include "../lib_vorn/drawing_support.h"
#include "export_formats.h"
#include "export_run.h"
#include "console_sink.h"
#include "export_test_support.h"
#include "image_format_registry.h"
#include "media_presence.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "qv_avi_writer.h"
#include "qv_baseimage.h"
#include "qv_qt_movie_writer.h"
#include "render_job.h"
#include "render_settings.h"
#include "vorndoc.h"
#include "write_failure.h"

namespace {

constexpr int32_t kFrames = 30;

// Translucent outlined squares drifting across the frame and a spray of particles, which carry
// their state from frame to frame: every frame differs, and a thread that skipped frames would
// show it. The squares wobble with noise, which differs from channel to channel: a copy whose
// channels drew other noise would show it. The export window renders a copy of the document as
// saved (see MovingCopy).
void MovingDocument(VornDoc& doc)
{
    ShapeDocument(doc, 96, 72, 24, 1, kFrames);
    MeshLayer* squares = new MeshLayer;
    for (int32_t i = 0; i < 6; i++) {
        const float x = -1.2f + 0.4f * float(i);
        const uint8_t alpha = uint8_t(150 + 20 * i);
        const int32_t first = squares->fMesh.fNumPoints;
        AddSquare(squares->fMesh, x, -0.3f, x + 0.5f, 0.3f,
            rgb_color { uint8_t(40 * i), uint8_t(200 - 30 * i), 90, alpha }, rgb_color { 0, 0, 0, 255 }, 0.02f);
        for (int32_t p = first; p < squares->fMesh.fNumPoints; p++) {
            const QV_Vector2 at = squares->fMesh.fPoints[p]->fPos;
            squares->fMesh.fPoints[p]->fAnimPos.SetValue(
                kFrames, QV_Vector2 { at.x + 0.3f - 0.1f * float(i), at.y + 0.05f * float(i) - 0.2f });
        }
    }
    squares->fRotationZ.SetKeyInterp(0, INTERP_NOISY, 0.4f, 0.6f);
    doc.AddLayer(squares);
    ParticleLayer* sparks = new ParticleLayer;
    doc.AddLayer(sparks);
    MeshLayer* spark = new MeshLayer;
    AddSquare(spark->fMesh, -0.05f, -0.05f, 0.05f, 0.05f, rgb_color { 250, 220, 40, 200 });
    sparks->AddLayer(spark);
    sparks->SetNumParticles(40, 40);
    sparks->SetVelocity(1.5f, 0.5f);
    sparks->SetDirection(1.5707964f, 1.0f);
    sparks->SetAcceleration(4.712389f, 1.0f);
    sparks->SetRandomSeed(77);
}

// The moving document as the export window and the batch export have it: read from its saved
// form, so that its numbers are those of the render threads' copies.
std::unique_ptr<VornDoc> MovingCopy(int32_t grain = 0)
{
    VornDoc doc;
    MovingDocument(doc);
    doc.fNoiseGrain = grain;
    return std::unique_ptr<VornDoc>(CopyDocument(&doc));
}

struct Outcome {
    int32_t workers = 0;
    std::string failure;
    int32_t frame = 0;
    bool finished = false;
    // The pixels the run's image holds at its end: the last frame's, however many threads made it.
    std::string shown;
};

// Exports a fresh moving document on that many threads, for that many steps or to the end.
Outcome Export(int32_t format, const std::string& path, int32_t workers, int32_t steps = -1)
{
    const std::unique_ptr<VornDoc> doc = MovingCopy();
    RenderSettings settings;
    settings.fFormat = format;
    settings.fStartFrame = 1;
    settings.fEndFrame = kFrames;
    settings.fPath = path.c_str();
    QV_BaseImage frame;
    ExportRun run(doc.get(), settings, &frame);
    Outcome outcome;
    EXPECT_TRUE(run.AllocateFrame());
    if (KindOfFormat(format) == ExportKind::Movie && run.OpenMovie(nullptr, true) != 0) {
        outcome.failure = run.MovieFailure().CString();
        return outcome;
    }
    run.fSettings.fWorkers = workers;
    while ((steps < 0 || steps-- > 0) && run.Step()) {
        if (run.fJob)
            outcome.workers = run.fJob->Workers();
    }
    if (run.Failed())
        outcome.failure = run.FailureText().CString();
    outcome.frame = run.OutputFrame();
    QV_String reason;
    outcome.finished = run.Finish(false, reason);
    if (outcome.failure.empty())
        outcome.failure = reason.CString();
    QV_PixelBuffer pixels;
    if (frame.GetPixelBuffer(pixels) == 0) {
        for (int32_t y = 0; y < pixels.height; y++)
            outcome.shown.append(reinterpret_cast<const char*>(pixels.pixels + int64_t(y) * pixels.rowBytes),
                size_t(pixels.width) * 4);
    }
    return outcome;
}

// Every file of the folder by name with its bytes.
std::map<std::string, std::string> Files(const ScratchFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = folder.Get(entry.path().filename().string());
    }
    return files;
}

class ExportParallelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImageFormatRegistry::Init();
        gQuickTimePresent = true;
        fMedia = HasProgram("ffprobe") && HasProgram("ffmpeg");
    }
    int32_t Avi() const { return ExportWriterCount(); }
    int32_t Mov() const { return ExportWriterCount() + 1; }

    bool fMedia = false;
};

} // namespace

TEST_F(ExportParallelTest, FourThreadsWriteTheFilesOneThreadWrites)
{
    // Uncompressed AVI frames go in as rendered; every other movie's frames are converted for
    // their encoder on the render threads, into pictures the writer hands back for reuse.
    struct Road {
        const char* name;
        int32_t format;
        const char* file;
        const char* aviEncoder;
        uint32_t movCodec;
    };
    const Road roads[] = {
        { "png", PngWriterIndex, "out.png", "", 0 },
        { "avi", Avi(), "out.avi", "", 0 },
        { "avi mjpeg", Avi(), "out.avi", "mjpeg", 0 },
        { "mov", Mov(), "out.mov", "", FourCharCode("mp4v") },
        { "mov mjpeg", Mov(), "out.mov", "", FourCharCode("jpeg") },
        { "mov png", Mov(), "out.mov", "", FourCharCode("png ") },
        { "mov rle", Mov(), "out.mov", "", FourCharCode("rle ") },
    };
    const AviCompression keptAvi = gAviOptions;
    const bool keptAviValid = gAviOptionsValid;
    QtCompression* keptMov = gQtSettings;
    gQtSettings = nullptr;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        gAviOptions = AviCompression();
        gAviOptions.fEncoder = road.aviEncoder;
        gAviOptionsValid = true;
        QtCompression mov;
        if (road.movCodec != 0)
            mov.fCodec = road.movCodec;
        StoreQtCompression(mov);
        ScratchFolder one;
        ScratchFolder four;
        const Outcome alone = Export(road.format, one.File(road.file), 1);
        const Outcome shared = Export(road.format, four.File(road.file), 4);
        EXPECT_EQ(alone.failure, "");
        EXPECT_EQ(shared.failure, "");
        EXPECT_EQ(alone.workers, 1);
        EXPECT_EQ(shared.workers, 4);
        EXPECT_FALSE(alone.shown.empty());
        EXPECT_TRUE(shared.shown == alone.shown) << "the run ends showing another frame than its last";
        const auto expected = Files(one);
        EXPECT_EQ(expected.size(), road.format == PngWriterIndex ? size_t(kFrames) : size_t(1));
        const auto written = Files(four);
        ASSERT_EQ(written.size(), expected.size());
        std::set<std::string> frames;
        for (const auto& [name, bytes] : expected) {
            ASSERT_EQ(written.count(name), 1u) << name;
            EXPECT_TRUE(written.at(name) == bytes) << name << " differs";
            frames.insert(bytes);
        }
        // The frames differ from each other, so a frame out of order would show.
        if (road.format == PngWriterIndex) {
            EXPECT_EQ(frames.size(), expected.size());
        } else if (fMedia) {
            EXPECT_EQ(Probe(four.File(road.file), "v:0", "nb_read_frames"), std::to_string(kFrames));
            const std::string codec = Probe(four.File(road.file), "v:0", "codec_name");
            EXPECT_EQ(codec, road.aviEncoder[0] ? road.aviEncoder
                    : road.movCodec == 0          ? "rawvideo"
                                                  : EncoderOfCodec(road.movCodec));
        }
    }
    delete gQtSettings;
    gQtSettings = keptMov;
    gAviOptions = keptAvi;
    gAviOptionsValid = keptAviValid;
}

// Frame 12's file cannot be written (a folder stands in its place): both runs write frames 1 to
// 11 alike, then report frame 12's file, whatever the threads had rendered past it.
TEST_F(ExportParallelTest, AnImageFileThatCannotBeWrittenIsReportedAsOnOneThread)
{
    std::string said[2];
    std::map<std::string, std::string> files[2];
    for (int32_t run = 0; run < 2; run++) {
        ScratchFolder folder;
        std::filesystem::create_directory(folder.File("out0012.png"));
        const Outcome outcome = Export(PngWriterIndex, folder.File("out.png"), run == 0 ? 1 : 4);
        said[run] = outcome.failure;
        // The folder's name differs from run to run.
        const size_t at = said[run].find(folder.Path());
        if (at != std::string::npos)
            said[run].replace(at, folder.Path().size(), "FOLDER");
        files[run] = Files(folder);
    }
    EXPECT_NE(said[0].find("FOLDER/out0012.png"), std::string::npos) << said[0];
    EXPECT_EQ(said[1], said[0]);
    // Files of the frames after it may have been under way when it failed, in either run.
    for (int32_t frame = 1; frame <= kFrames; frame++) {
        char name[32];
        std::snprintf(name, sizeof name, "out%04d.png", int(frame));
        const bool both = files[0].count(name) && files[1].count(name);
        if (frame < 12) {
            EXPECT_TRUE(both) << name;
        }
        if (both) {
            EXPECT_TRUE(files[0].at(name) == files[1].at(name)) << name;
        }
    }
}

// The movie's disk fills up in the middle (a file size limit in a child process): both runs stop
// before the end with the writer's reason and leave no movie. The frame at which the encoder
// finds out varies from run to run even on one thread (its own threads hold frames back), so
// the frame is compared by the image files above.
TEST_F(ExportParallelTest, AMovieWhoseDiskFillsFailsAsOnOneThread)
{
    if (!fMedia)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    ScratchFolder folder;
    const std::string path = folder.File("out.avi");
    // About a third of the movie's frames fit.
    const long limit = long(96 * 72 * 3) * (kFrames / 3);
    for (const int32_t workers : { 1, 4 }) {
        SCOPED_TRACE(workers);
        const std::string said = WithFileSizeLimit(limit, [&] {
            const Outcome outcome = Export(Avi(), path, workers);
            return std::string(outcome.frame < kFrames ? "before the end: " : "at the end: ") + outcome.failure;
        });
        EXPECT_EQ(said,
            "before the end: Cannot write the frame to the movie \"" + path
                + "\": it would grow larger than the system lets a file grow");
        EXPECT_FALSE(folder.Exists("out.avi"));
    }
}

// Stopped after a few frames, the export on four threads leaves the frames written so far, each the
// one-thread export's, and no temporary file; its threads are gone when the run is.
TEST_F(ExportParallelTest, AStoppedExportLeavesOnlyFinishedFramesAsOnOneThread)
{
    ScratchFolder whole;
    Export(PngWriterIndex, whole.File("out.png"), 1);
    const auto expected = Files(whole);
    ScratchFolder stopped;
    const Outcome outcome = Export(PngWriterIndex, stopped.File("out.png"), 4, 8);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_LT(outcome.frame, kFrames);
    const auto written = Files(stopped);
    EXPECT_EQ(stopped.EntryCount(), int(written.size()));
    EXPECT_LT(written.size(), expected.size());
    int32_t number = 1;
    for (const auto& [name, bytes] : written) {
        char want[32];
        std::snprintf(want, sizeof want, "out%04d.png", int(number++));
        EXPECT_EQ(name, want);
        EXPECT_TRUE(expected.count(name) && expected.at(name) == bytes) << name;
    }
}

// Grain draws from the run's seed and the frame, so frames match on any number of threads; a
// run that cannot hand out copies of its document renders alone.
TEST_F(ExportParallelTest, GrainIsTheSameOnAnyThread)
{
    std::map<std::string, std::string> files[2];
    ScratchFolder folders[2];
    for (int32_t run = 0; run < 2; run++) {
        const std::unique_ptr<VornDoc> doc = MovingCopy(40);
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(doc->Width(), doc->Height(), 32), 0);
        RenderSettings settings;
        settings.fDoc = doc.get();
        settings.fImage = &image;
        settings.fFormat = PngWriterIndex;
        settings.fStartFrame = 1;
        settings.fEndFrame = 12;
        settings.fPath = folders[run].File("grain.png").c_str();
        settings.fWorkers = run == 0 ? 1 : 3;
        QV_BaseImage scratch;
        settings.fSupersampleImage = &scratch;
        {
            RenderJob job;
            job.SetSeed(99);
            job.fSettings = &settings;
            job.fFrame = 1;
            while (job.RenderFrame()) {
                EXPECT_EQ(job.Workers(), run == 0 ? 1 : 3);
            }
            EXPECT_EQ(job.LastStatus(), 0) << job.LastError().CString();
        }
        delete settings.fRaster3D;
        files[run] = Files(folders[run]);
    }
    EXPECT_EQ(files[0].size(), 12u);
    EXPECT_TRUE(files[1] == files[0]);
}

namespace {

class LinesSeen : public ConsoleSink {
public:
    LinesSeen() { SetConsoleSink(this); }
    ~LinesSeen() override { SetConsoleSink(nullptr); }
    void Print(const char* text, rgb_color) override { fLines += std::string(text) + "\n"; }
    std::string fLines;
};

} // namespace

// Layer scripts keep their globals in the application's one script state, which copies would
// share: such a document renders on one thread, and the log says why.
TEST_F(ExportParallelTest, LayerScriptsKeepTheExportOnOneThreadAndTheLogSaysWhy)
{
    std::unique_ptr<VornDoc> doc = MovingCopy();
    doc->Layer(0)->fLayerScript = "frame_counter.lua";
    ScratchFolder folder;
    RenderSettings settings;
    settings.fFormat = PngWriterIndex;
    settings.fStartFrame = 1;
    settings.fEndFrame = 4;
    settings.fPath = folder.File("out.png").c_str();
    QV_BaseImage frame;
    ExportRun run(doc.get(), settings, &frame);
    ASSERT_TRUE(run.AllocateFrame());
    LinesSeen log;
    while (run.Step())
        ASSERT_EQ(run.fJob->Workers(), 1);
    EXPECT_FALSE(run.Failed()) << run.FailureText().CString();
    EXPECT_EQ(run.WorkerNote(), "Rendering on one thread: the document's layer scripts share one script state");
    EXPECT_EQ(log.fLines, std::string(run.WorkerNote().CString()) + "\n");
    EXPECT_EQ(folder.EntryCount(), 4);
}
