/*
 * Words read failures as red console lines and drops any line already said for the same path and
 * text. The two reporting functions build their text, ask FirstReport, and print on a first
 * occurrence; the movie notice and the font and brush loops go through them. What has been said is
 * kept in one process-wide set, reached under gReportedLock.
 */
#include "media_report.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "console_sink.h"
#include "font_list.h"
#include "m_brush.h"
#include "plat_files.h"

namespace {

std::mutex gReportedLock;
// The caller holds gReportedLock for as long as it uses the returned reference.
std::set<std::pair<std::string, std::string>>& Reported()
{
    static std::set<std::pair<std::string, std::string>> reported;
    return reported;
}

} // namespace

namespace {

// True the first time the file and text come together.
bool FirstReport(const std::string& path, const std::string& text)
{
    std::lock_guard<std::mutex> guard(gReportedLock);
    return Reported().insert({ path, text }).second;
}

} // namespace

void ForgetReportsOf(const std::string& path)
{
    std::lock_guard<std::mutex> guard(gReportedLock);
    auto& reported = Reported();
    // Pairs sort by path first, and path + '\0' is the very next string after path, so the range
    // covers this path's texts alone: forgetting "a.png" leaves "a.png2" said.
    reported.erase(reported.lower_bound({ path, std::string() }), reported.lower_bound({ path + '\0', std::string() }));
}

void ReportUnreadableFile(const char* kind, const std::string& path, const std::string& reason)
{
    // An empty kind is tested for first, because strchr would match the terminator and give "an ";
    // "image" gives "an image", null gives "a file".
    const std::string noun = std::string(kind && kind[0] && std::strchr("aeiou", kind[0]) ? "an " : "a ") + (kind ? kind : "file");
    const std::string why = PlatProblemReason(reason, path, noun.c_str());
    // The reworded reason is part of the key, so a different reason for the same file is still
    // printed.
    if (!FirstReport(path, why))
        return;
    std::string line = std::string("The ") + (kind ? kind : "file") + " " + path + " could not be read";
    if (!why.empty())
        line += ": " + why;
    line += ".";
    ConsolePrint(line.c_str(), rgb_color { 255, 0, 0, 255 });
}

void ReportPartlyReadFile(const char* kind, const std::string& path, const std::string& what)
{
    if (!FirstReport(path, what))
        return;
    const std::string line
        = std::string("The ") + (kind ? kind : "file") + " " + path + " was read in part: " + what + ".";
    ConsolePrint(line.c_str(), rgb_color { 255, 0, 0, 255 });
}

std::string WhyNoReaderOpened(const std::string& path, const char* fallback)
{
    std::string problem;
    std::FILE* file = PlatOpenForReading(path, &problem);
    if (!file)
        return problem;
    const int64_t size = PlatOpenFileSize(file);
    std::fclose(file);
    return size == 0 ? "the file is empty" : fallback;
}

void ReportMovieCutShort(const std::string& path)
{
    ReportPartlyReadFile("movie", path, "the file ends before its movie does; what it holds is shown");
}

void ReportUnreadableFonts()
{
    for (const UnreadableFont& font : UnreadableFonts())
        ReportUnreadableFile("font", font.path, font.reason);
}

void ReportUnreadableBrushes()
{
    for (const UnreadableBrush& brush : UnreadableBrushes()) {
        ForgetReportsOf(brush.path);
        ReportUnreadableFile("brush", brush.path, brush.reason);
    }
}
