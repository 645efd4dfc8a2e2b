// The system's quit request (SIGTERM, as at logout; SIGHUP, as when the terminal goes) wherever
// the program waits: in a chooser, in an alert at start-up, in its question about a changed
// document, during an export, and on documents whose layer scripts would freeze it. It ends the
// program with its settings saved, a changed document kept aside and offered at the next start,
// and no half-written movie left behind.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "../script_api/hostile_layer_documents.h"
#include "celvane_session.h"
#include "document_text.h"
#include "red_square.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kSquare = "square.celv - Celvane";

class QuitSignalScenarios : public CelvaneSession {
protected:
    int Terminate(int signal = SIGTERM)
    {
        kill(fPid, signal);
        return WaitForExit();
    }
    // The signal, then the seconds until the program has ended (-1 when it had to be killed).
    double SecondsToEnd(int signal, int& status)
    {
        const auto start = std::chrono::steady_clock::now();
        status = Terminate(signal);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::string RecoveryFolder() const { return fRoot.File("config/Drelmor/Celvane Pomra/Recovered"); }
    // The files of the folder with that ending.
    static std::vector<std::string> FilesEnding(const std::string& folder, const std::string& ending)
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            const std::string name = entry.path().string();
            if (name.size() > ending.size()
                && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                found.push_back(name);
        }
        return found;
    }
    // work/square.celv: a 320 x 240 document whose one vector layer holds a red square.
    std::string WriteSquare()
    {
        WriteRedSquareDocument(fRoot.File("work/square.celv"));
        return fRoot.File("work/square.celv");
    }
    // A click on the canvas with the test scripts' recording tool, which draws a filled rectangle
    // (a second shape) on the button's release; the document holds it once the tool logged that it
    // drew it (its log of the release comes before the drawing).
    bool ChangeTheDocument()
    {
        std::string shot;
        const ScreenBox frame = WaitForFrameGuide("square", shot);
        if (frame.width < 200 || RedInside(shot, frame) < 1000)
            return false;
        PointerTo(frame.x + frame.width / 4, frame.y + frame.height / 4);
        InputAndWait({ "xdotool", "click", "1" }, "up");
        return WaitUntil(
            [&] { return fRoot.Get("tool.log").find("Drawn") != std::string::npos; }, kPatienceMs);
    }
    // Opens the square document with the test scripts and changes it; the file's text before the
    // change, or empty when the document did not open or take the change.
    std::string OpenAndChangeTheSquare()
    {
        UseTestScripts();
        const std::string doc = WriteSquare();
        const std::string original = DocumentFileText(doc);
        Start({ doc });
        if (!WaitForTitle(kSquare) || !ChangeTheDocument())
            return "";
        return original;
    }
    // How many pixels of the box are the square's red.
    int RedInside(const std::string& shot, const ScreenBox& box)
    {
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(box.width) + "x" + std::to_string(box.height) + "+"
                           + std::to_string(box.x) + "+" + std::to_string(box.y),
                       "+repage", "-fill", "black", "+opaque", "rgb(255,0,0)", "-fill", "white", "-opaque",
                       "rgb(255,0,0)", "-format", "%[fx:int(mean*w*h+0.5)]", "info:" },
            fRoot.File("red.txt"), nullptr);
        return std::atoi(fRoot.Get("red.txt").c_str());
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

