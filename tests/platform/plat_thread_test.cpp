#include "plat_thread.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

struct Probe {
    std::promise<int> nice; // the thread's nice value as it runs the entry
    std::thread::id starter;
    bool otherThread = false;
};

void RecordNice(void* arg)
{
    Probe* probe = static_cast<Probe*>(arg);
    probe->otherThread = std::this_thread::get_id() != probe->starter;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    probe->nice.set_value(errno == 0 ? nice : -100);
}

int NiceOfThreadStartedWith(PlatThreadPriority priority, bool* otherThread)
{
    Probe probe;
    probe.starter = std::this_thread::get_id();
    std::future<int> nice = probe.nice.get_future();
    if (!PlatStartThread(RecordNice, &probe, priority))
        return -200;
    int value = nice.get();
    *otherThread = probe.otherThread;
    return value;
}

} // namespace

TEST(PlatThread, RunsEntryOnItsOwnThreadAtTheAskedPriority)
{
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);

    bool otherThread = false;
    EXPECT_EQ(NiceOfThreadStartedWith(PlatThreadPriority::Normal, &otherThread), processNice);
    EXPECT_TRUE(otherThread);
    EXPECT_EQ(NiceOfThreadStartedWith(PlatThreadPriority::BelowNormal, &otherThread),
        std::min(processNice + 5, 19));
    EXPECT_TRUE(otherThread);
    // Lowering one thread leaves the process (and this thread) alone.
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), processNice);
}

TEST(PlatThread, NullEntryStartsNothing)
{
    EXPECT_FALSE(PlatStartThread(nullptr, nullptr, PlatThreadPriority::Normal));
}

// Whatever a thread's body throws ends the body, never the program: the owner joins it as if it
// had returned, and what the body did before the throw stands.
TEST(PlatThread, AThrowOutOfTheBodyEndsOnlyTheBody)
{
    const std::function<void()> throws[] = { [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("out of reach"); }, [] { throw 42; } };
    for (size_t i = 0; i < std::size(throws); i++) {
        SCOPED_TRACE(i);
        std::atomic<bool> reached { false };
        PlatThread thread;
        ASSERT_TRUE(thread.Start("test", [&] {
            reached = true;
            throws[i]();
        }));
        EXPECT_TRUE(thread.Started());
        EXPECT_FALSE(thread.Start("again", [] {})) << "one body at a time";
        thread.Join();
        EXPECT_FALSE(thread.Started());
        EXPECT_TRUE(reached.load());
    }
    // The detached form as well: the process is still here to start the next.
    std::promise<void> ended;
    ASSERT_TRUE(PlatStartThread([](void* arg) {
        static_cast<std::promise<void>*>(arg)->set_value();
        throw std::bad_alloc();
    }, &ended, PlatThreadPriority::Normal));
    ended.get_future().wait();
}
