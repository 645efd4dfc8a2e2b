// Movies and sounds whose headers claim far more than their bytes hold, opened as the layers open
// them: the processor time and the process's peak memory each costs. A 16 KB AVI of raw 64 x 48
// pictures whose headers claim 16000 x 16000 (the movie, then a raster of its size, then its first
// frame); beside it a whole movie of 4096 x 4096 pictures packed in a few kilobytes, which must
// still open; and a FLAC sound of eight channels whose header claims 2^36 frames. The inputs are
// made with ffmpeg. Run each on its own (--benchmark_filter): the peak is the process's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "media_presence.h"
#include "qv_baseimage.h"
#include "qv_movie_reader.h"
#include "qv_sound_clip.h"
#include "scratch_folder.h"
#include "thread_cpu.h"

namespace {

const std::string& Folder()
{
    return BenchScratchFolder("/tmp/celvane_bench_claimed_media_XXXXXX");
}

// Made by ffmpeg once per run, then patched; empty when either failed.
std::string Made(const std::string& name, const std::string& ffmpegInput, bool (*patch)(std::vector<char>&))
{
    const std::string path = Folder() + "/" + name;
    if (std::filesystem::exists(path))
        return path;
    const std::string command = "ffmpeg -nostdin -v error -y " + ffmpegInput + " '" + path + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    if (!patch)
        return path;
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (!patch(bytes))
        return {};
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

void Put32(std::vector<char>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

size_t After(const std::vector<char>& bytes, const char* name)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], name, 4) == 0)
            return i + 4;
    return 0;
}

// The main header's and the picture format's sides claim 16000; the file is cut at 16 KB.
bool ClaimHugePictures(std::vector<char>& bytes)
{
    const size_t main = After(bytes, "avih");
    const size_t format = After(bytes, "strf");
    if (main == 0 || format == 0 || bytes.size() < 16384)
        return false;
    for (size_t at : { main + 36, main + 40, format + 8, format + 12 })
        Put32(bytes, at, 16000);
    bytes.resize(16384);
    return true;
}

// STREAMINFO's 36-bit total of frames, all ones.
bool ClaimHours(std::vector<char>& bytes)
{
    if (bytes.size() < 26 || std::memcmp(bytes.data(), "fLaC", 4) != 0)
        return false;
    bytes[21] = char(bytes[21] | 0x0F);
    std::memset(&bytes[22], 0xFF, 4);
    return true;
}

void Report(benchmark::State& state, double cpuBefore, const std::string& path, bool opened)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["opened"] = opened ? 1 : 0;
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1e3;
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1e3;
}

// As a movie layer opens its file: the movie, a raster of its size, its first frame.
void OpenMovie(benchmark::State& state, const std::string& path)
{
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    gQuickTimePresent = true;
    const double cpuBefore = ProcessCpuMs();
    bool opened = false;
    for (auto _ : state) {
        QV_MovieReader reader;
        opened = reader.Open(path.c_str());
        QV_BaseImage picture;
        if (opened && picture.Allocate(reader.Width(), reader.Height(), 32) == 0)
            reader.GetFrame(picture.buffer, 0);
    }
    Report(state, cpuBefore, path, opened);
}

void BM_AviClaiming16000SquareIn16KB(benchmark::State& state)
{
    OpenMovie(state,
        Made("claiming.avi", "-f lavfi -i testsrc=size=64x48:rate=5 -frames:v 5 -c:v rawvideo -pix_fmt bgr24",
            ClaimHugePictures));
}
BENCHMARK(BM_AviClaiming16000SquareIn16KB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DenseMovie4096Square(benchmark::State& state)
{
    OpenMovie(state,
        Made("dense.mp4", "-f lavfi -i color=c=0x2080C0:size=4096x4096:rate=5 -frames:v 3 -c:v mpeg4 -q:v 2",
            nullptr));
}
BENCHMARK(BM_DenseMovie4096Square)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FlacClaiming2e36FramesOfEightChannels(benchmark::State& state)
{
    const std::string path
        = Made("claiming.flac", "-f lavfi -i anullsrc=r=44100:cl=7.1 -t 0.02 -c:a flac", ClaimHours);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the sound");
        return;
    }
    const double cpuBefore = ProcessCpuMs();
    bool opened = false;
    for (auto _ : state) {
        QV_SoundClip clip;
        opened = clip.Load(path.c_str()) == 0;
    }
    Report(state, cpuBefore, path, opened);
}
BENCHMARK(BM_FlacClaiming2e36FramesOfEightChannels)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
