// Documents and media a person may not read, met in the window: Open Recent, File > Open and the
// imports say which file and why in an alert, and the document shown stays as it was.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "celvane_session.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";

class UnreadableFileScenarios : public CelvaneSession { };

TEST_F(UnreadableFileScenarios, RecentDocumentsAndImportsThatCannotBeReadAreSaidInTheWindow)
{
    namespace fs = std::filesystem;
    fOrdinaryUser = true;
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    // Without the shipped library the import commands head the Import submenu.
    fExtraEnv.push_back("CELVANE_APP_FOLDER=" + LinkedAppFolder("Library").string());
    std::ifstream in(
        std::string(CELVANE_SOURCE_DIR) + "/data/Library/Backgrounds/Meadow.celv", std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(document.empty());
    const std::string locked = fRoot.File("work/locked.celv");
    const std::string gone = fRoot.File("work/gone.celv");
    fRoot.Put("work/locked.celv", document);
    fRoot.Put("work/locked.png", "not read");
    fRoot.Put("work/locked.mp4", "not read");
    fRoot.Put("work/locked.wav", "not read");
    for (const char* name : { "locked.celv", "locked.png", "locked.mp4", "locked.wav" })
        fs::permissions(fRoot.File(std::string("work/") + name), fs::perms::none);
    PutSettings("\"VornVersion\" \"20090526\"\n\"RecentFile1\" \"" + locked + "\"\n\"RecentFile2\" \"" + gone
        + "\"\n");
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));

    const std::string notAllowed = ": you are not allowed to read it";
    const std::string cannotImport = "The file could not be imported. | ";
    // Open Recent is the File menu's third item, Import its eleventh; Image, Movie and Audio
    // File are the Import submenu's second to fourth.
    const struct {
        int item;
        int row;
        const char* chooser;
        const char* file;
        std::string alert;
    } cases[] = {
        { 2, 0, nullptr, "", "Could not open file. | " + locked + notAllowed },
        { 2, 1, nullptr, "", "The file does not exist. | " + gone },
        { 10, 1, "Select Image", "work/locked.png",
            cannotImport + fRoot.File("work/locked.png") + notAllowed + "." },
        { 10, 2, "Select Movie", "work/locked.mp4",
            cannotImport + fRoot.File("work/locked.mp4") + notAllowed + "." },
        { 10, 3, "Select Audio File", "work/locked.wav",
            cannotImport + fRoot.File("work/locked.wav") + notAllowed + "." },
    };
    for (const auto& c : cases) {
        ChooseInSubmenu(window, c.item, c.row);
        if (c.chooser)
            ChoosePath(c.chooser, fRoot.File(c.file));
        EXPECT_EQ(AlertSaid(kAppName), c.alert + "\n") << c.file << "\n" << Output();
        ASSERT_TRUE(WaitForTitle(kUntitled)) << "the document shown went away";
    }
    // Nothing came into the document: it quits without asking to save.
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    for (const char* name : { "locked.celv", "locked.png", "locked.mp4", "locked.wav" })
        fs::permissions(
            fRoot.File(std::string("work/") + name), fs::perms::owner_read | fs::perms::owner_write);
}

