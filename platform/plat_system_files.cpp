/*
 * Tells whether a path or an open file lies in /proc, /sys or /dev. A path is resolved through its
 * links and then matched against the tree names. An open descriptor is judged by the type of its
 * file system first, and by the path behind its /proc/self/fd link when the type does not settle
 * it.
 */
#include "plat_system_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Links followed at most, as the system itself does before it answers with a loop.
constexpr int kMostLinks = 40;

const char* const kTrees[] = { "/proc", "/sys", "/dev" };

std::string TreeOfResolved(const std::string& real)
{
    for (const char* tree : kTrees) {
        const std::string root(tree);
        // The character after the name must be a slash or the end: /proc and /proc/self match
        // /proc, while /process has an 'e' there and does not.
        if (real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/'))
            return root;
    }
    return {};
}

std::string RealPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result, which is freed below once copied.
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // For a name right under the root, cutting at 0 would leave nothing, so the slash itself is
    // the folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// realpath fails when the last part is missing, so a link to nothing is followed by hand, one link
// per call. If /tmp/a links to ../proc/x and no x exists, the target becomes /tmp/../proc/x; its
// folder resolves to /proc and the answer is /proc/x.
std::string Resolved(const std::string& path, int links)
{
    std::string real = RealPath(path);
    if (!real.empty())
        return real;
    struct stat info;
    if (links < kMostLinks && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::string target(size_t(PATH_MAX) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        // A result that fills the whole buffer may have been cut short, so it is not used.
        if (length <= 0 || size_t(length) >= target.size())
            return {};
        target.resize(size_t(length));
        if (target[0] != '/')
            target = FolderOf(path) + "/" + target;
        return Resolved(target, links + 1);
    }
    // Not there yet: the file would be made in its folder.
    const std::string folder = RealPath(FolderOf(path));
    if (folder.empty())
        return {};
    const size_t slash = path.find_last_of('/');
    return folder + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// File systems that are the kernel's own, wherever they are mounted.
std::string TreeOfFileSystem(int descriptor)
{
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0)
        return {};
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
        return "/proc";
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
        return "/sys";
    case DEVPTS_SUPER_MAGIC:
        return "/dev";
    default:
        return {};
    }
}

} // namespace

std::string PlatSystemTreeOf(const std::string& path)
{
    if (path.empty())
        return {};
    return TreeOfResolved(Resolved(path, 0));
}

std::string PlatOpenSystemTreeOf(int descriptor)
{
    if (descriptor < 0)
        return {};
    const std::string kind = TreeOfFileSystem(descriptor);
    if (!kind.empty())
        return kind;
    // A device node under /dev usually lies on a file system of none of the types listed above, so
    // here its name decides.
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    std::string real(size_t(PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(link.c_str(), real.data(), real.size());
    if (length <= 0 || size_t(length) >= real.size())
        return {};
    real.resize(size_t(length));
    return TreeOfResolved(real);
}

std::string PlatOpenSystemTreeOf(std::FILE* file)
{
    return file ? PlatOpenSystemTreeOf(fileno(file)) : std::string();
}

std::string PlatSystemTreeProblem(const std::string& path, const std::string& tree)
{
    return path + " lies in " + tree + ", the system's own, where scripts open no file";
}
