// The recovery copy kept while a changed document is worked on: when it is written, what it holds,
// whose it is, when it goes, and what the next start says of one whose program did not end
// normally.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../core/scratch_folder.h"
#include "app_prefs.h"
#include "console_sink.h"
#include "deadline_copy.h"
#include "document_shell.h"
#include "m_curve.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "plat_crash_note.h"
#include "plat_file_claim.h"
#include "plat_handling_gate.h"
#include "plat_mutex.h"
#include "plat_steady_wait.h"
#include "plat_time.h"
#include "plat_unblocking_output.h"
#include "qv_filestream.h"
#include "qv_message.h"
#include "recovery_copy.h"
#include "running_copy.h"
#include "scoped_env.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

namespace {

class CapturedConsole : public ConsoleSink {
public:
    void Print(const char* text, rgb_color) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class OfferingShell : public DocumentShell {
public:
    QV_Message settings;
    std::vector<std::vector<std::string>> alerts;
    std::vector<int32_t> answers;
    // Done while an alert is up.
    std::function<void()> whileAsked;

protected:
    QV_Message* Settings() override { return &settings; }
    void SetWindowTitle(const char*) override { }
    void AttachDocument(VornDoc*) override { }
    void WithdrawDocument() override { }
    int32_t ShowAlert(int32_t, const char* l1, const char* l2, const char* l3, const char*, const char*,
        const char*) override
    {
        alerts.push_back({ l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : "" });
        if (whileAsked)
            whileAsked();
        if (answers.empty())
            return 0;
        const int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void RunSaveAsDialog() override { }
    void RecentFilesChanged() override { }
    void ReselectTool() override { }
    void SelectToolByName(const char*) override { }
};

class RunningCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShapeStyles();
        ResetPreferences();
        SetModelPrefSource(&fSource);
    }
    void TearDown() override { SetModelPrefSource(nullptr); }

    std::string Folder() const { return fFolder.File("config/Drelmor/Celvane Pomra/Recovered"); }
    // The files of the folder of copies with that ending.
    std::vector<std::string> Files(const std::string& ending) const
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored)) {
            const std::string name = entry.path().string();
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                found.push_back(name);
        }
        return found;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A saved document of one vector layer, at work.celv.
    std::string SaveDocument(VornDoc& doc)
    {
        doc.SetShape(320, 240);
        auto* layer = new MeshLayer;
        layer->SetName("Sheet");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        const std::string path = fFolder.File("work.celv");
        doc.SetPath(path.c_str());
        EXPECT_EQ(doc.Save(nullptr), 0);
        return path;
    }
    // A vector layer holding a filled square.
    static void AddLayerNamed(VornDoc& doc, const char* name)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        M_Mesh& mesh = layer->fMesh;
        mesh.AddLonePoint(QV_Vector2 { 0, 0 }, 0);
        for (const QV_Vector2 corner : { QV_Vector2 { 1, 0 }, QV_Vector2 { 1, 1 }, QV_Vector2 { 0, 1 } })
            mesh.AppendPoint(corner, 0);
        mesh.fCurves[0]->fClosed = true;
        auto* shape = new M_Shape(0);
        for (int32_t edge = 0; edge < 4; edge++)
            shape->AddEdge(0, edge, 0);
        mesh.AddShape(shape);
        doc.AddLayer(layer);
        doc.SetDirty();
    }
    // A vector layer of that many filled squares, side by side.
    static void AddSquares(VornDoc& doc, const char* name, int32_t count)
    {
        auto* layer = new MeshLayer;
        layer->SetName(name);
        M_Mesh& mesh = layer->fMesh;
        for (int32_t i = 0; i < count; i++) {
            const float x = float(i % 200), y = float(i / 200);
            mesh.AddLonePoint(QV_Vector2 { x, y }, 0);
            const QV_Vector2 corners[] = { { x + 0.5f, y }, { x + 0.5f, y + 0.5f }, { x, y + 0.5f } };
            for (const QV_Vector2 corner : corners)
                mesh.AppendPoint(corner, 0);
            const int32_t curve = mesh.fNumCurves - 1;
            mesh.fCurves[curve]->fClosed = true;
            auto* shape = new M_Shape(0);
            for (int32_t edge = 0; edge < 4; edge++)
                shape->AddEdge(curve, edge, 0);
            mesh.AddShape(shape);
        }
        doc.AddLayer(layer);
        doc.SetDirty();
    }
    // A document's text without its comment lines, which say by whom and when it was written.
    static std::string WithoutComments(const std::string& text)
    {
        std::string kept;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("### ", 0) != 0)
                kept += line + "\n";
        }
        return kept;
    }

    ShellPrefSource fSource;
    ScratchFolder fFolder;
    const ScopedEnv fConfig { "XDG_CONFIG_HOME", fFolder.File("config").c_str() };
};

