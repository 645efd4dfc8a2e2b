// What a save may replace unasked: the file as this program last read or wrote it, told from one
// another program wrote since by its bytes, whatever its size and times say.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "file_seen.h"
#include "layer_test_support.h"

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
