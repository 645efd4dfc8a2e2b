#include "qv_app.h"

#include <cstdio>

#include "app_folders.h"
#include "font_list.h"
#include "page_bytes.h"
#include "plat_folders.h"
#include "plat_handling_gate.h"
#include "plat_mutex.h"
#include "plat_pump.h"
#include "plat_video.h"
#include "plat_window.h"
#include "message_ids.h"
#include "qv_baseimage.h"
#include "qv_wnd.h"
#include "script_console.h"
#include "plat_unblocking_output.h"

QV_App* gApp = nullptr;
QV_String gCommandLine;
QV_String gLongCommandLine;
bool gTabletPresent = false;
QV_Wnd* gLuaConsole = nullptr;

namespace {

constexpr int32_t kFirstImageCapacity = 4;
// How long the event loop waits, pages kept for a next walk, before it gives them back.
constexpr uint32_t kPagesKeptWhileBusyMs = 5000;

// The system asked the program to end, in this run.
bool gQuitSignalled = false;

// From the request to the end of the run every modal loop ends as cancelled at once (a question
// asked on the way out too), and the main loop ends the run.
void SystemQuitRequest()
{
    gQuitSignalled = true;
}

// The connection to the display is lost, on whichever thread found it: what a quit signal's end
// keeps is kept, without the windows, and the process ends after it.
void DisplayLost()
{
    PlatErrorLine("Celvane: the connection to the display was lost; ending.\n");
    if (!gApp)
        return;
    PlatPassHandlingGate(true);
    gApp->KeepWorkWithoutDisplay();
    QV_App::WriteSettings(gApp->fUserSettings, gApp->UserSettingsPath(), true);
}

// The main window keeps what would be lost and stops what cannot finish; the run ends whatever
// it does.
void EndTheSession()
{
    if (!gApp)
        return;
    if (QV_Wnd* window = gApp->fMainWindow) {
        PlatMutexLock(window->fWndMutex);
        QV_Wnd::Watch watch(window);
        window->PostMessage(MSG_SESSION_END);
        if (!watch.Gone())
            PlatMutexUnlock(window->fWndMutex);
    }
    if (!gApp->fQuitting)
        gApp->Quit();
}

} // namespace

QV_App::QV_App()
    : fMainWindow(nullptr)
    , fLoadStrings(true)
    , fQuitting(false)
    , fMutex(nullptr)
    , fStringsLoaded(false)
    , fLocalizeIndex(0)
    , fImageCount(0)
    , fImageCapacity(kFirstImageCapacity)
    , fImageNames(new QV_String[kFirstImageCapacity])
    , fImages(new QV_BaseImage* [kFirstImageCapacity] {})
{
    gApp = this;
    // The movie writers keep their compression keys among the user settings.
    gMediaSettings = &fUserSettings;
    // The font list reads its "FontDir" there.
    gFontListSettings = &fUserSettings;
    fName = "Celvane Pomra";
    fVersion = "6.0";
    fMutex = PlatMutexCreate();
}

QV_App::~QV_App()
{
    if (gMediaSettings == &fUserSettings)
        gMediaSettings = nullptr;
    if (gFontListSettings == &fUserSettings)
        gFontListSettings = nullptr;
    // Whatever still runs after the application is gone (toolkit shutdown, a later object in
    // the same process) finds no application instead of a dead one.
    if (gApp == this)
        gApp = nullptr;
    PlatMutexDestroy(fMutex);
    for (int32_t i = 0; i < fImageCount; ++i)
        delete fImages[i];
}

void QV_App::Startup(const char*) { }

void QV_App::Shutdown() { }

void QV_App::SettingsWritten() { }

void QV_App::KeepWorkWithoutDisplay() { }

QV_String QV_App::UserSettingsName() const
{
    return fName + fVersion + ".user.settings";
}

QV_String QV_App::AppSettingsName() const
{
    return fName + fVersion + ".app.settings";
}

