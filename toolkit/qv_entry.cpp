#include "qv_entry.h"

#include "plat_files.h"
#include "plat_folders.h"
#include "plat_video.h"
#include "qv_app.h"
#include "toolkit_startup.h"

void SetCommandLine(int argc, char** argv)
{
    QV_String joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            joined.Append(' ');
        joined.Append(argv[i] ? argv[i] : "");
    }
    gLongCommandLine = PlatRealFilePath(joined.CString()).c_str();
    // A name that is no document (a folder, a device, nothing at all, a loop of links) is kept,
    // so that opening it says what is wrong instead of starting an untitled document without a
    // word: whoever typed it expects their document.
    if (gLongCommandLine.IsEmpty() && !joined.IsEmpty())
        gLongCommandLine = joined;
    gCommandLine = joined;
    gCommandLine.TrimLeft();
    gCommandLine.TrimRight();
}

int ToolkitMain(int argc, char** argv, void (*runApplication)())
{
    SetCommandLine(argc, argv);
    // Start-up asks for the tablet once the display is known.
    ToolkitStartup();
    // Without a window nothing can be shown or asked, and a run would only write settings of a
    // screen it never had: the start-up has said why, and the end says it failed.
    if (!PlatVideoRunning()) {
        ToolkitShutdown();
        return 1;
    }
    if (runApplication)
        runApplication();
    ToolkitShutdown();
    return 0;
}
