// The menu bar's Scripts menu over the installation's menu scripts: where it sits, its
// sub-menus and commands, a command running its script, and the rebuild after a reload.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app_prefs.h"
#include "command_ids.h"
#include "m_mesh.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "resource_images.h"
#include "scoped_env.h"
#include "script.h"
#include "script_registry.h"
#include "scripts_menu.h"
#include "shape_style_factory.h"
#include "vorn_app.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// Fixture over a whole application: the constructor loads the installation's scripts, SetUp builds
// a window with a main layer and a new document, and the tests look at the Scripts menu through
// Menu() or send command messages to the main layer. Google Test makes a new object for each test,
// so a changed registry does not carry over.
class ScriptsMenuTest : public ::testing::Test {
protected:
    // fFolder is the first member, so the environment variable is already set when the body makes
    // the application and loads the scripts.
    ScriptsMenuTest()
        : fFolder("CELVANE_APP_FOLDER", (std::string(CELVANE_TEST_DATA) + "/../../data").c_str())
    {
        RegisterShapeStyles();
        fApp = std::make_unique<Vorn>();
        SetModelPrefSource(&fSource);
        fApp->fScriptRegistry->LoadScripts();
    }
    // The body runs before any member is destroyed, so the global pointer is cleared while fSource
    // still exists.
    ~ScriptsMenuTest() override { SetModelPrefSource(nullptr); }

    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        fWindow = std::make_unique<VornWnd>("");
        // Edges are inclusive: right 999 and bottom 699 make a layer of 1000 by 700.
        fWindow->fMainLayer = new MainLayer(fWindow.get(), 0, 0, 999, 699);
        fWindow->AddLayer(fWindow->fMainLayer);
        fWindow->NewDocument();
        ASSERT_NE(fWindow->fDocument, nullptr);
    }
    void TearDown() override
    {
        // The window goes while missing images are still silenced and before fApp, which lives
        // until the fixture's destructor.
        fWindow.reset();
        gMissingImageWarning = fWarning;
    }

    // The Scripts menu, checked to follow the Animation menu.
    QV_Menu* Menu()
    {
        QV_MenuBar* bar = fWindow->fMainLayer->fMenuBar;
        // Stops one short of the end because the body reads the entry after i. Animation as the
        // last menu therefore gives null, as does any neighbour not titled Scripts.
        for (int32_t i = 0; i + 1 < bar->fMenuCount; i++) {
            if (bar->fMenus[i]->fTitle == "Animation")
                return bar->fMenus[i + 1]->fTitle == "Scripts" ? bar->fMenus[i + 1] : nullptr;
        }
        return nullptr;
    }

    ScopedEnv fFolder;
    ShellPrefSource fSource;
    std::unique_ptr<Vorn> fApp;
    std::unique_ptr<VornWnd> fWindow;
    void (*fWarning)(const char*) = nullptr;
};

TEST_F(ScriptsMenuTest, EachMenuScriptIsAnItemOfItsFoldersSubmenu)
{
    QV_Menu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    ScriptRegistry& registry = *fApp->fScriptRegistry;
    // Without a minimum, an empty registry would pass the loop and the final count with nothing
    // checked.
    ASSERT_GE(registry.CountMenuScripts(), 3);
    int32_t found = 0;
    for (int32_t i = 0; i < registry.CountMenuScripts(); i++) {
        const MenuScript* script = registry.MenuScriptAt(i);
        SCOPED_TRACE(script->fUILabel.CString());
        // The installation's menu scripts all live in sub-folders.
        ASSERT_FALSE(script->fSubmenu.IsEmpty());
        for (int32_t k = 0; k < menu->fCount; k++) {
            QV_Menu* submenu = menu->fSubmenus[k];
            if (!submenu || menu->fLabels[k] != script->fSubmenu.CString())
                continue;
            // A script's command is the first script command plus its index in the registry,
            // whichever sub-menu holds it.
            EXPECT_STREQ(submenu->ItemLabel(CMD_MENU_SCRIPT_FIRST + i).CString(), script->fUILabel.CString());
            found++;
        }
    }
    // Fails both when a script's folder has no sub-menu and when two sub-menus carry the same
    // title.
    EXPECT_EQ(found, registry.CountMenuScripts());
}