// Changes in a burst give one copy, written once the interval from the first has passed (never
// while a button is held), readable by the user alone, marked as this program's, the document's
// own file untouched; a change after it gives the next one, and a saved document has none.
TEST_F(RunningCopyTest, ABurstOfChangesGivesOneCopyWithinTheInterval)
{
    VornDoc doc;
    const std::string path = SaveDocument(doc);
    const std::string original = Read(path);
    RunningCopy copy;
    AddLayerNamed(doc, "First");
    for (const double now : { 100.0, 110.0, 127.5 }) {
        doc.SetDirty();
        copy.Tick(&doc, now, 30, false);
        copy.Finish();
        EXPECT_TRUE(Files(".celv").empty()) << "written at " << now;
    }
    // Two looks before the interval ends: the change was seen up to a look late, and the look
    // that starts the copy may come up to a look after it is due.
    copy.Tick(&doc, 128.0, 30, false);
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    ASSERT_EQ(Files(".note").size(), 1u);
    const std::string kept = Files(".celv")[0];
    EXPECT_NE(Read(kept).find("First"), std::string::npos);
    EXPECT_EQ(Read(path), original);
    // A document file like any other, which File > Open reads: what a Save writes (comments aside).
    {
        QV_FileStream saved;
        ASSERT_EQ(saved.Open(fFolder.File("saved.celv").c_str(), false), 0);
        doc.Write("saved", &saved);
        ASSERT_TRUE(saved.Commit());
        EXPECT_EQ(WithoutComments(Read(kept)), WithoutComments(Read(fFolder.File("saved.celv"))));
        bool opened = false;
        QV_String reason;
        std::unique_ptr<VornDoc> read(DocumentShell::ReadDocumentFile(kept.c_str(), opened, reason));
        ASSERT_NE(read, nullptr) << reason.CString();
        EXPECT_STREQ(read->Layer(read->CountLayers() - 1)->Name().CString(), "First");
        QV_Message note;
        ASSERT_EQ(note.ReadFile(Files(".note")[0].c_str()), 0);
        bool flag = false;
        EXPECT_TRUE(note.FindBool("WhileRunning", flag) && flag);
        EXPECT_FALSE(note.FindBool("MemoryForm", flag));
    }
    for (const std::string& file : { kept, Files(".note")[0] })
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    EXPECT_TRUE(copy.TakeFailure().IsEmpty());
    // This program's own: a start meanwhile passes it over.
    RecoveryCopy found;
    EXPECT_FALSE(FindRecoveryCopy(found));
    EXPECT_TRUE(PlatFileClaimedElsewhere(RecoveryClaimPath(copy.Base()).CString()));

    // Nothing changed: nothing written again.
    const auto written = std::filesystem::last_write_time(kept);
    copy.Tick(&doc, 500.0, 30, false);
    EXPECT_FALSE(copy.Writing());

    AddLayerNamed(doc, "Second");
    copy.Tick(&doc, 600.0, 30, false);
    copy.Tick(&doc, 629.0, 30, true);
    copy.Finish();
    EXPECT_EQ(Read(kept).find("Second"), std::string::npos) << "written while a button was held";
    copy.Tick(&doc, 629.5, 30, false);
    copy.Finish();
    EXPECT_NE(Read(kept).find("Second"), std::string::npos);
    EXPECT_NE(std::filesystem::last_write_time(kept), written);
    ASSERT_EQ(Files(".celv").size(), 1u);

    // Saved: the copy, its note and its claim go.
    ASSERT_EQ(doc.Save(nullptr), 0);
    copy.Tick(&doc, 630.0, 30, false);
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// A copy whose program ended without closing the document is no longer claimed: the next start
// offers it in true words, Open shows the change under the document's own name, and the copy goes.
TEST_F(RunningCopyTest, ACopyWhoseProgramEndedIsOfferedInTrueWords)
{
    VornDoc doc;
    const std::string path = SaveDocument(doc);
    {
        RunningCopy copy;
        AddLayerNamed(doc, "Kept");
        copy.Tick(&doc, 0.0, 1, false);
        copy.Finish();
        ASSERT_EQ(Files(".celv").size(), 1u);
    }
    OfferingShell next;
    next.answers = { 0 };
    ASSERT_TRUE(next.OfferRecoveredWork());
    ASSERT_EQ(next.alerts.size(), 1u);
    EXPECT_EQ(next.alerts[0][0], "The program did not end normally.");
    const std::string& changes = next.alerts[0][1];
    EXPECT_EQ(changes.rfind("The changes to \"work.celv\" up to ", 0), 0u) << changes;
    EXPECT_EQ(changes.substr(changes.size() - 10), " are kept.") << changes;
    EXPECT_EQ(next.alerts[0][2], path);
    ASSERT_NE(next.fDocument, nullptr);
    EXPECT_TRUE(next.fDocument->fDirty);
    EXPECT_EQ(next.fDocument->Path(), path.c_str());
    ASSERT_EQ(next.fDocument->CountLayers(), 2);
    EXPECT_STREQ(next.fDocument->Layer(1)->Name().CString(), "Kept");
    // Opened, it is the only other place its work is, until it is copied again, saved or closed.
    EXPECT_EQ(Files(".celv").size(), 1u);
    next.answers = { 1 };
    next.CloseDocument();
    EXPECT_TRUE(Files(".celv").empty()) << "closed without saving";
    EXPECT_TRUE(Files(".note").empty());
}

// A program ended again after it opened a kept copy, before it could copy the document itself,
// leaves the copy to be offered at the next start, in the same words and time.
TEST_F(RunningCopyTest, ACopyOpenedIsKeptThroughTheNextEnding)
{
    VornDoc doc;
    SaveDocument(doc);
    {
        RunningCopy copy;
        AddLayerNamed(doc, "Twice");
        copy.Tick(&doc, 0.0, 1, false);
        copy.Finish();
    }
    RecoveryCopy first;
    ASSERT_TRUE(FindRecoveryCopy(first));
    // Another program's number: the copy is taken over under a name of its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OfferingShell next;
        next.answers = { 0 };
        next.OfferRecoveredWork();
        raise(next.fDocument ? SIGKILL : SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kept copy did not open";
    RecoveryCopy again;
    ASSERT_TRUE(FindRecoveryCopy(again));
    EXPECT_NE(again.copyPath, first.copyPath) << "not taken over";
    EXPECT_TRUE(again.whileRunning);
    EXPECT_EQ(again.keptAt, first.keptAt);
    EXPECT_EQ(Files(".celv").size(), 1u);
    EXPECT_NE(Read(again.copyPath.CString()).find("Twice"), std::string::npos);
}

// A copy that cannot be written is said once on the console with the reason, the document staying
// as it is; closing the document without saving takes a copy away again.
TEST_F(RunningCopyTest, ACopyThatCannotBeWrittenIsSaidOnce)
{
    CapturedConsole console;
    SetConsoleSink(&console);
    gPrefs.recoveryCopySeconds = 5;
    std::filesystem::create_directories(fFolder.File("config/Drelmor/Celvane Pomra"));
    fFolder.Put("config/Drelmor/Celvane Pomra/Recovered", "in the way");
    OfferingShell shell;
    shell.NewDocument();
    ASSERT_NE(shell.fDocument, nullptr);
    for (const double now : { 0.0, 10.0, 20.0, 30.0 }) {
        shell.fDocument->SetDirty();
        shell.KeepRunningCopy(now, false);
        shell.fRunningCopy.Finish();
    }
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0],
        "A recovery copy of the unsaved changes to \"Untitled.celv\" could not be written: the folder " + Folder()
            + " could not be made: something else has its name. The document stays open as it is.");
    EXPECT_TRUE(shell.fDocument->fDirty);

    std::filesystem::remove(Folder());
    shell.fDocument->SetDirty();
    shell.KeepRunningCopy(40.0, false);
    shell.KeepRunningCopy(50.0, false);
    shell.fRunningCopy.Finish();
    EXPECT_EQ(Files(".celv").size(), 1u);
    shell.answers = { 1 };
    shell.CloseDocument();
    EXPECT_EQ(shell.fDocument, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
    SetConsoleSink(nullptr);
}

// A copy written again whose note cannot follow (a note that may not be written, as a full disk
// would refuse it too) has replaced the last copy already: it stays, offered under the earlier
// note, and the words say what happened to it.
TEST_F(RunningCopyTest, ACopyWhoseNoteCannotFollowKeepsTheWorkKeptBefore)
{
    CapturedConsole console;
    SetConsoleSink(&console);
    gPrefs.recoveryCopySeconds = 5;
    OfferingShell shell;
    shell.NewDocument();
    ASSERT_NE(shell.fDocument, nullptr);
    AddLayerNamed(*shell.fDocument, "First");
    shell.KeepRunningCopy(0.0, false);
    shell.KeepRunningCopy(10.0, false);
    shell.fRunningCopy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    ASSERT_EQ(Files(".note").size(), 1u);
    const std::string copy = Files(".celv")[0];
    const std::string note = Files(".note")[0];
    const std::string noteBefore = Read(note);

    std::filesystem::permissions(note, std::filesystem::perms::owner_read);
    AddLayerNamed(*shell.fDocument, "Second");
    shell.KeepRunningCopy(20.0, false);
    shell.KeepRunningCopy(30.0, false);
    shell.fRunningCopy.Finish();
    // Said at the next look, as every failed copy is.
    shell.KeepRunningCopy(31.0, false);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("its note could not be written (the file is read-only); the copy is offered "
                                    "under the time of the one before"),
        std::string::npos)
        << console.lines[0];
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_NE(Read(copy).find("Second"), std::string::npos);
    EXPECT_EQ(Read(note), noteBefore);
    EXPECT_TRUE(shell.fDocument->fDirty);
    std::filesystem::permissions(note, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    shell.answers = { 1 };
    shell.CloseDocument();
    SetConsoleSink(nullptr);
}

// A crash that leaves the process a moment notes which signal it was where it was told to, and
// the signal then ends the process as it would have; the next start's offer says it.
TEST_F(RunningCopyTest, ACrashNotesWhatEndedTheProgram)
{
    for (const int signal : { SIGSEGV, SIGABRT, SIGFPE }) {
        SCOPED_TRACE(strsignal(signal));
        const std::string note = fFolder.File("ended.crash");
        std::filesystem::remove(note);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlatNoteCrashesAt(note.c_str());
            raise(signal);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the signal did not end the process";
        EXPECT_EQ(Read(note), PlatCrashWords(signal));
    }

    // The same signals sent by another process (kill -SEGV PID) are no crash of this one.
    struct Sent {
        int signal;
        const char* name;
    };
    for (const Sent& sent : { Sent { SIGSEGV, "SIGSEGV" }, Sent { SIGABRT, "SIGABRT" } }) {
        const int signal = sent.signal;
        SCOPED_TRACE(sent.name);
        const std::string note = fFolder.File("sent.crash");
        std::filesystem::remove(note);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlatNoteCrashesAt(note.c_str());
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(3);
            for (;;)
                pause();
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the signal did not end the process";
        const std::string words = Read(note);
        ASSERT_NE(PlatSentSignalName(words.c_str()), nullptr) << words;
        EXPECT_STREQ(PlatSentSignalName(words.c_str()), sent.name);
    }
    EXPECT_EQ(PlatSentSignalName(PlatCrashWords(SIGSEGV)), nullptr);

    struct Offer {
        std::string note;
        std::string said;
    };
    const Offer offers[] = {
        { PlatCrashWords(SIGSEGV), "The program did not end normally: it crashed (SIGSEGV, a segmentation fault)." },
        { Read(fFolder.File("sent.crash")),
            "The program did not end normally: it was ended by a signal from outside (SIGABRT)." },
    };
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.note);
        VornDoc doc;
        SaveDocument(doc);
        {
            RunningCopy copy;
            AddLayerNamed(doc, "Kept");
            copy.Tick(&doc, 0.0, 1, false);
            copy.Finish();
            fFolder.Put("config/Drelmor/Celvane Pomra/Recovered/"
                    + std::filesystem::path(RecoveryCrashPath(copy.Base()).CString()).filename().string(),
                offer.note);
        }
        PlatNoteCrashesAt(nullptr);
        OfferingShell next;
        next.answers = { 1 };
        ASSERT_TRUE(next.OfferRecoveredWork());
        ASSERT_EQ(next.alerts.size(), 1u);
        EXPECT_EQ(next.alerts[0][0], offer.said);
    }
}

