#include "qv_entry.h"

#include "plat_files.h"
#include "plat_folders.h"
#include "plat_video.h"
#include "qv_app.h"
#include "toolkit_startup.h"

std::vector<QV_String> gOtherCommandLinePaths;

void SetCommandLine(int argc, char** argv)
{
    QV_String joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            joined.Append(' ');
        joined.Append(argv[i] ? argv[i] : "");
    }
    gLongCommandLine = PlatRealFilePath(joined.CString()).c_str();
    gOtherCommandLinePaths.clear();
    // The whole text naming nothing while its first argument names a file, the shell split a list
    // of documents: the first is opened, the others are named as not opened.
    QV_String named = joined;
    if (gLongCommandLine.IsEmpty() && argc > 2 && argv[1]) {
        const QV_String first = PlatRealFilePath(argv[1]).c_str();
        if (!first.IsEmpty()) {
            named = argv[1];
            gLongCommandLine = first;
            for (int i = 2; i < argc; ++i) {
                if (argv[i] && *argv[i])
                    gOtherCommandLinePaths.emplace_back(argv[i]);
            }
        }
    }
    // A name that is no document (a folder, a device, nothing at all, a loop of links) is kept,
    // so that opening it says what is wrong instead of starting an untitled document without a
    // word: whoever typed it expects their document.
    if (gLongCommandLine.IsEmpty() && !named.IsEmpty())
        gLongCommandLine = named;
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
