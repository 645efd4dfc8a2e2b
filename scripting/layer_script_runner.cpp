#include "layer_script_runner.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "binding_conventions.h"
#include "modal_wait.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"
#include "script_interface.h"
#include "vornlayer.h"

namespace {

// Successful file runs of this thread still waiting for their binding, each holding the lock.
thread_local int tPendingBinds = 0;

LayerScriptRunner* gRunner = nullptr;

// Past this quiet time the layer scripts that run belong to a frame of their own.
constexpr auto kFrameGap = std::chrono::milliseconds(250);
// Reported lines remembered at most; forgetting them all only means a line may show again.
constexpr size_t kMaxReported = 4096;

// The script file as it is now: a changed file is a new script.
std::string Version(const char* path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return "?";
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%llu/%lld", static_cast<unsigned long long>(size),
        static_cast<long long>(time.time_since_epoch().count()));
    return text;
}

std::string ScriptKey(const VornLayer* layer)
{
    const char* path = layer->fLayerScript.CString();
    return std::string(path) + '\n' + Version(path);
}

} // namespace

LayerScriptRunner::LayerScriptRunner(QV_LuaContext& host)
    : fHost(host)
    , fSpentNanos(0)
    , fLayer(nullptr)
    , fLayerSpent(0)
    , fLastEnd()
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
    std::lock_guard<std::mutex> guard(fStateLock);
    const VornLayer* layer = RunningLayerScript();
    if (layer != fLayer) {
        fLayer = layer;
        fLayerSpent = 0;
    }
    const int64_t others = fSpentNanos - fLayerSpent;
    fHost.fLimits.fCarriedNanos = fSpentNanos;
    fHost.fLimits.fCarriedShared = others > 0;
    return Charge { Clock::now(), QV_ModalWaitNanos(), others };
}

bool LayerScriptRunner::Settle(const Charge& charge)
{
    std::lock_guard<std::mutex> guard(fStateLock);
    fHost.fLimits.fCarriedNanos = 0;
    fHost.fLimits.fCarriedShared = false;
    const Clock::time_point now = Clock::now();
    int64_t ran = std::chrono::duration_cast<std::chrono::nanoseconds>(now - charge.fStart).count()
        - (QV_ModalWaitNanos() - charge.fModalAtStart);
    ran = ran > 0 ? ran : 0;
    fSpentNanos += ran;
    fLayerSpent += ran;
    fLastEnd = now;
    // A step that found part of the budget spent by other layers and was stopped when the rest
    // ran out is only skipped; one that had the whole budget, or ran out of memory, is the
    // script's own fault.
    const int64_t budget = int64_t(fHost.fLimits.fBudgetMs) * 1000000;
    return charge.fOthersSpent == 0 || fSpentNanos < budget;
}

void LayerScriptRunner::RollFrameLocked()
{
    if (Clock::now() - fLastEnd > kFrameGap) {
        fSpentNanos = 0;
        fLayerSpent = 0;
        fSkipped.clear();
    }
}

int32_t LayerScriptRunner::DoFile(const char* path)
{
    fHost.Lock();
    VornLayer* layer = RunningLayerScript();
    const std::string version = Version(path ? path : "");
    QV_String error;
    const Charge charge = Begin();
    const int32_t result = fHost.DoKeptFile(path, version.c_str(), error);
    const bool stopped = result != 0 && fHost.LastCallStopped();
    const bool ownFault = Settle(charge);
    if (result == 0) {
        tPendingBinds++;
    } else {
        fHost.Unlock();
        if (layer && stopped && ownFault) {
            std::lock_guard<std::mutex> guard(fStateLock);
            fStopped.insert(ScriptKey(layer));
        }
        if (!error.IsEmpty()) {
            if (layer)
                ReportOnce(layer, error.CString());
            else
                QV_LuaConsole::Print(error.CString(), kScriptErrorColor);
        }
    }
    return result;
}

int32_t LayerScriptRunner::BindLayerScript(const char* globalName)
{
    const int32_t result = fHost.BindLayerScript(globalName);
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
    fHost.Lock();
    if (layer)
        fHost.NameCall(layer->fLayerScript.CString());
    QV_String error;
    const Charge charge = Begin();
    fHost.CallScriptCatching(error);
    const bool stopped = fHost.LastCallStopped();
    const bool ownFault = Settle(charge);
    // A script that kept the record must not reach it once it is gone.
    QV_LuaInvalidateObject(fHost.fState, record, "ScriptInterface");
    fHost.Unlock();
    DeleteScriptInterface(record);
    if (layer && !error.IsEmpty())
        ReportOnce(layer, error.CString());
    if (!stopped || !ownFault)
        return true;
    if (layer) {
        std::lock_guard<std::mutex> guard(fStateLock);
        fStopped.insert(ScriptKey(layer));
    }
    return false;
}

void LayerScriptRunner::CollectGarbageStep()
{
    fHost.Lock();
    bool spent = false;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        spent = fSpentNanos >= int64_t(fHost.fLimits.fBudgetMs) * 1000000;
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
    bool skipped = false;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        RollFrameLocked();
        if (fStopped.count(key))
            return false;
        if (fSpentNanos < int64_t(fHost.fLimits.fBudgetMs) * 1000000)
            return true;
        skipped = fSkipped.insert(layer).second;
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
    return std::string(script) + ": layer script not run: this document's scripts run only once they are allowed";
}

void LayerScriptRunner::FrameStarts()
{
    // A frame set from inside a layer script is refused; it never starts a fresh budget.
    if (RunningLayerScript())
        return;
    std::lock_guard<std::mutex> guard(fStateLock);
    fSpentNanos = 0;
    fLayerSpent = 0;
    fSkipped.clear();
}

void LayerScriptRunner::ReportOnce(VornLayer* layer, const char* line)
{
    const std::string key = ScriptKey(layer) + '\n' + line;
    {
        std::lock_guard<std::mutex> guard(fStateLock);
        if (fReported.size() >= kMaxReported)
            fReported.clear();
        if (!fReported.insert(key).second)
            return;
    }
    QV_LuaConsole::Print(line, kScriptErrorColor);
}

bool RefusedInLayerScript(const char* call)
{
    VornLayer* layer = RunningLayerScript();
    if (!layer)
        return false;
    char line[512];
    std::snprintf(line, sizeof line, "%s: %s refused: a layer script runs while its frame is being made",
        layer->fLayerScript.CString(), call);
    if (gRunner)
        gRunner->ReportOnce(layer, line);
    else
        QV_LuaConsole::Print(line, kScriptErrorColor);
    return true;
}