// The hidden file of a copy's write that a killed program left goes at the next start and at
// Discard; those a living program may still be writing stay, as does anything not of a write.
TEST_F(RunningCopyTest, WritesLeftByAKilledProgramAreClearedAndLivingOnesKept)
{
    // The number of a program that has ended.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string living = std::to_string(getpid());
    std::filesystem::create_directories(Folder());
    PlatFileClaim claimed;
    ASSERT_TRUE(claimed.Take(Folder() + "/1000-77-running.claim"));
    struct Case {
        std::string name;
        bool stays;
    };
    const std::vector<Case> cases = {
        { ".1000-" + dead + "-running.celv." + dead + "-0.tmp", false },
        { ".1000-" + dead + "-running.note." + dead + "-3.tmp", false },
        { ".1000-" + dead + "." + "celv." + dead + "-12.tmp", false },
        { ".1000-" + living + "-running.celv." + living + "-1.tmp", true },
        // Its program's number is no one's here, but the copy is claimed: another namespace's.
        { ".1000-77-running.celv." + dead + "-2.tmp", true },
        { ".work.celv." + dead + "-0.tmp", false },
        { ".1000-9.celv." + dead + "-x.tmp", true },
        { ".1000-9.celv.tmp", true },
        { "notes.txt", true },
    };
    auto putAll = [&] {
        for (const Case& one : cases)
            fFolder.Put("config/Drelmor/Celvane Pomra/Recovered/" + one.name, std::string(4096, 'x'));
    };
    auto expectCleared = [&](const char* when) {
        for (const Case& one : cases)
            EXPECT_EQ(std::filesystem::exists(Folder() + "/" + one.name), one.stays) << one.name << " " << when;
    };
    putAll();
    OfferingShell start;
    EXPECT_FALSE(start.OfferRecoveredWork());
    expectCleared("at the start");

    VornDoc doc;
    SaveDocument(doc);
    {
        RunningCopy copy;
        AddLayerNamed(doc, "Dropped");
        copy.Tick(&doc, 0.0, 1, false);
        copy.Finish();
        ASSERT_EQ(Files(".celv").size(), 1u);
    }
    OfferingShell discarding;
    // Left while the offer is up, by a program killed meanwhile.
    discarding.answers = { 1 };
    discarding.whileAsked = putAll;
    ASSERT_TRUE(discarding.OfferRecoveredWork());
    expectCleared("at Discard");
    EXPECT_TRUE(Files(".celv").empty());
}

} // namespace

