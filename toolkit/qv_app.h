#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media_presence.h"
#include "qv_handler.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_string.h"

class QV_BaseImage;
class QV_Wnd;
struct PlatMutex;

// The base of the application object. It owns the two settings records, the
// table of interface texts, the application mutex and the cache of interface
// images, and runs the message loop of the interface thread. The application
// derives from it and supplies Startup and Shutdown.
class QV_App : public QV_Handler {
public:
    static constexpr int32_t kLocalizeRingSize = 32;

    QV_App();
    ~QV_App() override;

    // Reads the settings, loads texts, fonts and colours, calls Startup,
    // runs the message loop until a quit, calls Shutdown, saves colours and
    // settings. A termination signal (SIGTERM, SIGINT, SIGHUP, once the
    // program catches them) ends the run asking nothing: fMainWindow hears
    // MSG_SESSION_END, then Quit.
    void Run();
    // Ends the run: the loop stops at its next message, or never starts when
    // called inside Startup.
    void Quit();

    // The application's hooks, called only by Run.
    virtual void Startup(const char* commandLine);
    virtual void Shutdown();
    // After the settings are written: what may still take time on the way out (a script state
    // whose finalisers run as it closes) cannot keep them from being written.
    virtual void SettingsWritten();
    // The display is gone (the server ended, or the program was cut off from it): no window can
    // ask or be drawn again, and the process ends once this returns. Keep aside what would be
    // lost, without the display; the settings are written after it.
    virtual void KeepWorkWithoutDisplay();

    // The interface texts file of the resources folder into fStrings.
    void LoadStrings();
    // The 28 interface colours from and to fUserSettings.
    void LoadColors();
    void SaveColors();
    // Writes a settings file at quitting; a failure is told on the terminal with its reason. The
    // user's file holds the upload account's password, so it is kept to its owner (ownerOnly).
    static void WriteSettings(const QV_Message& settings, const QV_Path& path, bool ownerOnly);
    // Writes the user's settings file now, as the end of the run does, so that a change the
    // program keeps outlives a run that is killed. Nothing before Run names the file, and a file
    // that could not be read at start is left as it is.
    void WriteUserSettings();
    // Reads a settings file into settings, noting in fSettingsProblems a file that is there but
    // could not be opened (false: it is then never written over) or one with damaged lines.
    bool NoteSettingsRead(QV_Message& settings, const QV_Path& path);
    // Chooses the interface fonts by locale and "UseLargeFonts".
    void LoadFonts();

    // Settings file names: fName + fVersion + the suffix.
    QV_String UserSettingsName() const;
    QV_String AppSettingsName() const;
    // Where Run read and writes the two settings files (set by Run).
    const QV_Path& UserSettingsPath() const { return fUserSettingsPath; }
    const QV_Path& AppSettingsPath() const { return fAppSettingsPath; }

    QV_String fName;
    QV_String fVersion;
    // The application's main window while it exists (the application sets
    // and clears it); null otherwise.
    QV_Wnd* fMainWindow;
    bool fLoadStrings;
    bool fQuitting;
    QV_Message fUserSettings;
    QV_Message fAppSettings;
    // What was wrong with the settings files read at start, a sentence each, for the application
    // to say once it has a window.
    std::vector<QV_String> fSettingsProblems;
    PlatMutex* fMutex;
    bool fStringsLoaded;
    QV_Message fStrings;
    int32_t fLocalizeIndex;
    QV_String fLocalizeRing[kLocalizeRingSize];
    int32_t fImageCount;
    int32_t fImageCapacity;
    std::unique_ptr<QV_String[]> fImageNames;
    std::unique_ptr<QV_BaseImage*[]> fImages;

private:
    QV_Path fUserSettingsPath;
    QV_Path fAppSettingsPath;
    bool fUserSettingsUnread = false;
    bool fAppSettingsUnread = false;
};

// The one application object; set by its constructor, null again once it is destroyed.
extern QV_App* gApp;

// Whether the system asked the program to end (a caught SIGTERM, SIGINT or SIGHUP) in this run of
// QV_App::Run: from then on every modal loop ends as cancelled.
bool QV_QuitSignalled();
// The command line: the arguments joined with single spaces, trimmed.
extern QV_String gCommandLine;
// The absolute form of the untrimmed command line when it names an existing
// file, the text itself when it names a folder or a device, else empty.
extern QV_String gLongCommandLine;
extern bool gTabletPresent;

// The translated text of "key=default" (for example "/Strings/OK=OK"), or the
// default. The result lives in a ring of 32 strings of the application and
// stays valid until 32 further calls. Interface thread only.
const char* Localize(const char* text);
