// The system's quit request (SIGTERM, as at logout) wherever the program waits: in a chooser, in
// an alert at start-up, and on documents whose layer scripts would freeze it. It ends the program
// with its settings saved.
#include <csignal>

#include "../script_api/hostile_layer_documents.h"
#include "celvane_session.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";

class QuitSignalScenarios : public CelvaneSession {
protected:
    int Terminate()
    {
        kill(fPid, SIGTERM);
        return WaitForExit();
    }
};

TEST_F(QuitSignalScenarios, TheOpenChooserEndsAndTheProgramQuits)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    KeysTo(kUntitled, "ctrl+o");
    ASSERT_TRUE(WaitForTitle("Open")) << Output();
    EXPECT_EQ(Terminate(), 0) << Output();
    // Written at quitting only: the settings were saved.
    EXPECT_EQ(Setting("QualityFlags"), "1662");
}

TEST_F(QuitSignalScenarios, TheStartUpReadErrorAlertEndsAndTheProgramQuits)
{
    fRoot.Put("damaged.celv", "not a document at all\n");
    Start({ fRoot.File("damaged.celv") });
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    EXPECT_EQ(Terminate(), 0) << Output();
    EXPECT_EQ(Setting("QualityFlags"), "1662");
}

// Scripts that set the frame, redraw or duplicate their layer, or loop: the window opens, takes
// the keys given to it, and the quit request ends the program.
TEST_F(QuitSignalScenarios, DocumentsWhoseLayerScriptsWouldFreezeTheProgram)
{
    for (const HostileLayerDocument& kind : kHostileLayerDocuments) {
        SCOPED_TRACE(kind.name);
        const std::string doc = WriteHostileLayerDocument(fRoot.File(""), kind);
        // Documents' scripts run without asking.
        PutSettings("\"VornVersion\" \"20090526\"\n\"LayerScripts\" \"1\"\n");
        Start({ doc });
        const std::string title = std::string(kind.name) + ".celv - Celvane";
        ASSERT_TRUE(WaitForTitle(title)) << Output();
        Focus(title);
        for (int key = 0; key < 2; key++)
            EXPECT_TRUE(InputAndWait({ "xdotool", "key", "Right" }, "keydown")) << "the window took no key";
        EXPECT_EQ(Terminate(), 0) << Output();
        std::filesystem::remove(SettingsPath());
    }
}

} // namespace