namespace {

// Holds the mutex as a window holds its own while it handles an event.
class HeldHandlers {
public:
    HeldHandlers() { PlatMutexLock(fMutex); }
    ~HeldHandlers()
    {
        Release();
        PlatMutexDestroy(fMutex);
    }
    void Release()
    {
        if (fHeld)
            PlatMutexUnlock(fMutex);
        fHeld = false;
    }
    PlatMutex* Mutex() const { return fMutex; }
    void Hold()
    {
        if (!fHeld)
            PlatMutexLock(fMutex);
        fHeld = true;
    }

private:
    PlatMutex* fMutex = PlatMutexCreate();
    bool fHeld = true;
};

// A copy whose snapshots are taken aside, and the window's mutex, held as in the look's handler.
struct AsideCopy {
    AsideCopy()
    {
        copy.TakeAside(handlers.Mutex());
        copy.MeasureBusyness([] { return 1.0; });
    }
    // The document's interval passes while the window is left alone.
    void LetItFallDue(VornDoc& doc)
    {
        copy.Tick(&doc, 100.0, 30, false, 5.0);
        copy.Tick(&doc, 129.0, 30, false, 5.0);
    }
    HeldHandlers handlers;
    RunningCopy copy;
};

} // namespace

void WaitUntilTaken()
{
    for (int i = 0; i < 2000 && RunningCopy::TakingAside(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(RunningCopy::TakingAside());
}

// How many of this process's threads run at a lower priority than the one asking.
int32_t LoweredThreads()
{
    const int own = getpriority(PRIO_PROCESS, id_t(gettid()));
    int32_t lowered = 0;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the name, which may hold spaces: the nice value is the 17th of them.
        const size_t named = text.rfind(')');
        if (named == std::string::npos)
            continue;
        std::istringstream fields(text.substr(named + 2));
        std::string field;
        for (int i = 0; i < 17 && fields >> field; i++) { }
        if (std::atoi(field.c_str()) > own)
            lowered++;
    }
    return lowered;
}

// Taken aside, the snapshot waits for the handler that started it to return: the copy holds the
// document as it stood, the same as one taken in the handler.
TEST_F(RunningCopyTest, ASnapshotTakenAsideWaitsForTheHandlerAndIsWaitedFor)
{
    VornDoc doc;
    SaveDocument(doc);
    AddLayerNamed(doc, "Aside");
    doc.SetCurFrame(5);
    AsideCopy aside;
    HeldHandlers& handlers = aside.handlers;
    RunningCopy& copy = aside.copy;
    aside.LetItFallDue(doc);
    EXPECT_TRUE(copy.Writing());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(RunningCopy::TakingAside()) << "taken while the handler ran";
    handlers.Release();
    WaitUntilTaken();
    EXPECT_EQ(doc.CurFrame(), 5);
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    const std::string kept = Read(Files(".celv")[0]);
    EXPECT_NE(kept.find("Aside"), std::string::npos);
    QV_FileStream saved;
    ASSERT_EQ(saved.Open(fFolder.File("saved.celv").c_str(), false), 0);
    doc.Write("saved", &saved);
    ASSERT_TRUE(saved.Commit());
    EXPECT_EQ(WithoutComments(kept), WithoutComments(Read(fFolder.File("saved.celv"))));
    EXPECT_TRUE(copy.TakeFailure().IsEmpty());
}

// Input, or a handler that pumps events while it holds the window, makes a snapshot not taken yet
// give way without waiting: nothing is said, and the next quiet look takes it.
TEST_F(RunningCopyTest, ASnapshotAsideGivesWayToInputAndIsTakenAtTheNextQuietLook)
{
    for (const bool input : { true, false }) {
        SCOPED_TRACE(input ? "input" : "a handler pumping events");
        VornDoc doc;
        SaveDocument(doc);
        AddLayerNamed(doc, "Later");
        AsideCopy aside;
        HeldHandlers& handlers = aside.handlers;
        RunningCopy& copy = aside.copy;
        aside.LetItFallDue(doc);
        ASSERT_TRUE(copy.Writing());
        RunningCopy::PassGate(input);
        copy.Finish();
        EXPECT_TRUE(Files(".celv").empty());
        EXPECT_TRUE(copy.TakeFailure().IsEmpty());
        handlers.Release();
        copy.Tick(&doc, 130.0, 30, false, 5.0);
        WaitUntilTaken();
        copy.Finish();
        ASSERT_EQ(Files(".celv").size(), 1u);
        EXPECT_NE(Read(Files(".celv")[0]).find("Later"), std::string::npos);
        ASSERT_EQ(doc.Save(nullptr), 0);
        copy.Tick(&doc, 131.0, 30, false, 5.0);
    }
}

// A copy due while the user keeps working waits a quarter of an interval for a pause, and is then
// late: taken aside at the next pause, input waiting for it once it reads. One that finds no
// pause for an eighth more is taken aside all the same, and one still giving way an eighth later
// is taken in the handler: on disk within half an interval after it was due.
TEST_F(RunningCopyTest, ACopyDueWhileTheUserWorksIsTakenAllTheSame)
{
    // Moving and typing, or holding a button down through long steps.
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "a button held" : "at work");
        VornDoc doc;
        SaveDocument(doc);
        AddLayerNamed(doc, "Busy");
        AsideCopy aside;
        RunningCopy& copy = aside.copy;
        copy.Tick(&doc, 100.0, 30, held, 0.1);
        for (const double now : { 129.0, 139.0 }) {
            copy.Tick(&doc, now, 30, held, 0.1);
            EXPECT_FALSE(copy.Writing()) << "taken at " << now << " while the user worked";
        }
        copy.Tick(&doc, 140.0, 30, held, 0.1);
        ASSERT_TRUE(copy.Writing());
        // Not reading yet (the handler holds the window): it gives way, late or not.
        RunningCopy::PassGate(true);
        copy.Finish();
        EXPECT_TRUE(Files(".celv").empty());
        // Still giving way half an interval after it was due: taken here, the handler's mutex held.
        copy.Tick(&doc, 144.0, 30, held, 0.1);
        copy.Finish();
        ASSERT_EQ(Files(".celv").size(), 1u);
        EXPECT_NE(Read(Files(".celv")[0]).find("Busy"), std::string::npos);
        ASSERT_EQ(doc.Save(nullptr), 0);
        copy.Tick(&doc, 145.0, 30, held, 0.1);
    }
}

