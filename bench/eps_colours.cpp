// Reading an Illustrator drawing of 3,000 triangles, each filled in a process colour of its own
// (k), by the reader alone: what converting the file's colours costs beside reading its paths.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "eps_import.h"
#include "m_mesh.h"
#include "qv_memstream.h"

namespace {

constexpr int32_t kTriangles = 3000;

std::string Drawing()
{
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 800 800\n"
                       "%%DocumentProcessColors: Cyan Magenta Yellow Black\n%%EndComments\n";
    char line[160];
    for (int32_t i = 0; i < kTriangles; i++) {
        const float x = float(i % 64) * 12, y = float(i / 64) * 12;
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f k\n%.1f %.1f m %.1f %.1f l %.1f %.1f l f\n",
            double(i % 17) / 16, double(i % 13) / 12, double(i % 11) / 10, double(i % 7) / 6, double(x), double(y),
            double(x + 10), double(y), double(x + 5), double(y + 10));
        text += line;
    }
    return text;
}

void NoAlert(const char*, const char*, const char*) { }

void BM_ReadProcessColours(benchmark::State& state)
{
    const std::string text = Drawing();
    gEPSAlert = NoAlert;
    gEPSFlatten = nullptr;
    for (auto _ : state) {
        M_Mesh mesh;
        QV_MemStream stream;
        stream.Open(int32_t(text.size()) + 16);
        stream.WriteBytes(text.data(), int32_t(text.size()));
        stream.Rewind();
        ReadEPSIntoMesh(&stream, &mesh, 480, nullptr);
        benchmark::DoNotOptimize(mesh.GetNumShapes());
    }
}
BENCHMARK(BM_ReadProcessColours)->Unit(benchmark::kMillisecond);

} // namespace
