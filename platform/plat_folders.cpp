/*
 * Finds the program's, the user's and the fonts' folders from environment variables, /proc, the
 * password database and fontconfig, and creates folders on request. Failures come back as empty
 * results or false, without a reason. Nothing is cached here, and each font query loads a
 * fontconfig configuration and destroys it again, so such calls are costly.
 */
#include "plat_folders.h"
#include "plat_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives an empty string. A trailing slash counts
// as a separator: "/a/b/" gives "/a/b".
std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home && *home)
        return home;
    // The entry lies in storage that later password look-ups may overwrite; returning a string
    // copies it in time.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return {};
}

bool IsFolder(const std::string& path)
{
    return PlatKindOfFile(path) == PlatFileKind::kFolder;
}

} // namespace

std::string PlatAppFolder()
{
    const char* forced = getenv("CELVANE_APP_FOLDER");
    if (forced && *forced) {
        std::string folder = forced;
        // "/opt/app//" becomes "/opt/app"; the size test keeps a lone "/" from becoming empty.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    char path[PATH_MAX];
    // One byte is held back for the terminator, which readlink does not write.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    path[length] = '\0';
    return ParentOf(path);
}

std::string PlatConfigFolder()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative value is invalid by the XDG rules and is ignored.
    if (config && config[0] == '/') {
        std::string folder = config;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    if (home.back() != '/')
        home += '/';
    return home + ".config";
}

bool PlatMakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (IsFolder(folder))
        return true;
    std::string parent = ParentOf(folder);
    // The recursion ends at a folder that exists or at a relative name without a parent. Folders
    // made before a failure stay.
    if (!parent.empty() && parent != folder && !PlatMakeFolders(parent))
        return false;
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    // EEXIST is success when a folder stands there: another process may have made it meanwhile, or
    // the path ended in a slash and the recursion made it, as "/a/b" for "/a/b/".
    return errno == EEXIST && IsFolder(folder);
}

std::string PlatRealFilePath(const std::string& path)
{
    if (path.empty())
        return {};
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    if (PlatKindOfFile(resolved) != PlatFileKind::kRegular)
        return {};
    return resolved;
}

std::vector<std::string> PlatFontFolders()
{
    std::vector<std::string> folders;
    // A configuration of our own, destroyed after use: fontconfig's shared
    // current one is never freed whole.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return folders;
    if (FcStrList* list = FcConfigGetFontDirs(config)) {
        // The strings belong to fontconfig, so they are copied before the list and the
        // configuration are freed.
        while (FcChar8* dir = FcStrListNext(list))
            folders.emplace_back(reinterpret_cast<const char*>(dir));
        FcStrListDone(list);
    }
    FcConfigDestroy(config);
    return folders;
}

std::string PlatFontFamilyFile(const char* family)
{
    if (!family || !*family)
        return {};
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must come before the match: the first applies the configuration's rules,
    // the second fills in what the pattern still leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* matchedFamily = nullptr;
        FcChar8* path = nullptr;
        // A font may carry several family names, for example in different languages, so each is
        // compared until one fits. If a missing family is answered with a substitute font, none
        // fits and the result stays empty.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i) {
            if (FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family)) == 0) {
                // The path points into the match, so it is copied before the match is destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                    file = reinterpret_cast<const char*>(path);
                break;
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}
