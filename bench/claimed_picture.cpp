// A 16 KB PNG whose header claims 16384 x 16384 pixels, loaded as an image layer loads it: the
// processor time and the process's peak memory the refusal costs. Beside it, a whole picture of
// 4096 x 4096 pixels packed about as densely as deflate allows, which must still open; and two
// honest pictures far larger than any a layer draws, a few hundred bytes of arithmetic-coded JPEG
// naming 16000 x 16000 pixels and 32 KB of one-bit PNG rows of 16384 x 16384. Run each on its own
// (--benchmark_filter): the peak is the process's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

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

// Writes a PNG of the size whose rows are all of one byte, through the library, keeping only its
// first `keep` bytes of picture data when keep is not 0 (a file cut inside its data).
std::string MadePng(const char* name, uint32_t side, int bitDepth, int colorType, size_t keep)
{
    const std::string path = Folder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(file);
        return {};
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, side, side, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<uint8_t> row(rowBytes, 0x5A);
    // A cut file needs rows only until its kept data is written: deflate packs them about a
    // thousand times.
    const uint64_t rows = keep > 0 ? keep * 2000 / rowBytes + 2 : side;
    for (uint64_t y = 0; y < rows && y < side; ++y)
        png_write_row(png, row.data());
    if (keep == 0)
        png_write_end(png, info);
    else
        png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    if (keep > 0 && std::filesystem::file_size(path) > keep)
        std::filesystem::resize_file(path, keep);
    return path;
}

// A flat grey arithmetic-coded JPEG of 16 x 16 whose frame names side x side pixels: its scan
// decodes as a flat picture of that size.
std::string MadeArithmeticJpeg(const char* name, uint32_t side)
{
    const std::string path = Folder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    jpeg_compress_struct codec {};
    jpeg_error_mgr error {};
    codec.err = jpeg_std_error(&error);
    jpeg_create_compress(&codec);
    jpeg_stdio_dest(&codec, file);
    codec.image_width = codec.image_height = 16;
    codec.input_components = 1;
    codec.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&codec);
    codec.arith_code = TRUE;
    jpeg_start_compress(&codec, TRUE);
    std::vector<JSAMPLE> row(16, 0x60);
    JSAMPROW rows[1] = { row.data() };
    while (codec.next_scanline < codec.image_height)
        jpeg_write_scanlines(&codec, rows, 1);
    jpeg_finish_compress(&codec);
    jpeg_destroy_compress(&codec);
    std::fclose(file);
    std::FILE* patch = std::fopen(path.c_str(), "r+b");
    std::vector<uint8_t> bytes(size_t(std::filesystem::file_size(path)));
    if (!patch || std::fread(bytes.data(), 1, bytes.size(), patch) != bytes.size())
        return {};
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC9) {
            bytes[i + 5] = bytes[i + 7] = uint8_t(side >> 8);
            bytes[i + 6] = bytes[i + 8] = uint8_t(side & 0xFF);
            break;
        }
    }
    std::rewind(patch);
    std::fwrite(bytes.data(), 1, bytes.size(), patch);
    std::fclose(patch);
    return path;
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