// A copy that has given way for a quarter of its interval is late: its snapshot, taken aside in
// the next pause, is read to its end while input waits for it, and the copy is written.
TEST_F(RunningCopyTest, ALateSnapshotIsReadToItsEndWhileInputWaits)
{
    VornDoc doc;
    SaveDocument(doc);
    // Long enough to read that input comes while it is read.
    AddSquares(doc, "Late", 2000);
    AsideCopy aside;
    RunningCopy& copy = aside.copy;
    aside.LetItFallDue(doc);
    ASSERT_TRUE(copy.Writing());
    RunningCopy::PassGate(true);
    copy.Finish();
    EXPECT_TRUE(Files(".celv").empty()) << "a copy not late does not hold input back";
    aside.handlers.Release();
    copy.Tick(&doc, 137.0, 30, false, 0.3);
    ASSERT_TRUE(copy.Writing());
    while (RunningCopy::TakingAside() && !RunningCopy::TakingAside(true))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RunningCopy::PassGate(true);
    EXPECT_FALSE(RunningCopy::TakingAside()) << "input went ahead of the reading";
    copy.Finish();
    EXPECT_TRUE(copy.TakeFailure().IsEmpty());
    ASSERT_EQ(Files(".celv").size(), 1u);
    EXPECT_NE(Read(Files(".celv")[0]).find("Late"), std::string::npos);
}

// On a machine several times busier than its processors a copy takes that much longer to write:
// it is started that much sooner, so that even the session's first is on disk within the
// interval of the change.
TEST_F(RunningCopyTest, ABusyMachineStartsTheCopySooner)
{
    for (const bool busy : { false, true }) {
        SCOPED_TRACE(busy ? "busy" : "quiet");
        VornDoc doc;
        SaveDocument(doc);
        // 8,000 points: guessed to take a tenth of a second to copy on a quiet machine, started
        // that much before the interval's end less two looks.
        AddSquares(doc, "Soon", 2000);
        RunningCopy copy;
        copy.MeasureBusyness(busy ? +[] { return 4.0; } : +[] { return 1.0; });
        copy.Tick(&doc, 100.0, 30, false);
        copy.Tick(&doc, 127.7, 30, false);
        EXPECT_EQ(copy.Writing() || !Files(".celv").empty(), busy);
        copy.Finish();
        ASSERT_EQ(doc.Save(nullptr), 0);
        copy.Tick(&doc, 128.0, 30, false);
    }
}

