/*
 * Works out the folders the program reads from and writes to. The per-user and common folders
 * share one builder, ConfigAppFolder, and both fall back to the program's own folder when it has
 * no configuration folder to build on. No result is kept here, so a path follows gApp as it is at
 * the time of the call.
 */
#include "app_folders.h"

#include "plat_folders.h"
#include "qv_app.h"

namespace {

const char* const kMakerFolder = "Drelmor";

QV_String AppName()
{
    // Before gApp exists this fixed name is used, so a path asked for early can differ from a
    // later one.
    return gApp ? gApp->fName : QV_String("Celvane Pomra");
}

QV_String AppVersion()
{
    return gApp ? gApp->fVersion : QV_String("6.0");
}

// The application's folder inside the user's configuration folder; false where there is none.
bool ConfigAppFolder(QV_Path& folder)
{
    const std::string config = PlatConfigFolder();
    if (config.empty())
        return false;
    folder = QV_Path(config.c_str());
    folder.Append(kMakerFolder);
    folder.Append(AppName());
    return true;
}

} // namespace

QV_Path AppFolder()
{
    return QV_Path(PlatAppFolder().c_str());
}

QV_Path ResourcesFolder()
{
    QV_Path folder = AppFolder();
    folder.Append("Resources");
    return folder;
}

QV_Path UserAppDataFolder()
{
    QV_Path folder;
    if (!ConfigAppFolder(folder))
        return AppFolder();
    // Failure is not reported here: reading finds nothing and writing fails quietly.
    PlatMakeFolders(folder.CString());
    return folder;
}

QV_Path CommonAppDataFolder()
{
    QV_Path folder;
    if (!ConfigAppFolder(folder))
        return AppFolder();
    // The version goes below the name, so this folder lies inside the one UserAppDataFolder
    // returns.
    folder.Append(AppVersion());
    return folder;
}

QV_Path FontsFolder()
{
    if (gApp) {
        QV_String fontDir;
        if (gApp->fUserSettings.FindString("FontDir", fontDir))
            return QV_Path(fontDir);
    }
    const std::vector<std::string> folders = PlatFontFolders();
    if (!folders.empty())
        return QV_Path(folders.front().c_str());
    return QV_Path("/usr/share/fonts");
}
