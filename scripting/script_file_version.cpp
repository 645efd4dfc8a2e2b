/*
 * Names the exact text of a script by a short version, and remembers versions so that unchanged
 * files are not read again. ScriptFileVersion stamps the file, looks in a map that one lock guards
 * and, on a miss, goes through ReadScriptText and ScriptTextVersion before storing the result.
 */
#include "script_file_version.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

#include "plat_file_stamp.h"
#include "plat_files.h"
#include "plat_system_files.h"

namespace {

struct Known {
    PlatFileStamp fStamp;
    std::string fVersion;
};

std::mutex gKnownLock;
std::map<std::string, Known> gKnown;
// Paths remembered at most; forgetting means only reading a file once more.
constexpr size_t kMaxKnown = 1024;
// Versions of larger files are not worked out: such a file is no script anyone runs.
constexpr size_t kMaxVersionedSize = size_t(256) << 20;

} // namespace

std::string ScriptTextVersion(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char version[48];
    // A three-byte text gives "3/" and sixteen hex digits; the longest result fits the buffer with
    // room left.
    std::snprintf(version, sizeof version, "%zu/%016llx", text.size(), static_cast<unsigned long long>(hash));
    return version;
}

bool ReadScriptText(const char* path, size_t limit, std::string& text, std::string& problem, std::string* openedAt)
{
    text.clear();
    if (openedAt)
        openedAt->clear();
    std::FILE* file = PlatOpenForReading(path ? path : "", &problem);
    if (!file)
        return false;
    // Asked of what was opened, so that a link swapped in after the name was looked at counts.
    const std::string tree = PlatOpenSystemTreeOf(file);
    if (!tree.empty()) {
        std::fclose(file);
        problem = PlatSystemTreeProblem(path, tree);
        return false;
    }
    // Filled before the reading starts, so it stays set even when the read then fails or passes
    // the limit.
    if (openedAt)
        *openedAt = PlatOpenFileRealPath(file);
    char buffer[65536];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending, so the text never grows past the limit; a file of exactly that
        // size is accepted.
        if (text.size() + got > limit) {
            tooLarge = true;
            break;
        }
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) {
        problem = std::string(path) + ": the script file is larger than a script may hold";
        text.clear();
        return false;
    }
    if (failed) {
        problem = std::string(path) + ": the script file could not be read";
        text.clear();
        return false;
    }
    return true;
}

std::string ScriptFileVersion(const char* path)
{
    // The stamp is taken before the text is read: if the file changes in between, the stored stamp
    // is the old one and the next call reads again.
    PlatFileStamp stamp;
    if (!PlatStampFile(path, stamp))
        return "?";
    {
        // Held for the lookup only, so a slow read does not block other threads; two of them may
        // read the same file, and the later store wins.
        std::lock_guard<std::mutex> guard(gKnownLock);
        auto found = gKnown.find(path);
        if (found != gKnown.end() && found->second.fStamp == stamp)
            return found->second.fVersion;
    }
    std::string text;
    std::string problem;
    if (!ReadScriptText(path, kMaxVersionedSize, text, problem))
        return "?";
    const std::string version = ScriptTextVersion(text);
    std::lock_guard<std::mutex> guard(gKnownLock);
    if (gKnown.size() >= kMaxKnown)
        gKnown.clear();
    gKnown[path] = Known { stamp, version };
    return version;
}
