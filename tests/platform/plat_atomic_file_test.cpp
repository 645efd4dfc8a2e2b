#include "plat_atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/scratch_folder.h"
#include "ordinary_user.h"
#include "write_failure.h"

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat info { };
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

bool IsLink(const std::string& path)
{
    struct stat info { };
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Writes "new" through the writer: the failure text, or empty on success.
std::string WriteNew(const std::string& path)
{
    PlatAtomicFile file;
    if (!file.Open(path.c_str()))
        return file.Failure().empty() ? "failed without a reason" : file.Failure();
    file.Write("new", 3);
    return file.Commit() ? std::string() : file.Failure();
}

struct Case {
    const char* name;
    // Makes the target in the folder and answers its path.
    std::function<std::string(ScratchFolder&)> make;
    // The failure text, as a person reads it ("{folder}" stands for the scratch folder); empty
    // when the write succeeds.
    std::string reason;
    // What the folder holds afterwards: the file named and its contents.
    const char* checkedFile;
    const char* checkedContents;
    // Entries of the folder afterwards: no temporary file is left behind.
    int entries;
};

} // namespace

// Each target the writer can meet: what it answers in a person's words, what the folder holds
// afterwards.
TEST(AtomicFile, EveryKindOfTargetEndsWrittenOrIntactWithTheReason)
{
    const std::string full = "there is no room left on the disk";
    const Case cases[] = {
        { "new file", [](ScratchFolder& f) { return f.File("new.txt"); }, "", "new.txt", "new", 1 },
        { "existing file",
            [](ScratchFolder& f) {
                f.Put("doc.txt", "old");
                return f.File("doc.txt");
            },
            "", "doc.txt", "new", 1 },
        { "read-only file", [](ScratchFolder& f) { return LockedFile(f.Path(), "doc.txt"); },
            "the file is read-only", "doc.txt", "old", 1 },
        { "directory in the way",
            [](ScratchFolder& f) {
                mkdir(f.File("doc.txt").c_str(), 0755);
                return f.File("doc.txt");
            },
            "there is a folder of that name", nullptr, nullptr, 1 },
        { "missing folder", [](ScratchFolder& f) { return f.File("no-folder/doc.txt"); },
            "the folder {folder}/no-folder is not there", nullptr, nullptr, 0 },
        { "missing folders", [](ScratchFolder& f) { return f.File("gone/away/doc.txt"); },
            "the folder {folder}/gone/away is not there", nullptr, nullptr, 0 },
        { "file inside a file",
            [](ScratchFolder& f) {
                f.Put("plain", "old");
                return f.File("plain/doc.txt");
            },
            "{folder}/plain is a file, not a folder", "plain", "old", 1 },
        { "file inside a file, deeper",
            [](ScratchFolder& f) {
                f.Put("plain", "old");
                return f.File("plain/sub/doc.txt");
            },
            "{folder}/plain is a file, not a folder", "plain", "old", 1 },
        { "link to a file",
            [](ScratchFolder& f) {
                f.Put("real.txt", "old");
                symlink("real.txt", f.File("link.txt").c_str());
                return f.File("link.txt");
            },
            "", "real.txt", "new", 2 },
        { "link to a file not made yet",
            [](ScratchFolder& f) {
                symlink("later.txt", f.File("link.txt").c_str());
                return f.File("link.txt");
            },
            "", "later.txt", "new", 2 },
        { "link to a read-only file",
            [](ScratchFolder& f) {
                LockedFile(f.Path(), "real.txt");
                symlink("real.txt", f.File("link.txt").c_str());
                return f.File("link.txt");
            },
            "the file is read-only", "real.txt", "old", 2 },
        { "link to a full disk", [](ScratchFolder& f) { return LinkToFullDisk(f.Path(), "doc.txt"); }, full,
            nullptr, nullptr, 1 },
        { "link loop",
            [](ScratchFolder& f) {
                symlink("b", f.File("a").c_str());
                symlink("a", f.File("b").c_str());
                return f.File("a");
            },
            "its name is a link that leads round in a loop", nullptr, nullptr, 2 },
        { "pipe without a reader",
            [](ScratchFolder& f) {
                mkfifo(f.File("pipe").c_str(), 0644);
                return f.File("pipe");
            },
            "nothing is there to take what is written to it", nullptr, nullptr, 1 },
        { "no name", [](ScratchFolder&) { return std::string(); }, "no file name was given", nullptr, nullptr,
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string target = c.make(folder);
        const bool wasLink = IsLink(target);
        std::string reason = c.reason;
        if (const size_t at = reason.find("{folder}"); at != std::string::npos)
            reason.replace(at, 8, folder.Path());
        EXPECT_EQ(WriteNew(target), reason);
        if (c.checkedFile) {
            EXPECT_EQ(folder.Get(c.checkedFile), c.checkedContents);
        }
        EXPECT_EQ(IsLink(target), wasLink);
        EXPECT_EQ(folder.EntryCount(), c.entries);
    }
}

TEST(AtomicFile, TheReplacementKeepsThePermissions)
{
    ScratchFolder folder;
    folder.Put("doc.txt", "old");
    ASSERT_EQ(chmod(folder.File("doc.txt").c_str(), 0640), 0);
    EXPECT_EQ(WriteNew(folder.File("doc.txt")), "");
    EXPECT_EQ(ModeOf(folder.File("doc.txt")), 0640u);

    // Through a link, the file it names keeps its mode.
    folder.Put("script.sh", "old");
    ASSERT_EQ(chmod(folder.File("script.sh").c_str(), 0750), 0);
    ASSERT_EQ(symlink("script.sh", folder.File("run").c_str()), 0);
    EXPECT_EQ(WriteNew(folder.File("run")), "");
    EXPECT_EQ(ModeOf(folder.File("script.sh")), 0750u);
    EXPECT_EQ(folder.Get("script.sh"), "new");

    // A new file gets what the umask leaves of 0666, as any new file does.
    const mode_t mask = umask(027);
    EXPECT_EQ(WriteNew(folder.File("fresh.txt")), "");
    umask(mask);
    EXPECT_EQ(ModeOf(folder.File("fresh.txt")), 0640u);
}

// A file of secrets ends readable by its owner alone, however wide it was or whatever the umask
// gives a new file; the temporary file is never wider either.
TEST(AtomicFile, AnOwnerOnlyFileEndsPrivate)
{
    ScratchFolder folder;
    folder.Put("wide.settings", "old");
    ASSERT_EQ(chmod(folder.File("wide.settings").c_str(), 0666), 0);
    const mode_t mask = umask(0);
    for (const char* name : { "wide.settings", "fresh.settings" }) {
        PlatAtomicFile file;
        file.SetOwnerOnly(true);
        ASSERT_TRUE(file.Open(folder.File(name).c_str())) << file.Failure();
        EXPECT_EQ(ModeOf(file.WritePath()), 0600u) << name;
        file.Write("new", 3);
        ASSERT_TRUE(file.Commit()) << file.Failure();
        EXPECT_EQ(ModeOf(folder.File(name)), 0600u) << name;
        EXPECT_EQ(folder.Get(name), "new");
    }
    umask(mask);
}

// A disk that fills part way (a file size limit in a child process) and a write abandoned half
// way: the old file stays whole and nothing else is left.
TEST(AtomicFile, AFailedOrAbandonedWriteLeavesTheOldFile)
{
    ScratchFolder folder;
    folder.Put("doc.txt", "old");
    const std::string path = folder.File("doc.txt");
    const std::string reason = WithFileSizeLimit(4096, [&] {
        PlatAtomicFile file;
        if (!file.Open(path.c_str()))
            return std::string("not opened");
        const std::string block(1000, 'z');
        for (int i = 0; i < 20; i++)
            file.Write(block.data(), block.size());
        return file.Commit() ? std::string("committed") : file.Failure();
    });
    EXPECT_EQ(reason, "it would grow larger than the system lets a file grow");
    EXPECT_EQ(folder.Get("doc.txt"), "old");
    EXPECT_EQ(folder.EntryCount(), 1);

    {
        PlatAtomicFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        file.Write("half", 4);
        EXPECT_NE(file.WritePath(), path);
    }
    EXPECT_EQ(folder.Get("doc.txt"), "old");
    EXPECT_EQ(folder.EntryCount(), 1);

    // A failure a library found some other way keeps its first reason and loses the file.
    PlatAtomicFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    file.Write("new", 3);
    file.MarkFailed(ENOSPC);
    file.MarkFailed("later");
    EXPECT_FALSE(file.Write("more", 4));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Failure(), "there is no room left on the disk");
    EXPECT_EQ(folder.Get("doc.txt"), "old");
    EXPECT_EQ(folder.EntryCount(), 1);
}

