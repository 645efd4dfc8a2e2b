#include "plat_write_reason.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The folder a path lies in, without the slash after it; "/" for the root, empty when the path
// names no folder (a bare name lies in the current folder).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NamedFolder(const std::string& folder)
{
    return folder.empty() ? std::string("the current folder") : "the folder " + folder;
}

// The way to the target is broken: the first thing along it that stands, seen from the target's
// end, tells whether a folder is missing or a file stands where a folder should.
std::string WayProblem(const std::string& target)
{
    const std::string folder = FolderOf(target);
    for (std::string up = folder; !up.empty(); up = up == "/" ? std::string() : FolderOf(up)) {
        struct stat info;
        if (stat(up.c_str(), &info) != 0)
            continue;
        if (!S_ISDIR(info.st_mode))
            return up + " is a file, not a folder";
        break;
    }
    return NamedFolder(folder) + " is not there";
}

bool StandsAsOther(const std::string& target)
{
    struct stat info;
    return !target.empty() && stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)
        && !S_ISDIR(info.st_mode);
}

} // namespace

std::string PlatWriteReason(int error, const std::string& target)
{
    switch (error) {
    case 0:
    case EBADF:
        return "the data could not be written";
    case ENOSPC:
        return "there is no room left on the disk";
    case EDQUOT:
        return "you have used all the room on the disk you are allowed";
    case EFBIG:
        return "it would grow larger than the system lets a file grow";
    case ENOENT:
    case ENOTDIR:
        return target.empty() ? std::string("no file name was given") : WayProblem(target);
    case EACCES:
    case EPERM:
        // A device or a pipe is written where it stands: its own permissions refused.
        if (StandsAsOther(target))
            return "you are not allowed to write to it";
        return NamedFolder(FolderOf(target)) + " cannot be written to";
    case EROFS:
        return NamedFolder(FolderOf(target)) + " is on a disk that can only be read";
    case EISDIR:
        return "there is a folder of that name";
    case ELOOP:
        return "its name is a link that leads round in a loop";
    case ENXIO:
    case ENODEV:
        return "nothing is there to take what is written to it";
    case EPIPE:
        return "the program reading it stopped";
    case EIO:
        return "the disk failed while it was written";
    case ENAMETOOLONG:
        return "its name is too long";
    case EMFILE:
    case ENFILE:
        return "too many files are open at once";
    case ENOMEM:
        return "there is not enough memory to write it";
    case ETXTBSY:
        return "it is a program that is running";
    default:
        return std::string("the system could not write it (") + std::strerror(error) + ")";
    }
}

std::string PlatMediaWriteReason(int libraryError, const std::string& target, const char* libraryText)
{
    switch (-libraryError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:
    case EPIPE:
    case EIO:
        return PlatWriteReason(-libraryError, target);
    default:
        return libraryText ? libraryText : "";
    }
}
