/*
 * Gives scripts access to the application around the document: its window, its main layer, drawing
 * import and typed views of layers. Requests go through ScriptServices, and those that need a
 * window or main layer ask for it first and otherwise do nothing or answer false. The audio calls
 * share a list kept in the script interface, which CountAudioLayers fills and GetAudioLayer only
 * reads.
 */
#include "script_app_bindings.h"

extern "C" {
#include <lauxlib.h>
}

#include "audiolayer.h"
#include "imagelayer.h"
#include "lua_layer_code.h"
#include "mesh3dlayer.h"
#include "modal_wait.h"
#include "particlelayer.h"
#include "qv_message.h"
#include "script_app_services.h"
#include "script_interface.h"
#include "shell_messages.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace vornsi {

void UpdateUI(ScriptInterface* self, lua_State* state)
{
    (void)self;
    if (RefusedInLayerScript(state, "UpdateUI"))
        return;
    ScriptAppServices& services = ScriptServices();
    if (services.HasMainWindow())
        services.SendToMainWindow(MSG_DOCUMENT_CHANGED);
}

bool IsCopyable(ScriptInterface* self)
{
    (void)self;
    ScriptAppServices& services = ScriptServices();
    return services.HasMainWindow() && services.HasMainLayer() && services.IsCopyable();
}

bool IsPasteable(ScriptInterface* self)
{
    (void)self;
    ScriptAppServices& services = ScriptServices();
    return services.HasMainWindow() && services.HasMainLayer() && services.IsPasteable();
}

void NewKeyframe(ScriptInterface* self, int channel)
{
    (void)self;
    ScriptNewKeyframe(channel);
}

void UpdateSelectedChannels(ScriptInterface* self)
{
    (void)self;
    ScriptAppServices& services = ScriptServices();
    if (services.HasMainWindow())
        services.UpdateSelectedChannels();
}

// The layer type is tested before the static cast, which checks nothing itself; a null layer or
// another kind gives null. The three functions below keep the same rule.
ImageLayer* LayerAsImage(ScriptInterface* self, VornLayer* layer)
{
    (void)self;
    return layer && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer) : nullptr;
}

ParticleLayer* LayerAsParticle(ScriptInterface* self, VornLayer* layer)
{
    (void)self;
    return layer && layer->LayerType() == LT_PARTICLE ? static_cast<ParticleLayer*>(layer) : nullptr;
}

Mesh3DLayer* LayerAs3D(ScriptInterface* self, VornLayer* layer)
{
    (void)self;
    return layer && layer->LayerType() == LT_3D ? static_cast<Mesh3DLayer*>(layer) : nullptr;
}

AudioLayer* LayerAsAudio(ScriptInterface* self, VornLayer* layer)
{
    (void)self;
    return layer && layer->LayerType() == LT_AUDIO ? static_cast<AudioLayer*>(layer) : nullptr;
}

M_Mesh3D* Mesh3D(ScriptInterface* self)
{
    Mesh3DLayer* layer = LayerAs3D(self, self->fLayer);
    return layer ? &layer->Mesh() : nullptr;
}

M_Shape* NewShapeProperties(ScriptInterface* self)
{
    (void)self;
    return ScriptServices().NewShapeProperties();
}

// The document is searched only while the list is empty; afterwards the count comes from the list
// as it stands.
int CountAudioLayers(ScriptInterface* self)
{
    if (self->fAudioLayers.fCount == 0 && self->fDoc)
        self->fDoc->CollectAudioLayers(self->fAudioLayers, nullptr);
    return self->fAudioLayers.fCount;
}

// Does not fill the list, so before the first CountAudioLayers call an empty list gives null for
// every index.
AudioLayer* GetAudioLayer(ScriptInterface* self, int index)
{
    if (index < 0 || index >= self->fAudioLayers.fCount)
        return nullptr;
    auto* layer = static_cast<VornLayer*>(self->fAudioLayers.fItems[index]);
    return LayerAsAudio(self, layer);
}

void CreateTextObject(ScriptInterface* self)
{
    (void)self;
    ScriptAppServices& services = ScriptServices();
    if (!services.HasMainLayer())
        return;
    QV_Message message(CMD_INSERT_TEXT);
    services.DispatchToMainLayer(message);
}

void ImportEPS(ScriptInterface* self, lua_State* state, const char* path)
{
    // The refusal is asked for last, so a call without a document or path returns before it.
    if (!self->fDoc || !path || RefusedInLayerScript(state, "ImportEPS", "a layer script does not add layers"))
        return;
    bool read = true;
    {
        // Ghostscript's flattening has its own time limit: it is not the script's. The window
        // shows it, and the user may stop it.
        QV_ProgramWorkScope work;
        read = ScriptServices().ImportDrawing(self->fDoc, path);
    }
    // Raised only after the block above has closed: the error jumps out of this function, and from
    // inside the block it would skip the destructor of the work scope.
    if (!read)
        luaL_error(state, "ImportEPS: the import of \"%s\" was stopped; nothing of it was imported", path);
    // The script's current layer follows the document's selection, which the import may have
    // changed.
    self->fLayer = self->fDoc->GetSelectedLayer();
}

} // namespace vornsi
