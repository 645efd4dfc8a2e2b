#include "layer_script_runner.h"

#include <atomic>
#include <cstdio>

#include "binding_conventions.h"
#include "modal_wait.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"
#include "script_file_version.h"
#include "layer_script_trust.h"
#include "script_interface.h"
#include "vornlayer.h"

namespace {

// Successful file runs of this thread still waiting for their binding, each holding the lock.
thread_local int tPendingBinds = 0;

LayerScriptRunner* gRunner = nullptr;
std::atomic<uint64_t> gLastRunnerSerial { 0 };

// Past this quiet time the layer scripts a thread runs outside any frame's making (its own frame,
// which no one announces) belong to a frame of their own.
constexpr auto kFrameGap = std::chrono::milliseconds(250);
// Reported lines remembered at most; forgetting them all only means a line may show again.
constexpr size_t kMaxReported = 4096;
// The largest layer script file loaded: its text is compiled before the budget's hook can run,
// and this much compiles in a small part of a second. The same bound the allowance's digest reads.
constexpr size_t kMaxScriptFileSize = size_t(kLargestLayerScriptBytes);

// Which text a layer's script key names: what the layer's bound function was loaded from, or for
// a layer that has not loaded it yet, the file as it is now.
thread_local std::string tLoadedKey;

std::string FileKey(const char* path, const std::string& version)
{
    return std::string(path ? path : "") + '\n' + version;
}

} // namespace

LayerScriptRunner::LayerScriptRunner(QV_LuaContext& host)
    : fHost(host)
    , fSerial(gLastRunnerSerial.fetch_add(1) + 1)
{
    SetLayerScriptHost(this);
    gRunner = this;
}

LayerScriptRunner::~LayerScriptRunner()
{
    if (GetLayerScriptHost() == this)
        SetLayerScriptHost(nullptr);
    if (gRunner == this)
        gRunner = nullptr;
}

LayerScriptRunner::Charge LayerScriptRunner::Begin()
{
    LayerScriptFrame& frame = CurrentLayerScriptFrame();
    std::lock_guard<std::mutex> guard(frame.fLock);
    Claim(frame);
    const VornLayer* layer = RunningLayerScript();
    if (layer != frame.fLayer) {
        frame.fLayer = layer;
        frame.fLayerSpent = 0;
    }
    const int64_t others = frame.fSpentNanos - frame.fLayerSpent;
    fHost.fLimits.fCarriedNanos = frame.fSpentNanos;
    fHost.fLimits.fCarriedShared = others > 0;
    return Charge { &frame, Clock::now(), QV_ModalWaitNanos(), others };
}

bool LayerScriptRunner::Settle(const Charge& charge)
{
    LayerScriptFrame& frame = *charge.fFrame;
    std::lock_guard<std::mutex> guard(frame.fLock);
    fHost.fLimits.fCarriedNanos = 0;
    fHost.fLimits.fCarriedShared = false;
    const Clock::time_point now = Clock::now();
    int64_t ran = std::chrono::duration_cast<std::chrono::nanoseconds>(now - charge.fStart).count()
        - (QV_ModalWaitNanos() - charge.fModalAtStart);
    ran = ran > 0 ? ran : 0;
    frame.fSpentNanos += ran;
    frame.fLayerSpent += ran;
    frame.fLastEnd = now;
    // A step that found part of the budget spent by other layers and was stopped when the rest
    // ran out is only skipped; one that had the whole budget, or ran out of memory, is the
    // script's own fault.
    return charge.fOthersSpent == 0 || !Spent(frame);
}

bool LayerScriptRunner::Spent(const LayerScriptFrame& frame) const
{
    return frame.fSpentNanos >= int64_t(fHost.fLimits.fBudgetMs) * 1000000;
}

LayerScriptFrame& LayerScriptRunner::Claim(LayerScriptFrame& frame) const
{
    if (frame.fSpentUnder != fSerial) {
        frame.fSpentUnder = fSerial;
        frame.fSpentNanos = 0;
        frame.fLayer = nullptr;
        frame.fLayerSpent = 0;
        frame.fSkipped.clear();
    }
    return frame;
}

