// A document's file written by another program while it is open here: a save asks before it
// replaces that program's work, by Ctrl+S and by the question at quitting alike, and the file
// on the disk judges.
#include <filesystem>
#include <string>

#include "celvane_session.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "red_square.h"
#include "vorndoc.h"

namespace {

const char* kSquare = "square.celv - Celvane";

class OutsideWriteScenarios : public CelvaneSession {
protected:
    std::string Doc() const { return fRoot.File("work/square.celv"); }
    // Another program's save of the document: the square with a layer of its own added, named.
    std::string WriteAsAnotherProgram(const char* layerName)
    {
        WriteRedSquareDocument(Doc());
        VornDoc doc;
        QV_FileStream in;
        EXPECT_EQ(in.Open(Doc().c_str(), true), 0);
        EXPECT_TRUE(doc.Read(&in));
        auto* layer = new MeshLayer;
        layer->SetName(layerName);
        doc.AddLayer(layer);
        doc.SetPath(Doc().c_str());
        EXPECT_EQ(doc.Save(""), 0);
        return fRoot.Get("work/square.celv");
    }
    // The alert's lines once it said something with `words` in it (the program echoes them to
    // alerts.txt), which is then emptied; "" when none did.
    std::string AlertWith(const std::string& words)
    {
        std::string said;
        WaitUntil([&] { return (said = fRoot.Get("alerts.txt")).find(words) != std::string::npos; });
        std::filesystem::remove(fRoot.File("alerts.txt"));
        return said.find(words) != std::string::npos ? said : "";
    }
    // Deletes the square's points: the document is changed.
    void Change()
    {
        KeysTo(kSquare, "s");
        KeysTo(kSquare, "ctrl+a");
        KeysTo(kSquare, "Delete");
    }
    std::string Asked() const
    {
        return "Since this document was opened or saved here, another program changed its file: | " + Doc()
            + " | Overwrite loses that program's changes.\n";
    }
};

TEST_F(OutsideWriteScenarios, ASaveOverAnotherProgramsWriteAsksFirst)
{
    WriteRedSquareDocument(Doc());
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    Start({ Doc() });
    ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
    Change();

    // Cancel (Return's answer) leaves the other program's work in the file.
    const std::string outside = WriteAsAnotherProgram("Theirs");
    KeysTo(kSquare, "ctrl+s");
    EXPECT_EQ(AlertSaid(kAppName), Asked()) << Output();
    EXPECT_EQ(fRoot.Get("work/square.celv"), outside);

    // Overwrite replaces it with this program's document.
    KeysTo(kSquare, "ctrl+s");
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    EXPECT_EQ(AlertWith("another program"), Asked());
    const std::string before = fRoot.Get("work/square.celv");
    KeysTo(kAppName, "o");
    ASSERT_TRUE(WaitUntil([&] { return fRoot.Get("work/square.celv") != before; })) << Output();
    const std::string ours = fRoot.Get("work/square.celv");
    EXPECT_EQ(ours.find("Theirs"), std::string::npos);
    EXPECT_NE(ours.find("\"Sheet\""), std::string::npos);

    // Its own write is no other program's: the next save goes through unasked.
    Change();
    EXPECT_TRUE(SaveBy(kSquare, "ctrl+s", Doc())) << Output();
    EXPECT_FALSE(WaitForTitle(kAppName, 1500)) << fRoot.Get("alerts.txt");

    // The save that quitting asks for asks the same; Cancel keeps the program and the file.
    KeysTo(kSquare, "ctrl+z");
    const std::string again = WriteAsAnotherProgram("Theirs again");
    KeysTo(kSquare, "ctrl+q");
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    EXPECT_NE(AlertWith("Save changes"), "");
    KeysTo(kAppName, "y");
    EXPECT_EQ(AlertWith("another program"), Asked());
    KeysTo(kAppName, "Escape");
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << Output();
    EXPECT_TRUE(WaitForTitle(kSquare)) << "the program quit over the question";
    EXPECT_EQ(fRoot.Get("work/square.celv"), again);

    KeysTo(kSquare, "ctrl+q");
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << Output();
    EXPECT_EQ(fRoot.Get("work/square.celv"), again);
}

} // namespace
