// Opening documents whose cost used to grow faster than the file: one particle layer of 100,000
// particles with depth (drawn far to near, so sorted at every frame), and 255 layers nested in
// one another, particle or bone layers (each settles at its frame from its parent's transform),
// and a particle layer at the largest timing offset the reader takes (its warm-up is computed,
// not walked). The goal is under a second each in a release build, and as much for rendering a
// 64 x 48 frame of the 255 nested particle layers.
//
// And a document of 30,000 blobs (blob_scene.h), read from its file as the program opens it:
// besides the time, how far the resident set grew while it was read (peak_mb, the rise of the
// high-water mark over the size before the read, the freed memory of each read given back before
// the next) and how many heap allocations the read made (allocs). The document is written by a
// process of its own, whose memory this one never holds.
// CELVANE_OPEN_BLOBS_DOC names a file that keeps the document, for measuring the open in a
// process of its own as well (doc_roundtrip, the editor); a later run opens that file as it
// stands. CELVANE_OPEN_BLOBS_COUNT writes another number of blobs than 30,000.
//
// And 3,000 and 9,000 top-level layers, whose drawing order is made once the last is read; and
// 3,000 layers in one group, and 3,000 empty groups, each group's drawing order made once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "blob_scene.h"
#include "heap_count.h"
#include "grouplayer.h"
#include "qv_filestream.h"
#include "qv_baseimage.h"
#include "qv_memstream.h"
#include "render_job.h"
#include "render_settings.h"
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

// The document read from the text, as from its file.
std::unique_ptr<VornDoc> Read(const std::string& text, QV_String& error)
{
    QV_MemStream in;
    in.Open(int32_t(text.size()) + 16);
    in.WriteBytes(text.data(), int32_t(text.size()));
    in.Rewind();
    in.fReading = true;
    auto doc = std::make_unique<VornDoc>(&in);
    error = in.fError;
    return doc;
}

void Open(benchmark::State& state, const std::string& text)
{
    QV_String error;
    for (auto _ : state) {
        if (Read(text, error)->fReadFailed)
            state.SkipWithError(error.CString());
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

// The first frame of the document, read once, rendered at its own size on this thread.
void BM_RenderNestedParticleLayers(benchmark::State& state)
{
    QV_String error;
    std::unique_ptr<VornDoc> doc = Read(Nested(6, 255), error);
    if (doc->fReadFailed) {
        state.SkipWithError(error.CString());
        return;
    }
    QV_BaseImage image;
    image.Allocate(doc->fWidth, doc->fHeight, 32);
    for (auto _ : state) {
        RenderSettings settings;
        settings.SetDefaults();
        settings.fDoc = doc.get();
        settings.fImage = &image;
        settings.fStartFrame = settings.fEndFrame = 1;
        RenderJob job;
        job.fSettings = &settings;
        job.fFrame = 1;
        job.RenderFrame();
        if (job.LastStatus() != 0)
            state.SkipWithError(job.LastError().CString());
    }
}
BENCHMARK(BM_RenderNestedParticleLayers)->Unit(benchmark::kMillisecond);

void BM_OpenParticleLayerAtTheLargestOffset(benchmark::State& state)
{
    Open(state, std::string(kHeader)
            + "layer_type 6\n{\nname \"Far\"\ntiming_offset 1000000\nlayer_type 1\n{\nname \"Spark\"\n}\n}\n");
}
BENCHMARK(BM_OpenParticleLayerAtTheLargestOffset)->Unit(benchmark::kMillisecond);

void BM_OpenNestedBoneLayers(benchmark::State& state)
{
    Open(state, Nested(4, 255));
}
BENCHMARK(BM_OpenNestedBoneLayers)->Unit(benchmark::kMillisecond);

std::string TopLevel(int32_t count)
{
    std::string text = kHeader;
    for (int32_t i = 0; i < count; i++)
        text += "layer_type 1\n{\nname \"L" + std::to_string(i) + "\"\n}\n";
    return text;
}

void BM_OpenTopLevelLayers(benchmark::State& state)
{
    Open(state, TopLevel(int32_t(state.range(0))));
}
BENCHMARK(BM_OpenTopLevelLayers)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond);

std::string OneGroup(int32_t children)
{
    std::string text = std::string(kHeader) + "layer_type 3\n{\nname \"G\"\n";
    for (int32_t i = 0; i < children; i++)
        text += "layer_type 1\n{\nname \"L" + std::to_string(i) + "\"\n}\n";
    return text + "}\n";
}

void BM_OpenLayersInOneGroup(benchmark::State& state)
{
    Open(state, OneGroup(int32_t(state.range(0))));
}
BENCHMARK(BM_OpenLayersInOneGroup)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond);

