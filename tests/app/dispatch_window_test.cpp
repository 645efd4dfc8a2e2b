// The main window's side of the dispatch, on a window that never reaches the screen: the tool
// ids and the imports that need no later window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "app_prefs.h"
#include "layer_script_trust.h"
#include "command_ids.h"
#include "m_mesh.h"
#include "m_point.h"
#include "main_layer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "resource_images.h"
#include "script_app_services.h"
#include "scripted_app.h"
#include "shell_hooks.h"
#include "shell_script_services.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// A window whose alerts are written down instead of shown.
class AlertRecordingWindow : public VornWnd {
public:
    AlertRecordingWindow()
        : VornWnd("")
    {
    }
    std::vector<std::string> alerts; // kind and first line
    std::string note; // the held-scripts note the window shows

protected:
    void ShowLayerScriptsNote(const char* text) override { note = text ? text : ""; }
    int32_t ShowAlert(int32_t kind, const char* line1, const char*, const char*, const char*, const char*,
        const char*) override
    {
        alerts.push_back(std::to_string(kind) + "|" + (line1 ? line1 : ""));
        return 0;
    }
};

class WindowDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        auto* window = new AlertRecordingWindow;
        fAlerts = &window->alerts;
        fWindow.reset(window);
        fWindow->fMainLayer = new MainLayer(fWindow.get(), 0, 0, 999, 699);
        fWindow->AddLayer(fWindow->fMainLayer);
        fWindow->NewDocument();
        ASSERT_NE(fWindow->fDocument, nullptr);
    }
    void TearDown() override
    {
        fWindow.reset();
        gMissingImageWarning = fWarning;
    }
    void Send(int32_t what, const char* path = nullptr)
    {
        QV_Message message(what);
        if (path)
            message.AddString("path", path);
        fWindow->HandleMessage(&message);
    }

    ScriptedApp fScripts;
    std::unique_ptr<VornWnd> fWindow;
    std::vector<std::string>* fAlerts = nullptr;
    void (*fWarning)(const char*) = nullptr;
};

TEST_F(WindowDispatchTest, ToolIdsSelectRunOrAreIgnored)
{
    MainLayer* layer = fWindow->fMainLayer;
    Send(CMD_TOOL_FIRST + ScriptedApp::kPlainA);
    EXPECT_EQ(fWindow->fToolEntry, fScripts.Tool(ScriptedApp::kPlainA));
    EXPECT_EQ(layer->fCurrentTool, fScripts.Tool(ScriptedApp::kPlainA));
    // Ids beyond the list and the spacer change nothing; a button runs and stays no tool.
    for (int32_t id :
        { CMD_TOOL_FIRST + ScriptedApp::kToolCount, CMD_TOOL_LAST, CMD_TOOL_FIRST + ScriptedApp::kSpacer })
        Send(id);
    Send(CMD_TOOL_FIRST + ScriptedApp::kStamp);
    EXPECT_EQ(fScripts.Global("StampRuns"), "1");
    EXPECT_EQ(layer->fCurrentTool, fScripts.Tool(ScriptedApp::kPlainA));
    // A new document keeps the tool.
    fWindow->fDocument->fDirty = false;
    fWindow->NewDocument();
    EXPECT_EQ(layer->fCurrentTool, fScripts.Tool(ScriptedApp::kPlainA));
    EXPECT_EQ(fWindow->fDocument->fCurrentTool, "Plain_a");
}

TEST_F(WindowDispatchTest, ScriptsReachTheWindowAndItsLayerWhileItLives)
{
    EXPECT_FALSE(ScriptServices().HasMainWindow());
    InstallShellScriptServices(fWindow.get());
    ScriptAppServices& services = ScriptServices();
    EXPECT_TRUE(services.HasMainWindow());
    EXPECT_TRUE(services.HasMainLayer());
    QV_Message mark(CMD_MENU_SCRIPT_FIRST);
    services.DispatchToMainLayer(mark);
    EXPECT_EQ(fScripts.Global("MarkRuns"), "1");

    M_Mesh* mesh = static_cast<MeshLayer*>(fWindow->fDocument->GetSelectedLayer())->Mesh();
    mesh->AddLonePoint(QV_Vector2 { 0, 0 }, 0);
    mesh->AppendPoint(QV_Vector2 { 1, 0 }, 0);
    mesh->SelectNone();
    mesh->GetPoint(0)->fSelected = true;
    EXPECT_FALSE(services.IsCopyable()); // one point is not enough
    mesh->GetPoint(1)->fSelected = true;
    EXPECT_TRUE(services.IsCopyable());
    EXPECT_FALSE(services.IsPasteable());

    // The window takes its services with it.
    fWindow.reset();
    EXPECT_FALSE(ScriptServices().HasMainWindow());
}

