// Exporting 48 frames of a 1920 x 1080 document of 300 translucent Bezier blobs (fill alpha 0.6 to
// 1, black outlines 3 pixels wide, every blob drifting) to an uncompressed AVI through the export
// run the export and batch windows drive: once on one render thread, once on as many as the
// machine allows. Reports the wall time of each, the speed-up, the threads used, whether the two
// movies are byte for byte the same ("identical" 1), and the load average when the runs ended,
// since a shared machine's other work slows the many-thread run most.
//
// The scene is also saved as blobs.celv in the folder named by CELVANE_EXPORT_KEEP (kept with the
// movies), for timing render_frames on it pinned with taskset and free.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

#include "export_formats.h"
#include "export_run.h"
#include "image_format_registry.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_baseimage.h"
#include "render_job.h"
#include "render_settings.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kFrames = 48;
constexpr int32_t kBlobs = 300;
constexpr int32_t kBlobPoints = 8;
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr float kLinePixels = 3;

float Unit(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
}

uint8_t Byte(uint32_t& seed, float low)
{
    return uint8_t(255 * (low + (1 - low) * Unit(seed)));
}

// A closed curve of eight smooth points on a wobbly ring around (x, y) that drifts over the
// frames, filled translucently and outlined in black.
void AddBlob(M_Mesh& mesh, float x, float y, float size, uint32_t& seed)
{
    const int32_t first = mesh.fNumPoints;
    QV_Vector2 ring[kBlobPoints];
    for (int32_t i = 0; i < kBlobPoints; i++) {
        const float angle = 6.2831853f * float(i) / kBlobPoints;
        const float r = size * (0.7f + 0.6f * Unit(seed));
        ring[i] = QV_Vector2 { x + r * std::cos(angle), y + r * std::sin(angle) };
    }
    mesh.AddLonePoint(ring[0], 0);
    for (int32_t i = 1; i < kBlobPoints; i++)
        mesh.AppendPoint(ring[i], 0);
    const int32_t curve = mesh.fNumCurves - 1;
    mesh.fCurves[curve]->fClosed = true;
    const QV_Vector2 drift { 0.3f * (Unit(seed) - 0.5f), 0.3f * (Unit(seed) - 0.5f) };
    for (int32_t i = 0; i < kBlobPoints; i++)
        mesh.fPoints[first + i]->fAnimPos.SetValue(kFrames, QV_Vector2 { ring[i].x + drift.x, ring[i].y + drift.y });
    M_Shape* shape = new M_Shape(0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    for (int32_t segment = 0; segment < kBlobPoints; segment++)
        shape->AddEdge(curve, segment, 0);
    shape->fMyStyle.fFillCol.SetValue(0, rgb_color { Byte(seed, 0), Byte(seed, 0), Byte(seed, 0), Byte(seed, 0.6f) });
    shape->fMyStyle.fLineCol.SetValue(0, rgb_color { 0, 0, 0, 255 });
    shape->fMyStyle.fLineWidth = kLinePixels / kHeight;
    mesh.AddShape(shape);
}

// The scene as saved and read back, as the export window has it.
VornDoc* SavedScene(const std::filesystem::path& folder)
{
    VornDoc doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    doc.SetStartFrame(1);
    doc.SetEndFrame(kFrames);
    uint32_t seed = 4242;
    MeshLayer* layer = new MeshLayer;
    for (int32_t s = 0; s < kBlobs; s++) {
        const float x = -1.7f + 3.4f * Unit(seed);
        const float y = -0.95f + 1.9f * Unit(seed);
        AddBlob(layer->fMesh, x, y, 0.04f + 0.12f * Unit(seed), seed);
    }
    doc.AddLayer(layer);
    doc.SetPath((folder / "blobs.celv").c_str());
    doc.Save(nullptr);
    return CopyDocument(&doc);
}

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Exports the scene on that many threads (0: as many as allowed); the wall milliseconds, and the
// threads the run used.
double Export(VornDoc* scene, const std::filesystem::path& movie, int32_t workers, int32_t& used, std::string& error)
{
    std::unique_ptr<VornDoc> doc(CopyDocument(scene));
    RenderSettings settings;
    settings.fStartFrame = 1;
    settings.fEndFrame = kFrames;
    settings.fPath = movie.c_str();
    settings.fFormat = AviListPosition() - 1;
    const auto start = std::chrono::steady_clock::now();
    QV_BaseImage frame;
    ExportRun run(doc.get(), settings, &frame);
    run.AllocateFrame();
    if (run.OpenMovie(nullptr, true) != 0) {
        error = "the movie cannot be opened";
        return 0;
    }
    run.fSettings.fWorkers = workers;
    used = 1;
    while (run.Step()) {
        if (run.fJob)
            used = run.fJob->Workers();
    }
    if (run.Failed())
        error = run.FailureText().CString();
    QV_String reason;
    if (!run.Finish(false, reason) && error.empty())
        error = reason.CString();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExportThreads(benchmark::State& state)
{
    ImageFormatRegistry::Init();
    std::error_code ec;
    const char* keep = std::getenv("CELVANE_EXPORT_KEEP");
    const std::filesystem::path folder = keep && *keep
        ? std::filesystem::path(keep)
        : std::filesystem::temp_directory_path(ec) / ("celvane_export_threads_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, ec);
    std::unique_ptr<VornDoc> scene(SavedScene(folder));
    for (auto _ : state) {
        std::string error;
        int32_t one = 0;
        int32_t many = 0;
        const double oneMs = Export(scene.get(), folder / "one.avi", 1, one, error);
        const double manyMs = Export(scene.get(), folder / "many.avi", 0, many, error);
        if (!error.empty())
            state.SkipWithError(error.c_str());
        state.SetIterationTime(manyMs / 1000.0);
        state.counters["one_thread_ms"] = oneMs;
        state.counters["threads"] = many;
        state.counters["many_threads_ms"] = manyMs;
        state.counters["speedup"] = manyMs > 0 ? oneMs / manyMs : 0;
        const std::string first = Bytes(folder / "one.avi");
        state.counters["identical"] = !first.empty() && first == Bytes(folder / "many.avi") ? 1 : 0;
        double load[1] = { 0 };
        if (getloadavg(load, 1) == 1)
            state.counters["load_1min"] = load[0];
    }
    if (!keep || !*keep)
        std::filesystem::remove_all(folder, ec);
}

} // namespace

BENCHMARK(BM_ExportThreads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