// The groups as the program saves them: the file of a document of one empty group, its layer
// record repeated.
std::string EmptyGroups(int32_t count)
{
    VornDoc doc;
    auto* group = new GroupLayer;
    group->fName = "G";
    doc.AddLayer(group);
    QV_MemStream out;
    out.Open(4096);
    doc.Write(nullptr, &out);
    std::string saved(size_t(out.Size()), '\0');
    out.Rewind();
    out.ReadBytes(saved.data(), out.Size());
    const size_t layer = saved.find("layer_type 3");
    const size_t end = saved.find("\n}\n", layer) + 3;
    std::string text = saved.substr(0, layer);
    for (int32_t i = 0; i < count; i++)
        text += saved.substr(layer, end - layer);
    return text + saved.substr(end);
}

void BM_OpenEmptyGroups(benchmark::State& state)
{
    Open(state, EmptyGroups(int32_t(state.range(0))));
}
BENCHMARK(BM_OpenEmptyGroups)->Arg(3000)->Arg(9000)->Unit(benchmark::kMillisecond);

// The process's resident set figure of the name (VmRSS, VmHWM) in kilobytes; -1 when unknown.
long StatusKilobytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            value = std::atol(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// The high-water mark comes down to the present resident set.
bool ResetPeak()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}

void BM_OpenThirtyThousandBlobs(benchmark::State& state)
{
    std::error_code ec;
    const char* keep = std::getenv("CELVANE_OPEN_BLOBS_DOC");
    const std::string path = keep && *keep ? std::string(keep)
                                           : (std::filesystem::temp_directory_path(ec)
                                               / ("celvane_open_blobs_" + std::to_string(getpid()) + ".vorn"))
                                                 .string();
    if (!keep || !*keep || !std::filesystem::exists(path, ec)) {
        const pid_t writer = fork();
        if (writer == 0) {
            VornDoc doc;
            const char* count = std::getenv("CELVANE_OPEN_BLOBS_COUNT");
            blob_scene::BuildScene(doc, true, count && *count ? std::atoi(count) : 30000);
            doc.SetPath(path.c_str());
            _exit(doc.Save(nullptr) == 0 ? 0 : 1);
        }
        int status = 0;
        if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the document could not be written");
            return;
        }
    }
    state.counters["file_mb"] = double(std::filesystem::file_size(path, ec)) / 1e6;
    double peak = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        const bool peakKnown = ResetPeak();
        const long before = StatusKilobytes("VmRSS");
        QV_FileStream in;
        if (in.Open(path.c_str(), true) != 0) {
            state.SkipWithError(in.Failure().CString());
            break;
        }
        heap_count::gAllocations = 0;
        heap_count::gCounting = true;
        VornDoc* doc = new VornDoc(&in);
        heap_count::gCounting = false;
        state.PauseTiming();
        allocations = std::max(allocations, int64_t(heap_count::gAllocations));
        if (doc->fReadFailed)
            state.SkipWithError(in.fError.CString());
        if (peakKnown)
            peak = std::max(peak, double(StatusKilobytes("VmHWM") - before) / 1024);
        delete doc;
        malloc_trim(0);
        state.ResumeTiming();
    }
    if (peak > 0)
        state.counters["peak_mb"] = peak;
    state.counters["allocs"] = double(allocations);
    if (!keep || !*keep)
        std::filesystem::remove(path, ec);
}
BENCHMARK(BM_OpenThirtyThousandBlobs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
