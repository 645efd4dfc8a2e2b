#include "run_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "plat_machine.h"
#include "plat_thread.h"

namespace {

// One caller's job, in the caller's frame for as long as the caller waits in Run.
struct Job {
    int32_t fRuns = 0;
    void (*fRun)(const void*, int32_t) = nullptr;
    const void* fContext = nullptr;
    // The next run not yet started; claimed by the pool's threads only under the pool's lock,
    // so that a listed job is never gone while one of them looks at it.
    std::atomic<int32_t> fNext { 1 };
    // Runs not yet done: the caller leaves only once none is left.
    std::atomic<int32_t> fLeft { 0 };
    // Whether a run threw.
    std::atomic<bool> fFailed { false };
    // The next job waiting for the pool's threads, under the pool's lock.
    Job* fNextJob = nullptr;
};

class RunPool {
public:
    PoolRun Run(int32_t runs, void (*run)(const void*, int32_t), const void* context);

private:
    // Starts the threads, under fLock; how many could be had.
    int32_t Start();
    void Serve();
    // The first listed job with a run not yet started, under fLock; null when there is none.
    Job* Waiting() const;
    // The job's next run not yet started, or -1; never counts past the last run, however many.
    static int32_t Claim(Job& job);
    // One run, whatever it throws.
    static void RunOne(Job& job, int32_t index);
    void Finish(Job& job);

    std::mutex fLock;
    std::condition_variable fWake;
    std::condition_variable fDone;
    int32_t fThreads = -1;
    // The jobs being done, in the order they came, under fLock; nothing is allocated to list
    // one, so listing a job cannot fail.
    Job* fJobs = nullptr;
    // How many jobs have come.
    std::atomic<uint32_t> fJob { 0 };
};

PoolRun RunPool::Run(int32_t runs, void (*run)(const void*, int32_t), const void* context)
{
    if (runs < 1)
        return PoolRun::kDone;
    Job job;
    job.fRuns = runs;
    job.fRun = run;
    job.fContext = context;
    job.fLeft.store(runs - 1, std::memory_order_relaxed);
    bool listed = false;
    if (runs > 1) {
        const std::lock_guard<std::mutex> guard(fLock);
        if (fThreads < 0)
            fThreads = Start();
        if (fThreads > 0) {
            Job** last = &fJobs;
            while (*last)
                last = &(*last)->fNextJob;
            *last = &job;
            fJob.fetch_add(1, std::memory_order_acq_rel);
            listed = true;
        }
    }
    if (listed)
        fWake.notify_all();
    // The pool's threads work in the caller's frame: whatever a run here throws, the caller waits
    // for them before it returns.
    RunOne(job, 0);
    for (int32_t index; (index = Claim(job)) >= 0;) {
        RunOne(job, index);
        job.fLeft.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (listed) {
        std::unique_lock<std::mutex> lock(fLock);
        fDone.wait(lock, [&job] { return job.fLeft.load(std::memory_order_acquire) == 0; });
        Job** at = &fJobs;
        while (*at != &job)
            at = &(*at)->fNextJob;
        *at = job.fNextJob;
    }
    return job.fFailed.load(std::memory_order_acquire) ? PoolRun::kFailed : PoolRun::kDone;
}

int32_t RunPool::Claim(Job& job)
{
    int32_t next = job.fNext.load(std::memory_order_acquire);
    while (next < job.fRuns) {
        if (job.fNext.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return next;
    }
    return -1;
}

void RunPool::RunOne(Job& job, int32_t index)
{
    try {
        job.fRun(job.fContext, index);
    } catch (...) {
        job.fFailed.store(true, std::memory_order_release);
    }
}

Job* RunPool::Waiting() const
{
    for (Job* job = fJobs; job; job = job->fNextJob) {
        if (job->fNext.load(std::memory_order_acquire) < job->fRuns)
            return job;
    }
    return nullptr;
}

int32_t RunPool::Start()
{
    const int32_t wanted = std::clamp(PlatUsableProcessors() - 1, 0, 63);
    int32_t started = 0;
    for (int32_t i = 0; i < wanted; i++) {
        PlatThread server;
        if (!server.Start("pool", [this] { Serve(); }))
            break;
        server.Detach();
        started++;
    }
    return started;
}

void RunPool::Serve()
{
    for (;;) {
        Job* job = nullptr;
        int32_t index = -1;
        {
            std::unique_lock<std::mutex> lock(fLock);
            fWake.wait(lock, [this, &job] { return (job = Waiting()) != nullptr; });
            index = Claim(*job);
            // Its caller took the last run meanwhile: the job is not to be touched again.
            if (index < 0)
                continue;
        }
        RunOne(*job, index);
        Finish(*job);
    }
}

void RunPool::Finish(Job& job)
{
    // The job may be gone as soon as its last run is counted: only the pool is touched after.
    if (job.fLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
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
