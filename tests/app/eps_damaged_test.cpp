// Damaged and hostile EPS files, read as File > Import reads them: each is said once, in words
// that name the file and what is wrong with it, and none draws what the file does not hold.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console_sink.h"
#include "eps_flatten.h"
#include "eps_import.h"
#include "m_mesh.h"
#include "ordinary_user.h"
#include "qv_filestream.h"

namespace {

// Alerts and console lines share this list, in the order they arrive. It outlives the fixture, so
// SetUp and the loop over the cases both clear it.
std::vector<std::string> gSaid;

// One alert becomes one entry: null and empty lines are skipped and the rest joined by a space, so
// ("A", null, "B") is kept as "A B". An alert with no text still adds an empty entry.
void RecordAlert(const char* line1, const char* line2, const char* line3)
{
    std::string said;
    for (const char* line : { line1, line2, line3 })
        if (line && *line)
            said += (said.empty() ? "" : " ") + std::string(line);
    gSaid.push_back(said);
}

// Registers itself for as long as it lives and leaves no sink behind. As a member of the fixture
// it is in place before SetUp runs and until after TearDown.
class Console : public ConsoleSink {
public:
    Console() { SetConsoleSink(this); }
    ~Console() override { SetConsoleSink(nullptr); }
    void Print(const char* text, rgb_color) override { gSaid.push_back(text); }
};

// The cut cases search this text for "lineto 50" and "%%EOF", so both must stay in it.
const std::string kDrawing = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                             "10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n"
                             "showpage\n%%Trailer\n%%EOF\n";

// Lowest byte first whatever the host's own order: 300 (0x12C) becomes 2C 01 00 00.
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
    // 4 signature bytes, six fields of 4 and 2 closing bytes make 30, which is why the cases give
    // 30 as the offset of the part that follows directly.
    return std::string("\xC5\xD0\xD3\xC6", 4) + Le32(psAt) + Le32(psLength) + Le32(wmfAt) + Le32(wmfLength)
        + Le32(tiffAt) + Le32(tiffLength) + std::string("\xFF\xFF", 2);
}

class EPSDamaged : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSaid.clear();
        // Saved before it is replaced, so that TearDown can put back the handler that was there.
        fSavedAlert = gEPSAlert;
        gEPSAlert = RecordAlert;
    }
    void TearDown() override { gEPSAlert = fSavedAlert; }

    std::string Put(const std::string& name, const std::string& bytes)
    {
        const std::string path = Folder() + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Import opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // What importing the file says, and whether it drew.
    EPSReading Import(const std::string& path)
    {
        QV_FileStream stream;
        EPSReading reading;
        // A file that will not open gives a default reading and tells nothing.
        if (stream.Open(path.c_str(), true) != 0)
            return reading;
        reading = ReadEPS(&stream, &mesh, 240, nullptr);
        stream.Close();
        TellEPSReading(reading);
        return reading;
    }

    static std::string Folder()
    {
        const std::string folder = ::testing::TempDir() + "eps-damaged";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // Import does not empty it, so a caller that imports more than once must do so between files.
    M_Mesh mesh;
    Console fConsole;
    void (*fSavedAlert)(const char*, const char*, const char*) = nullptr;
};

} // namespace

// Prints a line per case for reading by eye instead of comparing it with expected values.
TEST_F(EPSDamaged, Survey)
{
    std::string garbage(4096, '\0');
    // A fixed seed and wrapping unsigned arithmetic give the same garbage on every run.
    uint32_t seed = 12345;
    for (char& c : garbage) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    const std::string ps = kDrawing;
    const uint32_t n = uint32_t(ps.size());
    // The length of 4 keeps the zero byte, which a plain C string would lose. With the filler the
    // part is 64 bytes.
    const std::string tiff = std::string("II*\0", 4) + std::string(60, '\x11');
    std::string tiny = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 600 600\n%%EndComments\n";
    for (int i = 0; i < 6000; i++) {
        // A grid of 100 columns and 60 rows, 6 units apart: the last triangle, i = 5999, starts at
        // 594, 354, inside the 600 unit box.
        const int x = (i % 100) * 6, y = (i / 100) * 6;
        tiny += std::to_string(x) + " " + std::to_string(y) + " moveto 1 0 rlineto 0 1 rlineto closepath fill\n";
    }
    tiny += "%%EOF\n";
    // The line brings its own newline, so an empty one leaves the bounding box out altogether.
    auto box = [&](const std::string& line) {
        return "%!PS-Adobe-3.0 EPSF-3.0\n" + line + "%%EndComments\n10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n%%EOF\n";
    };
    // The offsets and lengths are chosen against the 30 byte header: dos-past claims 500 bytes
    // more than the file holds, dos-offset-past starts beyond its end, dos-overlap starts inside
    // the header, and dos-cut stops after the PostScript offset and length.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "whole.eps", ps },
        { "cut-header.eps", ps.substr(0, 14) },
        { "cut-path.eps", ps.substr(0, ps.find("lineto 50") + 4) },
        { "cut-eof.eps", ps.substr(0, ps.find("%%EOF")) },
        { "empty.eps", "" },
        { "garbage.eps", garbage },
        { "dos-whole.eps", DosHeader(30, n) + ps },
        { "dos-past.eps", DosHeader(30, n + 500) + ps },
        { "dos-offset-past.eps", DosHeader(9000, n) + ps },
        { "dos-overlap.eps", DosHeader(4, n) + ps },
        { "dos-zero.eps", DosHeader(30, 0) + ps },
        { "dos-tiff.eps", DosHeader(0, 0, 0, 0, 30, uint32_t(tiff.size())) + tiff },
        { "dos-wmf.eps", DosHeader(0, 0, 30, uint32_t(tiff.size())) + tiff },
        { "dos-cut.eps", DosHeader(30, n).substr(0, 12) },
        { "box-huge.eps", box("%%BoundingBox: 0 0 99999999999999999999999 1e40\n") },
        { "box-negative.eps", box("%%BoundingBox: 100 100 -200 -300\n") },
        { "box-words.eps", box("%%BoundingBox: a b c d\n") },
        { "box-atend.eps", box("%%BoundingBox: (atend)\n") },
        { "hires-huge.eps", box("%%BoundingBox: 0 0 100 100\n%%HiResBoundingBox: 0 0 1e400 -5\n") },
        { "hires-words.eps", box("%%BoundingBox: 0 0 100 100\n%%HiResBoundingBox: x y z w\n") },
        { "box-none.eps", box("") },
        { "underflow.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\npop pop\n10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n%%EOF\n" },
        { "undefined.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\nnosuchname\n10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n%%EOF\n" },
        { "quit.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\nquit\n10 10 moveto 90 10 lineto 50 90 lineto closepath fill\n%%EOF\n" },
        { "tiny.eps", tiny },
    };
    for (const auto& c : cases) {
        gSaid.clear();
        // Without this the counts printed below would include shapes from earlier cases.
        mesh.Empty();
        const auto start = std::chrono::steady_clock::now();
        // Put runs inside the timed span, so the seconds include writing the file.
        const EPSReading reading = Import(Put(c.first, c.second));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string said;
        for (const std::string& s : gSaid)
            said += " [" + s + "]";
        printf("%-20s points=%d shapes=%d %.1fs said%s\n", c.first.c_str(), mesh.GetNumPoints(), mesh.GetNumShapes(),
            seconds, said.c_str());
    }
}