// A changed document, then the signal: the program ends within seconds, the document's own file is
// untouched, and a copy with the change is kept beside the settings. The next start names it and
// when it was kept; Open shows it changed under its own name, the user's save writes it there, and
// the copy is gone. Discard at a later start removes another copy unopened.
TEST_F(QuitSignalScenarios, AChangedDocumentIsKeptAndOfferedAtTheNextStart)
{
    UseTestScripts();
    for (const int signal : { SIGTERM, SIGHUP }) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        std::filesystem::remove_all(RecoveryFolder());
        std::filesystem::remove(SettingsPath());
        const std::string doc = WriteSquare();
        const std::string original = DocumentFileText(doc);
        ASSERT_NE(original.find("shapes 1"), std::string::npos) << original;
        std::filesystem::remove(fRoot.File("tool.log"));
        Start({ doc });
        ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
        ASSERT_TRUE(ChangeTheDocument()) << Output();
        int status = 0;
        EXPECT_LT(SecondsToEnd(signal, status), 10.0);
        EXPECT_EQ(status, 0) << Output();
        EXPECT_NE(Setting("VornWnd_location"), "<absent>");
        EXPECT_EQ(DocumentFileText(doc), original);
        const std::vector<std::string> copies = FilesEnding(RecoveryFolder(), ".celv");
        ASSERT_EQ(copies.size(), 1u) << Output();
        EXPECT_NE(DocumentFileText(copies[0]).find("shapes 2"), std::string::npos) << DocumentFileText(copies[0]);
        // Nothing half-written beside the copy or the document.
        EXPECT_EQ(
            FilesEnding(RecoveryFolder(), ".tmp").size() + FilesEnding(fRoot.File("work"), ".tmp").size(),
            0u);

        Start();
        ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
        const std::string offer = Screenshot("offer");
        KeysTo(kAppName, "o");
        ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
        // Open, the copy is taken over by this program, the only other place its work is until it is
        // saved: then it goes.
        EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(copies[0]); }));
        EXPECT_EQ(FilesEnding(RecoveryFolder(), ".celv").size(), 1u);
        EXPECT_EQ(DocumentFileText(doc), original) << "the recovered document was written before the user saved it";
        ASSERT_TRUE(SaveBy(kSquare, "ctrl+s", doc));
        EXPECT_NE(DocumentFileText(doc).find("shapes 2"), std::string::npos);
        EXPECT_TRUE(WaitUntil([&] {
            return FilesEnding(RecoveryFolder(), ".celv").empty() && FilesEnding(RecoveryFolder(), ".note").empty();
        }));
        EXPECT_EQ(Quit(kSquare), 0) << Output();
    }

    // Kept again, then discarded at the next start; the start after that offers nothing.
    std::filesystem::remove(fRoot.File("tool.log"));
    Start({ WriteSquare() });
    ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
    ASSERT_TRUE(ChangeTheDocument()) << Output();
    EXPECT_EQ(Terminate(), 0) << Output();
    ASSERT_EQ(FilesEnding(RecoveryFolder(), ".celv").size(), 1u);
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    KeysTo(kAppName, "d");
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    EXPECT_TRUE(FilesEnding(RecoveryFolder(), ".celv").empty());
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    EXPECT_FALSE(WindowShown("^" + std::string(kAppName) + "$"));
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// Whatever ends the program, however abruptly (SIGKILL as the out-of-memory killer sends it, a
// crash's SIGSEGV or SIGABRT), a change older than the recovery copy's interval is kept: the copy
// is written while the program runs, the document's own file untouched, and the next start
// offers it as the work of a program that did not end normally; Open shows the change, and the
// user's save writes it.
TEST_F(QuitSignalScenarios, AChangeIsKeptWhateverEndsTheProgram)
{
    UseTestScripts();
    for (const int signal : { SIGKILL, SIGSEGV, SIGABRT }) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove_all(RecoveryFolder());
        std::filesystem::remove(SettingsPath());
        // A copy a second after the change, so that the scenario need not wait the default 30.
        PutSettings("\"VornVersion\" \"20090526\"\n\"RecoveryCopySeconds\" \"1\"\n");
        const std::string doc = WriteSquare();
        const std::string original = DocumentFileText(doc);
        std::filesystem::remove(fRoot.File("tool.log"));
        Start({ doc });
        ASSERT_TRUE(WaitForTitle(kSquare)) << Output();
        ASSERT_TRUE(ChangeTheDocument()) << Output();
        const auto keptTheChange = [&] {
            const std::vector<std::string> copies = FilesEnding(RecoveryFolder(), ".celv");
            return copies.size() == 1 && DocumentFileText(copies[0]).find("shapes 2") != std::string::npos
                && FilesEnding(RecoveryFolder(), ".note").size() == 1;
        };
        ASSERT_TRUE(WaitUntil(keptTheChange, kPatienceMs)) << Output();
        kill(fPid, signal);
        WaitForExit();
        ASSERT_EQ(fPid, 0) << "the program outlived the signal";
        EXPECT_EQ(DocumentFileText(doc), original);
        EXPECT_TRUE(keptTheChange());
        // A crash had a moment to say what it was, here a signal sent from outside; SIGKILL leaves
        // none.
        const std::vector<std::string> crash = FilesEnding(RecoveryFolder(), ".crash");
        if (signal == SIGKILL) {
            EXPECT_TRUE(crash.empty());
        } else {
            ASSERT_EQ(crash.size(), 1u) << Output();
            EXPECT_EQ(DocumentFileText(crash[0]).rfind(signal == SIGSEGV ? "sent: SIGSEGV" : "sent: SIGABRT", 0), 0u)
                << DocumentFileText(crash[0]);
        }

        const std::string kept = FilesEnding(RecoveryFolder(), ".celv").front();
        // The copy is a document file like any other: kept aside here, it is opened with File >
        // Open below.
        const std::string keptAside = fRoot.File("work/kept.celv");
        std::filesystem::copy_file(kept, keptAside, std::filesystem::copy_options::overwrite_existing);
        Start();
        ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
        KeysTo(kAppName, "o");
        ASSERT_TRUE(WaitForTitle(kSquare)) << Output() << Screenshot("after-open");
        // The copy opened goes (the document, still unsaved, soon has one of this program's).
        EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(kept); }));
        EXPECT_EQ(DocumentFileText(doc), original) << "the recovered document was written before the user saved it";
        ASSERT_TRUE(SaveBy(kSquare, "ctrl+s", doc));
        EXPECT_NE(DocumentFileText(doc).find("shapes 2"), std::string::npos);
        EXPECT_EQ(Quit(kSquare), 0) << Output();
        // Saved, the document has no copy left.
        EXPECT_TRUE(FilesEnding(RecoveryFolder(), ".celv").empty());

        Start();
        ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
        KeysTo(kUntitled, "ctrl+o");
        ASSERT_TRUE(WaitForTitle("Open")) << Output();
        KeysTo("Open", "ctrl+a");
        TypeTo("Open", keptAside);
        KeysTo("Open", "Return");
        ASSERT_TRUE(WaitForTitle("kept.celv - Celvane")) << Output() << Screenshot("open-kept");
        // Opened as it was kept: saved again, it writes the same document (the comments aside).
        const std::string keptText = DocumentFileText(keptAside);
        ASSERT_TRUE(SaveBy("kept.celv - Celvane", "ctrl+s", keptAside)) << Output();
        EXPECT_NE(DocumentFileText(keptAside).find("shapes 2"), std::string::npos);
        EXPECT_EQ(WithoutComments(DocumentFileText(keptAside)), WithoutComments(keptText));
        EXPECT_EQ(Quit("kept.celv - Celvane"), 0) << Output();
    }
}

