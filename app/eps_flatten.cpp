// Running Ghostscript over a drawing the reader cannot follow: PostScript's own interpreter
// does the procedures, arithmetic, arcs and text, and writes back only paths and colours.

#include "eps_flatten.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

} // namespace

void SetEPSStopFlag(const std::atomic<bool>* stop) { tStop = stop; }

bool EPSReadingStopped() { return tStop && tStop->load(std::memory_order_relaxed); }

EPSFlattening FlattenEPS(const std::string& source, const std::string& out, int32_t limitSeconds,
    ImportProgress progress)
{
    const std::string gs = FindGhostscript();
    if (gs.empty())
        return EPSFlattening::kMissing;
    // SAFER lets the file read nothing but itself and write nothing but the output; the output
    // device keeps the drawing's bounding box, and NoOutputFonts writes glyphs as their paths.
    // Colours come out as the RGB Ghostscript shows on screen, its colour management of CMYK
    // included; a custom colour is painted with the process colours it names, as the file's own
    // procedures paint it where the printer has no plate for it, since a spot colour space
    // would otherwise pass through to the output unconverted.
    // Ghostscript stopped at the end of its time, or by a press, leaves its scratch files where
    // it was told to keep them: in the output's folder, which the import clears, instead of the
    // system's temporary folder, where each stopped import would leave four for good.
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    const std::string scratch = folder.empty() ? "." : folder.string();
    const std::vector<std::string> args = { "/usr/bin/env", "TMPDIR=" + scratch, "TEMP=" + scratch, gs, "-q",
        "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT", "-dNoOutputFonts", "-dCompressPages=false",
        "-sColorConversionStrategy=RGB", "-sProcessColorModel=DeviceRGB", "-sDEVICE=eps2write",
        "-sOutputFile=" + out, "-c",
        "/setcustomcolor { exch aload pop pop 4 { 4 index mul 4 1 roll } repeat 5 -1 roll pop setcmykcolor } "
        "bind def",
        "-f", source };
    int64_t running = -1;
    // Asked to quit, the program does not wait for the drawing: a script's import on the
    // interface thread would otherwise hold the quit for the whole of the limit.
    const uint32_t quitsAtStart = PlatQuitSignalsCaught();
    PlatStarted started = PlatStartWatchedProgram(args, kPollMs, running, out + ".said");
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
