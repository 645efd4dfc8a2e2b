// Exporting 48 frames (or as many as the second argument says: 240 for the MOV) of bench/blobs'
// translucent scene (1920 x 1080, 300 Bezier blobs with fill
// alpha 0.6 to 1 and black outlines, see blob_scene.h) through the export run the export and
// batch windows drive, to an uncompressed AVI (argument 0), a MOV of the default codec (1) or
// numbered PNG files (2), three times:
//
// - "many": on as many render threads as the machine allows, all its processors free to it.
//   "many_threads_ms" is its wall time, "many_cpu_ms" the processor time (user and system) of
//   every thread of it, "threads" the render threads it used and "writer_cpu_ms" that of the
//   thread writing the movie (the part no other thread can share). The iteration's time is
//   this run's. The many-thread run of a movie whose frames are converted renders on one
//   thread fewer than the processors, which its writer keeps for the encoder.
// - "one processor": the whole process confined to one processor for the run (every thread's
//   affinity, put back afterwards), so that it plans one render thread as it would on a
//   one-processor machine and the encoder's own threads share that processor too.
//   "one_processor_ms" and "one_processor_cpu_ms" are its wall and processor time,
//   "one_processor_threads" the render threads it planned (1);
//   "speedup_one_processor" is its wall time over the many-thread run's: how much faster the
//   export is on all the processors than on one, the figure a user of the machine sees.
// - "one thread": one render thread asked for (fWorkers 1) with every processor free, as
//   before: "one_thread_ms", "one_cpu_ms" and "speedup" (its wall time over the many-thread
//   run's). The encoder's threads run beside its render thread, on other processors, so it
//   uses somewhat more than one processor and its speed-up understates the one above.
//
// "identical" is 1 when the three runs wrote the same bytes. Each run's processor time stands
// beside its wall time: what the many-thread run spends beyond the one-processor run is the cost
// of sharing the work, which a busy machine does not hide as it hides the speed-up. The load
// average when the runs ended ("load_1min") goes beside them, since a shared machine's other
// work slows the many-thread run most.
//
// The scene is also saved as blobs.celv in the folder named by CELVANE_EXPORT_KEEP (kept with the
// movies), for timing render_frames on it pinned with taskset and free.
//
// Every movie is on the disk before a run ends, as every export's is: the many-thread run makes
// 400 MB durable in about a third of a second, which a slow disk cannot always keep up with. A
// folder in memory (CELVANE_EXPORT_KEEP=/dev/shm/...) leaves the disk out of the figures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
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


// The whole process on one processor while it lives: every thread's affinity narrowed to the
// processor the calling thread stands on (threads started meanwhile inherit it), and put back
// afterwards, a thread started meanwhile given the calling thread's.
class OneProcessor {
public:
    OneProcessor()
    {
        const int current = sched_getcpu();
        cpu_set_t own;
        CPU_ZERO(&own);
        if (current < 0 || sched_getaffinity(0, sizeof own, &own) != 0 || !CPU_ISSET(current, &own))
            return;
        fCaller = own;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(current, &one);
        for (const pid_t thread : Threads()) {
            cpu_set_t was;
            CPU_ZERO(&was);
            if (sched_getaffinity(thread, sizeof was, &was) == 0 && sched_setaffinity(thread, sizeof one, &one) == 0)
                fSaved[thread] = was;
        }
        fConfined = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor()
    {
        if (!fConfined)
            return;
        for (const pid_t thread : Threads()) {
            const auto saved = fSaved.find(thread);
            const cpu_set_t& set = saved != fSaved.end() ? saved->second : fCaller;
            sched_setaffinity(thread, sizeof set, &set);
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool Confined() const { return fConfined; }

private:
    static std::vector<pid_t> Threads()
    {
        std::vector<pid_t> threads;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec))
            threads.push_back(pid_t(std::atol(entry.path().filename().c_str())));
        if (threads.empty())
            threads.push_back(pid_t(syscall(SYS_gettid)));
        return threads;
    }

    std::map<pid_t, cpu_set_t> fSaved;
    cpu_set_t fCaller {};
    bool fConfined = false;
};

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
    for (const char* run : { "one", "single", "many" }) {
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
        int32_t single = 0;
        double singleWriterMs = 0;
        double singleCpuMs = 0;
        double singleMs = 0;
        {
            const OneProcessor confined;
            if (!confined.Confined())
                error = "the process cannot be confined to one processor";
            else
                singleMs = Export(scene.get(), folder / "single" / name, format, frames, 0, single, singleWriterMs,
                    singleCpuMs, error);
        }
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
        state.counters["one_processor_ms"] = singleMs;
        state.counters["one_processor_cpu_ms"] = singleCpuMs;
        state.counters["one_processor_threads"] = single;
        state.counters["speedup_one_processor"] = manyMs > 0 ? singleMs / manyMs : 0;
        bool identical = true;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "one", ec)) {
            for (const char* other : { "single", "many" })
                identical = identical && SameBytes(entry.path(), folder / other / entry.path().filename());
        }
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