// Another program started while the first works on a changed document does not take the first
// one's copy: it starts with nothing offered.
TEST_F(QuitSignalScenarios, AnotherProgramPassesOverTheCopyOfOneThatRuns)
{
    PutSettings("\"VornVersion\" \"20090526\"\n\"RecoveryCopySeconds\" \"1\"\n");
    const std::string original = OpenAndChangeTheSquare();
    ASSERT_FALSE(original.empty()) << Output();
    ASSERT_TRUE(WaitUntil([&] { return FilesEnding(RecoveryFolder(), ".note").size() == 1; })) << Output();
    // The first program is ended whatever becomes of the second.
    struct Reaped {
        pid_t pid;
        ~Reaped()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } first { fPid };
    fPid = 0;
    Start();
    EXPECT_TRUE(WaitUntil([&] { return WindowShown("^" + std::string(kUntitled) + "$"); })) << Output();
    EXPECT_FALSE(WindowShown("^" + std::string(kAppName) + "$")) << "the running program's copy was offered";
    EXPECT_EQ(FilesEnding(RecoveryFolder(), ".celv").size(), 1u);
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    fPid = first.pid;
    first.pid = 0;
    KeysTo(kSquare, "ctrl+q");
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << Output();
    // Closed without saving: the copy goes with it.
    EXPECT_TRUE(FilesEnding(RecoveryFolder(), ".celv").empty());
}

