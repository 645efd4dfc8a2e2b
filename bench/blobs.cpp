// 24 frames of a 1920 x 1080 document of 300 overlapping Bezier blobs (closed curves of 8 smooth
// points, each filled and outlined 3 pixels wide, every fourth one moving), single threaded, three
// ways: the render job with its output discarded, the render job writing numbered PNG files (of
// this scene and of the translucent one below), and
// the bare rasteriser filling and stroking the same paths into one buffer with the same gamma and
// scanline type. The last is what the job would cost with no compositing at all.
//
// The translucent scene is the same blobs filled with alpha 0.6 to 1 and outlined in black, run
// through the job and through a bare AGG program (curve converter, scanline rasteriser, unpacked
// 8-bit scanlines, premultiplied BGRA pixels, stroke converter for the outlines): the job's cost
// over the plain library's for fills that blend. The job also renders it with no outlines, which
// tells what share of a frame the outlines take.
//
// Besides milliseconds per frame (wall clock and the thread's own processor time, which a busy
// machine disturbs less), the job run counts the heap allocations (new and malloc alike) of the
// frames after the first: a render that reuses what its first frame allocated counts none per
// shape. The runs that write files also give every thread's processor time per frame
// ("process_cpu_ms_per_frame"): what it adds to the job's own is the files' encoding, which the
// image writer's threads do.
//
// Two runs answer the render's targets directly, each with the load average beside it:
// BM_BlobsTranslucentAgainstAgg renders the translucent scene through the job and through bare
// AGG one after the other, three times, and gives the least processor time (user and system of
// all threads) of each and their ratio ("job_over_agg"); BM_BlobsSceneFromFile reads the
// translucent scene from a saved document and renders its 24 frames to numbered PNG files on as
// many threads as the machine allows, as the export window does, and gives wall and processor
// milliseconds per frame with the reading counted in.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>

#include "agg_conv_curve.h"
#include "agg_conv_stroke.h"
#include "agg_path_storage.h"
#include "agg_pixfmt_rgba.h"
#include "agg_rasterizer_scanline_aa.h"
#include "agg_renderer_base.h"
#include "agg_renderer_scanline.h"
#include "agg_scanline_u.h"
#include "blob_scene.h"
#include "export_run.h"
#include "heap_count.h"
#include "image_format_registry.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_baseimage.h"
#include "qv_filestream.h"
#include "qv_graphics_agg.h"
#include "raster_fill.h"
#include "render_job.h"
#include "render_settings.h"
#include "thread_cpu.h"
#include "vorndoc.h"

namespace {

using namespace blob_scene;

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
    // Every thread's: beyond the job's own, the numbered files' encoding on the writer's threads.
    double processCpuMs = 0;
    int64_t laterAllocations = 0;
};

// Renders every frame through the job; with a folder, each one goes to a numbered PNG file there.
// Without outlines the blobs are only filled, which tells the outlines' share of a frame.
bool RunJob(const std::string& folder, bool translucent, Timing& timing, std::string& error, bool outlines = true)
{
    VornDoc doc;
    MeshLayer* layer = BuildScene(doc, translucent);
    for (int32_t s = 0; !outlines && s < layer->fMesh.fNumShapes; s++)
        layer->fMesh.fShapes[s]->fHasOutline = false;
    QV_BaseImage image;
    image.Allocate(kWidth, kHeight, 32);
    RenderSettings settings;
    settings.SetDefaults();
    settings.fDoc = &doc;
    settings.fImage = &image;
    settings.fStartFrame = 1;
    settings.fEndFrame = kFrames;
    // Both runs take the PNG path (transparent background, straight alpha); only one has a file.
    settings.fFormat = PngWriterIndex;
    if (!folder.empty())
        settings.fPath = (folder + "/blob.png").c_str();
    RenderJob job;
    job.fSettings = &settings;
    job.fFrame = settings.fStartFrame;
    const double wall = WallMs();
    const double cpu = ThreadCpuMs();
    const double processCpu = ProcessCpuMs();
    heap_count::gAllocations = 0;
    while (job.RenderFrame()) {
        // Counting starts once the first frame is done.
        if (job.fFrame > settings.fStartFrame)
            heap_count::gCounting = true;
    }
    heap_count::gCounting = false;
    timing.wallMs = WallMs() - wall;
    timing.cpuMs = ThreadCpuMs() - cpu;
    timing.processCpuMs = ProcessCpuMs() - processCpu;
    timing.laterAllocations = heap_count::gAllocations;
    benchmark::DoNotOptimize(image.buffer.pixels);
    if (job.LastStatus() != 0)
        error = job.LastError().CString();
    return job.LastStatus() == 0;
}