TEST_F(ScriptsMenuTest, AnItemRunsItsScriptAndAReloadBuildsTheMenuAgain)
{
    ScriptRegistry& registry = *fApp->fScriptRegistry;
    // The index follows the load order, so the script is looked up by its table name; -1 means it
    // was not found.
    int32_t centre = -1;
    for (int32_t i = 0; i < registry.CountMenuScripts(); i++) {
        if (registry.MenuScriptAt(i)->fTableName == "QV_CentreOrigin")
            centre = i;
    }
    ASSERT_GE(centre, 0);
    auto* layer = static_cast<MeshLayer*>(fWindow->fDocument->GetSelectedLayer());
    layer->Mesh()->AddLonePoint(QV_Vector2 { 0.2f, 0.2f }, 0);
    layer->Mesh()->AppendPoint(QV_Vector2 { 0.6f, 0.4f }, 0);
    layer->Mesh()->SelectNone();
    QV_Message run(CMD_MENU_SCRIPT_FIRST + centre);
    fWindow->fMainLayer->HandleMessage(&run);
    // The expected origin is the midpoint of the two points: (0.2 + 0.6) / 2 = 0.4 and (0.2 + 0.4)
    // / 2 = 0.3.
    EXPECT_NEAR(layer->Origin().x, 0.4f, 1e-5);
    EXPECT_NEAR(layer->Origin().y, 0.3f, 1e-5);

    // A reload makes new script objects; the next message the layer sees rebuilds the menu.
    QV_Menu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    // Kept for its address only. The menu object itself is used again below, so a rebuild has to
    // replace its contents and not the menu.
    const QV_Menu* before = menu->fSubmenus[0];
    registry.LoadScripts();
    QV_Message any(MSG_DOCUMENT_CHANGED);
    fWindow->fMainLayer->HandleMessage(&any);
    EXPECT_NE(menu->fSubmenus[0], before);
    std::string label;
    for (int32_t k = 0; k < menu->fCount; k++) {
        if (menu->fSubmenus[k] && menu->fLabels[k] == "Layer")
            label = menu->fSubmenus[k]->ItemLabel(CMD_MENU_SCRIPT_FIRST + centre).CString();
    }
    EXPECT_EQ(label, "Centre Origin on Points");
}

// A reload (Alt+F5's) reads the scripts folder again: a menu folder made since the start is a
// sub-menu of Scripts at once, its script an item.
TEST_F(ScriptsMenuTest, AReloadTakesAMenuFolderMadeSinceTheStart)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / "scripts_menu_reload";
    // Clears what an interrupted earlier run may have left, which would spoil the count of 0
    // below.
    fs::remove_all(folder);
    fs::create_directories(folder / "menu");
    ScriptRegistry& registry = *fApp->fScriptRegistry;
    registry.fScriptsFolder = folder.c_str();
    registry.LoadScripts();
    QV_Message any(MSG_DOCUMENT_CHANGED);
    fWindow->fMainLayer->HandleMessage(&any);
    ASSERT_NE(Menu(), nullptr);
    // Zero also shows that the installation's sub-menus, present since SetUp, were taken out.
    EXPECT_EQ(Menu()->fCount, 0);

    fs::create_directories(folder / "menu/Extra");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the registry reads it.
    std::ofstream(folder / "menu/Extra/hello.lua")
        << "Hello = {}\nScriptName = \"Hello\"\nfunction Hello:UILabel() return \"Say Hello\" end\n";
    registry.LoadScripts();
    fWindow->fMainLayer->HandleMessage(&any);
    QV_Menu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->fCount, 1);
    EXPECT_EQ(std::string(menu->fLabels[0].CString()), "Extra");
    ASSERT_NE(menu->fSubmenus[0], nullptr);
    // The only script has index 0, hence the first script command with nothing added.
    EXPECT_EQ(std::string(menu->fSubmenus[0]->ItemLabel(CMD_MENU_SCRIPT_FIRST).CString()), "Say Hello");
    fs::remove_all(folder);
}

} // namespace
