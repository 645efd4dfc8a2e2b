#pragma once

#include <chrono>
#include <map>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "layer_script_host.h"
#include "lua_layer_code.h"

class QV_LuaContext;
struct lua_State;

// Runs the document's layer scripts on a script host. A layer runs its script file and binds
// its LayerScript, or begins and makes its call, as two steps; the host lock is held across
// both, so a rendering thread's layer never sees another thread's LayerScript or call in
// between. Installs itself as the layers' host for its life.
//
// The layer scripts of one frame share that frame's time budget (LayerScriptFrame, the one being
// made on the thread they run on): loading their files, running them and the collections between
// them all count. Once it is spent the frame is finished without the rest, each skipped layer
// named in the console. A script stopped for time or
// memory is not run again, for any layer, until its file changes; what is recorded is the text
// that ran, so a script that rewrote its own file before it was stopped leaves the new text free
// to run. A script's error, and each
// call refused to it, is one console line until its file changes, however many layers and
// frames meet it.
class LayerScriptRunner : public LayerScriptHost {
public:
    explicit LayerScriptRunner(QV_LuaContext& host);
    ~LayerScriptRunner() override;

    int32_t DoFile(const char* path) override;
    int32_t BindLayerScript(const char* globalName) override;
    int32_t BeginFunctionCall(const char* globalName) override;
    bool CallScript(VornDoc* doc, VornLayer* layer) override;
    void CollectGarbageStep() override;
    bool MayRun(VornLayer* layer) override;
    void RefusedNested(VornLayer* layer) override;
    void ScriptHeld(VornLayer* layer) override;

    // Prints the line unless it was printed for the layer's script file, as it is now.
    void ReportOnce(VornLayer* layer, const char* line);

private:
    using Clock = std::chrono::steady_clock;
    struct Charge {
        LayerScriptFrame* fFrame;
        Clock::time_point fStart;
        int64_t fModalAtStart;
        // What other layers' scripts had spent of the frame's budget before the step.
        int64_t fOthersSpent;
    };
    // Starts a step that counts against the budget of the frame being made on this thread (the
    // host's lock held), handing the host what the frame has spent so far; Settle adds the
    // step's time to that frame and says whether a stopped step was stopped for its own sake
    // (its own time or memory), not for what the steps before it spent.
    Charge Begin();
    bool Settle(const Charge& charge);
    // A frame no one announces (a thread's own) ends when layer scripts have not run for a
    // while; under the frame's lock.
    void RollFrameLocked(LayerScriptFrame& frame) const;
    // The frame, starting afresh when another runner's scripts spent it; under its lock.
    LayerScriptFrame& Claim(LayerScriptFrame& frame) const;
    bool Spent(const LayerScriptFrame& frame) const;
    // What the layer's script is known by: its file and the version of the text its bound
    // function was loaded from, or of the file as it is now when it has none yet.
    std::string ScriptKey(const VornLayer* layer);
    void ReportOnceFor(const std::string& scriptKey, const char* line);

    QV_LuaContext& fHost;
    // Told apart from every other runner, also one made later at the same address.
    const uint64_t fSerial;
    std::mutex fStateLock;
    std::set<std::string> fStopped;
    // The script key of each bound LayerScript function, by its global name.
    std::map<std::string, std::string> fBoundKeys;
    std::set<std::string> fReported;
};

// The console line for a layer script that was not run because its document's scripts are not
// allowed: under the policy "never" it promises no allowing.
std::string HeldScriptLine(const char* script);
