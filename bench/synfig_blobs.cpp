// The translucent 300-blob scene of bench/blobs (blob_scene.h) rendered to 1920 x 1080 PNG files
// by Celvane's export run and by the synfig command-line renderer (Debian's `synfig` package),
// each on every processor of the machine. The scene is written as a .sif document from the
// blobs' own points: each blob a region layer under an outline layer, its eight smooth points
// with tangents of a curve through its neighbours, the moving blobs' points keyed at both ends of
// the range. Reports each program's wall milliseconds per frame ("celvane_ms_per_frame",
// "synfig_ms_per_frame", the latter including the program's start) and their ratio; skipped where
// synfig is not installed. The files stay in the folder named by CELVANE_SYNFIG_KEEP when set.
//
//   build-rel/bench/bench_synfig_blobs
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "blob_scene.h"
#include "export_run.h"
#include "image_format_registry.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_baseimage.h"
#include "render_settings.h"
#include "vorndoc.h"

namespace {

using namespace blob_scene;

constexpr int32_t kFps = 24;

void Vector(std::ofstream& out, const QV_Vector2& v)
{
    out << "<vector><x>" << v.x << "</x><y>" << v.y << "</y></vector>";
}

void Color(std::ofstream& out, const QV_ColorVector& c)
{
    out << "<color><r>" << c.r << "</r><g>" << c.g << "</g><b>" << c.b << "</b><a>" << c.a << "</a></color>";
}

// The closed curve of the blob whose points start at `first`, at the frame.
void Ring(M_Mesh& mesh, int32_t first, int32_t frame, QV_Vector2 (&ring)[kBlobPoints])
{
    for (int32_t i = 0; i < kBlobPoints; i++)
        ring[i] = mesh.fPoints[first + i]->fAnimPos.GetValue(frame);
}

void Bline(std::ofstream& out, M_Mesh& mesh, int32_t first, bool moving)
{
    QV_Vector2 start[kBlobPoints];
    QV_Vector2 end[kBlobPoints];
    Ring(mesh, first, 0, start);
    Ring(mesh, first, kFrames, end);
    out << "<bline type=\"bline_point\" loop=\"true\">\n";
    for (int32_t i = 0; i < kBlobPoints; i++) {
        const QV_Vector2& before = start[(i + kBlobPoints - 1) % kBlobPoints];
        const QV_Vector2& after = start[(i + 1) % kBlobPoints];
        const QV_Vector2 tangent { (after.x - before.x) / 2, (after.y - before.y) / 2 };
        out << "<entry><composite type=\"bline_point\"><point>";
        if (moving) {
            out << "<animated type=\"vector\"><waypoint time=\"0s\" before=\"linear\" after=\"linear\">";
            Vector(out, start[i]);
            out << "</waypoint><waypoint time=\"" << double(kFrames) / kFps
                << "s\" before=\"linear\" after=\"linear\">";
            Vector(out, end[i]);
            out << "</waypoint></animated>";
        } else {
            Vector(out, start[i]);
        }
        out << "</point><width><real value=\"1\"/></width><origin><real value=\"0.5\"/></origin>"
               "<split><bool value=\"false\"/></split><split_radius><bool value=\"false\"/></split_radius>"
               "<split_angle><bool value=\"false\"/></split_angle><t1>";
        Vector(out, tangent);
        out << "</t1><t2>";
        Vector(out, tangent);
        out << "</t2></composite></entry>\n";
    }
    out << "</bline>";
}

// The scene as a .sif document: one unit is half the picture's height, as in the document.
bool WriteSif(VornDoc& doc, MeshLayer* layer, const std::filesystem::path& path)
{
    std::ofstream out(path);
    const double halfWidth = double(kWidth) / kHeight;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<canvas version=\"1.2\" width=\"" << kWidth
        << "\" height=\"" << kHeight << "\" view-box=\"" << -halfWidth << " 1 " << halfWidth
        << " -1\" antialias=\"1\" fps=\"" << kFps << "\" begin-time=\"0f\" end-time=\"" << kFrames - 1
        << "f\" bgcolor=\"1 1 1 1\">\n";
    QV_ColorVector back;
    back.Set(doc.fBackColor.r / 255.0f, doc.fBackColor.g / 255.0f, doc.fBackColor.b / 255.0f);
    out << "<layer type=\"SolidColor\" active=\"true\" version=\"0.1\"><param name=\"color\">";
    Color(out, back);
    out << "</param></layer>\n";
    M_Mesh& mesh = layer->fMesh;
    const double lineUnits = 2.0 * kLinePixels / kHeight;
    for (int32_t s = 0; s < mesh.fNumShapes; s++) {
        M_Shape* shape = mesh.fShapes[s];
        const int32_t first = s * kBlobPoints;
        const bool moving = s % 4 == 0;
        out << "<layer type=\"region\" active=\"true\" version=\"0.1\"><param name=\"color\">";
        Color(out, shape->fMyStyle.fFillCol.GetValue(0));
        out << "</param><param name=\"bline\">";
        Bline(out, mesh, first, moving);
        out << "</param></layer>\n<layer type=\"outline\" active=\"true\" version=\"0.2\"><param "
               "name=\"color\">";
        Color(out, shape->fMyStyle.fLineCol.GetValue(0));
        out << "</param><param name=\"width\"><real value=\"" << lineUnits
            << "\"/></param><param name=\"bline\">";
        Bline(out, mesh, first, moving);
        out << "</param></layer>\n";
    }
    out << "</canvas>\n";
    return bool(out);
}

// Celvane's export of the scene's frames to numbered PNG files on as many threads as allowed.
double CelvaneMs(VornDoc& doc, const std::filesystem::path& folder, std::string& error)
{
    RenderSettings settings;
    settings.SetDefaults();
    settings.fStartFrame = 1;
    settings.fEndFrame = kFrames;
    settings.fPath = (folder / "celvane.png").c_str();
    settings.fFormat = PngWriterIndex;
    const auto start = std::chrono::steady_clock::now();
    QV_BaseImage frame;
    ExportRun run(&doc, settings, &frame);
    if (!run.AllocateFrame()) {
        error = "the frame cannot be allocated";
        return 0;
    }
    while (run.Step()) { }
    QV_String reason;
    if (run.Failed())
        error = run.FailureText().CString();
    else if (!run.Finish(false, reason))
        error = reason.CString();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double SynfigMs(const std::filesystem::path& sif, const std::filesystem::path& folder, std::string& error)
{
    const std::string command = "synfig -q -t png -o '" + (folder / "synfig.png").string()
        + "' --begin-time 0f --end-time " + std::to_string(kFrames - 1) + "f '" + sif.string()
        + "' >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        error = "synfig failed: " + command;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SynfigBlobs(benchmark::State& state)
{
    if (std::system("command -v synfig >/dev/null 2>&1") != 0) {
        state.SkipWithError("synfig is not installed");
        return;
    }
    ImageFormatRegistry::Init();
    std::error_code ec;
    const char* keep = std::getenv("CELVANE_SYNFIG_KEEP");
    const std::filesystem::path folder = keep && *keep
        ? std::filesystem::path(keep)
        : std::filesystem::temp_directory_path(ec) / ("celvane_synfig_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, ec);
    VornDoc doc;
    MeshLayer* layer = BuildScene(doc, true);
    doc.SetStartFrame(1);
    doc.SetEndFrame(kFrames);
    const std::filesystem::path sif = folder / "blobs.sif";
    if (!WriteSif(doc, layer, sif)) {
        state.SkipWithError("the .sif file cannot be written");
        return;
    }
    for (auto _ : state) {
        std::string error;
        const double celvaneMs = CelvaneMs(doc, folder, error);
        const double synfigMs = SynfigMs(sif, folder, error);
        if (!error.empty())
            state.SkipWithError(error.c_str());
        state.SetIterationTime(celvaneMs / 1000.0);
        state.counters["frames"] = kFrames;
        state.counters["celvane_ms_per_frame"] = celvaneMs / kFrames;
        state.counters["synfig_ms_per_frame"] = synfigMs / kFrames;
        state.counters["synfig_over_celvane"] = celvaneMs > 0 ? synfigMs / celvaneMs : 0;
        double load[1] = { 0 };
        if (getloadavg(load, 1) == 1)
            state.counters["load_1min"] = load[0];
    }
    if (!keep || !*keep)
        std::filesystem::remove_all(folder, ec);
}

} // namespace

BENCHMARK(BM_SynfigBlobs)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
