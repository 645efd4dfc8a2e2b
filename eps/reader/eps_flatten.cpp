// Running Ghostscript over a drawing the reader cannot follow: PostScript's own interpreter
// does the procedures, arithmetic, arcs and text, and writes back only paths and colours.

#include "eps_flatten.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "eps_reading.h"
#include "plat_quit_signals.h"
#include "plat_spawn.h"

namespace {

thread_local const std::atomic<bool>* tStop = nullptr;

bool IsProgram(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

// Ghostscript on the PATH, or empty.
std::string FindGhostscript()
{
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && IsProgram(folder + "/gs"))
            return folder + "/gs";
        start = end + 1;
    }
    return std::string();
}

constexpr uint32_t kPollMs = 50;

// A page larger than this many points on a side (some 5 metres) is no drawing's: a damaged box.
constexpr double kLargestPage = 14400;

} // namespace

namespace {

// What the header comments give as the bounding box: none, one at the end, or the line itself.
enum class BoxLine { kNone, kAtEnd, kGiven };

BoxLine HeaderBoxLine(const std::string& source, std::string& line)
{
    std::ifstream in(source, std::ios::binary);
    for (int32_t lines = 0; lines < 200 && std::getline(in, line); lines++) {
        if (line.compare(0, 13, "%%EndComments") == 0)
            return BoxLine::kNone;
        if (line.compare(0, 14, "%%BoundingBox:") != 0)
            continue;
        const size_t start = line.find_first_not_of(" \t", 14);
        return start != std::string::npos && line.compare(start, 7, "(atend)") == 0 ? BoxLine::kAtEnd : BoxLine::kGiven;
    }
    return BoxLine::kNone;
}

} // namespace

bool EPSHeaderBox(const std::string& source, double* box)
{
    std::string line;
    if (HeaderBoxLine(source, line) != BoxLine::kGiven)
        return false;
    const char* at = line.c_str() + 14;
    for (int32_t i = 0; i < 4; i++) {
        char* end = nullptr;
        box[i] = std::strtod(at, &end);
        if (end == at || !std::isfinite(box[i]))
            return false;
        at = end;
    }
    return box[2] > box[0] && box[3] > box[1] && box[2] - box[0] <= kLargestPage && box[3] - box[1] <= kLargestPage;
}

void SetEPSStopFlag(const std::atomic<bool>* stop) { tStop = stop; }

bool EPSReadingStopped() { return tStop && tStop->load(std::memory_order_relaxed); }

