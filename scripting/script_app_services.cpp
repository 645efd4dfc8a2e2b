/*
 * Routes script requests to the installed application services, or to a plain base object that
 * answers as if no window were open, so callers need no null check. The pointer is only borrowed:
 * whoever installs services has to uninstall them before they go.
 */
#include "script_app_services.h"

#include "channelinfo.h"
#include "lua_layer_code.h"
#include "shell_messages.h"
#include "vorndoc.h"

namespace {

ScriptAppServices gNoApplication;
ScriptAppServices* gServices = nullptr;

} // namespace

ScriptAppServices::~ScriptAppServices() = default;

bool ScriptAppServices::ImportDrawing(VornDoc* document, const char* path)
{
    if (document)
        document->ImportEPS(path, nullptr);
    return true;
}

ScriptAppServices& ScriptServices() { return gServices ? *gServices : gNoApplication; }

void InstallScriptAppServices(ScriptAppServices* services) { gServices = services; }

void ScriptRedrawViews()
{
    ScriptAppServices& services = ScriptServices();
    if (services.HasMainWindow())
        services.SendToMainWindow(MSG_REDRAW_VIEWS);
}

void ScriptRedraw(lua_State* state)
{
    if (!RefusedInLayerScript(state, "Redraw"))
        ScriptRedrawViews();
}

void ScriptNewKeyframe(int32_t channel)
{
    ScriptAppServices& services = ScriptServices();
    // Both end channels pass; other ids are dropped, since this call also carries window messages.
    if (channel >= CHANNEL_FIRST && channel <= CHANNEL_LAST && services.HasMainWindow())
        services.SendToMainWindow(channel);
}