// A library that opens files by name writes into WritePath, and the same commit moves it.
TEST(AtomicFile, WritersByNameCommitThroughTheSameRename)
{
    ScratchFolder folder;
    folder.Put("movie.avi", "old");
    ASSERT_EQ(chmod(folder.File("movie.avi").c_str(), 0600), 0);
    PlatAtomicFile file;
    ASSERT_TRUE(file.Open(folder.File("movie.avi").c_str()));
    EXPECT_FALSE(file.InPlace());
    const int fd = open(file.WritePath().c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "frames", 6), 6);
    close(fd);
    EXPECT_EQ(folder.Get("movie.avi"), "old");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(folder.Get("movie.avi"), "frames");
    EXPECT_EQ(ModeOf(folder.File("movie.avi")), 0600u);
    EXPECT_EQ(folder.EntryCount(), 1);

    // Devices are written in place.
    ASSERT_TRUE(file.Open("/dev/null"));
    EXPECT_TRUE(file.InPlace());
    EXPECT_EQ(file.WritePath(), "/dev/null");
    file.Write("x", 1);
    EXPECT_TRUE(file.Commit());
}

// Whether the file holds `count` chunks of `size` bytes, the i-th all of the letter 'a' + i.
static bool HoldsChunks(const std::string& path, size_t size, int count)
{
    std::ifstream in(path, std::ios::binary);
    std::string chunk(size, '\0');
    for (int i = 0; i < count; ++i) {
        if (!in.read(chunk.data(), std::streamsize(size)) || chunk != std::string(size, char('a' + i)))
            return false;
    }
    return in.peek() == std::char_traits<char>::eof();
}

