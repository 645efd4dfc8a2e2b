/*
 * Finds and names the files of a script folder, leaving disk access to the platform layer and
 * settling here what an empty folder name means.
 */
#include "script_folder.h"

#include <strings.h>

#include "plat_files.h"

std::vector<std::string> ListScriptFolder(const std::string& folder)
{
    // An empty folder names no folder (not the working one).
    if (folder.empty())
        return {};
    return PlatListFolder(folder);
}

std::string JoinScriptPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || (!name.empty() && name.front() == '/'))
        return folder + name;
    return folder + "/" + name;
}

bool IsLuaFile(const std::string& name)
{
    const size_t dot = name.rfind('.');
    // "Tool.LUA" passes, while "lua" has no dot and does not.
    return dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, "lua") == 0;
}

bool IsFolder(const std::string& path)
{
    return PlatKindOfFile(path) == PlatFileKind::kFolder;
}

std::string FindScriptFile(const std::string& folder, const std::string& name)
{
    // Without a folder the name is itself the path, taken exactly as spelled and only if it is a
    // regular file.
    if (folder.empty())
        return PlatKindOfFile(name) == PlatFileKind::kRegular ? name : std::string();
    return PlatFindFile(folder, name);
}
