// Damaged and hostile EPS files, read as File > Import reads them: each is said once, in words
// that name the file and what is wrong with it, and none draws what the file does not hold.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_sink.h"
#include "eps_flatten.h"
#include "eps_import.h"
#include "eps_reading.h"
#include "eps_parser.h"
#include "m_mesh.h"
#include "meshlayer.h"
#include "ordinary_user.h"
#include "qv_filestream.h"
#include "vorndoc.h"

namespace {

std::vector<std::string> gSaid;

void RecordAlert(const char* line1, const char* line2, const char* line3)
{
    std::string said;
    for (const char* line : { line1, line2, line3 })
        if (line && *line)
            said += (said.empty() ? "" : " ") + std::string(line);
    gSaid.push_back(said);
}

class Console : public ConsoleSink {
public:
    Console() { SetConsoleSink(this); }
    ~Console() override { SetConsoleSink(nullptr); }
    void Print(const char* text, rgb_color) override { gSaid.push_back(text); }
};

// Two triangles, each painted: a cut inside the second keeps the first.
const std::string kDrawing = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                             "10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n"
                             "10 60 moveto 40 60 lineto 25 95 lineto closepath fill\n"
                             "showpage\n%%Trailer\n%%EOF\n";

// A drawing with the bounding box line given.
std::string Boxed(const std::string& box)
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n" + box + "%%EndComments\n10 10 moveto 90 10 lineto 50 90 lineto fill\n%%EOF\n";
}

std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[size_t(i)] = char((v >> (8 * i)) & 0xff);
    return s;
}

// The binary header of an EPS with a preview: where its PostScript, WMF and TIFF parts lie.
std::string DosHeader(uint32_t psAt, uint32_t psLength, uint32_t wmfAt = 0, uint32_t wmfLength = 0,
    uint32_t tiffAt = 0, uint32_t tiffLength = 0)
{
    return std::string("\xC5\xD0\xD3\xC6", 4) + Le32(psAt) + Le32(psLength) + Le32(wmfAt) + Le32(wmfLength)
        + Le32(tiffAt) + Le32(tiffLength) + std::string("\xFF\xFF", 2);
}

class EPSDamaged : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSaid.clear();
        fSavedAlert = gEPSAlert;
        gEPSAlert = RecordAlert;
        fSavedParser = SetEPSParser(ReadEPSIntoMesh);
    }
    void TearDown() override
    {
        gEPSAlert = fSavedAlert;
        SetEPSParser(fSavedParser);
    }

    std::string Put(const std::string& name, const std::string& bytes)
    {
        const std::string path = Folder() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The file imported into a document that holds a layer already: what was said, and how
    // many shapes came in. The layer that was there stays, first and untouched.
    int32_t Import(const std::string& path)
    {
        VornDoc doc;
        doc.SetShape(320, 240);
        MeshLayer* before = new MeshLayer;
        before->SetName("Before");
        doc.AddLayer(before);
        doc.SetSelLayer(before);
        doc.ImportEPS(path.c_str(), nullptr);
        EXPECT_EQ(doc.Layer(0), before);
        EXPECT_STREQ(before->Name().CString(), "Before");
        if (doc.CountLayers() == 1)
            return 0;
        EXPECT_EQ(doc.CountLayers(), 2);
        auto* added = dynamic_cast<MeshLayer*>(doc.Layer(1));
        return added ? added->Mesh()->GetNumShapes() : -1;
    }

    static std::string Folder()
    {
        const std::string folder = ::testing::TempDir() + "eps-damaged";
        std::filesystem::create_directories(folder);
        return folder;
    }
    Console fConsole;
    void (*fSavedAlert)(const char*, const char*, const char*) = nullptr;
    EPSParser fSavedParser = nullptr;
};

} // namespace