// File > Open with the document changed: the chooser comes first, and cancelled, it leaves the
// document as it was, still changed; a file chosen is asked about before it takes the
// document's place.
TEST_F(QuitSignalScenarios, OpenKeepsTheChangedDocumentUntilAnotherIsOpened)
{
    const std::string original = OpenAndChangeTheSquare();
    ASSERT_FALSE(original.empty()) << Output();
    KeysTo(kSquare, "ctrl+o");
    ASSERT_TRUE(WaitUntil([&] { return WindowShown("^Open$") || WindowShown("^" + std::string(kAppName) + "$"); }))
        << Output();
    // Asked before the chooser (as the program once did), No is what loses the document.
    if (WindowShown("^" + std::string(kAppName) + "$"))
        KeysTo(kAppName, "n");
    ASSERT_TRUE(WaitForTitle("Open")) << Output();
    KeysTo("Open", "Escape");
    ASSERT_TRUE(WaitForNoTitle("Open")) << Output();
    EXPECT_TRUE(WaitForTitle(kSquare, 5000)) << "the document went with the cancelled chooser";

    WriteRedSquareDocument(fRoot.File("work/other.celv"));
    KeysTo(kSquare, "ctrl+o");
    ASSERT_TRUE(WaitForTitle("Open")) << Output();
    KeysTo("Open", "ctrl+a");
    TypeTo("Open", fRoot.File("work/other.celv"));
    KeysTo("Open", "Return");
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no question about the changed document: " << Output();
    KeysTo(kAppName, "n");
    EXPECT_TRUE(WaitForTitle("other.celv - Celvane")) << Output();
    EXPECT_EQ(DocumentFileText(fRoot.File("work/square.celv")), original);
    EXPECT_EQ(Quit("other.celv - Celvane"), 0) << Output();
}

// The main window destroyed from outside (xdotool windowclose, as a window killer does) with the
// document changed: no window is left to ask about saving in, so the program ends as at the
// system's request, the change kept aside and the document's own file untouched.
TEST_F(QuitSignalScenarios, TheMainWindowDestroyedFromOutsideKeepsTheChangeAndEnds)
{
    const std::string original = OpenAndChangeTheSquare();
    ASSERT_FALSE(original.empty()) << Output();
    const std::string doc = fRoot.File("work/square.celv");
    ASSERT_TRUE(FromOutside(kSquare, "windowclose"));
    EXPECT_EQ(WaitForExit(), 0) << Output();
    EXPECT_EQ(DocumentFileText(doc), original);
    const std::vector<std::string> copies = FilesEnding(RecoveryFolder(), ".celv");
    ASSERT_EQ(copies.size(), 1u) << Output();
    EXPECT_NE(DocumentFileText(copies[0]).find("shapes 2"), std::string::npos) << DocumentFileText(copies[0]);
}

// The program cut off from the display (xdotool windowkill, as a window killer or a server that
// ends does): no window can ask any more, so the change is kept aside as at the system's request
// and the settings are written, the document's own file untouched; the next start offers it.
TEST_F(QuitSignalScenarios, TheDisplayConnectionCutOffKeepsTheChange)
{
    const std::string original = OpenAndChangeTheSquare();
    ASSERT_FALSE(original.empty()) << Output();
    const std::string doc = fRoot.File("work/square.celv");
    std::filesystem::remove(SettingsPath());
    ASSERT_TRUE(FromOutside(kSquare, "windowkill"));
    EXPECT_EQ(WaitForExit(), 1) << Output();
    EXPECT_NE(Output().find("the connection to the display was lost"), std::string::npos) << Output();
    EXPECT_EQ(DocumentFileText(doc), original);
    const std::vector<std::string> copies = FilesEnding(RecoveryFolder(), ".celv");
    ASSERT_EQ(copies.size(), 1u) << Output();
    EXPECT_NE(DocumentFileText(copies[0]).find("shapes 2"), std::string::npos) << DocumentFileText(copies[0]);
    EXPECT_TRUE(std::filesystem::exists(SettingsPath()));
}

// Ctrl+Q keeps its question; the signal while it is up ends the program all the same, the change
// kept.
TEST_F(QuitSignalScenarios, TheSignalEndsTheSaveChangesQuestion)
{
    const std::string original = OpenAndChangeTheSquare();
    ASSERT_FALSE(original.empty()) << Output();
    const std::string doc = fRoot.File("work/square.celv");
    KeysTo(kSquare, "ctrl+q");
    ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
    int status = 0;
    EXPECT_LT(SecondsToEnd(SIGTERM, status), 10.0);
    EXPECT_EQ(status, 0) << Output();
    EXPECT_EQ(DocumentFileText(doc), original);
    EXPECT_EQ(FilesEnding(RecoveryFolder(), ".celv").size(), 1u);
}