namespace {

// Ghostscript's first words and the page: the drawing's bounding box, the drawing moved onto it.
// On the default page at the origin, whatever lies left of or below it, or beyond its size, would
// be cut away unsaid. (EPSCrop does the same, but only for a file whose first line names it EPS: a
// MetaPost figure's says %!PS; it stands for a box Ghostscript finds where none is read here.)
// A box line that gives no page (no area, or words) would stop Ghostscript at once under EPSCrop:
// the drawing is drawn instead on a page as large as any drawing's, the origin at its middle, and
// the flattening's own box is that of what it draws, as viewers place a drawing whose box is bad.
// SAFER lets the file read nothing but itself and write nothing but the output.
// Ghostscript stopped at the end of its time, or by a press, leaves its scratch files where it
// was told to keep them: in the output's folder, which the import clears, instead of the system's
// temporary folder, where each stopped import would leave four for good.
// The move onto the page, made at the start of every page: a file that sets its own page size
// (as cairo's PostScript does) starts the page's coordinates afresh, which would undo a move made
// once before it and draw the drawing where the page cuts it.
std::string OntoPage(double x, double y)
{
    return std::string(" << /BeginPage { pop ").append(std::to_string(x)).append(" ").append(std::to_string(y))
        .append(" translate } >> setpagedevice");
}

std::vector<std::string> Start(const std::string& gs, const std::string& source, const std::string& out,
    std::string& onto)
{
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    const std::string scratch = folder.empty() ? "." : folder.string();
    double box[4] = {};
    std::vector<std::string> args = { "/usr/bin/env", "TMPDIR=" + scratch, "TEMP=" + scratch, gs, "-q", "-dSAFER",
        "-dBATCH", "-dNOPAUSE", "-dNOPROMPT" };
    onto.clear();
    if (EPSHeaderBox(source, box)) {
        args.insert(args.end(), { "-dDEVICEWIDTHPOINTS=" + std::to_string(box[2] - box[0]),
                                    "-dDEVICEHEIGHTPOINTS=" + std::to_string(box[3] - box[1]), "-dFIXEDMEDIA" });
        onto = OntoPage(-box[0], -box[1]);
    } else if (std::string line; HeaderBoxLine(source, line) == BoxLine::kGiven) {
        const std::string side = std::to_string(2 * kLargestPage);
        args.insert(args.end(), { "-dDEVICEWIDTHPOINTS=" + side, "-dDEVICEHEIGHTPOINTS=" + side, "-dFIXEDMEDIA" });
        onto = OntoPage(kLargestPage, kLargestPage);
    } else {
        args.push_back("-dEPSCrop");
    }
    return args;
}

// Ghostscript run to its end, for at most limitSeconds, progress told while it runs; what it
// prints goes to the file said.
EPSFlattening Run(const std::vector<std::string>& args, int32_t limitSeconds, ImportProgress progress,
    const std::string& said)
{
    int64_t running = -1;
    // Asked to quit, the program does not wait for the drawing: a script's import on the
    // interface thread would otherwise hold the quit for the whole of the limit.
    const uint32_t quitsAtStart = PlatQuitSignalsCaught();
    PlatStarted started = PlatStartWatchedProgram(args, kPollMs, running, said);
    const uint32_t limitMs = uint32_t(limitSeconds > 0 ? limitSeconds : 1) * 1000;
    for (uint32_t waited = kPollMs; started == PlatStarted::kRunning; waited += kPollMs) {
        if (progress)
            progress(0, float(waited) / float(limitMs));
        if (EPSReadingStopped() || PlatQuitSignalsCaught() != quitsAtStart) {
            PlatStopProgram(running);
            return EPSFlattening::kStopped;
        }
        if (waited >= limitMs) {
            PlatStopProgram(running);
            return EPSFlattening::kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        const int ended = PlatProgramEnded(running);
        if (ended != 0)
            started = ended > 0 ? PlatStarted::kSucceeded : PlatStarted::kFailed;
    }
    return started == PlatStarted::kSucceeded ? EPSFlattening::kDone : EPSFlattening::kFailed;
}

} // namespace

EPSFlattening FlattenEPS(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress)
{
    const std::string gs = FindGhostscript();
    if (gs.empty())
        return EPSFlattening::kMissing;
    // The output device keeps the drawing's bounding box, and NoOutputFonts writes glyphs as
    // their paths.
    // Colours come out as the RGB Ghostscript shows on screen, its colour management of CMYK
    // included; a custom colour is painted with the process colours it names, as the file's own
    // procedures paint it where the printer has no plate for it, since a spot colour space
    // would otherwise pass through to the output unconverted.
    std::string onto;
    std::vector<std::string> args = Start(gs, source, out, onto);
    args.insert(args.end(), { "-dNoOutputFonts", "-dCompressPages=false", "-sColorConversionStrategy=RGB",
                                "-sProcessColorModel=DeviceRGB", "-sDEVICE=eps2write", "-sOutputFile=" + out, "-c",
                                "/setcustomcolor { exch aload pop pop 4 { 4 index mul 4 1 roll } repeat 5 -1 roll pop "
                                "setcmykcolor } bind def"
                                    + onto,
                                "-f", source });
    return Run(args, limitSeconds, progress, out + ".said");
}

bool EPSShowsText(const std::string& source, const std::string& out, int32_t limitSeconds)
{
    const std::string gs = FindGhostscript();
    if (gs.empty())
        return false;
    // The text device writes out the characters the drawing shows on its page, and nothing
    // else: a prolog's text procedures that are never called show none.
    std::string onto;
    std::vector<std::string> args = Start(gs, source, out, onto);
    args.insert(args.end(), { "-sDEVICE=txtwrite", "-sOutputFile=" + out });
    if (!onto.empty())
        args.insert(args.end(), { "-c", onto });
    args.insert(args.end(), { "-f", source });
    if (Run(args, limitSeconds, nullptr, out + ".said") != EPSFlattening::kDone)
        return false;
    std::ifstream shown(out, std::ios::binary);
    char c = 0;
    while (shown.get(c))
        if (!std::isspace(static_cast<unsigned char>(c)))
            return true;
    return false;
}

std::string EPSInterpreterError(const std::string& saidPath)
{
    std::ifstream said(saidPath);
    std::string line;
    while (std::getline(said, line)) {
        if (line.compare(0, 7, "Error: ") != 0)
            continue;
        line.erase(0, 7);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // A line of the file's own making may be long: its start says what went wrong.
        if (line.size() > 120)
            line = line.substr(0, 120) + "...";
        return line;
    }
    return {};
}
