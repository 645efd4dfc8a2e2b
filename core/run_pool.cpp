#include "run_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "plat_machine.h"

namespace {

thread_local bool tPoolThread = false;

class RunPool {
public:
    PoolRun Run(int32_t runs, void (*run)(const void*, int32_t), const void* context);

private:
    // Starts the threads, under fLock; how many could be had.
    int32_t Start();
    void Serve();
    // The next run of the job numbered `job` not yet started, or -1: a thread that wakes late
    // never takes a run of a later job with the work of an earlier one.
    int32_t Claim(uint32_t job, int32_t runs);
    // One run, whatever it throws.
    void RunOne(void (*run)(const void*, int32_t), const void* context, int32_t index);
    void Finish();

    std::mutex fLock;
    std::condition_variable fWake;
    std::condition_variable fDone;
    std::atomic<bool> fBusy { false };
    int32_t fThreads = -1;
    uint32_t fJob = 0;
    int32_t fRuns = 0;
    void (*fRun)(const void*, int32_t) = nullptr;
    const void* fContext = nullptr;
    // The job's number in the high half, its next run in the low half.
    std::atomic<uint64_t> fNext { 0 };
    // Runs other than the caller's first not yet done.
    std::atomic<int32_t> fLeft { 0 };
    // Whether a run of the job threw.
    std::atomic<bool> fFailed { false };
};

PoolRun RunPool::Run(int32_t runs, void (*run)(const void*, int32_t), const void* context)
{
    if (runs < 2 || tPoolThread || fBusy.exchange(true, std::memory_order_acquire))
        return PoolRun::kRefused;
    uint32_t job = 0;
    {
        const std::lock_guard<std::mutex> guard(fLock);
        if (fThreads < 0)
            fThreads = Start();
        if (fThreads == 0) {
            fBusy.store(false, std::memory_order_release);
            return PoolRun::kRefused;
        }
        job = ++fJob;
        fRuns = runs;
        fRun = run;
        fContext = context;
        fLeft.store(runs - 1, std::memory_order_relaxed);
        fFailed.store(false, std::memory_order_relaxed);
        fNext.store((uint64_t(job) << 32) | 1u, std::memory_order_release);
    }
    fWake.notify_all();
    // The pool's threads work in the caller's frame: whatever a run here throws, the caller waits
    // for them before it returns.
    RunOne(run, context, 0);
    for (int32_t index; (index = Claim(job, runs)) >= 0;) {
        RunOne(run, context, index);
        Finish();
    }
    {
        std::unique_lock<std::mutex> lock(fLock);
        fDone.wait(lock, [this] { return fLeft.load(std::memory_order_acquire) == 0; });
    }
    const bool failed = fFailed.load(std::memory_order_acquire);
    fBusy.store(false, std::memory_order_release);
    return failed ? PoolRun::kFailed : PoolRun::kDone;
}

void RunPool::RunOne(void (*run)(const void*, int32_t), const void* context, int32_t index)
{
    try {
        run(context, index);
    } catch (...) {
        fFailed.store(true, std::memory_order_release);
    }
}

int32_t RunPool::Start()
{
    const int32_t wanted = std::clamp(PlatUsableProcessors() - 1, 0, 63);
    int32_t started = 0;
    for (int32_t i = 0; i < wanted; i++) {
        try {
            std::thread([this] { Serve(); }).detach();
            started++;
        } catch (...) {
            break;
        }
    }
    return started;
}

void RunPool::Serve()
{
    tPoolThread = true;
    uint32_t seen = 0;
    for (;;) {
        uint32_t job;
        int32_t runs;
        void (*run)(const void*, int32_t);
        const void* context;
        {
            std::unique_lock<std::mutex> lock(fLock);
            fWake.wait(lock, [this, seen] { return fJob != seen; });
            seen = job = fJob;
            runs = fRuns;
            run = fRun;
            context = fContext;
        }
        for (int32_t index; (index = Claim(job, runs)) >= 0;) {
            RunOne(run, context, index);
            Finish();
        }
    }
}

int32_t RunPool::Claim(uint32_t job, int32_t runs)
{
    uint64_t next = fNext.load(std::memory_order_acquire);
    for (;;) {
        const auto index = int32_t(uint32_t(next));
        if (uint32_t(next >> 32) != job || index >= runs)
            return -1;
        if (fNext.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return index;
    }
}

void RunPool::Finish()
{
    if (fLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const std::lock_guard<std::mutex> guard(fLock);
        fDone.notify_all();
    }
}

} // namespace

namespace {

RunPool& ThePool()
{
    // Never destroyed: its threads wait on it until the program ends.
    static RunPool* const pool = new RunPool;
    return *pool;
}

} // namespace

PoolRun RunOnPool(int32_t runs, void (*run)(const void* context, int32_t index), const void* context)
{
    return ThePool().Run(runs, run, context);
}