// A movie library writes a large file by name while the file syncs what it has along the way: the
// commit still holds every byte, in order; a discarded one leaves the old file and no temporary.
TEST(AtomicFile, AFileSyncedAlongTheWayCommitsWhole)
{
    ScratchFolder folder;
    folder.Put("movie.avi", "old");
    // Enough to start the background sync twice.
    const size_t kChunk = size_t(4) << 20;
    const int kChunks = 10;
    for (const bool keep : { true, false }) {
        PlatAtomicFile file;
        ASSERT_TRUE(file.Open(folder.File("movie.avi").c_str()));
        const int fd = open(file.WritePath().c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < kChunks; ++i) {
            const std::string chunk(kChunk, char('a' + i));
            ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
            file.SyncAlong();
        }
        close(fd);
        if (keep) {
            EXPECT_TRUE(file.Commit()) << file.Failure();
            EXPECT_TRUE(HoldsChunks(folder.File("movie.avi"), kChunk, kChunks));
            folder.Put("movie.avi", "old");
        } else {
            file.Discard();
            EXPECT_EQ(folder.Get("movie.avi"), "old");
        }
        EXPECT_EQ(folder.EntryCount(), 1);
    }
}

// Where the folder refuses new files, the person hears which folder; the old file stays. The
// superuser passes every permission check, so the write is tried as an ordinary user.
TEST(AtomicFile, AFolderThatRefusesNewFilesIsNamed)
{
    ScratchFolder folder;
    folder.Put("doc.txt", "old");
    ordinary_user::OpenToEveryone(folder.Path());
    // The folder and its file are the ordinary user's own: only the folder's mode stands in the way.
    if (geteuid() == 0) {
        for (const std::string& path : { folder.Path(), folder.File("doc.txt") })
            ASSERT_EQ(chown(path.c_str(), ordinary_user::kNobody, ordinary_user::kNobody), 0);
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    std::string said, why;
    if (!ordinary_user::Run([&] { return WriteNew(folder.File("doc.txt")); }, said, why))
        GTEST_SKIP() << why;
    chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(said, "the folder " + folder.Path() + " cannot be written to");
    EXPECT_EQ(folder.Get("doc.txt"), "old");
    EXPECT_EQ(folder.EntryCount(), 1);
}