// Inside a handler that runs inside another (a modal loop, a long task letting events through),
// nothing is read aside: the handler below may go on with the document without passing the gate.
// The copy waits an interval for it to end, and is then taken in the handler.
TEST_F(RunningCopyTest, NoSnapshotIsTakenAsideInsideAnotherHandler)
{
    VornDoc doc;
    SaveDocument(doc);
    AddLayerNamed(doc, "Nested");
    AsideCopy aside;
    RunningCopy& copy = aside.copy;
    const PlatHandlerScope outer;
    const PlatHandlerScope inner;
    aside.LetItFallDue(doc);
    EXPECT_FALSE(copy.Writing());
    EXPECT_FALSE(RunningCopy::TakingAside());
    copy.Tick(&doc, 159.0, 30, false, 5.0);
    EXPECT_FALSE(RunningCopy::TakingAside());
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    EXPECT_NE(Read(Files(".celv")[0]).find("Nested"), std::string::npos);
}

// A pause between one gesture and the next is enough for a snapshot taken aside: it is not put
// off until the user has left the window alone for a second.
TEST_F(RunningCopyTest, ASnapshotIsTakenAsideInAShortPause)
{
    VornDoc doc;
    SaveDocument(doc);
    AddLayerNamed(doc, "Paused");
    AsideCopy aside;
    aside.handlers.Release();
    RunningCopy& copy = aside.copy;
    copy.Tick(&doc, 100.0, 30, false, 0.0);
    copy.Tick(&doc, 129.0, 30, false, 0.0);
    EXPECT_FALSE(copy.Writing()) << "taken aside while the user was at work";
    copy.Tick(&doc, 130.0, 30, false, 0.3);
    EXPECT_TRUE(copy.Writing() || !Files(".celv").empty()) << "not taken in a pause of 0.3 s";
    WaitUntilTaken();
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    EXPECT_NE(Read(Files(".celv")[0]).find("Paused"), std::string::npos);
}

// A step marked only at its start (a tool marks its drag at the press; a dialog or a script that
// lets events through may mark theirs before they end) and copied half-way through: that copy
// covers none of the step, and another follows its end within the interval, holding what the step
// ended in; then none more.
TEST_F(RunningCopyTest, ACopyTakenHalfWayThroughAStepIsFollowedByOneAfterIt)
{
    for (const bool held : { true, false }) {
        SCOPED_TRACE(held ? "a button held" : "inside another handler");
        VornDoc doc;
        SaveDocument(doc);
        AddLayerNamed(doc, "Pressed");
        RunningCopy copy;
        copy.MeasureBusyness(+[] { return 1.0; });
        double now = 100.0;
        {
            std::optional<PlatHandlerScope> outer, inner;
            if (!held) {
                outer.emplace();
                inner.emplace();
            }
            for (; now < 200.0 && Files(".celv").empty(); now += 1.0) {
                copy.Tick(&doc, now, 30, held);
                copy.Finish();
            }
            ASSERT_EQ(Files(".celv").size(), 1u) << "no copy during the step";
            EXPECT_NE(Read(Files(".celv")[0]).find("Pressed"), std::string::npos);
            // The step goes on, unmarked, for long: the copy is not written again meanwhile.
            doc.Layer(doc.CountLayers() - 1)->SetName("Released");
            for (const double later : { now, now + 60.0 }) {
                copy.Tick(&doc, later, 30, held);
                copy.Finish();
            }
            EXPECT_NE(Read(Files(".celv")[0]).find("Pressed"), std::string::npos) << "written again during the step";
            now += 60.0;
        }
        const double ended = now;
        const auto keptTheEnd = [&] {
            const std::vector<std::string> copies = Files(".celv");
            return copies.size() == 1 && Read(copies[0]).find("Released") != std::string::npos;
        };
        for (; now <= ended + 30.0 && !keptTheEnd(); now += 1.0) {
            copy.Tick(&doc, now, 30, false);
            copy.Finish();
        }
        EXPECT_TRUE(keptTheEnd()) << "the copy taken half-way through passed for the step's end";
        copy.Tick(&doc, now + 60.0, 30, false);
        EXPECT_FALSE(copy.Writing()) << "copied again with nothing changed";
        ASSERT_EQ(doc.Save(nullptr), 0);
        copy.Tick(&doc, now + 61.0, 30, false);
    }
}