// Each kind of damage, said once at each import with the file's path and in a person's words; what the file
// holds up to the damage is imported and nothing else.
TEST_F(EPSDamaged, EachDamagedFileIsSaidOnceByNameWithWhatIsWrong)
{
    // Nothing here needs Ghostscript: each file either is refused before reading or is read whole.
    const auto savedFlatten = gEPSFlatten;
    gEPSFlatten = nullptr;
    std::string garbage(4096, '\0');
    uint32_t seed = 12345;
    for (char& c : garbage) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    const std::string ps = kDrawing;
    const uint32_t n = uint32_t(ps.size());
    const std::string tiff = std::string("II*\0", 4) + std::string(60, '\x11');
    std::string tiny = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 600 600\n%%EndComments\n";
    for (int i = 0; i < 6000; i++)
        tiny += std::to_string(i % 100 * 6) + " " + std::to_string(i / 100 * 6)
            + " moveto 1 0 rlineto 0 1 rlineto closepath fill\n";
    tiny += "%%EOF\n";
    const std::string unread = "The drawing %s could not be read: ";
    const std::string part = "The drawing %s was read in part: ";
    const struct {
        const char* name;
        std::string bytes;
        int32_t shapes;
        std::string said; // %s: the file's path
    } cases[] = {
        { "whole.eps", ps, 2, "" },
        { "cut-header.eps", ps.substr(0, 40), 0, unread + "the file is cut short: it ends inside its header comments." },
        { "cut-first-path.eps", ps.substr(0, ps.find("90 10 lineto") + 7), 0,
            unread + "the file is cut short: it ends before anything in it is painted." },
        { "cut-path.eps", ps.substr(0, ps.find("25 95 lineto") + 4), 1,
            part + "the file is cut short: it ends inside a path; the paths before it were imported." },
        { "cut-in-eof.eps", ps.substr(0, ps.find("%%EOF") + 3), 2,
            part + "the file is cut short: it ends before the end of its drawing; what it draws up to there was imported." },
        // Writers end with a trailer and no %%EOF, or none: a file ending at a line end is whole.
        { "no-eof.eps", ps.substr(0, ps.find("%%EOF")), 2, "" },
        { "eof-no-line-end.eps", ps.substr(0, ps.size() - 1) + std::string(3, '\0'), 2, "" },
        { "empty.eps", "", 0, unread + "the file is empty." },
        { "garbage.eps", garbage, 0, unread + "it is no EPS or Illustrator drawing: it begins with bytes that are not text." },
        { "preview.eps", DosHeader(30, n, 0, 0, 30 + n, uint32_t(tiff.size())) + ps + tiff, 2, "" },
        { "preview-cut.eps", DosHeader(30, n + 500) + ps, 2,
            part + "the file is cut short: it ends before the end of its drawing; what it draws up to there was imported." },
        { "preview-past.eps", DosHeader(9000, n) + ps, 0,
            unread + "its binary header places its PostScript drawing past the end of the file." },
        { "preview-overlap.eps", DosHeader(4, n) + ps, 0,
            unread + "its binary header places its PostScript drawing over the header itself." },
        { "preview-zero.eps", DosHeader(30, 0) + ps, 0, unread + "its binary header gives its PostScript drawing no length." },
        { "tiff-only.eps", DosHeader(0, 0, 0, 0, 30, uint32_t(tiff.size())) + tiff, 0,
            unread + "it holds only a TIFF preview picture and no PostScript drawing." },
        { "wmf-only.eps", DosHeader(0, 0, 30, uint32_t(tiff.size())) + tiff, 0,
            unread + "it holds only a WMF preview picture and no PostScript drawing." },
        { "preview-header-cut.eps", DosHeader(30, n).substr(0, 12), 0, unread + "the file ends inside its binary header." },
        { "box-huge.eps", Boxed("%%BoundingBox: 0 0 99999999999999999999999 1e40\n"), 1,
            part + "its bounding box line \"%%BoundingBox: 0 0 99999999999999999999999 1e40\" is damaged and was passed over." },
        { "box-negative.eps", Boxed("%%BoundingBox: 100 100 -200 -300\n"), 1,
            part + "its bounding box line \"%%BoundingBox: 100 100 -200 -300\" is damaged and was passed over." },
        { "box-words.eps", Boxed("%%BoundingBox: a b c d\n"), 1,
            part + "its bounding box line \"%%BoundingBox: a b c d\" is damaged and was passed over." },
        { "hires-huge.eps", Boxed("%%BoundingBox: 0 0 100 100\n%%HiResBoundingBox: 0 0 1e400 -5\n"), 1,
            part + "its bounding box line \"%%HiResBoundingBox: 0 0 1e400 -5\" is damaged and was passed over." },
        { "hires-words.eps", Boxed("%%BoundingBox: 0 0 100 100\n%%HiResBoundingBox: x y z w\n"), 1,
            part + "its bounding box line \"%%HiResBoundingBox: x y z w\" is damaged and was passed over." },
        // A box of no area would cut the whole drawing away: the drawing is placed by its paths.
        { "box-empty.eps", Boxed("%%BoundingBox: 0 0 0 0\n"), 1,
            part + "its bounding box line \"%%BoundingBox: 0 0 0 0\" is damaged and was passed over." },
        { "box-atend.eps", Boxed("%%BoundingBox: (atend)\n"), 1, "" },
        { "box-none.eps", Boxed(""), 1, "" },
        // Thousands of tiny paths: the first thousands come in, and the alert says the rest did not.
        { "tiny.eps", tiny, 3334,
            "There are too many curves and points in \"tiny.eps\". Only part of the file has been imported. Consider "
            "converting this file to a PNG image and import that instead." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSaid.clear();
        const std::string path = Put(c.name, c.bytes);
        EXPECT_EQ(Import(path), c.shapes);
        std::vector<std::string> said;
        if (!c.said.empty()) {
            std::string line = c.said;
            if (line.find("%s") != std::string::npos)
                line.replace(line.find("%s"), 2, path);
            said.push_back(line);
        }
        EXPECT_EQ(gSaid, said);
        // Imported again, it is said again: the user asked anew and would otherwise hear nothing.
        if (!said.empty()) {
            gSaid.clear();
            Import(path);
            EXPECT_EQ(gSaid, said) << "imported again";
        }
    }
    gEPSFlatten = savedFlatten;
}

// PostScript that fails in Ghostscript, ends it early or never ends: the import says so by the
// file's name, in its own words rather than the interpreter's, and leaves the document as it was;
// the interpreter's error itself is kept on the console.
TEST_F(EPSDamaged, ProgramsThatFailOrNeverEndAreSaidOrStopped)
{
    const std::string procedure = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                  "/tri { moveto lineto lineto closepath } def\n";
    const std::string loop = Put("loop.eps", procedure + "{} loop\n10 10 90 10 50 90 tri fill\n%%EOF\n");
    if (FlattenEPS(Put("probe.eps", procedure), Folder() + "/probe-out.eps", 30, nullptr) == EPSFlattening::kMissing)
        GTEST_SKIP() << "Ghostscript is not installed";
    // Nothing came in: the alert does not say that what Celvane reads itself did.
    const std::string error = "Ghostscript stopped at an error in the PostScript of this file, and Celvane reads nothing "
                              "of it itself. Celvane left out the operators it does not read: tri.";
    // Ghostscript's own words stand on the console beside the alert, for whoever mends the file.
    const auto console = [&](const char* name, const char* error) {
        return "The drawing " + Folder() + "/" + name + " could not be read: Ghostscript stopped at an error in its "
            + "PostScript (\"" + error + "\").";
    };
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> said;
        int32_t shapes = 0;
    } cases[] = {
        { "underflow.eps", "pop\n",
            { console("underflow.eps", "/stackunderflow in --pop--"),
                "Nothing could be imported from \"underflow.eps\". " + error } },
        { "undefined.eps", "nosuchname\n",
            { console("undefined.eps", "/undefined in nosuchname"),
                "Nothing could be imported from \"undefined.eps\". " + error } },
        { "partly.eps", "10 10 moveto 90 10 lineto 50 90 lineto closepath fill\nnosuchname\n",
            { "The drawing " + Folder() + "/partly.eps was read in part: Ghostscript stopped at an error in its "
                  "PostScript (\"/undefined in nosuchname\"); what Celvane reads itself was imported.",
                "Ghostscript stopped at an error in the PostScript of \"partly.eps\": Celvane imported what it reads "
                "itself. Celvane left out the operators it does not read: tri." },
            1 },
        { "quit.eps", "quit\n",
            { "Nothing could be imported from \"quit.eps\". Ghostscript drew nothing of this file: its PostScript "
              "ends before it paints anything." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSaid.clear();
        EXPECT_EQ(Import(Put(c.name, procedure + c.body + "10 10 90 10 50 90 tri fill\n%%EOF\n")), c.shapes);
        EXPECT_EQ(gSaid, c.said);
    }

    // Ghostscript stopped leaves scratch files behind; none of them stays in the system's
    // temporary folder, here one of the test's own.
    const std::string scratch = Folder() + "/system-temp";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    const std::string savedTemp = getenv("TEMP") ? getenv("TEMP") : "";
    const std::string savedTmpdir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TEMP", scratch.c_str(), 1);
    setenv("TMPDIR", scratch.c_str(), 1);

    // Ghostscript is stopped at the end of the time it is given.
    const std::string flattening = Folder() + "/flattening";
    std::filesystem::create_directories(flattening);
    EXPECT_EQ(FlattenEPS(loop, flattening + "/loop-out.eps", 1, nullptr), EPSFlattening::kTimedOut);
    std::filesystem::remove_all(flattening);
    // A press on the pane stops the import under way: nothing comes in and nothing is said.
    std::atomic<bool> stop { false };
    std::thread presser([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.store(true);
    });
    SetEPSStopFlag(&stop);
    gSaid.clear();
    EXPECT_EQ(Import(loop), 0);
    SetEPSStopFlag(nullptr);
    presser.join();
    EXPECT_EQ(gSaid, std::vector<std::string> {});

    for (const auto& [name, value] :
        { std::pair { "TEMP", savedTemp }, std::pair { "TMPDIR", savedTmpdir } }) {
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> {});
}

// A name that is no file to read: a folder, or a file its user may not read.
TEST_F(EPSDamaged, NamesThatCannotBeReadAreSaid)
{
    const std::string folder = Folder() + "/x.eps";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Import(folder), 0);
    EXPECT_EQ(gSaid, std::vector<std::string> { "The drawing " + folder + " could not be read: it is a folder, not a drawing." });

    const std::string locked = Put("locked.eps", kDrawing);
    ordinary_user::OpenToEveryone(Folder());
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write);
    std::string said, why;
    const bool ran = ordinary_user::Run(
        [&] {
            gSaid.clear();
            const int32_t shapes = Import(locked);
            std::string text = std::to_string(shapes);
            for (const std::string& s : gSaid)
                text += "\n" + s;
            return text;
        },
        said, why);
    if (!ran)
        GTEST_SKIP() << why;
    EXPECT_EQ(said, "0\nThe drawing " + locked + " could not be read: you are not allowed to read it.");
}
