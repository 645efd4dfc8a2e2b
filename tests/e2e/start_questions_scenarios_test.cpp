// A start that has something to ask, with the welcome screen switched on: the offer of work kept
// when the program was last ended, or the question about a document's scripts, comes alone, and
// the window that follows takes the user's keys.
#include <filesystem>
#include <fstream>

#include "celvane_session.h"
#include "red_square.h"

namespace {

const char* kSquare = "square.celv - Celvane";
const char* kWelcomeOn = "\"VornVersion\" \"20090526\"\n\"WelcomeScreen\" \"TRUE\"\n";

class StartQuestionScenarios : public CelvaneSession {
protected:
    // A 320 x 240 document of one vector layer holding a red square, saved at path.
    static void WriteSquare(const std::string& path, const std::string& script = "")
    {
        WriteRedSquareDocument(path, script);
    }
    // A copy of work/square.celv kept aside as the program keeps one when the system ends it.
    void KeepRecoveryCopy()
    {
        ASSERT_TRUE(KeepRedSquareRecoveryCopy(fRoot.File("config"), fRoot.File("work/square.celv")));
    }
};

// Open in the offer shows the kept document, with no welcome screen over it: Ctrl+Q quits.
TEST_F(StartQuestionScenarios, TheRecoveredDocumentComesWithoutTheWelcomeScreen)
{
    WriteSquare(fRoot.File("work/square.celv"));
    ASSERT_NO_FATAL_FAILURE(KeepRecoveryCopy());
    PutSettings(kWelcomeOn);
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no offer of the kept copy: " << Output();
    KeysTo(kAppName, "o");
    ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
    EXPECT_FALSE(WaitForTitle(kAppName, 3000)) << "a window over the recovered document";
    // The recovered document counts as changed: quitting asks; No ends it unsaved.
    KeysTo(kSquare, "ctrl+q");
    if (WaitForTitle(kAppName, 5000))
        KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << "the main window did not take Ctrl+Q: " << Output();
}

// The question about the document's scripts comes alone: Allow, typed at once, runs the script.
TEST_F(StartQuestionScenarios, TheScriptQuestionComesWithoutTheWelcomeScreen)
{
    const std::string marker = fRoot.File("marker.txt");
    std::ofstream(fRoot.File("marker.lua")) << "local f = io.open('" << marker << "', 'w')\n"
                                               "f:write('ran') f:close()\n"
                                               "function LayerScript(info) end\n";
    WriteSquare(fRoot.File("work/square.celv"), fRoot.File("marker.lua"));
    PutSettings(kWelcomeOn);
    Start({ fRoot.File("work/square.celv") });
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no question about the document's scripts: " << Output();
    KeysTo(kAppName, "a");
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); }))
        << "Allow was not taken: another window stood in front of the question";
    EXPECT_TRUE(WaitForNoTitle(kAppName)) << Output();
    EXPECT_EQ(Quit(kSquare), 0) << Output();
}

// Two documents named on the command line: the first opens under its own name, and an alert
// names the second as not opened (the program shows one document at a time), where the two were
// once read as one missing file.
TEST_F(StartQuestionScenarios, TwoDocumentsNamedOpenTheFirstAndSayTheSecond)
{
    WriteSquare(fRoot.File("work/square.celv"));
    WriteSquare(fRoot.File("work/other.celv"));
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    Start({ fRoot.File("work/square.celv"), fRoot.File("work/other.celv") });
    ASSERT_TRUE(WaitForTitle(kAppName)) << "nothing said of the second document: " << Output();
    EXPECT_NE(fRoot.Get("alerts.txt").find("Not opened: | " + fRoot.File("work/other.celv")), std::string::npos)
        << fRoot.Get("alerts.txt");
    EXPECT_EQ(fRoot.Get("alerts.txt").find("could not"), std::string::npos) << fRoot.Get("alerts.txt");
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
    EXPECT_EQ(Quit(kSquare), 0) << Output();
}

} // namespace