TEST_F(WindowDispatchTest, AnObjFileBecomesA3DLayerAboveTheSelectedOne)
{
    ScratchFolder folder;
    folder.Put("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    VornDoc* doc = fWindow->fDocument;
    VornLayer* selected = doc->GetSelectedLayer();
    doc->fDirty = false;
    Send(CMD_IMPORT_OBJ, folder.File("tri.obj").c_str());
    ASSERT_EQ(doc->CountLayers(), 2);
    auto* layer = dynamic_cast<Mesh3DLayer*>(doc->Layer(1));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(doc->Layer(0), selected);
    EXPECT_EQ(layer->Name(), "tri.obj");
    EXPECT_EQ(doc->GetSelectedLayer(), layer);
    EXPECT_TRUE(doc->fDirty);
    EXPECT_TRUE(fAlerts->empty());
}

// A model whose faces wind the other way is imported as it is, with one alert that says where
// its polygon orientation is turned round; a correct one comes without.
TEST_F(WindowDispatchTest, AnObjModelWoundTheOtherWayIsPointedOutOnce)
{
    const struct {
        const char* file;
        size_t alerts;
    } cases[] = { { "cube.obj", 0 }, { "cube_reversed.obj", 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fAlerts->clear();
        Send(CMD_IMPORT_OBJ, (std::string(CELVANE_TEST_DATA) + "/models/" + c.file).c_str());
        auto* layer = dynamic_cast<Mesh3DLayer*>(fWindow->fDocument->GetSelectedLayer());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->Mesh().CountFaces(), 6);
        EXPECT_FALSE(layer->Mesh().Clockwise()) << "the user decides";
        ASSERT_EQ(fAlerts->size(), c.alerts);
        if (c.alerts) {
            EXPECT_NE(fAlerts->front().find("Polygon orientation"), std::string::npos) << fAlerts->front();
        }
    }
}

// The numbered Open Recent items open the file of their own place in the list, an empty place
// nothing; About and Library reach their windows' hooks.
TEST_F(WindowDispatchTest, OpenRecentItemsOpenTheirFileAndWindowItemsReachTheirWindows)
{
    ScratchFolder folder;
    for (const char* name : { "first.celv", "last.celv" }) {
        VornDoc doc;
        doc.SetShape(320, 240);
        doc.SetPath(folder.File(name).c_str());
        ASSERT_EQ(doc.Save(""), 0);
    }
    fWindow->fRecentFiles[0] = folder.File("first.celv").c_str();
    fWindow->fRecentFiles[kRecentFileCount - 2] = "";
    fWindow->fRecentFiles[kRecentFileCount - 1] = folder.File("last.celv").c_str();
    VornDoc* before = fWindow->fDocument;
    Send(CMD_RECENT_FIRST + kRecentFileCount - 2);
    EXPECT_EQ(fWindow->fDocument, before);
    Send(CMD_RECENT_LAST);
    ASSERT_NE(fWindow->fDocument, nullptr);
    EXPECT_EQ(fWindow->fDocument->Path(), folder.File("last.celv").c_str());
    EXPECT_TRUE(fAlerts->empty());

    static int about = 0;
    static int library = 0;
    const ShellHooks kept = gShellHooks;
    gShellHooks.showAbout = [](QV_Wnd*, int32_t) { about++; };
    gShellHooks.toggleLibrary = [](VornWnd*) { library++; };
    Send(CMD_ABOUT);
    Send(CMD_LIBRARY);
    Send(CMD_LIBRARY);
    EXPECT_EQ(about, 1);
    EXPECT_EQ(library, 2);
    gShellHooks = kept;
}

// Window > Actions carries a check mark while its window is open, with or without a document.
TEST_F(WindowDispatchTest, TheActionsItemIsCheckedWhileItsWindowIsOpen)
{
    static bool open = false;
    gShellHooks.actionsOpen = [](VornWnd*) { return open; };
    QV_MenuBar* bar = fWindow->fMainLayer->fMenuBar;
    QV_Menu* windowMenu = nullptr;
    for (int32_t i = 0; i < bar->fMenuCount; i++) {
        if (bar->fMenus[i]->fTitle == "Window")
            windowMenu = bar->fMenus[i];
    }
    ASSERT_NE(windowMenu, nullptr);
    for (bool withDocument : { true, false }) {
        if (!withDocument)
            fWindow->fMainLayer->ClearDocument();
        for (bool state : { true, false }) {
            open = state;
            fWindow->fMainLayer->UpdateMenus();
            EXPECT_EQ(windowMenu->IsChecked(CMD_ACTIONS), state) << withDocument;
        }
    }
    gShellHooks.actionsOpen = nullptr;
}

// A choice for documents' scripts made in Preferences shows at once in what the held note promises:
// no allowing under "never", the allowing again under "ask".
TEST_F(WindowDispatchTest, PreferencesChangeWhatTheHeldScriptsNotePromises)
{
    ScratchFolder folder;
    folder.Put("held.lua", "function LayerScript(si) end");
    static_cast<VornLayer*>(fWindow->fDocument->fLayers.fItems[0])->SetLayerScript(folder.File("held.lua").c_str());
    auto* window = static_cast<AlertRecordingWindow*>(fWindow.get());
    const ShellHooks kept = gShellHooks;
    static LayerScriptPolicy chosen = LayerScriptPolicy::kAsk;
    gShellHooks.runLayerCommand = [](MainLayer*, int32_t command, QV_Message*) {
        if (command != CMD_PREFERENCES)
            return 0;
        gPrefs.layerScripts = int32_t(chosen);
        ApplyLayerScriptPreference();
        return 1;
    };
    for (LayerScriptPolicy policy : { LayerScriptPolicy::kNever, LayerScriptPolicy::kAsk }) {
        chosen = policy;
        Send(CMD_PREFERENCES);
        ASSERT_NE(window->note, "");
        EXPECT_EQ(window->note.find("until you allow") != std::string::npos, policy == LayerScriptPolicy::kAsk)
            << window->note;
    }
    gShellHooks = kept;
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
}

} // namespace
