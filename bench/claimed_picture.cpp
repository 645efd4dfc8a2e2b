// A 16 KB PNG whose header claims 16384 x 16384 pixels, loaded as an image layer loads it: the
// processor time and the process's peak memory the refusal costs. Beside it, a whole picture of
// 4096 x 4096 pixels packed about as densely as deflate allows, which must still open; and two
// honest pictures far larger than any a layer draws, a few hundred bytes of arithmetic-coded JPEG
// naming 16000 x 16000 pixels and 32 KB of one-bit PNG rows of 16384 x 16384. Run each on its own
// (--benchmark_filter): the peak is the process's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "../tests/support/claimed_pictures.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "qv_baseimage.h"
#include "scratch_folder.h"
#include "thread_cpu.h"

namespace {

const std::string& Folder()
{
    return BenchScratchFolder("/tmp/celvane_bench_claimed_XXXXXX");
}

// A PNG of the size whose rows are all of the byte 0x5A, cut after its first `keep` bytes of
// picture data when keep is not 0 (a file cut inside its data).
std::string MadePng(const char* name, uint32_t side, int bitDepth, int colorType, size_t keep)
{
    const std::string path = Folder() + "/" + name;
    const PlainPng png { .side = side, .bitDepth = bitDepth, .colorType = colorType, .byte = 0x5A, .keep = keep };
    return WritePlainPng(path, png) ? path : std::string();
}

// A flat grey arithmetic-coded JPEG of 16 x 16 whose frame names side x side pixels: its scan
// decodes as a flat picture of that size.
std::string MadeArithmeticJpeg(const char* name, uint32_t side)
{
    const std::string path = Folder() + "/" + name;
    return WriteFlatJpeg(path, true, 16, side) ? path : std::string();
}

// opened: 1 when the last load gave a picture (the short file is drawn in part where it is not
// refused).
void Load(benchmark::State& state, const std::string& path)
{
    ImageFormatRegistry::Init();
    const double cpuBefore = ProcessCpuMs();
    bool opened = false;
    for (auto _ : state) {
        QV_BaseImage image;
        opened = LoadImageFile(path.c_str(), image, 0) == 0;
    }
    state.counters["opened"] = opened ? 1 : 0;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1e3;
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1e3;
    ImageFormatRegistry::Free();
}

void BM_PngClaiming16384SquareIn16KB(benchmark::State& state)
{
    Load(state, MadePng("short.png", 16384, 8, PNG_COLOR_TYPE_RGB_ALPHA, 16 * 1024));
}
BENCHMARK(BM_PngClaiming16384SquareIn16KB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DensePng4096Square(benchmark::State& state)
{
    Load(state, MadePng("dense.png", 4096, 1, PNG_COLOR_TYPE_GRAY, 0));
}
BENCHMARK(BM_DensePng4096Square)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

void BM_ArithmeticJpeg16000Square(benchmark::State& state)
{
    Load(state, MadeArithmeticJpeg("arithmetic.jpg", 16000));
}
BENCHMARK(BM_ArithmeticJpeg16000Square)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OneBitPng16384Square(benchmark::State& state)
{
    Load(state, MadePng("one_bit.png", 16384, 1, PNG_COLOR_TYPE_GRAY, 0));
}
BENCHMARK(BM_OneBitPng16384Square)->Unit(benchmark::kMillisecond)->Iterations(2);
