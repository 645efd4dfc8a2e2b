/*
 * Cuts the folder out of a path and has realpath resolve it; when that fails, the folder is joined
 * to the working folder unresolved, or returned relative if getcwd fails too.
 */
#include "absolute_folder.h"

#include <cstdlib>
#include <unistd.h>

#include "qv_path.h"

QV_String AbsoluteFolder(const char* path)
{
    const QV_Path file(path ? path : "");
    QV_String folder = file.Folder();
    // Without a folder part, "/a" gives "/", while "a" or null gives ".".
    if (folder.IsEmpty())
        folder = file.CString()[0] == '/' ? "/" : ".";
    if (char* resolved = realpath(folder.CString(), nullptr)) {
        folder = resolved;
        std::free(resolved);
        return folder;
    }
    if (folder.CString()[0] == '/')
        return folder;
    char* working = getcwd(nullptr, 0);
    if (!working)
        return folder;
    QV_Path joined(working);
    std::free(working);
    if (folder != ".")
        joined.Append(folder);
    return joined;
}
