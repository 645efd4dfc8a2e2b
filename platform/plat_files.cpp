/*
 * Sorts paths into regular files, folders, other things and missing ones by asking the system, and
 * builds opening, searching and error wording on that answer. Path checks go through stat, checks
 * of open files through fstat, and both judge the mode in one helper. A failed check passes errno
 * to the wording helpers, so no other system call may come between the failure and the wording.
 * The case-insensitive search relies on the order in which the folder listing sorts its names.
 */
#include "plat_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Needs a name that is not empty, since it looks at the first character; the two look-ups return
// before they could pass an empty one. An empty folder leaves the name relative to the current
// folder.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || name.front() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Expects a mode from stat or fstat, which have followed links already; a link's own mode from
// lstat would come out as kOther.
PlatFileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return PlatFileKind::kRegular;
    return S_ISDIR(mode) ? PlatFileKind::kFolder : PlatFileKind::kOther;
}

// The system's reason in the words of someone using the program, as a clause with its subject
// ("it", "there"): the system's own texts ("No such file or directory") speak to a developer.
std::string ReasonInWords(int error)
{
    switch (error) {
    case ENOENT:
    // ENOTDIR means that something before the last slash is no folder, as in "notes.txt/page"
    // where notes.txt is a file.
    case ENOTDIR:
        return "there is no such file";
    case ELOOP:
        return "its name is a link that leads round in a loop";
    case EACCES:
    case EPERM:
        return "you are not allowed to read it";
    case ENAMETOOLONG:
        return "its name is too long";
    case EIO:
        return "the disk could not read it";
    case EMFILE:
    case ENFILE:
        return "too many files are open at once";
    case ENOMEM:
        return "there is not enough memory to open it";
    case EFBIG:
    case EOVERFLOW:
        return "it is too large to be opened";
    case ENXIO:
    case ENODEV:
        return "the device it lies on is not there";
    default:
        return std::string("the system could not open it (") + std::strerror(error) + ")";
    }
}

// PlatProblemReason recognises these two endings by comparing the whole rest of the text, leading
// space included, so Problem must append them unchanged.
const char kIsFolder[] = " is a folder";
const char kIsNotRegular[] = " is not a regular file";

// The error counts only for kMissing, which also stands for "the system call failed"; the other
// kinds explain themselves. An empty result means there is no problem, and the callers test for
// that.
std::string Problem(const std::string& path, PlatFileKind kind, int error)
{
    switch (kind) {
    case PlatFileKind::kRegular:
        return {};
    case PlatFileKind::kFolder:
        return path + kIsFolder;
    case PlatFileKind::kOther:
        return path + kIsNotRegular;
    case PlatFileKind::kMissing:
        break;
    }
    // A link whose file is gone is there itself: "no such file" would send the person looking
    // for the wrong thing.
    struct stat link;
    // stat and open report ENOENT for a dangling link just as for a missing name; lstat looks at
    // the link itself and tells the two apart.
    if (error == ENOENT && !path.empty() && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return path + ": it is a link to a file that is not there";
    return path + ": " + ReasonInWords(error);
}

} // namespace

PlatFileKind PlatKindOfFile(const std::string& path)
{
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return PlatFileKind::kMissing;
    return KindOfMode(info.st_mode);
}

// An empty folder name means the current folder, as in PlatListFolder. Seconds and nanoseconds
// become one number: 5 s and 20 ns give 5000000020.
int64_t PlatFolderStamp(const std::string& folder)
{
    struct stat info;
    if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Asks the descriptor, so the stream's position stays where it is; bytes written to the stream but
// not yet flushed are not counted.
int64_t PlatOpenFileSize(std::FILE* file)
{
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0 || KindOfMode(info.st_mode) != PlatFileKind::kRegular)
        return -1;
    return int64_t(info.st_size);
}

std::string PlatOpenFileRealPath(std::FILE* file)
{
    struct stat opened;
    if (!file || fstat(fileno(file), &opened) != 0 || KindOfMode(opened.st_mode) != PlatFileKind::kRegular)
        return {};
    const std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
    // One byte more than a path may hold: a longer answer is cut, and cannot be the whole name.
    std::string real(size_t(PATH_MAX) + 1, '\0');
    // readlink writes no terminator and returns the count of bytes written; a full buffer
    // therefore means the name may have been cut.
    const ssize_t length = readlink(link.c_str(), real.data(), real.size());
    if (length <= 0 || size_t(length) >= real.size())
        return {};
    real.resize(size_t(length));
    // The name the system gives must still lead to the file held: a removed file's name is marked
    // and may since name another.
    struct stat named;
    // Device and inode together identify a file, so a different file that has since taken the name
    // is refused.
    if (real[0] != '/' || stat(real.c_str(), &named) != 0 || named.st_dev != opened.st_dev
        || named.st_ino != opened.st_ino)
        return {};
    return real;
}