// The document's blob paths at the current frame in raster pixels: centred, one unit half the
// height, y up.
void BlobPath(M_Mesh& mesh, int32_t shape, agg::path_storage& path)
{
    path.remove_all();
    M_Shape* s = mesh.fShapes[shape];
    const auto px = [](const QV_Vector2& v) { return double(kWidth) / 2 + double(v.x) * kHeight / 2; };
    const auto py = [](const QV_Vector2& v) { return double(kHeight) / 2 - double(v.y) * kHeight / 2; };
    for (int32_t e = 0; e < s->fNumEdges; e++) {
        QV_Vector2 b[4];
        mesh.fCurves[s->fEdgeCurves[e]]->GetSegmentBezier(s->fEdgeSegments[e], b);
        if (e == 0)
            path.move_to(px(b[0]), py(b[0]));
        path.curve4(px(b[1]), py(b[1]), px(b[2]), py(b[2]), px(b[3]), py(b[3]));
    }
    path.close_polygon();
}

struct TableGamma {
    double operator()(double x) const
    {
        const int32_t i = int32_t(x * 255.0 + 0.5);
        return kSmoothFillGamma[i < 0 ? 0 : (i > 255 ? 255 : i)] / 255.0;
    }
};

// Every blob filled and stroked at each frame by the rasteriser alone into the pixel format, in
// the colours paint gives the rasteriser for the style's.
template <class PixelFormat, class Rasterizer, class Paint>
void RunLibrary(bool translucent, Rasterizer& rasterizer, Paint paint, Timing& timing)
{
    VornDoc doc;
    MeshLayer* layer = BuildScene(doc, translucent);
    QV_BaseImage image;
    image.Allocate(kWidth, kHeight, 32);
    agg::rendering_buffer buffer(image.buffer.pixels, kWidth, kHeight, image.buffer.rowBytes);
    PixelFormat pixels(buffer);
    agg::renderer_base<PixelFormat> base(pixels);
    agg::scanline_u8 scanline;
    agg::path_storage path;
    agg::conv_curve<agg::path_storage> curves(path);
    agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curves);
    stroke.width(kLinePixels);
    const double wall = WallMs();
    const double cpu = ThreadCpuMs();
    const double processCpu = ProcessCpuMs();
    for (int32_t frame = 1; frame <= kFrames; frame++) {
        doc.SetCurFrame(frame);
        FillRaster(image.buffer, rgb_color { 0, 0, 0, 0 });
        M_Mesh& mesh = layer->fMesh;
        for (int32_t s = 0; s < mesh.fNumShapes; s++) {
            BlobPath(mesh, s, path);
            rasterizer.reset();
            rasterizer.add_path(curves);
            agg::render_scanlines_aa_solid(
                rasterizer, scanline, base, paint(mesh.fShapes[s]->fMyStyle.fFillCol.value));
            rasterizer.reset();
            rasterizer.add_path(stroke);
            agg::render_scanlines_aa_solid(
                rasterizer, scanline, base, paint(mesh.fShapes[s]->fMyStyle.fLineCol.value));
        }
    }
    timing.wallMs = WallMs() - wall;
    timing.cpuMs = ThreadCpuMs() - cpu;
    timing.processCpuMs = ProcessCpuMs() - processCpu;
    benchmark::DoNotOptimize(image.buffer.pixels);
}

void RunBaseline(Timing& timing)
{
    QV_AggRasterizer rasterizer;
    rasterizer.gamma(TableGamma());
    RunLibrary<QV_AggPixelFormat>(
        false, rasterizer, [](rgb_color c) { return agg::rgba8(c.r, c.g, c.b, 255); }, timing);
}

// The translucent scene drawn by the plain library, premultiplied as it blends fastest.
void RunAggBaseline(Timing& timing)
{
    agg::rasterizer_scanline_aa<> rasterizer;
    RunLibrary<agg::pixfmt_bgra32_pre>(
        true, rasterizer, [](rgb_color c) { return agg::rgba8(c.r, c.g, c.b, c.a).premultiply(); }, timing);
}

void Report(benchmark::State& state, const Timing& timing)
{
    state.SetIterationTime(timing.wallMs / 1000.0);
    state.counters["ms_per_frame"] = timing.wallMs / kFrames;
    state.counters["cpu_ms_per_frame"] = timing.cpuMs / kFrames;
}

void BM_BlobsJob(benchmark::State& state)
{
    ImageFormatRegistry::Init();
    for (auto _ : state) {
        Timing timing;
        std::string error;
        if (!RunJob("", false, timing, error))
            state.SkipWithError(error.c_str());
        Report(state, timing);
        state.counters["allocations_per_later_frame"] = double(timing.laterAllocations) / (kFrames - 1);
    }
}

void RunTranslucentJob(benchmark::State& state, bool outlines)
{
    ImageFormatRegistry::Init();
    for (auto _ : state) {
        Timing timing;
        std::string error;
        if (!RunJob("", true, timing, error, outlines))
            state.SkipWithError(error.c_str());
        Report(state, timing);
    }
}

void BM_BlobsTranslucentJob(benchmark::State& state)
{
    RunTranslucentJob(state, true);
}

void BM_BlobsTranslucentJobNoOutline(benchmark::State& state)
{
    RunTranslucentJob(state, false);
}

