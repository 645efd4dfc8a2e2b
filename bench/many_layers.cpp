// Documents of many top-level vector layers, each a copy of one small layer (two blobs of
// blob_scene.h) under a name of its own: 1,000 and 10,000 layers, and as many as make a file of
// 100 MB. For each, the processor time of the whole program for opening the file as the program
// does, saving it, taking and writing a recovery copy of it, and rendering one 320 x 240 frame.
// The goal is time linear in the layers: 10,000 opened in at most 5 s, the 100 MB document in at
// most 20 s (release build). The documents are written to a scratch folder at the start and
// removed at the end; CELVANE_MANY_LAYERS_KEEP names a folder that keeps a copy of each, as
// layers-COUNT.celv (layers-100MB.celv), for opening them in the program (open_in_window.sh).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "blob_scene.h"
#include "file_snapshot.h"
#include "qv_baseimage.h"
#include "qv_filestream.h"
#include "render_job.h"
#include "render_settings.h"
#include "vorndoc.h"

namespace {

constexpr int64_t kHundredMegabytes = -100;

// The text of a document of one small vector layer, as the program saves it to its file.
std::string OneLayerDocument()
{
    VornDoc doc;
    MeshLayer* layer = blob_scene::BuildScene(doc, true, 2);
    layer->fName = "Blobs";
    doc.fWidth = 320;
    doc.fHeight = 240;
    const std::string path = std::filesystem::temp_directory_path().string() + "/celvane-bench-layers-"
        + std::to_string(getpid()) + "-one.celv";
    doc.SetPath(path.c_str());
    if (doc.Save(nullptr) != 0)
        return {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    std::string text;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

// The file of the document with its layer repeated `count` times (or until 100 MB), each copy
// named by its number.
std::string MakeDocument(int64_t count)
{
    static std::map<int64_t, std::string> made;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;
    const std::string one = OneLayerDocument();
    if (one.find("layer_type 1") == std::string::npos)
        return {};
    const size_t begin = one.find("layer_type 1");
    // The record's closing brace is the first at the start of a line (which ends in CR LF).
    const size_t end = one.find('\n', one.find("\n}", begin) + 1) + 1;
    const std::string layer = one.substr(begin, end - begin);
    const size_t name = layer.find("name \"Blobs\"") + 6;
    const std::string path = std::filesystem::temp_directory_path().string() + "/celvane-bench-layers-"
        + std::to_string(getpid()) + "-" + std::to_string(count) + ".celv";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return {};
    std::fwrite(one.data(), 1, begin, file);
    int64_t bytes = int64_t(begin);
    for (int64_t i = 0; count == kHundredMegabytes ? bytes < (int64_t(100) << 20) : i < count; i++) {
        const std::string copy = layer.substr(0, name) + "Blobs " + std::to_string(i) + layer.substr(name + 5);
        std::fwrite(copy.data(), 1, copy.size(), file);
        bytes += int64_t(copy.size());
    }
    std::fwrite(one.data() + end, 1, one.size() - end, file);
    std::fclose(file);
    made[count] = path;
    if (const char* keep = std::getenv("CELVANE_MANY_LAYERS_KEEP")) {
        const std::string name = count == kHundredMegabytes ? "100MB" : std::to_string(count);
        std::error_code ignored;
        std::filesystem::copy_file(path, std::string(keep) + "/layers-" + name + ".celv",
            std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return path;
}

std::unique_ptr<VornDoc> Open(const std::string& path, benchmark::State& state)
{
    QV_FileStream in;
    if (path.empty() || in.Open(path.c_str(), true) != 0) {
        state.SkipWithError("cannot open the document");
        return nullptr;
    }
    auto doc = std::make_unique<VornDoc>(&in);
    if (doc->fReadFailed) {
        state.SkipWithError(in.fError.CString());
        return nullptr;
    }
    return doc;
}

void Describe(benchmark::State& state, VornDoc* doc, const std::string& path)
{
    if (!doc)
        return;
    state.counters["layers"] = double(doc->CountLayers());
    state.counters["MB"] = double(std::filesystem::file_size(path)) / (1 << 20);
}

void BM_OpenManyLayers(benchmark::State& state)
{
    const std::string path = MakeDocument(state.range(0));
    std::unique_ptr<VornDoc> doc;
    for (auto _ : state) {
        doc.reset();
        doc = Open(path, state);
        if (!doc)
            return;
    }
    Describe(state, doc.get(), path);
}

void BM_SaveManyLayers(benchmark::State& state)
{
    const std::string path = MakeDocument(state.range(0));
    std::unique_ptr<VornDoc> doc = Open(path, state);
    if (!doc)
        return;
    const std::string saved = path + ".saved.celv";
    doc->SetPath(saved.c_str());
    for (auto _ : state) {
        QV_String reason;
        if (doc->Save(nullptr, &reason) != 0)
            state.SkipWithError(reason.CString());
    }
    std::remove(saved.c_str());
    Describe(state, doc.get(), path);
}

// The snapshot the program takes of the document, and the file written from it.
void BM_RecoveryCopyManyLayers(benchmark::State& state)
{
    const std::string path = MakeDocument(state.range(0));
    std::unique_ptr<VornDoc> doc = Open(path, state);
    if (!doc)
        return;
    const std::string copy = path + ".copy.celv";
    for (auto _ : state) {
        FileSnapshot snapshot;
        if (!snapshot.Take(doc.get(), "kept")) {
            state.SkipWithError("no snapshot");
            break;
        }
        QV_FileStream file;
        file.SetOwnerOnly(true);
        file.Open(copy.c_str(), false);
        std::string reason;
        if (!snapshot.Write(&file, reason) || !file.Commit())
            state.SkipWithError(reason.c_str());
    }
    std::remove(copy.c_str());
    Describe(state, doc.get(), path);
}

void BM_RenderManyLayers(benchmark::State& state)
{
    const std::string path = MakeDocument(state.range(0));
    std::unique_ptr<VornDoc> doc = Open(path, state);
    if (!doc)
        return;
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
    Describe(state, doc.get(), path);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(kHundredMegabytes);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);
}
BENCHMARK(BM_OpenManyLayers)->Apply(Sizes);
BENCHMARK(BM_SaveManyLayers)->Apply(Sizes);
BENCHMARK(BM_RecoveryCopyManyLayers)->Apply(Sizes);
BENCHMARK(BM_RenderManyLayers)->Apply(Sizes);

// The documents go with the program.
struct Scratch {
    ~Scratch()
    {
        const std::string prefix = "celvane-bench-layers-" + std::to_string(getpid()) + "-";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                std::filesystem::remove(entry.path(), error);
        }
    }
} gScratch;

} // namespace
