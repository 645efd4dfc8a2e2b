// Reading a drawing of wide strokes under a clip of two parts, by the reader alone: each stroke
// crosses itself and runs from one part into the other, so each is cut to the clip and filled as
// the area its line covers. A drawing of 1,000 of them comes in whole; one of 5,000 reaches the
// drawing's limit of points part way, as a real import of it would.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "eps_import.h"
#include "m_mesh.h"
#include "qv_memstream.h"

namespace {

std::string Drawing(int32_t strokes)
{
    std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 800 800\n%%EndComments\n"
                       "newpath 0 0 moveto 390 0 lineto 390 800 lineto 0 800 lineto closepath\n"
                       "410 0 moveto 800 0 lineto 800 800 lineto 410 800 lineto closepath clip newpath\n"
                       "0 0 0.8 setrgbcolor 3 setlinewidth\n";
    char line[200];
    for (int32_t i = 0; i < strokes; i++) {
        const double x = 370 + (i % 7) * 4, y = 20 + (i * 13) % 760;
        std::snprintf(line, sizeof line,
            "%.1f %.1f moveto %.1f %.1f lineto %.1f %.1f lineto %.1f %.1f lineto stroke\n", x, y, x + 40,
            y + 12, x + 40, y, x, y + 12);
        text += line;
    }
    return text;
}

void NoAlert(const char*, const char*, const char*) { }

void BM_ReadClippedStrokes(benchmark::State& state)
{
    const std::string text = Drawing(int32_t(state.range(0)));
    gEPSAlert = NoAlert;
    gEPSFlatten = nullptr;
    int32_t shapes = 0;
    for (auto _ : state) {
        M_Mesh mesh;
        QV_MemStream stream;
        stream.Open(int32_t(text.size()) + 16);
        stream.WriteBytes(text.data(), int32_t(text.size()));
        stream.Rewind();
        ReadEPSIntoMesh(&stream, &mesh, 480, nullptr);
        shapes = mesh.GetNumShapes();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = shapes;
}
BENCHMARK(BM_ReadClippedStrokes)->Arg(250)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