void QV_App::Run()
{
    // The copy in the application folder first; a per-user copy replaces it
    // wholesale, and the per-user path is the one written back even when no
    // copy existed there yet.
    fUserSettingsPath = AppFolder();
    fUserSettingsPath.Append(UserSettingsName());
    fUserSettings.ReadFile(fUserSettingsPath.CString());
    if (!PlatConfigFolder().empty()) {
        fUserSettingsPath = UserAppDataFolder();
        fUserSettingsPath.Append(UserSettingsName());
        fUserSettingsUnread = !NoteSettingsRead(fUserSettings, fUserSettingsPath);
    }

    fAppSettingsPath = CommonAppDataFolder();
    fAppSettingsPath.Append(AppSettingsName());
    fAppSettingsUnread = !NoteSettingsRead(fAppSettings, fAppSettingsPath);

    if (fLoadStrings)
        LoadStrings();
    LoadFonts();
    LoadColors();

    // Start-up may wait in an alert: a quit asked for meanwhile ends it and the run. The request
    // is heard until the settings are written, so that nothing on the way out waits for an answer.
    PlatSetQuitRequestHandler(SystemQuitRequest);
    PlatSetDisplayLostHandler(DisplayLost);
    Startup(gLongCommandLine.CString());

    if (!fQuitting) {
        while (!gQuitSignalled) {
            // Pages kept for the next walk go back once the program has been quiet a while.
            const int32_t result = KeptPageBytes() > 0 ? PlatPumpMessageWithin(kPagesKeptWhileBusyMs) : PlatPumpMessage();
            if (result == kPlatPumpTimedOut) {
                PlatPassHandlingGate(false);
                GiveBackKeptPages();
                continue;
            }
            if (result == 0)
                break;
            if (result < 0) {
                // Nothing can arrive any more: end the run as a quit would, so that the
                // application still shuts down and saves its settings.
                PlatErrorLine("Celvane: the event queue failed; quitting.\n");
                break;
            }
            // Nor are they kept for ever by a program never quiet that long (a timer ticking):
            // those that waited as long go back all the same.
            GiveBackPagesKeptLongerThan(kPagesKeptWhileBusyMs);
        }
    }
    // What another thread was reading for the handlers gives way: the run ends.
    PlatPassHandlingGate(true);
    if (gQuitSignalled)
        EndTheSession();
    // A quit posted inside Startup or by the session's end belongs to this run, not to a later loop.
    PlatClearQuit();

    Shutdown();
    SaveColors();

    // A file that could not be read holds settings this run never saw: it is left as it is.
    if (!fUserSettingsUnread)
        WriteSettings(fUserSettings, fUserSettingsPath, true);
    // The common folder is not made at start-up: only when there is something
    // to write into it.
    if (fAppSettings.Count() > 0 && !fAppSettingsUnread)
        PlatMakeFolders(fAppSettingsPath.Folder().CString());
    if (!fAppSettingsUnread)
        WriteSettings(fAppSettings, fAppSettingsPath, false);
    SettingsWritten();
    PlatSetQuitRequestHandler(nullptr);
    PlatSetDisplayLostHandler(nullptr);
    gQuitSignalled = false;
}

bool QV_App::NoteSettingsRead(QV_Message& settings, const QV_Path& path)
{
    QV_String problem;
    const int32_t read = settings.ReadFile(path.CString(), &problem);
    if (read == 0)
        return true;
    QV_String said;
    if (read < 0) {
        said = QV_String("The settings could not be read from ") + problem
            + ". The program starts without them and leaves that file as it is.";
    } else {
        said = QV_String("The settings file ") + path + " is damaged at line ";
        said.AppendInt(read);
        said.Append(": what that line held is left out, and the rest is read.");
    }
    fSettingsProblems.push_back(said);
    return read > 0;
}

void QV_App::WriteSettings(const QV_Message& settings, const QV_Path& path, bool ownerOnly)
{
    // No window is left to say it in: the old file stays, and the terminal hears why.
    QV_String reason;
    if (!settings.WriteFile(path.CString(), &reason, ownerOnly))
        PlatErrorLine("Celvane: the settings could not be saved to \"%s\": %s\n", path.CString(),
            reason.CString());
}

void QV_App::WriteUserSettings()
{
    if (fUserSettingsPath.IsEmpty() || fUserSettingsUnread)
        return;
    WriteSettings(fUserSettings, fUserSettingsPath, true);
}

bool QV_QuitSignalled()
{
    return gQuitSignalled;
}

void QV_App::Quit()
{
    fQuitting = true;
    if (gLuaConsole && gLuaConsole->fHwnd)
        PlatWindowDestroy(gLuaConsole->fHwnd);
    PlatPostQuit();
}