// A save that cannot be written says which file and what is wrong, in the alert, and the file on
// the disk stays as it was; once the trouble is gone the same save goes through.
TEST_F(UnreadableFileScenarios, ASaveThatCannotBeWrittenIsSaidAndTheOldFileStays)
{
    namespace fs = std::filesystem;
    fOrdinaryUser = true;
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    std::ifstream in(
        std::string(CELVANE_SOURCE_DIR) + "/data/Library/Backgrounds/Meadow.celv", std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(document.empty());
    const std::string folder = fRoot.File("work/docs");
    const std::string path = folder + "/doc.celv";
    fs::create_directories(folder);
    fRoot.Put("work/docs/doc.celv", document);
    Start({ path });
    const std::string title = "doc.celv - Celvane";
    ASSERT_TRUE(WaitForTitle(title)) << Output();

    const std::string unsaved = "The document wasn't saved properly. | " + path + " could not be written: ";
    const struct {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
        std::string alert;
    } cases[] = {
        { "read-only folder",
            [&] { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove); },
            [&] { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); },
            unsaved + "the folder " + folder + " cannot be written to." },
        { "folder gone", [&] { fs::rename(folder, folder + "-aside"); },
            [&] { fs::rename(folder + "-aside", folder); },
            unsaved + "the folder " + folder + " is not there." },
        { "a folder of its name",
            [&] {
                fs::rename(path, folder + "/aside.celv");
                fs::create_directory(path);
            },
            [&] {
                fs::remove(path);
                fs::rename(folder + "/aside.celv", path);
            },
            unsaved + "there is a folder of that name." },
        { "a device in its place",
            [&] {
                fs::rename(path, folder + "/aside.celv");
                fs::create_symlink("/dev/full", path);
            },
            [&] {
                fs::remove(path);
                fs::rename(folder + "/aside.celv", path);
            },
            unsaved + "it is not a file but a device, a pipe or the like." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        KeysTo(title, "ctrl+s");
        EXPECT_EQ(AlertSaid(kAppName), c.alert + "\n") << Output();
        c.undo();
        EXPECT_EQ(fRoot.Get("work/docs/doc.celv"), document);
        ASSERT_TRUE(WaitForTitle(title)) << "the document shown went away";
    }
    // Nothing but the document itself is left in its folder, and the save now goes through: the
    // program quits without asking to save.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    KeysTo(title, "ctrl+s");
    EXPECT_EQ(Quit(title), 0) << Output();
}

// A start-up document that stands in the program's folder but cannot be opened is said as an
// Open says it, and the start goes on with a new document.
TEST_F(UnreadableFileScenarios, AStartUpDocumentThatCannotBeOpenedIsSaid)
{
    namespace fs = std::filesystem;
    const fs::path app = LinkedAppFolder("Library");
    fExtraEnv.push_back("CELVANE_APP_FOLDER=" + app.string());
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    const std::string startup = (app / "Startup/StartupFile.celv").string();
    const struct {
        const char* name;
        std::function<void()> make;
        std::string alert;
    } cases[] = {
        { "a folder", [&] { fs::create_directories(startup); },
            "Could not open file. | " + startup + " is a folder" },
        { "damaged",
            [&] {
                fs::remove_all(startup);
                fRoot.Put("app/Startup/StartupFile.celv",
                    "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nlayer_type 1\n{\n");
            },
            "Could not open file. | Error details: | Read error at line 5 of \"StartupFile.celv\": the file ends "
            "inside the layer of type 1 begun at line 4." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        Start();
        EXPECT_EQ(AlertSaid(kAppName), c.alert + "\n") << Output();
        ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
        EXPECT_EQ(Quit(kUntitled), 0) << Output();
    }
}

// A document whose model's material library, texture or movie was damaged or replaced since it
// was saved opens as it was, and the console comes up to say what is wrong; nothing of the
// document changes, so it quits without asking to save.
TEST_F(UnreadableFileScenarios, ADocumentsDamagedMediaAreSaidOnTheConsole)
{
    const std::string face = "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0.5 1\nusemtl m\nf 1/1 2/2 3/3\n";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string layer;
    } cases[] = {
        { "binary library", { { "m.obj", "mtllib m.mtl\n" + face }, { "m.mtl", std::string("\x89PNG\r\n\x1a\n\0\0", 10) } },
            "layer_type 8\n{\n\tname \"Model\"\n\texternal_model \"" + fRoot.File("m.obj") + "\"\n}\n" },
        { "texture gone",
            { { "t.obj", "mtllib t.mtl\n" + face }, { "t.mtl", "newmtl m\nKd 1 0 0\nmap_Kd gone.png\n" } },
            "layer_type 8\n{\n\tname \"Model\"\n\texternal_model \"" + fRoot.File("t.obj") + "\"\n}\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [file, bytes] : c.files)
            fRoot.Put(file, bytes);
        fRoot.Put("doc.celv",
            "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 1\nfps 24\n" + c.layer);
        Start({ fRoot.File("doc.celv") });
        ASSERT_TRUE(WaitForTitle("doc.celv - Celvane")) << Output();
        EXPECT_TRUE(WaitForTitle("Lua Console")) << Output();
        EXPECT_EQ(Quit("doc.celv - Celvane"), 0) << Output();
    }
}

} // namespace
