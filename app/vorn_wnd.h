#pragma once

#include <cstdint>

#include "command_ids.h"
#include "document_shell.h"
#include "qv_path.h"
#include "qv_wnd.h"
#include "shell_hooks.h"

class MainLayer;
class QV_MenuBar;
class ShellPanel;
class ToolScript;

// The application's one main window: the open document, the docked panels, the menus' File,
// Window and Help commands and the decision whether the application may quit.
class VornWnd : public QV_Wnd, public DocumentShell {
public:
    // The command line names one document to open, or is empty.
    explicit VornWnd(const char* commandLine);
    ~VornWnd() override;

    void HandleMessage(QV_Message* message) override;
    // The first showing: scripts, the main layer and the first document.
    void Opened() override;
    // Start-up is over (the welcome screen included): a question about the first document's
    // layer scripts, held until now, is asked from the main loop.
    void StartupDone();
    // The documents named after the first on the command line were not opened: says which.
    void TellOtherDocumentsNotOpened();
    bool QuitRequested() override;
    void Closed() override;
    // The window destroyed from outside takes the program with it: with nothing left to ask in,
    // the changes are kept as when the system ends the program, and what cannot finish stops.
    void Vanished() override;
    void SizeLimits(QV_Point& minimum, QV_Point& maximum) override;

    // Every panel and extra window tells the main window when it closes.
    void WindowClosed(void* window);
    // Window > Tools, Layers, Timeline and Style: float a docked panel, dock a floating one,
    // or make the panel.
    void TogglePanel(PanelKind kind);
    ShellPanel*& PanelField(PanelKind kind);
    // Enables the menu items of the window's commands by what each needs of the editor (the
    // facts of command_needs.h that the editor has now).
    static void EnableCommands(QV_MenuBar* bar, uint32_t have);

    QV_Path fCommandLinePath;
    MainLayer* fMainLayer;
    ShellPanel* fLayerWnd;
    ShellPanel* fToolWnd;
    ShellPanel* fTimelineWnd;
    ShellPanel* fStyleWnd;
    ToolScript* fToolEntry;
    bool fStartupDone = false;
    bool fLayerScriptsToAsk = false;

protected:
    QV_Message* Settings() override;
    void SetWindowTitle(const char* title) override;
    QV_Wnd* ProgressOwner() override { return this; }
    void AttachDocument(VornDoc* document) override;
    void WithdrawDocument() override;
    int32_t ShowAlert(int32_t kind, const char* line1, const char* line2, const char* line3, const char* button1,
        const char* button2, const char* button3) override;
    int32_t ShowAlertDefaulting(int32_t defaultButton, int32_t kind, const char* line1, const char* line2,
        const char* line3, const char* button1, const char* button2, const char* button3) override;
    void ShowLayerScriptsNote(const char* note) override;
    void RunSaveAsDialog() override;
    void RecentFilesChanged() override;
    void ReselectTool() override;
    void SelectToolByName(const char* name) override;
    bool ExportWindowsMayQuit() override;
    const MovieCountWatch* EditorMovieCounts() const override;
    void DocumentClosed() override;
    void LayerScriptsAllowed() override;
    void AskLayerScriptsSoon() override;

private:
    void RunProjectSettings();
    // The groups of HandleMessage, each true when the message was one of its own: the id ranges
    // of channels, tools and scripts; the rows of the window's command table; quitting and the
    // messages the main layer answers; redraws and document changes.
    bool RouteRangedMessage(QV_Message* message);
    bool RunCommandRow(int32_t what, const char* path);
    bool HandleWindowCommand(QV_Message* message);
    bool HandleRedrawMessage(int32_t what);
    // Every panel, the canvas and the later windows follow a changed document.
    void DocumentChangedEverywhere();
    // The handlers of the command table's rows: files, dialogs, imports, pages and windows.
    void NewCommand(int32_t what, const char* path);
    void OpenCommand(int32_t what, const char* path);
    void OpenRecentCommand(int32_t what, const char* path);
    void CloseCommand(int32_t what, const char* path);
    void SaveCommand(int32_t what, const char* path);
    void SaveAsCommand(int32_t what, const char* path);
    void ProjectSettingsCommand(int32_t what, const char* path);
    void RenderWindowCommand(int32_t what, const char* path);
    void UploadVideoCommand(int32_t what, const char* path);
    void WebPageCommand(int32_t what, const char* path);
    void ImportDocumentCommand(int32_t what, const char* path);
    void ImportMediaCommand(int32_t what, const char* path);
    void ImportVectorCommand(int32_t what, const char* path);
    void TracingImageCommand(int32_t what, const char* path);
    void ImportObjCommand(int32_t what, const char* path);
    void HelpPageCommand(int32_t what, const char* path);
    void WelcomeScreenCommand(int32_t what, const char* path);
    void ScriptDocsCommand(int32_t what, const char* path);
    template <PanelKind kind> void PanelCommand(int32_t, const char*) { TogglePanel(kind); }
    void LibraryCommand(int32_t what, const char* path);
    void LuaConsoleCommand(int32_t what, const char* path);
    void AboutCommand(int32_t what, const char* path);
    // Hands the command to the windows built later.
    void Later(int32_t what, const char* path);
    // The movie or audio layer limit: true, after its alert, when reached.
    bool CountLimitReached(int32_t what);
    void ImportObj(const char* path);
    // Opens a page or folder of the application folder, or says that it is missing.
    void OpenPage(const QV_Path& page);

    struct CommandRow;
    static const CommandRow kCommandRows[];
};

// The one main window while it is open, else null.
extern VornWnd* gVornWnd;