// An export rendering, then the signal: the program ends, and neither the movie nor its temporary
// file is left.
TEST_F(QuitSignalScenarios, AnExportStopsAndLeavesNoPartialFile)
{
    PutSettings("\"VornVersion\" \"20090526\"\n\"ProjWidth\" \"640\"\n\"ProjHeight\" \"480\"\n\"ProjFPS\" "
                "\"24.000000\"\n\"ProjStart\" \"1\"\n\"ProjEnd\" \"20000\"\n\"PreferredFormat\" \"5\"\n");
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const std::string movie = fRoot.File("work/long.avi");
    ASSERT_NO_FATAL_FAILURE(ExportAs(movie, kUntitled));
    ASSERT_TRUE(WaitForTitle("Compression")) << Output();
    KeysTo("Compression", "Return");
    ASSERT_TRUE(WaitForTitle("Untitled.celv")) << Output();
    // Frames are being written into the temporary file beside the movie.
    ASSERT_TRUE(WaitUntil([&] { return !FilesEnding(fRoot.File("work"), ".tmp").empty(); }, kPatienceMs))
        << Output();
    int status = 0;
    EXPECT_LT(SecondsToEnd(SIGTERM, status), 10.0);
    EXPECT_EQ(status, 0) << Output();
    EXPECT_FALSE(std::filesystem::exists(movie));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(fRoot.File("work")))
        left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    // Nothing was opened: the movie player would have been given the unfinished file.
    EXPECT_FALSE(std::filesystem::exists(fRoot.File("opened.txt")));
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

// Layer scripts stuck in one long call of the Lua libraries' C, each longer than the quit
// deadline: the quit request stops them at their next look, and the program ends by its normal
// path (the deadline's end would give status 1).
TEST_F(QuitSignalScenarios, LayerScriptsStuckInALongCallStopAtTheQuitRequest)
{
    const HostileLayerDocument stuck[] = {
        { "long_set",
            "function LayerScript(info)\n"
            "  local s = string.rep('a', 100000)\n"
            "  while true do s:find('[' .. string.rep('b', 20000000) .. ']') end\n"
            "end\n",
            "", false },
        { "snooze", "function LayerScript(info)\n  QV.Snooze(1e300)\nend\n", "", false },
        { "insert",
            "function LayerScript(info)\n"
            "  while true do table.insert({ 1, 2, 3 }, 2^31, 1) end\n"
            "end\n",
            "", false },
        { "sort",
            "function LayerScript(info)\n"
            "  while true do local t = {} for i = 1, 1000000 do t[i] = -i end table.sort(t) end\n"
            "end\n",
            "", false },
    };
    for (const HostileLayerDocument& kind : stuck) {
        SCOPED_TRACE(kind.name);
        const std::string doc = WriteHostileLayerDocument(fRoot.File(""), kind);
        PutSettings("\"VornVersion\" \"20090526\"\n\"LayerScripts\" \"1\"\n");
        Start({ doc });
        ASSERT_TRUE(WaitForTitle(std::string(kind.name) + ".celv - Celvane")) << Output();
        EXPECT_EQ(Terminate(), 0) << Output();
        std::filesystem::remove(SettingsPath());
    }
}

// The program's standard output and error on a pipe nobody reads (a paused terminal, a pager, a
// full log), and a menu script that writes 4 MB to io.stdout, io.stderr and the default output:
// the script ends with its writes failed, the window is not held, and the quit request keeps the
// changed document and ends the program by its normal path.
TEST_F(QuitSignalScenarios, AnOutputNobodyReadsHoldsNeitherAMenuScriptNorTheQuit)
{
    UseTestScripts();
    const std::string done = fRoot.File("flood.txt");
    fRoot.Put("app/scripts/menu/mark.lua",
        "Mark = {}\nScriptName = \"Mark\"\n"
        "function Mark:UILabel() return \"Mark\" end\n"
        "function Mark:Run(si)\n"
        "  local chunk = string.rep('x', 4 * 1024 * 1024)\n"
        "  local a, b, c = io.stdout:write(chunk), io.stderr:write(chunk), io.write(chunk)\n"
        "  local file = io.open('" + done + "', 'w')\n"
        "  file:write(tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c)) file:close()\n"
        "end\n");
    // The program's output: a FIFO held open for reading and never read.
    const std::string output = fRoot.File("output.txt");
    ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
    const int unread = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(unread, 0);
    struct Closed {
        int fd;
        ~Closed() { close(fd); }
    } closed { unread };
    const std::string doc = WriteSquare();
    const std::string original = DocumentFileText(doc);
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(kSquare));
    ASSERT_TRUE(ChangeTheDocument());
    ScreenBox main;
    ASSERT_TRUE(WindowBox(kSquare, main));
    ChooseMenuItem(main, 5, 0);
    EXPECT_TRUE(WaitUntil([&] { return !fRoot.Get("flood.txt").empty(); }, kPatienceMs))
        << "the script's writes waited for the output";
    EXPECT_EQ(fRoot.Get("flood.txt"), "nil nil nil");
    int status = 0;
    EXPECT_LT(SecondsToEnd(SIGTERM, status), 10.0);
    EXPECT_EQ(status, 0) << "ended by the quit deadline";
    EXPECT_EQ(DocumentFileText(doc), original);
    const std::vector<std::string> copies = FilesEnding(RecoveryFolder(), ".celv");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(DocumentFileText(copies[0]).find("shapes 2"), std::string::npos) << DocumentFileText(copies[0]);
}

