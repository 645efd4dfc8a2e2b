// The main layer's commands that open the editing dialogs and the movie preview.
#include "command_ids.h"
#include "edit_dialogs.h"
#include "main_layer.h"
#include "movie_preview.h"
#include "qv_message.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

// The result is 0 when nothing ran, which lets the caller offer the command to its other runners;
// otherwise it is the dialog's own result.
int32_t RunEditDialogCommand(MainLayer* layer, int32_t command, QV_Message*)
{
    if (!layer)
        return 0;
    QV_Wnd* owner = layer->fMainWindow;
    VornDoc* doc = layer->fDoc;
    switch (command) {
    case CMD_MOVIE_PREVIEW:
        // Every preview outcome except NotRun counts as handled and becomes 1.
        return PreviewMovie(doc, owner) == PreviewResult::NotRun ? 0 : 1;
    case CMD_GRID_SETTINGS:
        return (new GridSettingsDlog(owner))->DoModal();
    case CMD_RESCALE_KEYFRAMES:
        return doc ? (new ScaleKeysDlog(doc, owner))->DoModal() : 0;
    case CMD_COPY_CURRENT_FRAME:
        return doc ? (new CopyFrameDlog(doc, owner))->DoModal() : 0;
    case CMD_BLEND_MORPHS: {
        if (!doc)
            return 0;
        auto* dialog = new PoseBlendDlog(doc, owner);
        // Whether there are morphs to blend is known only once the dialog is built. If there are
        // none, DoModal is never reached, so the dialog must be deleted here.
        if (!dialog->HasMorphs()) {
            delete dialog;
            return 0;
        }
        return dialog->DoModal();
    }
    case CMD_AUDIO_LEVEL:
        return doc ? (new AudioLevelDlog(doc, owner))->DoModal() : 0;
    default:
        break;
    }
    return 0;
}