void BM_BlobsJobPng(benchmark::State& state)
{
    ImageFormatRegistry::Init();
    std::error_code ec;
    // CELVANE_BLOBS_KEEP names a folder that keeps the frames (opaque and translucent apart), to
    // compare renders before and after a change of the renderer.
    const bool translucent = state.range(0) != 0;
    const char* keep = std::getenv("CELVANE_BLOBS_KEEP");
    const std::filesystem::path folder = (keep && *keep
            ? std::filesystem::path(keep)
            : std::filesystem::temp_directory_path(ec) / ("celvane_blobs_" + std::to_string(getpid())))
        / (translucent ? "translucent" : "opaque");
    std::filesystem::create_directories(folder, ec);
    for (auto _ : state) {
        Timing timing;
        std::string error;
        if (!RunJob(folder.string(), translucent, timing, error))
            state.SkipWithError(error.c_str());
        Report(state, timing);
        state.counters["process_cpu_ms_per_frame"] = timing.processCpuMs / kFrames;
    }
    if (!keep || !*keep)
        std::filesystem::remove_all(folder.parent_path(), ec);
}

double LoadAverage()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_BlobsTranslucentAgainstAgg(benchmark::State& state)
{
    ImageFormatRegistry::Init();
    for (auto _ : state) {
        // The least of three tries each, alternated, so that a burst of the machine's other work
        // falls on both sides alike and the quietest try of each is compared.
        double job = 0, agg = 0, jobWall = 0, aggWall = 0;
        for (int32_t attempt = 0; attempt < 3; attempt++) {
            Timing timing;
            std::string error;
            if (!RunJob("", true, timing, error))
                state.SkipWithError(error.c_str());
            if (attempt == 0 || timing.processCpuMs < job) {
                job = timing.processCpuMs;
                jobWall = timing.wallMs;
            }
            Timing library;
            RunAggBaseline(library);
            if (attempt == 0 || library.processCpuMs < agg) {
                agg = library.processCpuMs;
                aggWall = library.wallMs;
            }
        }
        state.SetIterationTime(jobWall / 1000.0);
        state.counters["job_cpu_ms_per_frame"] = job / kFrames;
        state.counters["job_ms_per_frame"] = jobWall / kFrames;
        state.counters["agg_cpu_ms_per_frame"] = agg / kFrames;
        state.counters["agg_ms_per_frame"] = aggWall / kFrames;
        state.counters["job_over_agg"] = agg > 0 ? job / agg : 0;
        state.counters["load_1min"] = LoadAverage();
    }
}

// The translucent scene saved, then read back and rendered to numbered PNG files on as many
// threads as allowed through the export window's run: the reading is part of the time.
void BM_BlobsSceneFromFile(benchmark::State& state)
{
    ImageFormatRegistry::Init();
    std::error_code ec;
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path(ec) / ("celvane_blobs_file_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, ec);
    const std::string document = (folder / "blobs.celv").string();
    {
        VornDoc doc;
        BuildScene(doc, true);
        doc.SetStartFrame(1);
        doc.SetEndFrame(kFrames);
        doc.SetPath(document.c_str());
        if (doc.Save(nullptr) != 0)
            state.SkipWithError("the scene cannot be saved");
    }
    for (auto _ : state) {
        const double wall = WallMs();
        const double cpu = ProcessCpuMs();
        QV_FileStream in;
        std::unique_ptr<VornDoc> doc;
        if (in.Open(document.c_str(), true) == 0)
            doc.reset(new VornDoc(&in));
        if (!doc || doc->fReadFailed) {
            state.SkipWithError("the scene cannot be read back");
            break;
        }
        in.Close();
        RenderSettings settings;
        settings.SetDefaults();
        settings.fStartFrame = 1;
        settings.fEndFrame = kFrames;
        settings.fPath = (folder / "frame.png").c_str();
        settings.fFormat = PngWriterIndex;
        QV_BaseImage frame;
        ExportRun run(doc.get(), settings, &frame);
        if (!run.AllocateFrame()) {
            state.SkipWithError("the frame cannot be allocated");
            break;
        }
        while (run.Step()) { }
        QV_String reason;
        if (run.Failed())
            state.SkipWithError(run.FailureText().CString());
        else if (!run.Finish(false, reason))
            state.SkipWithError(reason.CString());
        const double wallMs = WallMs() - wall;
        const double cpuMs = ProcessCpuMs() - cpu;
        state.SetIterationTime(wallMs / 1000.0);
        state.counters["ms_per_frame"] = wallMs / kFrames;
        state.counters["process_cpu_ms_per_frame"] = cpuMs / kFrames;
        state.counters["load_1min"] = LoadAverage();
    }
    std::filesystem::remove_all(folder, ec);
}

void BM_BlobsRasteriserBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        Timing timing;
        RunBaseline(timing);
        Report(state, timing);
    }
}

void BM_BlobsTranslucentAggBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        Timing timing;
        RunAggBaseline(timing);
        Report(state, timing);
    }
}

} // namespace

BENCHMARK(BM_BlobsJob)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsJobPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsRasteriserBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsTranslucentJob)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsTranslucentJobNoOutline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsTranslucentAggBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsTranslucentAgainstAgg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_BlobsSceneFromFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