// Started with its standard input, output and error closed (a launcher or a daemonising shell
// does this), the program's own connections take none of their numbers: a menu script's 320 KB to
// io.stderr, and its lines to io.stdout, go nowhere, the window goes on, and the change is saved
// and the program quits normally.
TEST_F(QuitSignalScenarios, StartedWithTheStandardDescriptorsClosedAScriptsOutputEndsNothing)
{
    UseTestScripts();
    fRoot.Put("app/scripts/menu/mark.lua",
        "Mark = {}\nScriptName = \"Mark\"\n"
        "function Mark:UILabel() return \"Mark\" end\n"
        "function Mark:Run(si)\n"
        "  local a = io.stderr:write(string.rep('e', 320 * 1024))\n"
        "  local b = io.stdout:write(string.rep('o\\n', 1000))\n"
        "  local file = io.open('" + fRoot.File("flood.txt") + "', 'w')\n"
        "  file:write(tostring(a ~= nil) .. ' ' .. tostring(b ~= nil)) file:close()\n"
        "end\n");
    fStandardClosed = true;
    const std::string doc = WriteSquare();
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(kSquare));
    ASSERT_TRUE(ChangeTheDocument());
    ScreenBox main;
    ASSERT_TRUE(WindowBox(kSquare, main));
    ChooseMenuItem(main, 5, 0);
    ASSERT_TRUE(WaitUntil([&] { return !fRoot.Get("flood.txt").empty(); }, kPatienceMs));
    EXPECT_EQ(fRoot.Get("flood.txt"), "true true");
    // Long enough for a broken connection to have ended the program.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(waitpid(fPid, nullptr, WNOHANG), 0) << "the program ended after the script wrote";
    EXPECT_TRUE(SaveBy(kSquare, "ctrl+s", doc));
    EXPECT_NE(DocumentFileText(doc).find("shapes 2"), std::string::npos);
    EXPECT_EQ(Quit(kSquare), 0);
}

// The display stops taking pictures (its server stopped, as a remote display whose link stalls)
// while the animation plays, so that the window is held pushing a frame and cannot answer the
// quit request: the change is kept all the same, from another thread, once the window has been
// held past the quit's deadline, and the program then ends. No recovery copy was made while it
// ran (the preference is off): the change is in the one kept at the quit or nowhere.
TEST_F(QuitSignalScenarios, AWindowHeldByADisplayThatTakesNothingStillKeepsTheChange)
{
    PutSettings("\"VornVersion\" \"20090526\"\n\"RecoveryCopySeconds\" \"0\"\n");
    const std::string original = OpenAndChangeTheSquare();
    ASSERT_FALSE(original.empty()) << Output();
    KeysTo(kSquare, "space");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(fServer.Signal(SIGSTOP));
    struct Thawed {
        const XvfbSession& server;
        ~Thawed() { server.Signal(SIGCONT); }
    } thawed { fServer };
    // The next frames' pictures are held on their way.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int status = 0;
    const double seconds = SecondsToEnd(SIGTERM, status);
    fServer.Signal(SIGCONT);
    EXPECT_LT(seconds, 15.0);
    EXPECT_EQ(status, 1) << "the window answered the quit: it was not held. " << Output();
    EXPECT_EQ(DocumentFileText(fRoot.File("work/square.celv")), original);
    const std::vector<std::string> copies = FilesEnding(RecoveryFolder(), ".celv");
    ASSERT_EQ(copies.size(), 1u) << Output();
    EXPECT_NE(DocumentFileText(copies[0]).find("shapes 2"), std::string::npos) << DocumentFileText(copies[0]);
    EXPECT_NE(Output().find("were kept while the window was held waiting"), std::string::npos) << Output();
}

} // namespace
