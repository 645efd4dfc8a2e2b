#include "plat_background_sync.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "../core/scratch_folder.h"

// A sync the system refuses is kept for the writer, however many syncs followed it; a file that
// syncs leaves nothing to report. A pipe cannot be synced (EINVAL), as a failing disk would.
TEST(BackgroundSync, TheFirstFailureReachesTheWriterAtTheStop)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
        PlatBackgroundSync sync(ends[1]);
        ASSERT_TRUE(sync.Running());
        for (int i = 0; i < 5; ++i)
            sync.Poke();
        EXPECT_EQ(sync.Stop(true), EINVAL);
        // Asked again after the stop: the same answer, and no thread left to poke.
        sync.Poke();
        EXPECT_EQ(sync.Stop(true), EINVAL);
    }
    close(ends[0]);
    close(ends[1]);

    ScratchFolder folder;
    const int fd = open(folder.File("frames").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    PlatBackgroundSync sync(fd);
    ASSERT_EQ(write(fd, "frames", 6), 6);
    sync.Poke();
    EXPECT_EQ(sync.Stop(true), 0);
    close(fd);
}

// Never poked, or stopped for a discarded file: the stop ends the thread without a sync of its
// own, so there is nothing to report.
TEST(BackgroundSync, AStopWithoutASyncToFinishReportsNothing)
{
    PlatBackgroundSync idle(-1);
    EXPECT_EQ(idle.Stop(true), 0);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    PlatBackgroundSync discarded(ends[1]);
    EXPECT_EQ(discarded.Stop(false), 0);
    close(ends[0]);
    close(ends[1]);
}
