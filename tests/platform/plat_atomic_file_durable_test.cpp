// A commit that waits for a slow disk: the caller is called back all along on its own thread, the
// steps keep their order (the old file whole until the new one's bytes are durable), and a sync
// that fails is the commit failing. The program's fsync and rename come through the wrappers below
// (the test program is linked with --wrap for both), which slow them or fail them as a test asks.
#include "plat_atomic_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "../core/scratch_folder.h"

extern "C" int __real_fsync(int fd);
extern "C" int __real_rename(const char* from, const char* to);

namespace {

struct DiskStand {
    std::mutex lock;
    // The steps taken, in order: "sync" (a file's), "sync folder", "rename".
    std::vector<std::string> steps;
    int syncMs = 0;
    int syncError = 0;
    // What the target held while its replacement was being synced.
    std::string target;
    std::string targetDuringSync;
};
DiskStand* gDisk = nullptr;

std::string Contents(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

} // namespace

extern "C" int __wrap_fsync(int fd)
{
    struct stat info { };
    if (!gDisk || fstat(fd, &info) != 0)
        return __real_fsync(fd);
    if (S_ISDIR(info.st_mode)) {
        const std::lock_guard<std::mutex> guard(gDisk->lock);
        gDisk->steps.push_back("sync folder");
        return __real_fsync(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(gDisk->syncMs));
    const std::lock_guard<std::mutex> guard(gDisk->lock);
    gDisk->steps.push_back("sync");
    gDisk->targetDuringSync = Contents(gDisk->target);
    if (gDisk->syncError != 0) {
        errno = gDisk->syncError;
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to)
{
    if (gDisk) {
        const std::lock_guard<std::mutex> guard(gDisk->lock);
        gDisk->steps.push_back("rename");
    }
    return __real_rename(from, to);
}

namespace {

class DurableCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder.Put("doc.txt", "old");
        fDisk.target = fFolder.File("doc.txt");
        gDisk = &fDisk;
    }
    void TearDown() override { gDisk = nullptr; }

    // Writes "new" with a wait that counts its calls and checks it runs on this thread.
    bool Commit(PlatAtomicFile& file)
    {
        EXPECT_TRUE(file.Open(fDisk.target.c_str()));
        file.Write("new", 3);
        const std::thread::id self = std::this_thread::get_id();
        file.WhileDurable([this, self] {
            ++fWaits;
            if (std::this_thread::get_id() != self)
                ++fElsewhere;
        });
        return file.Commit();
    }

    ScratchFolder fFolder;
    DiskStand fDisk;
    int fWaits = 0;
    int fElsewhere = 0;
};

} // namespace

// Half a second of sync: the caller is called back many times meanwhile, on its own thread, and
// the target is replaced only after the sync, with the old file whole until then.
TEST_F(DurableCommit, ASlowSyncKeepsTheCallerAnsweringAndTheOrder)
{
    fDisk.syncMs = 500;
    PlatAtomicFile file;
    ASSERT_TRUE(Commit(file)) << file.Failure();
    EXPECT_GE(fWaits, 5);
    EXPECT_EQ(fElsewhere, 0);
    EXPECT_EQ(fDisk.steps, (std::vector<std::string> { "sync", "rename", "sync folder" }));
    EXPECT_EQ(fDisk.targetDuringSync, "old");
    EXPECT_EQ(fFolder.Get("doc.txt"), "new");
    EXPECT_EQ(fFolder.EntryCount(), 1);
    PlatFileStamp stamp;
    int64_t takenAt = 0;
    EXPECT_TRUE(file.CommittedStamp(stamp, takenAt));
}

// A sync that fails, slow or at once, fails the commit with its reason: nothing is renamed, the
// old file stays, the temporary one goes.
TEST_F(DurableCommit, AFailedSyncFailsTheCommitAndLeavesTheOldFile)
{
    for (const int syncMs : { 0, 300 }) {
        fDisk.steps.clear();
        fDisk.syncMs = syncMs;
        fDisk.syncError = EIO;
        PlatAtomicFile file;
        EXPECT_FALSE(Commit(file)) << syncMs;
        EXPECT_FALSE(file.Failure().empty());
        EXPECT_EQ(fDisk.steps, std::vector<std::string> { "sync" });
        EXPECT_EQ(fFolder.Get("doc.txt"), "old");
        EXPECT_EQ(fFolder.EntryCount(), 1);
        PlatFileStamp stamp;
        int64_t takenAt = 0;
        EXPECT_FALSE(file.CommittedStamp(stamp, takenAt));
    }
}

// Without a wait the commit takes its steps itself, in the same order.
TEST_F(DurableCommit, WithoutAWaitTheStepsAreTheSame)
{
    fDisk.syncMs = 50;
    PlatAtomicFile file;
    ASSERT_TRUE(file.Open(fDisk.target.c_str()));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(fDisk.steps, (std::vector<std::string> { "sync", "rename", "sync folder" }));
    EXPECT_EQ(fDisk.targetDuringSync, "old");
    EXPECT_EQ(fFolder.Get("doc.txt"), "new");
}
