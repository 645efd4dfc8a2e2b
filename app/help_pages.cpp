/*
 * Finds the help pages and the library under the application folder and hands them to the desktop.
 * A caller takes a path from here, gives it to OpenHelpPage, and shows the alert's line when that
 * returns false.
 */
#include "help_pages.h"

#include "app_folders.h"
#include "plat_files.h"
#include "qv_app.h"
#include "shell_open.h"

namespace {

QV_Path InAppFolder(const char* name)
{
    QV_Path path = AppFolder();
    path.Append(name);
    return path;
}

} // namespace

QV_Path UserGuidePath()
{
    // The page's place is itself a localised text, so a translation can name another file.
    return InAppFolder(Localize("/Application/ManualPomra=Help/user_guide.html"));
}

QV_Path QuickStartGuidePath()
{
    return InAppFolder(Localize("/Application/QuickStartPomra=Help/quick_start.html"));
}

QV_Path ScriptLimitsPath()
{
    return InAppFolder(Localize("/Application/ScriptLimits=Help/scripting/limits.html"));
}

QV_Path ContentLibraryPath()
{
    return InAppFolder("Library");
}

bool OpenHelpPage(const QV_Path& page)
{
    if (PlatKindOfFile(page.CString()) == PlatFileKind::kMissing)
        return false;
    ShellOpen(page.CString());
    return true;
}

const char* MissingHelpPageLine()
{
    return Localize("/Windows/Main/MissingHelpPage=This page is not installed:");
}
