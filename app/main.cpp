#include "canvas_view.h"
#include "dialog_hooks.h"
#include "older_document.h"
#include "older_document_hook.h"
#include "panel_hooks.h"
#include "periphery_commands.h"
#include "plat_atomic_file.h"
#include "plat_quit_signals.h"
#include "plat_standard_descriptors.h"
#include "qv_interface_thread.h"
#include "shell_hooks.h"
#include "qv_entry.h"
#include "vorn_app.h"

namespace {

constexpr uint32_t kQuitDeadlineMs = 6000;

void FillStandardDescriptorsFirst(int, char**, char**)
{
    PlatFillStandardDescriptors();
}

} // namespace

// Before the initialisers of the libraries and of the program's own statics, any of which may
// open a file that would take a closed descriptor 0, 1 or 2.
__attribute__((section(".preinit_array"), used)) static void (*const kFillStandardDescriptors)(int, char**, char**)
    = FillStandardDescriptorsFirst;

int main(int argc, char** argv)
{
    // Done already before the initialisers; again here for a start that had no such list.
    PlatFillStandardDescriptors();
    // Before any thread is started: the windows and the edited document are this thread's.
    ClaimInterfaceThread();
    PlatIgnoreFileSizeSignal();
    // A termination signal ends the run by its normal path, unsaved work kept aside and the
    // settings written; a program held up on the way still ends within a few seconds, before the
    // session's kill would take everything.
    PlatCatchQuitSignals();
    PlatSetQuitDeadline(kQuitDeadlineMs);
    SetOlderDocumentConverter(vorn_v4::ConvertOlderDocument);
    gShellHooks.makeCanvasView = MakeCanvasView;
    gShellHooks.canvasCommand = CanvasCommand;
    InstallPeripheryHooks();
    InstallPanelHooks();
    InstallDialogHooks();
    const int status = ToolkitMain(argc, argv, RunApplication);
    PlatReleaseQuitSignals();
    return status;
}
