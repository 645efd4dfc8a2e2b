// The recovery copy of the blob document of 1,000, 5,000 and 30,000 translucent blobs, kept as
// the program keeps it (interval 30 s, a look each second of a clock of its own, the snapshot
// taken aside while the window is left alone): each iteration is a change, the looks until the
// copy starts, and the copy until its files are on disk. Counters, of the last iteration (the
// first teaches the copy how long it takes), but first_delay_s and rise_MB:
//   first_delay_s  delay_s of the first iteration, the session's first copy, whose start is
//              guessed from the document's size;
//   delay_s    from the change until the copy is on disk: the looks' clock until the copy
//              starts, then the real time of the copy; within the interval is within 30;
//   copy_s     the real time of the copy, from the look that starts it to its files on disk;
//   cpu_s      the processor time of the whole program over the same;
//   rise_MB    how far the program's resident memory rose, while the copy was written, above
//              where it stood before it started.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "blob_scene.h"
#include "plat_mutex.h"
#include "running_copy.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kInterval = 30;

double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtod(line.c_str() + n + 1, nullptr) / 1024.0;
    }
    return 0;
}

// The peak the system keeps of the resident memory starts again from where it stands.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// When the copy's note (written last) was written; the least time while there is none.
std::filesystem::file_time_type NoteWritten(const RunningCopy& copy)
{
    std::error_code none;
    const auto written = std::filesystem::last_write_time((copy.Base() + ".note").CString(), none);
    return none ? std::filesystem::file_time_type::min() : written;
}

void BM_RecoveryCopyDelay(benchmark::State& state)
{
    VornDoc doc;
    blob_scene::BuildScene(doc, true, int32_t(state.range(0)));
    char folder[] = "/tmp/celvane-bench-delay-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    double delay = 0, firstDelay = -1, copyReal = 0, cpu = 0, rise = 0, clock = 1000;
    // The window's mutex, free: no event is being handled.
    PlatMutex* handlers = PlatMutexCreate();
    {
        RunningCopy copy;
        copy.TakeAside(handlers);
        for (auto _ : state) {
            doc.SetDirty();
            const double changedAt = clock;
            const auto noteBefore = NoteWritten(copy);
            for (;;) {
                clock += 1;
                if (clock - changedAt > 10 * kInterval) {
                    state.SkipWithError("no copy was started");
                    break;
                }
                const double rss = StatusMB("VmRSS");
                ResetPeak();
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = ProcessCpuSeconds();
                copy.Tick(&doc, clock, kInterval, false, 5.0);
                // A small copy may be down already.
                if (!copy.Writing() && NoteWritten(copy) == noteBefore)
                    continue;
                // Waited for without Finish, which would make a snapshot taken aside give way.
                while (copy.Writing())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                copyReal = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                cpu = ProcessCpuSeconds() - cpuStart;
                rise = std::max(rise, StatusMB("VmHWM") - rss);
                delay = clock - changedAt + copyReal;
                if (firstDelay < 0)
                    firstDelay = delay;
                break;
            }
        }
        doc.fDirty = false;
        copy.Tick(&doc, clock, kInterval, false, 5.0);
    }
    PlatMutexDestroy(handlers);
    std::filesystem::remove_all(folder);
    unsetenv("XDG_CONFIG_HOME");
    state.counters["delay_s"] = delay;
    state.counters["first_delay_s"] = firstDelay;
    state.counters["copy_s"] = copyReal;
    state.counters["cpu_s"] = cpu;
    state.counters["rise_MB"] = rise;
}
BENCHMARK(BM_RecoveryCopyDelay)->Arg(1000)->Arg(5000)->Arg(30000)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace
