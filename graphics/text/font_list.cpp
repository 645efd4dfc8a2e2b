// The installed fonts, listed once and opened by the names the list shows.

#include "font_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "plat_files.h"
#include "plat_folders.h"
#include "qv_font.h"
#include "qv_message.h"
#include "qv_string.h"

QV_Message* gFontListSettings = nullptr;

namespace {

struct FontEntry {
    std::string path;
    std::string name;
};

struct FontList {
    bool built = false;
    bool folderGiven = false;
    std::string folder;
    std::vector<FontEntry> entries;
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
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ttf" || extension == "ttc";
}

std::vector<std::string> CandidateFiles(const FontList& list)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    auto addFolder = [&](const fs::path& folder, bool below) {
        if (below) {
            for (fs::recursive_directory_iterator
                     it(folder, fs::directory_options::skip_permission_denied, error),
                 end;
                 !error && it != end; it.increment(error)) {
                if (PlatKindOfFile(it->path().string()) == PlatFileKind::kRegular
                    && IsFontFile(it->path().filename().string()))
                    files.push_back(it->path().string());
            }
        } else {
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                if (PlatKindOfFile(it->path().string()) == PlatFileKind::kRegular
                    && IsFontFile(it->path().filename().string()))
                    files.push_back(it->path().string());
            }
        }
        error.clear();
    };
    std::string fontDir = list.folder;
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
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

} // namespace

void BuildFontList()
{
    FontList& list = List();
    if (list.built)
        return;
    for (const std::string& path : CandidateFiles(list)) {
        QV_Font* font = QV_Font::OpenFace(path.c_str(), 0);
        if (!font)
            continue;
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
    list.folderGiven = folder != nullptr;
    list.folder = folder ? folder : "";
}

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

QV_Font* ScriptOpenFontByName(const char* family, int32_t pixelSize)
{
    QV_Font* font = OpenFontByName(family);
    if (font && pixelSize > 0)
        font->SetPixelSize(pixelSize);
    return font;
}
