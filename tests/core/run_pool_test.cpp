// The runs a pass shares out: every run is done exactly once and the first on the caller's
// thread, however many runs and however quickly jobs follow each other, when a run itself shares
// out work, and when two threads share out at once.
// The pool's threads warming their heaps still take the runs of every job that comes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "each_range.h"
#include "plat_machine.h"
#include "run_pool.h"

namespace {

// Runs a job of `runs` runs; true when each ran once and run 0 ran on this thread.
bool EachRunOnce(int32_t runs)
{
    std::vector<std::atomic<int32_t>> done(static_cast<size_t>(runs));
    std::atomic<bool> firstHere { false };
    const std::thread::id caller = std::this_thread::get_id();
    const bool finished = ForEachRun(runs, [&](int32_t run) {
        done[size_t(run)].fetch_add(1);
        if (run == 0)
            firstHere = std::this_thread::get_id() == caller;
    });
    if (!finished)
        return false;
    for (const std::atomic<int32_t>& count : done) {
        if (count.load() != 1)
            return false;
    }
    return firstHere.load();
}

TEST(RunPool, EveryRunIsDoneOnceAndTheFirstOnTheCaller)
{
    for (const int32_t runs : { 1, 2, 3, 8, 64, 200 })
        EXPECT_TRUE(EachRunOnce(runs)) << runs << " runs";
    std::atomic<int32_t> none { 0 };
    for (const int32_t runs : { 0, -1, INT32_MIN })
        EXPECT_TRUE(ForEachRun(runs, [&none](int32_t) { none.fetch_add(1); })) << runs << " runs";
    EXPECT_EQ(none.load(), 0);
    // Jobs in quick succession: a thread that wakes late must not take a run of the next job.
    for (int32_t job = 0; job < 2000; job++)
        ASSERT_TRUE(EachRunOnce(2 + job % 9)) << "job " << job;
}

TEST(RunPool, ARunThatSharesOutWorkAndTwoCallersAtOnceFinish)
{
    std::atomic<int32_t> inner { 0 };
    std::atomic<int32_t> innerFailed { 0 };
    EXPECT_TRUE(ForEachRun(6, [&](int32_t) {
        if (!ForEachRun(4, [&](int32_t) { inner.fetch_add(1); }))
            innerFailed.fetch_add(1);
    }));
    EXPECT_EQ(inner.load(), 24);
    EXPECT_EQ(innerFailed.load(), 0);

    std::atomic<bool> bothFine { true };
    auto share = [&] {
        for (int32_t job = 0; job < 300; job++) {
            if (!EachRunOnce(5))
                bothFine = false;
        }
    };
    std::thread other(share);
    share();
    other.join();
    EXPECT_TRUE(bothFine.load());
}

// True when at least two threads were inside runs of one job at once: each run waits for a
// second (for a bounded time, so that a pool that left every run to the caller fails rather than
// hangs).
bool RunsShared(int32_t runs)
{
    std::atomic<int32_t> inside { 0 };
    std::atomic<bool> met { false };
    const bool finished = ForEachRun(runs, [&](int32_t) {
        inside.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (inside.load() < 2 && !met.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (inside.load() >= 2)
            met = true;
        inside.fetch_sub(1);
    });
    return finished && met.load();
}

TEST(RunPool, ItsThreadsShareTheRunsOfEveryJob)
{
    const int32_t runs = std::max(PlatUsableProcessors(), 2);
    for (int32_t round = 0; round < 40; round++) {
        ASSERT_TRUE(RunsShared(runs)) << "round " << round;
        ASSERT_TRUE(EachRunOnce(2 + round % 9)) << "round " << round;
    }
}

// A run that throws, on the caller's thread or on one of the pool's, comes back to the caller
// as a failure once every other run is done, and the pool takes the next job as ever.
TEST(RunPool, ARunThatThrowsComesBackAsAFailureAndThePoolGoesOn)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int32_t> done { 0 };
    EXPECT_FALSE(ForEachRun(6, [&](int32_t run) {
        if (run == 0)
            throw std::runtime_error("caller's run");
        done.fetch_add(1);
    }));
    EXPECT_EQ(done.load(), 5);
    EXPECT_TRUE(EachRunOnce(6));

    // The caller's run waits (for a bounded time) until the other one started elsewhere.
    std::atomic<bool> thrownElsewhere { false };
    std::atomic<bool> started { false };
    const bool allDone = ForEachRun(2, [&](int32_t run) {
        if (run == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!started.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            return;
        }
        started = true;
        if (std::this_thread::get_id() != caller) {
            thrownElsewhere = true;
            throw std::bad_alloc();
        }
    });
    ASSERT_TRUE(thrownElsewhere.load());
    EXPECT_FALSE(allDone);

    // Work shared out again from inside runs, on the caller's thread and the pool's, while
    // another thread shares out its own: a nested run that throws fails only the run that shared
    // it out, which is told so; an outer run that throws fails only its own job.
    std::atomic<int32_t> innerFailures { 0 };
    std::atomic<bool> otherFine { true };
    std::thread other([&] {
        for (int32_t job = 0; job < 200; job++) {
            if (!EachRunOnce(5))
                otherFine = false;
        }
    });
    for (int32_t job = 0; job < 50; job++) {
        EXPECT_FALSE(ForEachRun(4, [&](int32_t run) {
            if (!ForEachRun(3, [](int32_t index) {
                    if (index == 2)
                        throw std::bad_alloc();
                }))
                innerFailures.fetch_add(1);
            if (run == 3)
                throw std::runtime_error("outer run");
        }));
    }
    other.join();
    EXPECT_EQ(innerFailures.load(), 200);
    EXPECT_TRUE(otherFine.load());

    // The pool itself serves the next job.
    std::atomic<int32_t> pooled { 0 };
    const auto count = [](const void* context, int32_t) {
        static_cast<std::atomic<int32_t>*>(const_cast<void*>(context))->fetch_add(1);
    };
    EXPECT_EQ(RunOnPool(4, count, &pooled), PoolRun::kDone);
    EXPECT_EQ(pooled.load(), 4);
    EXPECT_TRUE(EachRunOnce(8));
}

} // namespace