bool PlatNameIsAbsent(const std::string& path)
{
    struct stat info;
    // Only these two errors prove that nothing is there. A failure such as EACCES leaves the
    // question open and gives false. An empty path counts as absent.
    return path.empty() || (lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

std::string PlatRegularFileProblem(const std::string& path)
{
    // PlatKindOfFile returns kMissing for an empty path without calling the system, so errno would
    // still hold an older error; set beforehand, it gives "there is no such file".
    errno = ENOENT;
    const PlatFileKind kind = PlatKindOfFile(path);
    return Problem(path, kind, errno);
}

std::string PlatProblemReason(const std::string& problem, const std::string& path, const char* noun)
{
    std::string reason = problem;
    // A text that does not begin with the path, or has nothing after it, is handed back whole.
    if (reason.compare(0, path.size(), path) != 0 || reason.size() <= path.size())
        return reason;
    reason.erase(0, path.size());
    // The words that follow the path as their subject are given "it" in its place.
    if (reason == kIsFolder)
        return std::string("it is a folder, not ") + (noun ? noun : "a file");
    if (reason == kIsNotRegular)
        return std::string("it is not ") + (noun ? noun : "a file") + " but a device, a pipe or the like";
    // For the path "/a/b", the problem "/a/b: there is no such file" has become ": there is no
    // such file" here and leaves as "there is no such file".
    while (!reason.empty() && (reason[0] == ':' || reason[0] == ' '))
        reason.erase(0, 1);
    return reason;
}

std::FILE* PlatOpenForReading(const std::string& path, std::string* problem)
{
    std::string why = PlatRegularFileProblem(path);
    // Named a regular file a moment ago, it may have been replaced since: the descriptor itself
    // is asked again, and opening never waits for a FIFO's writer.
    int fd = -1;
    if (why.empty()) {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (fd < 0)
            why = Problem(path, PlatFileKind::kMissing, errno);
        else if (fstat(fd, &info) != 0)
            why = Problem(path, PlatFileKind::kMissing, errno);
        else
            why = Problem(path, KindOfMode(info.st_mode), 0);
    }
    std::FILE* file = nullptr;
    if (why.empty()) {
        // O_NONBLOCK was wanted only for the opening; the stream's reader gets an ordinary
        // blocking descriptor.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        file = fdopen(fd, "rb");
        if (!file)
            why = Problem(path, PlatFileKind::kMissing, errno);
    }
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; until then it must
    // be closed here, also when it turned out to be no regular file.
    if (!file && fd >= 0)
        close(fd);
    if (problem)
        *problem = why;
    return file;
}

// The problem pointer must not be null here, unlike in PlatOpenForReading. A mode starting with
// another letter fails with EINVAL before anything is opened.
std::FILE* PlatOpenRegularFile(const std::string& path, const char* mode, std::string* problem)
{
    problem->clear();
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    // Only the access part is exchanged: "w+" becomes O_RDWR and keeps O_CREAT and O_TRUNC, while
    // "r+" still creates nothing.
    if (std::strchr(mode, '+'))
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    // With O_NONBLOCK, opening a FIFO for writing that has no reader fails at once instead of
    // waiting. O_NOCTTY keeps a terminal opened by name from becoming the controlling one.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || KindOfMode(info.st_mode) != PlatFileKind::kRegular) {
        const int error = errno;
        *problem = Problem(path, fstat(fd, &info) != 0 ? PlatFileKind::kMissing : KindOfMode(info.st_mode), error);
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        // close may change errno, which the caller reads when the problem is empty.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

std::string PlatFolderProblem(const std::string& folder)
{
    if (PlatNameIsAbsent(folder))
        return {};
    const PlatFileKind kind = PlatKindOfFile(folder);
    // kMissing goes on to opendir: something has the name but cannot be looked at, and opendir's
    // errno supplies the reason.
    if (kind != PlatFileKind::kFolder && kind != PlatFileKind::kMissing)
        return folder + " is not a folder";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return folder + ": " + ReasonInWords(errno);
    closedir(dir);
    return {};
}

std::vector<std::string> PlatListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(dir);
    // Names equal but for case fall back to byte order, so "README" stands before "readme"
    // whatever order the disk gives.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::string PlatFindFile(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return {};
    std::string exact = Join(folder, name);
    if (PlatKindOfFile(exact) == PlatFileKind::kRegular)
        return exact;
    // Listed entries are single names, so a name containing a slash can be found only by the exact
    // look-up above.
    return PlatFindListedFile(folder, PlatListFolder(folder), name);
}

std::string PlatFindListedFile(const std::string& folder, const std::vector<std::string>& entries,
    const std::string& name)
{
    if (name.empty())
        return {};
    // The entries are in case-insensitive order: the matches stand together, first the first.
    auto entry = std::lower_bound(entries.begin(), entries.end(), name,
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    for (; entry != entries.end() && strcasecmp(entry->c_str(), name.c_str()) == 0; ++entry) {
        std::string path = Join(folder, *entry);
        if (PlatKindOfFile(path) == PlatFileKind::kRegular)
            return path;
    }
    return {};
}
