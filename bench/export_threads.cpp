// Exporting 48 frames (or as many as the second argument says: 240 for the MOV) of bench/blobs'
// translucent scene (1920 x 1080, 300 Bezier blobs with fill
// alpha 0.6 to 1 and black outlines, see blob_scene.h) through the export run the export and
// batch windows drive, to an uncompressed AVI (argument 0), a MOV of the default codec (1) or
// numbered PNG files (2): once on one render thread, once on as many as the machine allows.
// Reports the wall time of each, the speed-up, the threads used, whether the two outputs are
// byte for byte the same ("identical" 1), the processor time of the thread writing the
// many-thread movie ("writer_cpu_ms", the part no other thread can share), and the load average
// when the runs ended, since a shared machine's other work slows the many-thread run most. Each
// run's processor time (user and system of all its threads, "one_cpu_ms" and "many_cpu_ms")
// stands beside its wall time: what the many-thread run spends beyond the one-thread run is the
// cost of sharing the work, which a busy machine does not hide as it hides the speed-up. The
// many-thread run of a movie whose frames are converted renders on one thread fewer than the
// processors, which its writer keeps for the encoder.
//
// The scene is also saved as blobs.celv in the folder named by CELVANE_EXPORT_KEEP (kept with the
// movies), for timing render_frames on it pinned with taskset and free.
//
// Both movies are on the disk before a run ends, as every export's is: the many-thread run makes
// 400 MB durable in about a third of a second, which a slow disk cannot always keep up with. A
// folder in memory (CELVANE_EXPORT_KEEP=/dev/shm/...) leaves the disk out of the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "blob_scene.h"
#include "export_formats.h"
#include "export_run.h"
#include "image_format_registry.h"
#include "media_presence.h"
#include "qv_baseimage.h"
#include "render_job.h"
#include "render_settings.h"
#include "thread_cpu.h"
#include "vorndoc.h"

namespace {

using namespace blob_scene;

// The translucent scene over that many frames, saved and read back as the export window has it.
VornDoc* SavedScene(const std::filesystem::path& folder, int32_t frames)
{
    VornDoc doc;
    BuildScene(doc, true);
    doc.SetStartFrame(1);
    doc.SetEndFrame(frames);
    doc.SetPath((folder / "blobs.celv").c_str());
    doc.Save(nullptr);
    return CopyDocument(&doc);
}

// Whether the two files hold the same bytes, read a block at a time: reading the 400 MB movies
// whole would leave the next runs a machine short of memory.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::vector<char> one(1 << 20);
    std::vector<char> two(1 << 20);
    bool any = false;
    for (;;) {
        first.read(one.data(), std::streamsize(one.size()));
        second.read(two.data(), std::streamsize(two.size()));
        if (first.gcount() != second.gcount()
            || std::memcmp(one.data(), two.data(), size_t(first.gcount())) != 0)
            return false;
        if (first.gcount() == 0)
            return any;
        any = true;
    }
}


// Exports the scene on that many threads (0: as many as allowed); the wall milliseconds, the
// threads the run used and the processor time of the thread that writes the movie (with more
// than one thread it only waits for frames and writes them).
double Export(VornDoc* scene, const std::filesystem::path& movie, int32_t format, int32_t frames, int32_t workers,
    int32_t& used, double& writerMs, double& processMs, std::string& error)
{
    std::unique_ptr<VornDoc> doc(CopyDocument(scene));
    RenderSettings settings;
    settings.fStartFrame = 1;
    settings.fEndFrame = frames;
    settings.fPath = movie.c_str();
    settings.fFormat = format;
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = ThreadCpuMs();
    const double startProcess = ProcessCpuMs();
    QV_BaseImage frame;
    ExportRun run(doc.get(), settings, &frame);
    run.AllocateFrame();
    if (format != PngWriterIndex && run.OpenMovie(nullptr, true) != 0) {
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
    writerMs = ThreadCpuMs() - startCpu;
    processMs = ProcessCpuMs() - startProcess;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ExportThreads(benchmark::State& state)
{
    ImageFormatRegistry::Init();
    gQuickTimePresent = true;
    std::error_code ec;
    const char* keep = std::getenv("CELVANE_EXPORT_KEEP");
    const std::filesystem::path folder = keep && *keep
        ? std::filesystem::path(keep)
        : std::filesystem::temp_directory_path(ec) / ("celvane_export_threads_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, ec);
    const int32_t frames = int32_t(state.range(1));
    std::unique_ptr<VornDoc> scene(SavedScene(folder, frames));
    const int32_t avi = AviListPosition() - 1;
    const int32_t format = state.range(0) == 0 ? avi : state.range(0) == 1 ? avi + 1 : PngWriterIndex;
    const char* name = state.range(0) == 0 ? "movie.avi" : state.range(0) == 1 ? "movie.mov" : "frame.png";
    for (const char* run : { "one", "many" }) {
        std::filesystem::remove_all(folder / run, ec);
        std::filesystem::create_directories(folder / run, ec);
    }
    for (auto _ : state) {
        std::string error;
        int32_t one = 0;
        int32_t many = 0;
        double oneWriterMs = 0;
        double writerMs = 0;
        double oneCpuMs = 0;
        double manyCpuMs = 0;
        const double oneMs
            = Export(scene.get(), folder / "one" / name, format, frames, 1, one, oneWriterMs, oneCpuMs, error);
        const double manyMs
            = Export(scene.get(), folder / "many" / name, format, frames, 0, many, writerMs, manyCpuMs, error);
        if (!error.empty())
            state.SkipWithError(error.c_str());
        state.SetIterationTime(manyMs / 1000.0);
        state.counters["one_thread_ms"] = oneMs;
        state.counters["threads"] = many;
        state.counters["many_threads_ms"] = manyMs;
        state.counters["speedup"] = manyMs > 0 ? oneMs / manyMs : 0;
        state.counters["writer_cpu_ms"] = writerMs;
        state.counters["one_cpu_ms"] = oneCpuMs;
        state.counters["many_cpu_ms"] = manyCpuMs;
        bool identical = true;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "one", ec))
            identical = identical && SameBytes(entry.path(), folder / "many" / entry.path().filename());
        state.counters["identical"] = identical ? 1 : 0;
        double load[1] = { 0 };
        if (getloadavg(load, 1) == 1)
            state.counters["load_1min"] = load[0];
    }
    if (!keep || !*keep)
        std::filesystem::remove_all(folder, ec);
}

} // namespace

BENCHMARK(BM_ExportThreads)->Args({ 0, 48 })->Args({ 1, 48 })->Args({ 2, 48 })->Args({ 1, 240 })->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