void LayerScriptRunner::RollFrameLocked(LayerScriptFrame& frame) const
{
    if (!frame.fAnnounced && Clock::now() - frame.fLastEnd > kFrameGap) {
        frame.fSpentNanos = 0;
        frame.fLayerSpent = 0;
        frame.fSkipped.clear();
    }
}

int32_t LayerScriptRunner::DoFile(const char* path)
{
    fHost.Lock();
    VornLayer* layer = RunningLayerScript();
    // The text is read once and that text runs: what is recorded of the run (stopped, its
    // errors) is recorded against it, however the script changes its file meanwhile.
    std::string text;
    std::string problem;
    QV_String error;
    int32_t result = kScriptFailed;
    bool stopped = false;
    bool ownFault = false;
    std::string key;
    std::string openedAt;
    if (!ReadScriptText(path, kMaxScriptFileSize, text, problem, &openedAt)) {
        error = problem.c_str();
    } else if (layer && !LayerScriptTextMayRun(layer, text, openedAt)) {
        // The file changed between the layer's asking and this reading: what was read is not
        // what was allowed, so nothing of it runs (the script is held and said as any other).
        // The layer asks again at its next frame, and loads the file once it is allowed.
        layer->fLayerScriptLoaded = false;
    } else {
        const std::string version = ScriptTextVersion(text);
        key = FileKey(path, version);
        const Charge charge = Begin();
        {
            LayerGuestMode guest(fHost.fState);
            result = fHost.DoKeptText(path, std::string("@").append(path ? path : "").c_str(),
                text, version, error, true);
        }
        stopped = result != 0 && fHost.LastCallStopped();
        ownFault = Settle(charge);
    }
    tLoadedKey = key;
    if (result == 0) {
        tPendingBinds++;
    } else {
        fHost.Unlock();
        if (layer && stopped && ownFault) {
            std::lock_guard<std::mutex> guard(fStateLock);
            fStopped.insert(key);
        }
        if (!error.IsEmpty()) {
            if (layer)
                ReportOnceFor(key.empty() ? ScriptKey(layer) : key, error.CString());
            else
                QV_LuaConsole::Print(error.CString(), kScriptErrorColor);
        }
    }
    return result;
}

int32_t LayerScriptRunner::BindLayerScript(const char* globalName)
{
    const int32_t result = fHost.BindLayerScript(globalName);
    if (result == 0 && globalName && !tLoadedKey.empty()) {
        std::lock_guard<std::mutex> guard(fStateLock);
        fBoundKeys[globalName] = tLoadedKey;
    }
    if (tPendingBinds > 0) {
        tPendingBinds--;
        fHost.Unlock();
    }
    return result;
}

int32_t LayerScriptRunner::BeginFunctionCall(const char* globalName)
{
    return fHost.BeginFunctionCall(globalName);
}

bool LayerScriptRunner::CallScript(VornDoc* doc, VornLayer* layer)
{
    if (fHost.fDepth < 1)
        return true;
    auto* record = new ScriptInterface(doc, nullptr);
    record->fLayer = layer;
    fHost.PushObject(record, "ScriptInterface");
    // Read under the lock the call holds: another thread's call may follow at once.
    const std::string key = layer ? ScriptKey(layer) : std::string();
    fHost.Lock();
    if (layer)
        fHost.NameCall(layer->fLayerScript.CString());
    QV_String error;
    const Charge charge = Begin();
    {
        LayerGuestMode guest(fHost.fState);
        fHost.CallScriptCatching(error);
    }
    const bool stopped = fHost.LastCallStopped();
    const bool ownFault = Settle(charge);
    // A script that kept the record must not reach it once it is gone.
    QV_LuaInvalidateObject(fHost.fState, record, "ScriptInterface");
    fHost.Unlock();
    DeleteScriptInterface(record);
    if (layer && !error.IsEmpty())
        ReportOnceFor(key, error.CString());
    if (!stopped || !ownFault)
        return true;
    if (layer) {
        std::lock_guard<std::mutex> guard(fStateLock);
        fStopped.insert(key);
    }
    return false;
}

