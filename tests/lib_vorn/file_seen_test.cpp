// What a save may replace unasked: the file as this program last read or wrote it, told from one
// another program wrote since by its bytes, whatever its size and times say.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "file_seen.h"
#include "layer_test_support.h"
#include "qv_filestream.h"

TEST(FileSeen, OnlyTheFileSeenIsReplacedUnasked)
{
    ScratchFile file;
    const std::string mine = "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\n";
    const auto put = [&](const std::string& text) { std::ofstream(file.Path(), std::ios::binary | std::ios::trunc) << text; };
    std::string sameSize = mine;
    sameSize[sameSize.find("64")] = '9';
    const struct {
        const char* name;
        std::function<void(const struct stat&)> write;
        bool replaces;
    } cases[] = {
        { "untouched", [](const struct stat&) {}, false },
        { "another program's save", [&](const struct stat&) { put(mine + "layer_type 1\n{\n}\n"); }, true },
        { "cut short", [&](const struct stat&) { put(mine.substr(0, mine.size() / 2)); }, true },
        // Other bytes of the same size within the clock's grain: the times put back as they were.
        { "the same size and time",
            [&](const struct stat& seen) {
                put(sameSize);
                const struct timespec times[2] = { seen.st_atim, seen.st_mtim };
                utimensat(AT_FDCWD, file.Path(), times, 0);
            },
            true },
        { "the same bytes written again", [&](const struct stat&) { put(mine); }, false },
        { "removed", [&](const struct stat&) { std::remove(file.Path()); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(mine);
        const FileSeen seen = SeeFile(file.Path());
        ASSERT_TRUE(seen.Holds());
        // Changed just before it was seen: another write within the clock's grain keeps its stamp.
        EXPECT_FALSE(seen.stampVouches);
        struct stat info {};
        ASSERT_EQ(stat(file.Path(), &info), 0);
        c.write(info);
        EXPECT_EQ(ReplacesUnseenFile(seen, file.Path()), c.replaces);
    }
    // Nothing seen, or another file seen: whatever stands there is asked about.
    put(mine);
    EXPECT_TRUE(ReplacesUnseenFile(FileSeen(), file.Path()));
    FileSeen elsewhere = SeeFile(file.Path());
    elsewhere.path += ".other";
    EXPECT_TRUE(ReplacesUnseenFile(elsewhere, file.Path()));
    // A path that is no file cannot be seen.
    EXPECT_FALSE(SeeFile("/").Holds());
}

// The record of this program's own save has a stamp that answers for the bytes while it stands:
// the file is not read for a save over it. A write since, of the same size with its times put
// back, or another file of the same size and times renamed into its place, gives another stamp,
// and the bytes decide, the reading told to the watch.
TEST(FileSeen, TheStampOfAFileSavedHereSparesReadingIt)
{
    ScratchFile file;
    const std::string theirs = std::string(file.Path()) + ".theirs";
    const std::string mine(200000, 'm');
    const auto put = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    const auto backdate = [](const std::string& path, const struct stat& seen) {
        const struct timespec times[2] = { seen.st_atim, seen.st_mtim };
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    const struct {
        const char* name;
        std::function<void(const struct stat&)> write;
        bool replaces;
        bool read;
    } cases[] = {
        { "untouched", [](const struct stat&) {}, false, false },
        { "other bytes, the same size and time",
            [&](const struct stat& seen) {
                put(file.Path(), std::string(mine.size(), 't'));
                backdate(file.Path(), seen);
            },
            true, true },
        { "the same bytes written again", [&](const struct stat&) { put(file.Path(), mine); }, false, true },
        { "another file of the same size and time renamed over it",
            [&](const struct stat& seen) {
                put(theirs, std::string(mine.size(), 't'));
                backdate(theirs, seen);
                std::rename(theirs.c_str(), file.Path());
            },
            true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QV_FileStream out;
        out.SetRecorded(true);
        ASSERT_EQ(out.Open(file.Path(), false), 0);
        out.WriteBytes(mine.data(), int32_t(mine.size()));
        ASSERT_TRUE(out.Commit());
        const FileSeen seen = SeenThrough(out, file.Path());
        ASSERT_TRUE(seen.Holds());
        EXPECT_TRUE(seen.stampVouches);
        struct stat info {};
        ASSERT_EQ(stat(file.Path(), &info), 0);
        // Past the grain of the save's own rename, within which a write keeps the times.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        c.write(info);
        int64_t read = 0;
        const ContentWatch watch = [](void* context, int64_t done, int64_t) { *static_cast<int64_t*>(context) = done; };
        EXPECT_EQ(ReplacesUnseenFile(seen, file.Path(), watch, &read), c.replaces);
        EXPECT_EQ(read, c.read ? int64_t(mine.size()) : 0);
    }
}
