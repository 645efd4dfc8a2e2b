// A document's file written by another program while it is open here: a save asks before it
// replaces that program's work, by Ctrl+S and by the question at quitting alike, and the file
// on the disk judges.
#include <filesystem>
#include <fstream>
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

// Another program renames its save over the document while this one reads it: what this one read
// is not that program's file, and the first Ctrl+S asks before it replaces it. The renaming waits
// until the program is well into reading (its opening of the file has moved past the start).
TEST_F(OutsideWriteScenarios, AFileReplacedWhileItIsReadIsAskedAboutAtTheSave)
{
    const std::string path = fRoot.File("work/large.celv");
    {
        VornDoc doc;
        for (int32_t l = 0; l < 100; l++) {
            auto* layer = new MeshLayer;
            layer->fMesh.AddLonePoint(QV_Vector2 { 0, 0 }, 0);
            for (int32_t i = 1; i < 3000; i++)
                layer->fMesh.AppendPoint(QV_Vector2 { i * 0.0001f, (i % 7) * 0.01f }, 0);
            doc.AddLayer(layer);
        }
        doc.SetPath(path.c_str());
        ASSERT_EQ(doc.Save(""), 0);
    }
    const std::string theirs = fRoot.File("work/theirs.celv");
    WriteRedSquareDocument(theirs);
    const std::string theirText = fRoot.Get("work/theirs.celv");
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    // Started as Start starts it, but watched from the first moment: the document opens while the
    // splash is up.
    PutSettings("\"VornVersion\" \"20090526\"\n\"WelcomeScreen\" \"FALSE\"\n\"LibraryWnd_Open\" \"FALSE\"\n");
    Spawn({ path });
    // The program's opening of the file, once it has read past the start.
    const auto readingIt = [&] {
        const std::string fds = "/proc/" + std::to_string(fPid) + "/fd";
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
            std::error_code unread;
            if (std::filesystem::read_symlink(entry.path(), unread).string() != path)
                continue;
            std::ifstream in("/proc/" + std::to_string(fPid) + "/fdinfo/" + entry.path().filename().string());
            std::string word;
            long long position = 0;
            if (in >> word >> position && word == "pos:" && position > 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil(readingIt, kPatienceMs, 1)) << "the reading was not caught under way";
    std::filesystem::rename(theirs, path);
    PassSplash();
    const char* title = "large.celv - Celvane";
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    KeysTo(title, "ctrl+s");
    EXPECT_EQ(AlertSaid(kAppName),
        "Since this document was opened or saved here, another program changed its file: | " + path
            + " | Overwrite loses that program's changes.\n")
        << Output();
    EXPECT_EQ(fRoot.Get("work/large.celv"), theirText);
    KeysTo(title, "ctrl+q");
    if (WaitForTitle(kAppName, 3000))
        KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << Output();
    EXPECT_EQ(fRoot.Get("work/large.celv"), theirText);
}

// Another program replaces the document by a link to /dev/null: Ctrl+S refuses to write there and
// says why, the document stays changed, and the quit asks about it rather than quitting at once.
TEST_F(OutsideWriteScenarios, ASaveIntoALinkToDevNullIsRefused)
{
    WriteRedSquareDocument(Doc());
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    Start({ Doc() });
    ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
    Change();
    std::filesystem::remove(Doc());
    std::filesystem::create_symlink("/dev/null", Doc());
    KeysTo(kSquare, "ctrl+s");
    const std::string said = AlertSaid(kAppName);
    EXPECT_EQ(said.rfind("The document wasn't saved properly. | ", 0), 0u) << said;
    EXPECT_NE(said.find("it is not a file but a device, a pipe or the like"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_symlink(Doc()));
    // Still changed: the quit asks; No quits.
    KeysTo(kSquare, "ctrl+q");
    ASSERT_TRUE(WaitForTitle(kAppName)) << "the quit asked nothing: the document was taken as saved";
    EXPECT_NE(AlertWith("Save changes"), "");
    KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << Output();
    EXPECT_TRUE(std::filesystem::is_symlink(Doc()));
}

} // namespace