// On a machine busier than its processors the clock runs on while other programs have them: a
// snapshot taken in the handler puts the next copy off by the processor time it cost the
// program, not by its wait for a processor, which would put it off for minutes. Here the taking
// shares one processor with four busy threads.
TEST_F(RunningCopyTest, ABusyMachineDoesNotPutTheNextCopyOff)
{
    VornDoc doc;
    SaveDocument(doc);
    // 2,000 squares: a snapshot of a few hundredths of a second.
    for (int32_t i = 0; i < 8; i++)
        AddSquares(doc, "Many", 250);
    RunningCopy copy;
    copy.MeasureBusyness(+[] { return 1.0; });
    double cost = 0;
    {
        struct OneBusyProcessor {
            cpu_set_t before {};
            std::atomic<bool> stop { false };
            std::vector<std::thread> spinning;
            OneBusyProcessor()
            {
                sched_getaffinity(0, sizeof before, &before);
                cpu_set_t one;
                CPU_ZERO(&one);
                for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
                    if (CPU_ISSET(cpu, &before)) {
                        CPU_SET(cpu, &one);
                        break;
                    }
                }
                sched_setaffinity(0, sizeof one, &one);
                // Started here, they share this thread's processor.
                for (int i = 0; i < 4; i++)
                    spinning.emplace_back([this] {
                        while (!stop.load(std::memory_order_relaxed)) { }
                    });
            }
            ~OneBusyProcessor()
            {
                stop.store(true);
                for (std::thread& thread : spinning)
                    thread.join();
                sched_setaffinity(0, sizeof before, &before);
            }
        } busy;
        // Due at once: the interval leaves no time to start sooner.
        const double before = PlatThreadCpuSeconds();
        copy.Tick(&doc, 100.0, 2, false);
        cost = PlatThreadCpuSeconds() - before;
        ASSERT_TRUE(copy.Writing());
    }
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    AddLayerNamed(doc, "Next");
    copy.Tick(&doc, 200.0, 2, false);
    // Held to a small share of the taking's processor time, with a look to spare.
    copy.Tick(&doc, 200.0 + 1.5 * cost / 0.02 + 1.0, 2, false);
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    EXPECT_NE(Read(Files(".celv")[0]).find("Next"), std::string::npos)
        << "the next copy put off though the snapshot cost " << cost << " s of processor time";
}

