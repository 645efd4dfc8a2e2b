/*
 * Runs one body at a time on a worker thread and lets another thread stop it and wait for its end.
 * Start marks the shared state as running before the thread exists, the body can poll MayGoOn, and
 * Stop sets the request and sleeps until the thread reports its end. Object and thread each hold
 * the state, so its lock lives on whichever goes first.
 */
#include "render_worker.h"

#include "qv_thread.h"

namespace {

struct Launch {
    std::function<void()> body;
    std::shared_ptr<void> keep;
    std::function<void()> ended;
};

void RunLaunch(void* arg)
{
    std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
    try {
        launch->body();
    } catch (...) {
        // Memory ran out past what the run checks: the run ends, and whoever waits for it is
        // told so rather than left waiting.
    }
    launch->ended();
}

} // namespace

RenderWorker::RenderWorker()
    : fState(std::make_shared<State>())
{
}

RenderWorker::~RenderWorker()
{
    Stop();
}

bool RenderWorker::Start(std::function<void()> body, PlatThreadPriority priority)
{
    {
        std::lock_guard<std::mutex> guard(fState->lock);
        if (fState->running)
            return false;
        fState->running = true;
        fState->stop = false;
    }
    std::shared_ptr<State> state = fState;
    auto* launch = new Launch { std::move(body), state, [state] {
                                   std::lock_guard<std::mutex> guard(state->lock);
                                   state->running = false;
                                   state->ended.notify_all();
                               } };
    if (!StartWorkerThread(RunLaunch, launch, priority)) {
        // RunLaunch never ran, so launch is freed here, and running is taken back so that a later
        // Start is not refused.
        delete launch;
        std::lock_guard<std::mutex> guard(fState->lock);
        fState->running = false;
        return false;
    }
    return true;
}

bool RenderWorker::Running() const
{
    std::lock_guard<std::mutex> guard(fState->lock);
    return fState->running;
}

bool RenderWorker::MayGoOn()
{
    std::lock_guard<std::mutex> guard(fState->lock);
    return !fState->stop;
}

void RenderWorker::Stop()
{
    std::unique_lock<std::mutex> guard(fState->lock);
    if (!fState->running)
        return;
    fState->stop = true;
    // The wait releases the lock, which MayGoOn and the ending thread need. Called from the body
    // itself this would wait forever, since running falls only after the body returns.
    fState->ended.wait(guard, [this] { return !fState->running; });
}
