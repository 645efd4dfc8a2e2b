/*
 * Routes the layer settings command to RunLayerSettings for the selected layer of the window's
 * document.
 */
#include "layer_settings_hook.h"

#include "layer_dlog.h"
#include "panel_ids.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

bool HandleLayerSettingsCommand(VornWnd* owner, int32_t command)
{
    if (command != CMD_LAYER_SETTINGS || !owner)
        return false;
    VornDoc* document = owner->fDocument;
    if (document && document->GetSelectedLayer())
        RunLayerSettings(owner, document, document->GetSelectedLayer());
    // Also true when no document or layer was available, so false means only another command or a
    // null owner.
    return true;
}