// Taken aside, the copy is written below the program's priority while the machine has processors
// to spare; on one busier than its processors a lowered thread would wait behind every other
// program there, so it keeps the program's own (and still waits for the user's steps).
TEST_F(RunningCopyTest, ABusyMachineWritesTheCopyAtTheProgramsPriority)
{
    for (const bool busy : { false, true }) {
        SCOPED_TRACE(busy ? "busy" : "quiet");
        VornDoc doc;
        SaveDocument(doc);
        AddLayerNamed(doc, "Priority");
        AsideCopy aside;
        RunningCopy& copy = aside.copy;
        copy.MeasureBusyness(busy ? +[] { return 3.0; } : +[] { return 1.0; });
        const int32_t loweredBefore = LoweredThreads();
        // The user at work: the taken copy's writing waits for a pause, its thread standing.
        PlatNoteInput();
        aside.LetItFallDue(doc);
        ASSERT_TRUE(copy.Writing());
        aside.handlers.Release();
        WaitUntilTaken();
        int32_t lowered = 0;
        for (int i = 0; i < 10; i++) {
            PlatNoteInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lowered = std::max(lowered, LoweredThreads() - loweredBefore);
        }
        EXPECT_TRUE(copy.Writing()) << "written while the user worked";
        // A suite already run at the lowest priority (nice 19) has no lower one to give the thread.
        const bool lowest = getpriority(PRIO_PROCESS, id_t(gettid())) >= 19;
        EXPECT_EQ(lowered, busy || lowest ? 0 : 1);
        for (int i = 0; i < 2000 && copy.Writing(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        copy.Finish();
        ASSERT_EQ(Files(".celv").size(), 1u);
        EXPECT_NE(Read(Files(".celv")[0]).find("Priority"), std::string::npos);
        ASSERT_EQ(doc.Save(nullptr), 0);
        copy.Tick(&doc, 140.0, 30, false, 5.0);
    }
}

// Taken, the copy is written as the user leaves the window free: while a handler runs (a motion
// step being worked out), its file waits, and it goes down once the window is free again. A step
// that a busy machine stretches past the copy's seconds of giving way by the clock, while it costs
// the program next to nothing, is still waited for: the writing does not share the processors
// with it half-way.
TEST_F(RunningCopyTest, TheWritingGivesWayToAnEventBeingHandled)
{
    VornDoc doc;
    SaveDocument(doc);
    AddLayerNamed(doc, "Stepped");
    AsideCopy aside;
    RunningCopy& copy = aside.copy;
    // Due two intervals ago and given way since: taken in the look, which holds the window.
    copy.Tick(&doc, 100.0, 30, false, 0.0);
    copy.Tick(&doc, 189.0, 30, false, 0.0);
    ASSERT_TRUE(copy.Writing());
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_TRUE(copy.Writing());
    EXPECT_TRUE(Files(".celv").empty()) << "written while the handler ran";
    aside.handlers.Release();
    for (int i = 0; i < 2000 && copy.Writing(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(copy.Writing());
    copy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    EXPECT_NE(Read(Files(".celv")[0]).find("Stepped"), std::string::npos);
}

namespace {

// What the program's unblocking standard error says while `say` runs.
std::string SaidOnStandardError(const std::function<void()>& say)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fds[1], 2);
    close(fds[1]);
    say();
    PlatDrainUnblockingOutput(2, 200);
    dup2(saved, 2);
    close(saved);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string said;
    char bytes[512];
    for (ssize_t got; (got = read(fds[0], bytes, sizeof bytes)) > 0;)
        said.append(bytes, size_t(got));
    close(fds[0]);
    return said;
}

// The quit's deadline with the window held where it changes nothing (another thread plays the
// window, in a steady wait): the changed document is kept from the deadline's thread as the quit
// keeps it, in place of the copy kept while it ran. Held anywhere else, or once the quit kept it
// already, nothing of the document is read or written.
TEST_F(RunningCopyTest, TheQuitsDeadlineKeepsTheDocumentOnlyWhereTheWindowWaitsSteady)
{
    gPrefs.recoveryCopySeconds = 5;
    OfferingShell shell;
    shell.NewDocument();
    ASSERT_NE(shell.fDocument, nullptr);
    AddLayerNamed(*shell.fDocument, "First");
    shell.KeepRunningCopy(0.0, false);
    shell.KeepRunningCopy(10.0, false);
    shell.fRunningCopy.Finish();
    ASSERT_EQ(Files(".celv").size(), 1u);
    AddLayerNamed(*shell.fDocument, "Second");
    // The next look, before the next copy is due.
    shell.KeepRunningCopy(11.0, false);
    ASSERT_FALSE(shell.fRunningCopy.Writing());
    WatchDeadlineCopy(&shell);

    // Held anywhere else: the copy made while it ran stays as it was, and the terminal hears up
    // to when it keeps the changes.
    const std::string running = Files(".celv")[0];
    const std::string before = Read(running);
    QV_Message note;
    ASSERT_EQ(note.ReadFile((running.substr(0, running.size() - 5) + ".note").c_str()), 0);
    QV_String keptAt;
    ASSERT_TRUE(note.FindString("KeptAt", keptAt));
    const std::string said = SaidOnStandardError([] { EXPECT_TRUE(PlatRunSteadyKeeper()); });
    EXPECT_NE(said.find("could not keep the unsaved changes to \"Untitled.celv\" at the quit; the recovery copy made "
                        "while it ran keeps them up to "
            + std::string(KeptAtText(std::stoll(keptAt.CString())).CString()) + "."),
        std::string::npos)
        << said;
    ASSERT_EQ(Files(".celv"), std::vector<std::string> { running });
    EXPECT_EQ(Read(running), before);

    std::atomic<bool> waiting { false }, leave { false };
    std::thread window([&] {
        const PlatSteadyWait steady;
        waiting.store(true);
        while (!leave.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!waiting.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(PlatRunSteadyKeeper());
    leave.store(true);
    PlatReleaseSteadyClaim();
    window.join();
    const std::vector<std::string> kept = Files(".celv");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0], running);
    EXPECT_NE(Read(kept[0]).find("Second"), std::string::npos);
    QV_Message quitNote;
    ASSERT_EQ(quitNote.ReadFile(Files(".note")[0].c_str()), 0);
    bool whileRunning = false;
    EXPECT_FALSE(quitNote.FindBool("WhileRunning", whileRunning) && whileRunning) << "offered as a copy kept at the quit";

    // The quit kept it itself: nothing again.
    std::filesystem::remove(kept[0]);
    NoteQuitCopyKept();
    {
        const PlatSteadyWait steady;
        EXPECT_TRUE(PlatRunSteadyKeeper());
        PlatReleaseSteadyClaim();
    }
    EXPECT_TRUE(Files(".celv").empty());
    WatchDeadlineCopy(nullptr);
}

} // namespace

namespace {

// A vector layer that counts how often the document's file is made of it.
class CountedLayer : public MeshLayer {
public:
    static std::atomic<int> writes;
    void WriteRecord(QV_IoStream* stream) override
    {
        writes++;
        MeshLayer::WriteRecord(stream);
    }
};
std::atomic<int> CountedLayer::writes { 0 };

} // namespace

// The quit with the changed document's running copy holding every change, on disk or being
// written: that copy becomes the one kept at the quit, offered as such, and the document is not
// written a second time (which for a large document on a busy machine would take the quit past
// its deadline). A copy being written of an earlier state is stopped, not waited for: the quit's
// own copy holds the last change, and nothing else is left.
TEST_F(RunningCopyTest, TheQuitKeepsTheRunningCopyThatHoldsEveryChange)
{
    gPrefs.recoveryCopySeconds = 5;
    enum Case { kOnDisk, kBeingWritten, kOfAnEarlierState };
    for (const Case at : { kOnDisk, kBeingWritten, kOfAnEarlierState }) {
        SCOPED_TRACE(at == kOnDisk ? "on disk" : at == kBeingWritten ? "being written" : "of an earlier state");
        std::filesystem::remove_all(Folder());
        OfferingShell shell;
        shell.NewDocument();
        ASSERT_NE(shell.fDocument, nullptr);
        auto* layer = new CountedLayer;
        layer->SetName("Counted");
        shell.fDocument->AddLayer(layer);
        shell.fDocument->SetDirty();
        HeldHandlers handlers;
        RunningCopy& running = shell.fRunningCopy;
        running.TakeAside(handlers.Mutex());
        running.MeasureBusyness(+[] { return 1.0; });
        CountedLayer::writes = 0;
        shell.KeepRunningCopy(0.0, false, 5.0);
        shell.KeepRunningCopy(10.0, false, 5.0);
        ASSERT_TRUE(running.Writing());
        // The user at work: the taken copy's writing waits.
        PlatNoteInput();
        handlers.Release();
        WaitUntilTaken();
        EXPECT_EQ(CountedLayer::writes.load(), 1);
        if (at == kOnDisk) {
            running.Finish();
            ASSERT_EQ(Files(".celv").size(), 1u);
        }
        if (at == kOfAnEarlierState)
            AddLayerNamed(*shell.fDocument, "Later");
        shell.KeepUnsavedWork();
        EXPECT_FALSE(running.Writing());
        EXPECT_EQ(CountedLayer::writes.load(), at == kOfAnEarlierState ? 2 : 1);
        const std::vector<std::string> kept = Files(".celv");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(Read(kept[0]).find("Counted"), std::string::npos);
        EXPECT_EQ(Read(kept[0]).find("Later") != std::string::npos, at == kOfAnEarlierState);
        RecoveryCopy found;
        ASSERT_TRUE(FindRecoveryCopy(found));
        EXPECT_EQ(std::string(found.copyPath.CString()), kept[0]);
        EXPECT_FALSE(found.whileRunning) << "offered as the work of a program that did not end normally";
        EXPECT_STREQ(found.name.CString(), "Untitled.celv");
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        shell.fDocument->fDirty = false;
    }
}
