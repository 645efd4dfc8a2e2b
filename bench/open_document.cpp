// Opening documents whose cost used to grow faster than the file: one particle layer of 100,000
// particles with depth (drawn far to near, so sorted at every frame), and 255 layers nested in
// one another, particle or bone layers (each settles at its frame from its parent's transform).
// The goal is under a second each in a release build.
#include <benchmark/benchmark.h>

#include <string>

#include "qv_memstream.h"
#include "vorndoc.h"

namespace {

const char kHeader[] = "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 24\nfps 24\n";

std::string ManyParticles(int32_t count)
{
    return std::string(kHeader) + "layer_type 6\n{\nname \"Many\"\nnum_particles " + std::to_string(count)
        + "\npreview_particles 10\nparticle_lifetime 12\nseed 4711\nsource_shape 0.5 0.25 0.1\n"
          "layer_type 1\n{\nname \"Spark\"\n}\n}\n";
}

std::string Nested(int32_t type, int32_t depth)
{
    std::string text = kHeader;
    for (int32_t i = 0; i < depth; i++)
        text += "layer_type " + std::to_string(type) + "\n{\nname \"L" + std::to_string(i) + "\"\n";
    for (int32_t i = 0; i < depth; i++)
        text += "}\n";
    return text;
}

void Open(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        QV_MemStream in;
        in.Open(int32_t(text.size()) + 16);
        in.WriteBytes(text.data(), int32_t(text.size()));
        in.Rewind();
        in.fReading = true;
        VornDoc doc(&in);
        if (doc.fReadFailed)
            state.SkipWithError(in.fError.CString());
    }
}

void BM_OpenManyParticlesWithDepth(benchmark::State& state)
{
    Open(state, ManyParticles(100000));
}
BENCHMARK(BM_OpenManyParticlesWithDepth)->Unit(benchmark::kMillisecond);

void BM_OpenNestedParticleLayers(benchmark::State& state)
{
    Open(state, Nested(6, 255));
}
BENCHMARK(BM_OpenNestedParticleLayers)->Unit(benchmark::kMillisecond);

void BM_OpenNestedBoneLayers(benchmark::State& state)
{
    Open(state, Nested(4, 255));
}
BENCHMARK(BM_OpenNestedBoneLayers)->Unit(benchmark::kMillisecond);

} // namespace