void LayerScriptRunner::CollectGarbageStep()
{
    fHost.Lock();
    bool spent = false;
    {
        LayerScriptFrame& frame = CurrentLayerScriptFrame();
        std::lock_guard<std::mutex> guard(frame.fLock);
        spent = Spent(Claim(frame));
    }
    // A finaliser runs in the frame's budget; once that is spent the collection waits for the
    // next frame.
    if (!spent) {
        const Charge charge = Begin();
        fHost.CollectGarbageStep();
        Settle(charge);
    }
    fHost.Unlock();
}

bool LayerScriptRunner::MayRun(VornLayer* layer)
{
    const std::string key = ScriptKey(layer);
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        if (fStopped.count(key))
            return false;
    }
    bool skipped = false;
    {
        LayerScriptFrame& frame = CurrentLayerScriptFrame();
        std::lock_guard<std::mutex> guard(frame.fLock);
        RollFrameLocked(Claim(frame));
        if (!Spent(frame))
            return true;
        skipped = frame.fSkipped.insert(layer).second;
    }
    if (skipped) {
        char line[512];
        std::snprintf(line, sizeof line,
            "%s: layer \"%s\" skipped at frame %d: the layer scripts of this frame ran longer than %g seconds",
            layer->fLayerScript.CString(), layer->Name().CString(), int(layer->CurFrame()),
            fHost.fLimits.fBudgetMs / 1000.0);
        QV_LuaConsole::Print(line, kScriptErrorColor);
    }
    return false;
}

void LayerScriptRunner::RefusedNested(VornLayer* layer)
{
    char line[512];
    std::snprintf(line, sizeof line, "%s: not run inside another layer script (layer \"%s\")",
        layer->fLayerScript.CString(), layer->Name().CString());
    ReportOnce(layer, line);
}

void LayerScriptRunner::ScriptHeld(VornLayer* layer)
{
    QV_LuaConsole::Print(HeldScriptLine(layer->fLayerScript.CString()).c_str(), kScriptErrorColor);
}

std::string HeldScriptLine(const char* script)
{
    if (SharedLayerScriptTrust().Policy() == LayerScriptPolicy::kNever)
        return std::string(script) + ": layer script not run: the preferences run no document's scripts";
    return std::string(script) + ": layer script not run: this document's scripts run only once they are allowed";
}

std::string LayerScriptRunner::ScriptKey(const VornLayer* layer)
{
    const char* path = layer->fLayerScript.CString();
    if (layer->fLayerScriptLoaded && !layer->fLayerScriptFunction.IsEmpty()) {
        std::lock_guard<std::mutex> guard(fStateLock);
        auto bound = fBoundKeys.find(layer->fLayerScriptFunction.CString());
        if (bound != fBoundKeys.end())
            return bound->second;
    }
    return FileKey(path, ScriptFileVersion(path));
}

void LayerScriptRunner::ReportOnce(VornLayer* layer, const char* line)
{
    ReportOnceFor(ScriptKey(layer), line);
}

void LayerScriptRunner::ReportOnceFor(const std::string& scriptKey, const char* line)
{
    const std::string key = scriptKey + '\n' + line;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        if (fReported.size() >= kMaxReported)
            fReported.clear();
        if (!fReported.insert(key).second)
            return;
    }
    QV_LuaConsole::Print(line, kScriptErrorColor);
}

bool RefusedInLayerScript(lua_State* state, const char* call, const char* reason)
{
    VornLayer* layer = RunningLayerScript();
    char line[512];
    if (!LayerCodeRunning(state))
        return false;
    if (!layer) {
        std::snprintf(line, sizeof line, "%s refused in what a layer script left behind: %s", call,
            reason ? reason : "a layer script runs while its frame is being made");
        QV_LuaConsole::Print(line, kScriptErrorColor);
        return true;
    }
    std::snprintf(line, sizeof line, "%s: %s refused: %s", layer->fLayerScript.CString(), call,
        reason ? reason : "a layer script runs while its frame is being made");
    if (gRunner)
        gRunner->ReportOnce(layer, line);
    else
        QV_LuaConsole::Print(line, kScriptErrorColor);
    return true;
}
