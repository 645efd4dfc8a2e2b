// Work done in a copy of the process: what it sees, how its end is told, what it holds of its owner.
#include "plat_forked_work.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../core/scratch_folder.h"

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing before the state is read lets a failed write show in the result; the close in the
    // destructor would come too late to report it.
    return bool(out.flush());
}

} // namespace

TEST(ForkedWork, SeesMemoryAsItStoodWhenStartedAndTellsHowItEnded)
{
    ScratchFolder folder;
    std::vector<std::string> words(20000, "before");
    const std::string path = folder.File("seen");
    PlatForkedWork work;
    std::string problem;
    // The lambda refers to the owner's words, yet in the copy that reference leads to the copy's
    // own memory. A thread would find "after" here.
    ASSERT_TRUE(work.Start(
        [&words, &path](std::string&) {
            // Long enough for the owner to change everything first.
            usleep(200 * 1000);
            return WriteText(path, words.front() + " " + words.back());
        },
        problem))
        << problem;
    EXPECT_TRUE(work.Running());
    std::string busy;
    // A start during running work is refused and leaves that work alone: the Look below still
    // tells the first one's end.
    EXPECT_FALSE(work.Start([](std::string&) { return true; }, busy));
    for (std::string& word : words)
        word = "after";
    std::string reason;
    EXPECT_EQ(work.Look(reason, true), PlatForkedWork::State::kSucceeded) << reason;
    EXPECT_EQ(folder.Get("seen"), "before before");
    // An end is told once; after that the object is idle and can start again, as the loop below
    // relies on.
    EXPECT_EQ(work.Look(reason, false), PlatForkedWork::State::kNone);

    struct Case {
        const char* what;
        std::function<bool(std::string&)> body;
        PlatForkedWork::State state;
        const char* reason;
    };
    // A false answer carries its text back to the owner although the two share no memory. SIGSEGV
    // counts as a crash, while SIGKILL and an escaped exception count as lost.
    const Case cases[] = {
        { "answers false", [](std::string& why) { why = "the disk is full"; return false; },
            PlatForkedWork::State::kFailed, "the disk is full" },
        { "crashes", [](std::string&) { raise(SIGSEGV); return true; }, PlatForkedWork::State::kCrashed,
            "it was ended by the signal Segmentation fault" },
        { "is killed", [](std::string&) { raise(SIGKILL); return true; }, PlatForkedWork::State::kLost,
            "it was ended by the signal Killed" },
        { "throws", [](std::string&) -> bool { throw std::runtime_error("no"); }, PlatForkedWork::State::kLost,
            "it ended with the status 3" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(work.Start(c.body, problem)) << c.what << ": " << problem;
        EXPECT_EQ(work.Look(reason, true), c.state) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
}

TEST(ForkedWork, HoldsNothingOfItsOwnersFilesAndRunsWhenTheyAreAllInUse)
{
    ScratchFolder folder;
    // A pipe the owner reads to its end: the copy must not keep its writing end open.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    PlatForkedWork work;
    std::string problem;
    ASSERT_TRUE(work.Start([](std::string&) { sleep(30); return true; }, problem)) << problem;
    // read answers 0 only when no writing end is open anywhere, so the owner has to close its own
    // before the copy's can be judged.
    close(fds[1]);
    char byte;
    EXPECT_EQ(read(fds[0], &byte, 1), 0) << "the copy holds the owner's pipe";
    close(fds[0]);
    const int64_t process = work.Process();
    EXPECT_GT(process, 0);
    work.Stop();
    EXPECT_FALSE(work.Running());
    // Signal 0 sends nothing and only asks whether the process exists. An ended process nobody has
    // waited for still exists, so a failure here shows it was collected, not merely killed.
    EXPECT_NE(kill(pid_t(process), 0), 0) << "a stopped copy is collected";

    // Every file the process may open in use (a script holding them all): the work still runs.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // Only the soft limit drops, to 64; the hard limit stays, so the old value can be set again
    // without special rights.
    rlimit few = old;
    few.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<int> held;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        held.push_back(fd);
    const std::string path = folder.File("written");
    const bool started = work.Start([&path](std::string&) { return WriteText(path, "kept"); }, problem);
    std::string reason;
    // The outcome is stored and checked after the files are closed and the limit is back: an
    // ASSERT leaving early would keep the limit at 64 for the tests that follow.
    const PlatForkedWork::State state = started ? work.Look(reason, true) : PlatForkedWork::State::kNone;
    for (int fd : held)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(started) << problem;
    EXPECT_EQ(state, PlatForkedWork::State::kSucceeded) << reason;
    EXPECT_EQ(folder.Get("written"), "kept");
}

TEST(ForkedWork, ACopyWaitingForALockNobodyInItHoldsIsLost)
{
    // A thread holds the lock at the moment of the copy; in the copy that thread is not, and the
    // lock is never given up.
    std::mutex lock;
    std::mutex ready;
    std::condition_variable told;
    bool held = false;
    bool done = false;
    std::thread holder([&] {
        // Taken before held is set, so the owner cannot start the copy until this lock is really
        // held.
        std::unique_lock<std::mutex> hold(lock);
        std::unique_lock<std::mutex> wait(ready);
        held = true;
        told.notify_all();
        // Waiting gives up ready but not lock, which therefore stays held while the owner starts
        // the copy.
        told.wait(wait, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> wait(ready);
        told.wait(wait, [&] { return held; });
    }
    PlatForkedWork work;
    std::string problem;
    ASSERT_TRUE(work.Start([&lock](std::string&) { const std::lock_guard<std::mutex> guard(lock); return true; }, problem))
        << problem;
    {
        const std::lock_guard<std::mutex> wait(ready);
        // This lets the holder release the owner's lock only. The copy has its own image of the
        // mutex, still locked, with no thread there to unlock it.
        done = true;
    }
    told.notify_all();
    holder.join();
    std::string reason;
    // Even a waiting Look must come back here: it gives up on a copy that gets nowhere instead of
    // blocking forever.
    EXPECT_EQ(work.Look(reason, true), PlatForkedWork::State::kLost);
    EXPECT_EQ(reason, "it stopped making progress");
    EXPECT_FALSE(work.Running());
}
