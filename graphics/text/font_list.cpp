// The installed fonts, listed once and opened by the names the list shows.

#include "font_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "plat_files.h"
#include "plat_folders.h"
#include "qv_font.h"
#include "qv_font_library.h"
#include "qv_message.h"
#include "qv_string.h"

QV_Message* gFontListSettings = nullptr;

namespace {

struct FontEntry {
    std::string path;
    std::string name;
};

// Once built is set, the entries and the unreadable files stay as one scan found them until
// ResetFontList clears them; a changed setting or a newly installed font is not seen before that.
struct FontList {
    bool built = false;
    bool folderGiven = false;
    std::string folder;
    std::vector<FontEntry> entries;
    std::vector<UnreadableFont> unreadable;
};

FontList& List()
{
    static FontList list;
    return list;
}

bool IsFontFile(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    // The cast keeps bytes above 0x7F from reaching tolower as negative values, for which it is
    // undefined.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ttf" || extension == "ttc";
}

std::vector<std::string> CandidateFiles(const FontList& list)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    // Errors land in the shared error code instead of being thrown: one ends the walk of its
    // folder, keeps the files found so far and is cleared for the next folder.
    auto addFolder = [&](const fs::path& folder, bool below) {
        if (below) {
            for (fs::recursive_directory_iterator
                     it(folder, fs::directory_options::skip_permission_denied, error),
                 end;
                 !error && it != end; it.increment(error)) {
                if (IsFontFile(it->path().filename().string()))
                    files.push_back(it->path().string());
            }
        } else {
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                if (IsFontFile(it->path().filename().string()))
                    files.push_back(it->path().string());
            }
        }
        error.clear();
    };
    std::string fontDir = list.folder;
    // An empty folder handed to ResetFontList still counts as given: the setting is then not read
    // and the platform's folders are searched.
    bool haveDir = list.folderGiven && !fontDir.empty();
    QV_String setting;
    if (!list.folderGiven && gFontListSettings && gFontListSettings->FindString("FontDir", setting)
        && !setting.IsEmpty()) {
        fontDir = setting.CString();
        haveDir = true;
    }
    if (haveDir) {
        addFolder(fontDir, true);
    } else {
        // fontconfig names the folders below its roots too.
        for (const std::string& folder : PlatFontFolders())
            addFolder(folder, false);
    }
    // unique drops only equal neighbours, so the sort has to come first. The order also fixes each
    // font's index and which of two equal names is found first.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Why the font file cannot be listed, in a person's words; empty when it opens as a font.
std::string WhyFontUnreadable(const std::string& path)
{
    // Folders and special files are turned away before the open, since opening a pipe can wait for
    // a writer.
    switch (PlatKindOfFile(path)) {
    case PlatFileKind::kFolder:
        return "it is a folder, not a font file";
    case PlatFileKind::kOther:
        return "it is not a font file but a device, a pipe or the like";
    default:
        break;
    }
    std::string problem;
    std::FILE* file = PlatOpenForReading(path, &problem);
    if (!file) {
        // The platform's words start with the path, which the report names anyway.
        problem = PlatProblemReason(problem, path);
        return problem.empty() ? "it cannot be opened" : problem;
    }
    const int64_t size = PlatOpenFileSize(file);
    char tag[4] = {};
    // A file shorter than four bytes leaves tagged false, so it cannot pass for a font cut short.
    const bool tagged = std::fread(tag, 1, sizeof tag, file) == sizeof tag;
    std::fclose(file);
    if (size == 0)
        return "the file is empty";
    // FreeType calls a font whose tables are cut away no font at all; its first bytes still say
    // what it was meant to be.
    const std::string start(tag, sizeof tag);
    // The first tag begins with a zero byte, so its length has to be given or the string would
    // come out empty.
    const bool looksLikeFont = tagged
        && (start == std::string("\0\1\0\0", 4) || start == "true" || start == "OTTO" || start == "ttcf"
            || start == "typ1");
    FT_Open_Args args = {};
    args.flags = FT_OPEN_PATHNAME;
    args.pathname = const_cast<char*>(path.c_str());
    FT_Face face = nullptr;
    const FT_Error error = FT_Open_Face(FontLibrary(), &args, 0, &face);
    if (error == 0 && face) {
        FT_Done_Face(face);
        return {};
    }
    // Only an unknown format without a font's first bytes is called no font; the other failures to
    // open count as damage.
    if (error == FT_Err_Unknown_File_Format && !looksLikeFont)
        return "it is not a font";
    return "the font in it is damaged or cut short";
}

} // namespace

std::string FontFileProblem(const std::string& path)
{
    return WhyFontUnreadable(path);
}

// The path must match the scanned one byte for byte; a null or empty path ends the loop before its
// first step.
int32_t FontIndexOfFile(const char* path)
{
    BuildFontList();
    const auto& entries = List().entries;
    for (size_t i = 0; path && *path && i < entries.size(); i++) {
        if (entries[i].path == path)
            return int32_t(i);
    }
    return -1;
}

const std::vector<UnreadableFont>& UnreadableFonts()
{
    BuildFontList();
    return List().unreadable;
}

// Each candidate ends up either in the entries or among the unreadable files, and built is set
// only after the last one.
void BuildFontList()
{
    FontList& list = List();
    if (list.built)
        return;
    for (const std::string& path : CandidateFiles(list)) {
        QV_Font* font = PlatKindOfFile(path) == PlatFileKind::kRegular ? QV_Font::OpenFace(path.c_str(), 0) : nullptr;
        if (!font) {
            std::string reason = WhyFontUnreadable(path);
            // The reason is empty when the second look does open the file, so a general wording
            // stands in.
            list.unreadable.push_back(UnreadableFont { path, reason.empty() ? "it cannot be opened" : reason });
            continue;
        }
        // The name is copied into the entry before the font it came from is deleted.
        list.entries.push_back(FontEntry { path, font->Name().CString() });
        DeleteFont(font);
    }
    list.built = true;
}

int32_t FontCount()
{
    BuildFontList();
    return int32_t(List().entries.size());
}

// The pointer belongs to the list and goes stale at ResetFontList; the same holds for
// FontDisplayName.
const char* FontFilePath(int32_t index)
{
    BuildFontList();
    const auto& entries = List().entries;
    return index >= 0 && size_t(index) < entries.size() ? entries[size_t(index)].path.c_str() : nullptr;
}

const char* FontDisplayName(int32_t index)
{
    BuildFontList();
    const auto& entries = List().entries;
    return index >= 0 && size_t(index) < entries.size() ? entries[size_t(index)].name.c_str() : nullptr;
}

void ResetFontList(const char* folder)
{
    FontList& list = List();
    list.built = false;
    list.entries.clear();
    list.unreadable.clear();
    list.folderGiven = folder != nullptr;
    list.folder = folder ? folder : "";
}

// Names are compared exactly and the first match in path order wins. The file is opened anew, so
// the result is also null when it has gone since the scan.
QV_Font* OpenFontByName(const char* name)
{
    if (!name)
        return nullptr;
    BuildFontList();
    for (const FontEntry& entry : List().entries) {
        if (entry.name == name)
            return QV_Font::OpenFace(entry.path.c_str(), 0);
    }
    return nullptr;
}

// A size of zero or less leaves the 12 pixels that OpenFace sets.
QV_Font* ScriptOpenFontByName(const char* family, int32_t pixelSize)
{
    QV_Font* font = OpenFontByName(family);
    if (font && pixelSize > 0)
        font->SetPixelSize(pixelSize);
    return font;
}
