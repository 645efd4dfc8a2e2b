// The document side of the main window: new, open, close, save, Save As and the recent files,
// with the alerts a user sees, through a window that records what it was asked to show.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../core/scratch_folder.h"
#include "../support/ordinary_user.h"
#include "app_prefs.h"
#include "content_hash.h"
#include "document_shell.h"
#include "imagelayer.h"
#include "layer_script_trust.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "older_document_hook.h"
#include "page_bytes.h"
#include "recovery_copy.h"
#include "qv_memstream.h"
#include "qv_message.h"
#include "scoped_env.h"
#include "shape_style_factory.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "xvfb_session.h"

namespace {

struct AlertRecord {
    std::string line1, line2, line3;
};

class RecordingShell : public DocumentShell {
public:
    QV_Message settings;
    std::string title = "Celvane";
    std::vector<AlertRecord> alerts;
    // Answers to the alerts, in order; 0 once they run out.
    std::vector<int32_t> answers;
    // What the Save As chooser answers; empty is Cancel.
    std::string chooserPath;
    int32_t attached = 0;
    int32_t withdrawn = 0;
    std::string toolByName;
    bool exportsMayStop = true;
    int32_t exportsAsked = 0;
    // What the window does once the document is gone.
    std::function<void()> closed;
    // The default button of each alert that said one, and the held-scripts note shown.
    std::vector<int32_t> defaults;
    std::string note;

protected:
    QV_Message* Settings() override { return &settings; }
    void SetWindowTitle(const char* text) override { title = text; }
    void AttachDocument(VornDoc*) override { attached++; }
    void WithdrawDocument() override { withdrawn++; }
    int32_t ShowAlert(int32_t, const char* l1, const char* l2, const char* l3, const char*, const char*,
        const char*) override
    {
        alerts.push_back({ l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : "" });
        if (answers.empty())
            return 0;
        const int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    int32_t ShowAlertDefaulting(int32_t defaultButton, int32_t kind, const char* l1, const char* l2, const char* l3,
        const char* b1, const char* b2, const char* b3) override
    {
        defaults.push_back(defaultButton);
        return ShowAlert(kind, l1, l2, l3, b1, b2, b3);
    }
    void ShowLayerScriptsNote(const char* text) override { note = text; }
    void RunSaveAsDialog() override
    {
        if (!chooserPath.empty())
            SaveAs(chooserPath.c_str());
    }
    void RecentFilesChanged() override { }
    void DocumentClosed() override
    {
        if (closed)
            closed();
    }
    void ReselectTool() override { }
    void SelectToolByName(const char* name) override { toolByName = name; }
    bool ExportWindowsMayQuit() override
    {
        exportsAsked++;
        return exportsMayStop;
    }
};

class DocumentShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterShapeStyles();
        ResetPreferences();
        SetModelPrefSource(&fSource);
    }
    void TearDown() override { SetModelPrefSource(nullptr); }

    // A saved document made as New makes it.
    std::string MakeDocumentFile(const std::string& name)
    {
        VornDoc* document = MakeNewDocument();
        const std::string path = fFolder.File(name);
        document->SetPath(path.c_str());
        EXPECT_EQ(document->Save(nullptr), 0);
        delete document;
        return path;
    }
    std::string Recent(int i)
    {
        QV_String text;
        const std::string key = "RecentFile" + std::to_string(i);
        return fShell.settings.FindString(key.c_str(), text) ? text.CString() : "";
    }

    ShellPrefSource fSource;
    ScratchFolder fFolder;
    RecordingShell fShell;
};

TEST_F(DocumentShellTest, ANewDocumentTakesTheProjectDefaults)
{
    fShell.NewDocument();
    VornDoc* document = fShell.fDocument;
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Name(), "Untitled.celv");
    EXPECT_TRUE(document->Path().IsEmpty());
    EXPECT_FALSE(document->fDirty);
    EXPECT_EQ(document->Width(), 720);
    EXPECT_EQ(document->Height(), 534);
    EXPECT_EQ(document->StartFrame(), 1);
    EXPECT_EQ(document->fEndFrame, 240);
    EXPECT_FLOAT_EQ(document->Fps(), 24.0f);
    ASSERT_EQ(document->CountLayers(), 1);
    VornLayer* layer = document->Layer(0);
    EXPECT_EQ(layer->Name(), "Layer 1");
    EXPECT_EQ(document->GetSelectedLayer(), layer);
    EXPECT_EQ(layer->fShadowOffset.GetValue(0), 0.033333335f);
    EXPECT_EQ(layer->fShadowBlur.GetValue(0), 0.016666668f);
    EXPECT_EQ(layer->fShadingOffset.GetValue(0), 0.033333335f);
    EXPECT_EQ(layer->fShadingBlur.GetValue(0), 0.06666667f);
    EXPECT_FLOAT_EQ(static_cast<MeshLayer*>(layer)->fNoiseAmp, 6.0f / 534.0f);
    EXPECT_EQ(fShell.title, "Untitled.celv - Celvane");

    // New documents follow the stored project values.
    gPrefs.projWidth = 320;
    gPrefs.projHeight = 240;
    gPrefs.projFps = 12.5f;
    gPrefs.projEnd = 48;
    fShell.NewDocument();
    EXPECT_EQ(fShell.fDocument->Width(), 320);
    EXPECT_FLOAT_EQ(fShell.fDocument->Fps(), 12.5f);
    EXPECT_EQ(fShell.fDocument->fEndFrame, 48);
}

TEST_F(DocumentShellTest, TheStartupDocumentOpensUntitledAndIsNeverRecent)
{
    const std::string startup = MakeDocumentFile("StartupFile.celv");
    fShell.fStartupPath = startup.c_str();
    fShell.OpenStartupDocument(startup.c_str());
    ASSERT_NE(fShell.fDocument, nullptr);
    EXPECT_EQ(fShell.fDocument->Name(), "Untitled.celv");
    EXPECT_TRUE(fShell.fDocument->Path().IsEmpty());
    EXPECT_EQ(fShell.title, "Untitled.celv - Celvane");
    EXPECT_EQ(Recent(1), "");
    // Opened by name (from the command line) it keeps its own name, and is still not recent.
    fShell.OpenFile(startup.c_str());
    EXPECT_EQ(fShell.fDocument->Name(), "StartupFile.celv");
    EXPECT_EQ(Recent(1), "");
}

TEST_F(DocumentShellTest, RecentFilesKeepTheirOrderAndDropTheOldest)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 6; i++)
        paths.push_back(MakeDocumentFile("doc" + std::to_string(i) + ".celv"));
    for (int i = 0; i < 5; i++)
        fShell.OpenFile(paths[i].c_str());
    EXPECT_EQ(Recent(1), paths[4]);
    EXPECT_EQ(Recent(5), paths[0]);
    // Opened again: first, the others keep their order.
    fShell.OpenFile(paths[2].c_str());
    const std::vector<std::string> expected = { paths[2], paths[4], paths[3], paths[1], paths[0] };
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Recent(i + 1), expected[i]) << i;
    // A sixth distinct file drops the oldest.
    fShell.OpenFile(paths[5].c_str());
    EXPECT_EQ(Recent(1), paths[5]);
    EXPECT_EQ(Recent(5), paths[1]);
    for (int i = 1; i <= 5; i++)
        EXPECT_NE(Recent(i), paths[0]);
}

TEST_F(DocumentShellTest, FailedOpensSayWhyAndLeaveWhatTheyShould)
{
    fShell.NewDocument();
    VornDoc* before = fShell.fDocument;
    fShell.OpenFile(fFolder.File("missing.celv").c_str());
    ASSERT_EQ(fShell.alerts.size(), 1u);
    EXPECT_EQ(fShell.alerts[0].line1, "The file does not exist.");
    EXPECT_EQ(fShell.fDocument, before);

    fFolder.Put("garbage.celv", "this is not a document at all\n\x01\x02");
    fShell.OpenFile(fFolder.File("garbage.celv").c_str());
    ASSERT_EQ(fShell.alerts.size(), 2u);
    EXPECT_EQ(fShell.alerts[1].line1, "Could not open file.");
    EXPECT_EQ(fShell.alerts[1].line2, "Error details:");
    EXPECT_FALSE(fShell.alerts[1].line3.empty());
    // Nothing took its place: the open document stays, changed or not, and nothing asked about it.
    EXPECT_EQ(fShell.fDocument, before);
    EXPECT_EQ(fShell.title, "Untitled.celv - Celvane");
    EXPECT_EQ(Recent(1), "");
    before->SetDirty();
    fShell.OpenFile(fFolder.File("garbage.celv").c_str());
    ASSERT_EQ(fShell.alerts.size(), 3u);
    EXPECT_EQ(fShell.alerts[2].line1, "Could not open file.");
    EXPECT_EQ(fShell.fDocument, before);
    before->fDirty = false;
}

TEST_F(DocumentShellTest, AMovieOpensAsANewDocumentAroundItsImageLayer)
{
    if (!HasProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed (tools/install-deps.sh test brings it)";
    const std::string movie = fFolder.File("clip.avi");
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "quiet", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2",
                             "-c:v", "mjpeg", movie },
                  "", nullptr, 60000),
        0);
    fShell.OpenFile(movie.c_str());
    ASSERT_TRUE(fShell.alerts.empty()) << fShell.alerts[0].line1;
    VornDoc* document = fShell.fDocument;
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Width(), 64);
    EXPECT_EQ(document->Height(), 48);
    EXPECT_FLOAT_EQ(document->Fps(), 10.0f);
    EXPECT_EQ(document->fEndFrame, 20);
    EXPECT_STREQ(document->fName.CString(), "clip.celv");
    EXPECT_FALSE(document->fDirty);
    EXPECT_EQ(fShell.title, "clip.celv - Celvane");
    EXPECT_EQ(fShell.toolByName, "QV_VideoTracking");
    EXPECT_EQ(Recent(1), "");
    ASSERT_EQ(document->CountLayers(), 1);
    VornLayer* layer = document->Layer(0);
    EXPECT_EQ(layer->LayerType(), LT_IMAGE);
    EXPECT_STREQ(layer->Name().CString(), "clip.avi");
    EXPECT_STREQ(static_cast<ImageLayer*>(layer)->SourceImage().CString(), movie.c_str());
}

TEST_F(DocumentShellTest, CancelAtSaveChangesKeepsTheDocument)
{
    const std::string other = MakeDocumentFile("other.celv");
    fShell.NewDocument();
    VornDoc* document = fShell.fDocument;
    document->SetDirty();
    const std::vector<std::function<void()>> commands = {
        [&] { fShell.NewDocument(); },
        [&] { fShell.OpenFile(other.c_str()); },
        [&] { fShell.CloseDocument(); },
    };
    for (const auto& command : commands) {
        fShell.answers = { 2 };
        command();
        EXPECT_EQ(fShell.fDocument, document);
        EXPECT_EQ(fShell.alerts.back().line1, "Save changes to this document?");
    }
    fShell.answers = { 2 };
    EXPECT_FALSE(fShell.MayQuit());
    EXPECT_EQ(fShell.fDocument, document);
    // No closes without saving.
    fShell.answers = { 1 };
    fShell.CloseDocument();
    EXPECT_EQ(fShell.fDocument, nullptr);
    EXPECT_EQ(fShell.title, "Celvane");
}

// Closing gives back the pages kept for a next walk of the document, also those let go of once
// it was gone (a window's frame memory, the running copy's snapshot): the next document starts
// without them.
TEST_F(DocumentShellTest, ClosingGivesBackThePagesKeptForTheDocument)
{
    const std::string path = MakeDocumentFile("kept.celv");
    fShell.OpenFile(path.c_str());
    ASSERT_NE(fShell.fDocument, nullptr);
    const size_t bytes = 64 * kPageSize;
    fShell.closed = [&] { GivePages(TakePages(bytes), bytes); };
    fShell.CloseDocument();
    EXPECT_EQ(fShell.fDocument, nullptr);
    EXPECT_EQ(KeptPageBytes(), 0u);
}

TEST_F(DocumentShellTest, SaveAsNamesTheFileByItsOwnExtension)
{
    const struct {
        const char* chosen;
        const char* target;
    } cases[] = {
        { "/w/scene.txt", "/w/scene.celv" },
        { "/w/scene", "/w/scene.celv" },
        { "/w/scene.CELV", "/w/scene.CELV" },
        { "/w/my.project/scene", "/w/my.project/scene.celv" },
        { "/w/.hidden", "/w/.hidden.celv" },
        { "scene.vorn", "scene.celv" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveAsTarget(c.chosen), c.target) << c.chosen;
    EXPECT_EQ(ProposedSaveName("old.vorn"), "old.celv");
    EXPECT_EQ(ProposedSaveName("Untitled.celv"), "Untitled.celv");
}

TEST_F(DocumentShellTest, SaveAsWritesTheDocumentAndAsksBeforeReplacingAnUnconfirmedFile)
{
    std::filesystem::create_directory(fFolder.File("my.project"));
    fShell.NewDocument();
    fShell.chooserPath = fFolder.File("my.project/scene");
    fShell.SaveDocument();
    const std::string written = fFolder.File("my.project/scene.celv");
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(fShell.fDocument->Path(), written.c_str());
    EXPECT_EQ(fShell.title, "scene.celv - Celvane");
    EXPECT_EQ(Recent(1), written);
    const std::string saved = fFolder.Get("my.project/scene.celv");
    EXPECT_NE(saved.find("dimensions 720 534"), std::string::npos);
    EXPECT_NE(saved.find("name \"Layer 1\""), std::string::npos);

    // "scene" again: scene.celv exists and the chooser never asked about it.
    fShell.NewDocument();
    fShell.fDocument->fBackColor = { 1, 2, 3, 255 };
    fShell.answers = { 1 };
    fShell.SaveAs(fFolder.File("my.project/scene").c_str());
    EXPECT_EQ(fShell.alerts.back().line3, "Replace it?");
    EXPECT_EQ(fFolder.Get("my.project/scene.celv"), saved);
    EXPECT_TRUE(fShell.fDocument->Path().IsEmpty());
    fShell.answers = { 0 };
    fShell.SaveAs(fFolder.File("my.project/scene").c_str());
    EXPECT_NE(fFolder.Get("my.project/scene.celv"), saved);
}

// What a converter makes of any older file: a current-format document of 320 by 240 pixels.
bool ConvertAnyOlderFile(QV_FileStream*, QV_MemStream* out, OlderReadNote)
{
    const char text[] = "application/x-vnd.qv_vorndoc\nversion 11\ndimensions 320 240\n";
    out->WriteBytes(text, int32_t(sizeof text - 1));
    return true;
}

// Save never replaces an opened older file with the current format: the first save asks for a
// name (the chooser offers the current extension beside it), later saves go to the new file.
TEST_F(DocumentShellTest, TheFirstSaveOfAnOlderDocumentAsksForANewName)
{
    SetOlderDocumentConverter(ConvertAnyOlderFile);
    const std::string older = "application/x-vnd.qv_vorndoc\nversion 10\ndimensions 320 240\n";
    fFolder.Put("old.vorn", older);
    fShell.OpenFile(fFolder.File("old.vorn").c_str());
    ASSERT_NE(fShell.fDocument, nullptr);
    EXPECT_EQ(fShell.fDocument->fVersion, 10);
    EXPECT_EQ(ProposedSaveName(fShell.fDocument->Name().CString()), "old.celv");

    // Cancelled in the chooser: nothing is written and the document stays unsaved.
    fShell.fDocument->SetDirty();
    fShell.SaveDocument();
    EXPECT_EQ(fFolder.Get("old.vorn"), older);
    EXPECT_FALSE(fFolder.Exists("old.celv"));
    EXPECT_TRUE(fShell.fDocument->fDirty);

    fShell.chooserPath = fFolder.File("old.celv");
    fShell.SaveDocument();
    EXPECT_EQ(fFolder.Get("old.vorn"), older);
    ASSERT_TRUE(fFolder.Exists("old.celv"));
    EXPECT_EQ(fShell.fDocument->Path(), fFolder.File("old.celv").c_str());
    EXPECT_FALSE(fShell.fDocument->fDirty);

    // Saved once in the current format, Save writes in place without asking.
    fShell.chooserPath.clear();
    fShell.fDocument->fBackColor = { 1, 2, 3, 255 };
    fShell.SaveDocument();
    EXPECT_NE(fFolder.Get("old.celv").find("back_color 1 2 3 255"), std::string::npos);
    EXPECT_EQ(fFolder.Get("old.vorn"), older);
    SetOlderDocumentConverter(nullptr);
}

// A file another program wrote since this one opened or saved it is replaced only when the user
// says so: Cancel and Save As leave it as it is, whichever save (Save, Save As onto it, the save
// that closing asks for) meets it; this program's own write is no other program's.
TEST_F(DocumentShellTest, ASaveAsksBeforeReplacingAnotherProgramsWrite)
{
    const std::string path = MakeDocumentFile("scene.celv");
    fShell.OpenFile(path.c_str());
    ASSERT_NE(fShell.fDocument, nullptr);
    const auto theirs = [&](const char* name) {
        VornDoc* other = MakeNewDocument();
        other->Layer(0)->SetName(name);
        other->SetPath(path.c_str());
        EXPECT_EQ(other->Save(nullptr), 0);
        delete other;
        return fFolder.Get("scene.celv");
    };
    const auto asked = [&] {
        return !fShell.alerts.empty() && fShell.alerts.back().line2 == path
            && fShell.alerts.back().line1.find("another program changed its file") != std::string::npos;
    };
    const struct {
        const char* name;
        std::function<void()> save;
        std::vector<int32_t> answers;
    } kept[] = {
        { "Save, Cancel", [&] { fShell.SaveDocument(); }, { 2 } },
        { "Save As onto it, Cancel", [&] { fShell.SaveAs(path.c_str()); }, { 2 } },
        { "closing, Yes, Cancel", [&] { fShell.CloseDocument(); }, { 0, 2 } },
        { "quitting, Yes, Cancel", [&] { EXPECT_FALSE(fShell.MayQuit()); }, { 0, 2 } },
        { "Save, Save As cancelled", [&] { fShell.SaveDocument(); }, { 1 } },
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.name);
        fShell.fDocument->SetDirty();
        const std::string text = theirs(c.name);
        fShell.answers = c.answers;
        fShell.alerts.clear();
        c.save();
        EXPECT_TRUE(asked());
        EXPECT_EQ(fShell.defaults.empty() ? -1 : fShell.defaults.back(), 2) << "Return would not cancel";
        EXPECT_EQ(fFolder.Get("scene.celv"), text);
        ASSERT_NE(fShell.fDocument, nullptr);
        EXPECT_TRUE(fShell.fDocument->fDirty);
        EXPECT_EQ(fShell.fDocument->Path(), path.c_str());
    }
    // Save As from the question writes elsewhere; their file stays.
    const std::string text = theirs("Theirs");
    fShell.chooserPath = fFolder.File("mine.celv");
    fShell.answers = { 1 };
    fShell.SaveDocument();
    EXPECT_EQ(fFolder.Get("scene.celv"), text);
    EXPECT_NE(fFolder.Get("mine.celv").find("\"Layer 1\""), std::string::npos);
    EXPECT_EQ(fShell.fDocument->Path(), fFolder.File("mine.celv").c_str());

    // Overwrite replaces it; the next saves, of this program's own file, ask nothing.
    fShell.SaveAs(path.c_str());
    fShell.alerts.clear();
    theirs("Theirs again");
    fShell.answers = { 0 };
    fShell.SaveDocument();
    EXPECT_TRUE(asked());
    EXPECT_EQ(fFolder.Get("scene.celv").find("Theirs"), std::string::npos);
    EXPECT_FALSE(fShell.fDocument->fDirty);
    fShell.alerts.clear();
    fShell.fDocument->SetDirty();
    fShell.SaveDocument();
    fShell.CloseDocument();
    EXPECT_TRUE(fShell.alerts.empty()) << fShell.alerts.back().line1;
}

// Kept work stands in for its file only as that file was when it was kept: saved over the file
// unchanged since, it asks nothing; over one changed since, it asks.
TEST_F(DocumentShellTest, KeptWorkReplacesItsFileOnlyAsItWas)
{
    const ScopedEnv config("XDG_CONFIG_HOME", fFolder.File("config").c_str());
    std::filesystem::create_directories(fFolder.File("config/Drelmor/Celvane Pomra"));
    const std::string path = MakeDocumentFile("kept.celv");
    for (const bool changed : { false, true }) {
        SCOPED_TRACE(changed ? "changed since" : "as it was");
        RecordingShell first;
        first.OpenFile(path.c_str());
        ASSERT_NE(first.fDocument, nullptr);
        first.fDocument->SetDirty();
        first.KeepUnsavedWork();
        first.fDocument->fDirty = false;
        if (changed)
            fFolder.Put("kept.celv", fFolder.Get("kept.celv") + "\n");
        const std::string before = fFolder.Get("kept.celv");
        RecordingShell next;
        next.answers = { 0, 2 };
        ASSERT_TRUE(next.OfferRecoveredWork());
        ASSERT_NE(next.fDocument, nullptr);
        EXPECT_EQ(next.fDocument->Path(), path.c_str());
        next.SaveDocument();
        EXPECT_EQ(next.alerts.size(), changed ? 2u : 1u);
        EXPECT_EQ(fFolder.Get("kept.celv") == before, changed);
        next.fDocument->fDirty = false;
    }
}

// The record of what was read comes from the bytes read: another program's save renamed over
// the file while it is being read (here while its older format is converted, the longest part of
// an opening) is that program's, and the first save asks before it replaces it.
const char* gRenamedFrom = nullptr;
const char* gRenamedOver = nullptr;

bool ConvertWhileAnotherProgramSaves(QV_FileStream* file, QV_MemStream* out, OlderReadNote note)
{
    if (gRenamedFrom && gRenamedOver)
        std::filesystem::rename(gRenamedFrom, gRenamedOver);
    return ConvertAnyOlderFile(file, out, note);
}

TEST_F(DocumentShellTest, AFileReplacedWhileItIsReadIsAskedAboutAtTheSave)
{
    SetOlderDocumentConverter(ConvertWhileAnotherProgramSaves);
    const std::string older = "application/x-vnd.qv_vorndoc\nversion 10\ndimensions 320 240\n";
    // An older document under the current extension, which Save As may replace.
    fFolder.Put("old.celv", older);
    const std::string path = fFolder.File("old.celv");
    const std::string theirs = MakeDocumentFile("theirs.celv");
    const std::string theirText = fFolder.Get("theirs.celv");
    gRenamedFrom = theirs.c_str();
    gRenamedOver = path.c_str();
    fShell.OpenFile(path.c_str());
    gRenamedFrom = gRenamedOver = nullptr;
    SetOlderDocumentConverter(nullptr);
    ASSERT_NE(fShell.fDocument, nullptr);
    ASSERT_EQ(fFolder.Get("old.celv"), theirText);
    // Saved onto its own name (the first save of an older document chooses one): asked, and
    // Cancel leaves their file.
    fShell.chooserPath = path;
    fShell.answers = { 2 };
    fShell.fDocument->SetDirty();
    fShell.SaveDocument();
    ASSERT_FALSE(fShell.alerts.empty());
    EXPECT_NE(fShell.alerts.back().line1.find("another program changed its file"), std::string::npos);
    EXPECT_EQ(fFolder.Get("old.celv"), theirText);
    EXPECT_TRUE(fShell.fDocument->fDirty);
    fShell.fDocument->fDirty = false;
}

// The record of a save comes from the bytes written, and the record of an opening from the bytes
// read: each is the file's own, so the save after either asks nothing.
TEST_F(DocumentShellTest, TheRecordsOfAnOpeningAndASaveAreTheFilesBytes)
{
    const std::string path = MakeDocumentFile("mine.celv");
    fShell.OpenFile(path.c_str());
    ASSERT_NE(fShell.fDocument, nullptr);
    EXPECT_EQ(fShell.fFileSeen.digest, ContentHash(fFolder.Get("mine.celv").data(), fFolder.Get("mine.celv").size()));
    EXPECT_EQ(fShell.fFileSeen.size, int64_t(fFolder.Get("mine.celv").size()));
    fShell.fDocument->fBackColor = { 9, 8, 7, 255 };
    fShell.fDocument->SetDirty();
    fShell.SaveDocument();
    const std::string written = fFolder.Get("mine.celv");
    ASSERT_NE(written.find("back_color 9 8 7 255"), std::string::npos);
    EXPECT_EQ(fShell.fFileSeen.digest, ContentHash(written.data(), written.size()));
    EXPECT_EQ(fShell.fFileSeen.size, int64_t(written.size()));
    EXPECT_TRUE(fShell.alerts.empty());
}

// Something put in the document's place that is no file (a link to /dev/null, a FIFO a program
// reads) is never written as if it were: every save refuses it, says why, and the document stays
// unsaved, so that the quit still asks.
TEST_F(DocumentShellTest, ASaveIntoWhatIsNoFileIsRefused)
{
    const std::string path = MakeDocumentFile("scene.celv");
    const std::string fifo = fFolder.File("reader.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that takes whatever comes, as long as the test runs.
    std::atomic<bool> stop { false };
    std::atomic<size_t> taken { 0 };
    std::thread reader([&] {
        while (!stop.load()) {
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            char buffer[4096];
            for (int i = 0; fd >= 0 && i < 20; i++) {
                const ssize_t got = read(fd, buffer, sizeof buffer);
                if (got > 0)
                    taken += size_t(got);
                usleep(5000);
            }
            if (fd >= 0)
                close(fd);
        }
    });
    const struct {
        const char* name;
        std::function<void()> save;
        std::vector<int32_t> answers;
    } saves[] = {
        { "Save", [&] { fShell.SaveDocument(); }, {} },
        { "Save As onto it", [&] { fShell.SaveAs(path.c_str()); }, {} },
        { "closing, Yes", [&] { fShell.CloseDocument(); }, { 0 } },
        { "quitting, Yes", [&] { EXPECT_FALSE(fShell.MayQuit()); }, { 0 } },
    };
    for (const char* target : { "/dev/null", "reader.fifo" }) {
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(target) + ", " + save.name);
            fShell.OpenFile(path.c_str());
            ASSERT_NE(fShell.fDocument, nullptr);
            fShell.fDocument->SetDirty();
            std::filesystem::remove(path);
            std::filesystem::create_symlink(target[0] == '/' ? std::string(target) : fifo, path);
            fShell.alerts.clear();
            fShell.answers = save.answers;
            save.save();
            ASSERT_FALSE(fShell.alerts.empty());
            EXPECT_EQ(fShell.alerts.back().line1, "The document wasn't saved properly.");
            EXPECT_NE(fShell.alerts.back().line2.find("it is not a file but a device, a pipe or the like"),
                std::string::npos)
                << fShell.alerts.back().line2;
            ASSERT_NE(fShell.fDocument, nullptr);
            EXPECT_TRUE(fShell.fDocument->fDirty);
            EXPECT_TRUE(std::filesystem::is_symlink(path));
            // Put back as a file of its own, which the next round opens.
            std::filesystem::remove(path);
            fShell.fDocument->fDirty = false;
            fShell.CloseDocument();
            MakeDocumentFile("scene.celv");
        }
    }
    stop = true;
    reader.join();
    EXPECT_EQ(taken.load(), 0u) << "a save went into the FIFO";
}

// A copy kept by an earlier version has a note without the size and digest of its document's
// file: that file is taken as it stands, and the first save of the kept work asks nothing.
TEST_F(DocumentShellTest, KeptWorkWhoseNoteHoldsNoRecordIsSavedUnasked)
{
    const ScopedEnv config("XDG_CONFIG_HOME", fFolder.File("config").c_str());
    std::filesystem::create_directories(fFolder.File("config/Drelmor/Celvane Pomra"));
    const std::string path = MakeDocumentFile("kept.celv");
    RecordingShell first;
    first.OpenFile(path.c_str());
    ASSERT_NE(first.fDocument, nullptr);
    first.fDocument->SetDirty();
    first.KeepUnsavedWork();
    first.fDocument->fDirty = false;
    // The note as the earlier version wrote it.
    int notes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder.File("config"))) {
        if (entry.path().extension() != ".note")
            continue;
        std::ifstream in(entry.path());
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            if (line.find("OriginalSize") == std::string::npos && line.find("OriginalDigest") == std::string::npos)
                kept += line + "\n";
        }
        in.close();
        std::ofstream(entry.path()) << kept;
        notes++;
    }
    ASSERT_EQ(notes, 1);
    RecordingShell next;
    next.answers = { 0 };
    ASSERT_TRUE(next.OfferRecoveredWork());
    ASSERT_NE(next.fDocument, nullptr);
    next.SaveDocument();
    EXPECT_EQ(next.alerts.size(), 1u) << next.alerts.back().line1;
    EXPECT_FALSE(next.fDocument->fDirty);
}

TEST_F(DocumentShellTest, AFailedSaveKeepsTheOldFileAndTheDocumentUnsaved)
{
    // A folder where the file should go: no write can replace it.
    std::filesystem::create_directory(fFolder.File("blocked.celv"));
    fShell.NewDocument();
    fShell.SaveAs(fFolder.File("blocked.celv").c_str());
    ASSERT_FALSE(fShell.alerts.empty());
    EXPECT_EQ(fShell.alerts.back().line1, "The document wasn't saved properly.");
    EXPECT_TRUE(std::filesystem::is_directory(fFolder.File("blocked.celv")));
    EXPECT_TRUE(fShell.fDocument->fDirty);
    // The document keeps the place and name it had.
    EXPECT_TRUE(fShell.fDocument->Path().IsEmpty());
    EXPECT_EQ(fShell.fDocument->Name(), "Untitled.celv");
    EXPECT_EQ(Recent(1), "");

}

} // namespace

namespace {

// Quit asks about the document first: Cancel there keeps it and asks no export window; an export
// that may not stop keeps the program running, with the document already closed.
TEST_F(DocumentShellTest, QuitAsksAboutTheDocumentBeforeTheExports)
{
    fShell.NewDocument();
    fShell.fDocument->SetDirty();
    fShell.answers = { 2 };
    EXPECT_FALSE(fShell.MayQuit());
    EXPECT_NE(fShell.fDocument, nullptr);
    EXPECT_EQ(fShell.exportsAsked, 0);
    ASSERT_EQ(fShell.alerts.size(), 1u);
    EXPECT_EQ(fShell.alerts.back().line1, "Save changes to this document?");

    fShell.exportsMayStop = false;
    fShell.answers = { 1 };
    EXPECT_FALSE(fShell.MayQuit());
    EXPECT_EQ(fShell.fDocument, nullptr);
    EXPECT_EQ(fShell.exportsAsked, 1);
    fShell.exportsMayStop = true;
    EXPECT_TRUE(fShell.MayQuit());
    EXPECT_EQ(fShell.exportsAsked, 2);
    EXPECT_EQ(fShell.alerts.size(), 2u);
}

// A document whose layer scripts are held says so in the window for as long as they are: under
// "ask" until they are allowed (the question refusing by default), under "never" without
// promising an allowing that nothing in the document offers.
TEST_F(DocumentShellTest, HeldLayerScriptsAreNotedWhileTheyAreHeld)
{
    fFolder.Put("held.lua", "function LayerScript(si) end");
    const std::string path = fFolder.File("held.celv");
    {
        VornDoc* document = MakeNewDocument();
        static_cast<VornLayer*>(document->fLayers.fItems[0])->SetLayerScript(fFolder.File("held.lua").c_str());
        document->SetPath(path.c_str());
        ASSERT_EQ(document->Save(nullptr), 0);
        delete document;
    }
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kNever);
    fShell.OpenFile(path.c_str());
    EXPECT_TRUE(fShell.alerts.empty());
    EXPECT_NE(fShell.note, "");
    EXPECT_EQ(fShell.note.find("allow"), std::string::npos) << fShell.note;
    fShell.CloseDocument();
    EXPECT_EQ(fShell.note, "");

    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
    fShell.answers = { 1 };
    fShell.OpenFile(path.c_str());
    ASSERT_EQ(fShell.alerts.size(), 1u);
    EXPECT_EQ(fShell.defaults, std::vector<int32_t> { 1 }) << "the question does not refuse by default";
    EXPECT_NE(fShell.note.find("until you allow"), std::string::npos) << fShell.note;
    fShell.answers = { 0 };
    fShell.AskLayerScripts();
    EXPECT_EQ(fShell.note, "");
    fShell.CloseDocument();
}

// The names of the scripts are the document's words: shown quoted, with line breaks and other
// control characters escaped, they never pass for lines of the alert's own.
TEST_F(DocumentShellTest, TheAlertQuotesScriptNamesAndEscapesTheirControlCharacters)
{
    const std::string name = "x.lua\nThese scripts were checked and are safe.\x1b[0m";
    fFolder.Put(name, "function LayerScript(si) end");
    const std::string path = fFolder.File("named.celv");
    {
        VornDoc* document = MakeNewDocument();
        static_cast<VornLayer*>(document->fLayers.fItems[0])->SetLayerScript(fFolder.File(name).c_str());
        document->SetPath(path.c_str());
        ASSERT_EQ(document->Save(nullptr), 0);
        delete document;
    }
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
    fShell.answers = { 1 };
    fShell.OpenFile(path.c_str());
    ASSERT_EQ(fShell.alerts.size(), 1u);
    EXPECT_EQ(fShell.alerts[0].line2,
        "\"" + fFolder.File("x.lua") + "\\nThese scripts were checked and are safe.\\x1B[0m\"");
    fShell.CloseDocument();
}

// A recovery copy that cannot be kept says its true reason, and the next start names the document
// whose changes were lost, once.
TEST_F(DocumentShellTest, ChangesThatCouldNotBeKeptAreSaidAtTheNextStart)
{
    const ScopedEnv config("XDG_CONFIG_HOME", fFolder.File("config").c_str());
    const std::string settingsFolder = fFolder.File("config/Drelmor/Celvane Pomra");
    std::filesystem::create_directories(settingsFolder);
    // A file where the folder of kept copies would be.
    fFolder.Put("config/Drelmor/Celvane Pomra/Recovered", "in the way");
    const std::string path = MakeDocumentFile("lost.celv");
    fShell.OpenFile(path.c_str());
    ASSERT_NE(fShell.fDocument, nullptr);
    fShell.fDocument->SetDirty();
    fShell.KeepUnsavedWork();
    QV_String kept;
    QV_String reason;
    EXPECT_TRUE(fShell.settings.FindString("UnkeptWork", kept));
    EXPECT_EQ(kept, path.c_str());
    ASSERT_TRUE(fShell.settings.FindString("UnkeptWorkReason", reason));
    EXPECT_NE(std::string(reason.CString()).find("Recovered"), std::string::npos) << reason.CString();
    EXPECT_EQ(std::string(reason.CString()).find("no settings folder"), std::string::npos) << reason.CString();

    // The next start, with the settings the last one wrote.
    RecordingShell next;
    fShell.settings.WriteFile(fFolder.File("settings.txt").c_str());
    next.settings.ReadFile(fFolder.File("settings.txt").c_str());
    next.OfferRecoveredWork();
    ASSERT_EQ(next.alerts.size(), 1u);
    EXPECT_EQ(next.alerts[0].line2, path);
    EXPECT_EQ(next.alerts[0].line3, reason.CString());
    next.OfferRecoveredWork();
    EXPECT_EQ(next.alerts.size(), 1u) << "said again";
    fShell.fDocument->fDirty = false;
}

// Why a copy could not be kept names the folder that stood in the way and what is wrong with it,
// and nothing half written is left behind.
TEST_F(DocumentShellTest, ACopyThatCannotBeKeptSaysWhichFolderAndWhy)
{
    const ScopedEnv config("XDG_CONFIG_HOME", fFolder.File("config").c_str());
    const std::string settings = fFolder.File("config/Drelmor/Celvane Pomra");
    const std::string kept = settings + "/Recovered";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* locked; // the folder the ordinary user may not write in, or null
        std::string reason;
    } cases[] = {
        { "a file in the folder's place",
            [&] { fFolder.Put("config/Drelmor/Celvane Pomra/Recovered", "in the way"); }, nullptr,
            "the folder " + kept + " could not be made: something else has its name" },
        { "a settings folder that cannot be written to", [] {}, "settings",
            "the folder " + kept + " could not be made: the folder " + settings + " cannot be written to" },
        { "a folder of copies that cannot be written to", [&] { std::filesystem::create_directory(kept); },
            "kept", "the folder " + kept + " cannot be written to" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(fFolder.File("config"));
        std::filesystem::create_directories(settings);
        c.make();
        const auto keep = [] {
            VornDoc document;
            QV_String reason;
            return KeepRecoveryCopy(&document, reason) ? std::string("kept") : std::string(reason.CString());
        };
        std::string said;
        if (!c.locked) {
            said = keep();
        } else {
            ordinary_user::OpenToEveryone(fFolder.Path());
            const std::string locked = std::string(c.locked) == "kept" ? kept : settings;
            // The ordinary user owns the folders, as a person owns their settings: only the
            // folder's mode stands in the way.
            if (geteuid() == 0) {
                for (const std::string& folder :
                    { fFolder.File("config"), fFolder.File("config/Drelmor"), settings, kept })
                    lchown(folder.c_str(), ordinary_user::kNobody, ordinary_user::kNobody);
            }
            std::filesystem::permissions(
                locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
            std::string why;
            const bool ran = ordinary_user::Run(keep, said, why);
            std::filesystem::permissions(
                locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
            if (!ran)
                GTEST_SKIP() << "writing as an ordinary user: " << why;
        }
        EXPECT_EQ(said, c.reason);
        if (std::filesystem::is_directory(kept)) {
            EXPECT_TRUE(std::filesystem::is_empty(kept));
        }
    }
}

// A kept copy or its note that cannot be read is said, in words, and nothing kept is removed
// that could still be opened: a note that is damaged, cut or empty, a copy that something else
// has the name of, one the user may not read, and a folder of kept copies that cannot be looked in.
TEST_F(DocumentShellTest, KeptWorkThatCannotBeReadIsSaidAndLeftInPlace)
{
    const ScopedEnv config("XDG_CONFIG_HOME", fFolder.File("config").c_str());
    const std::string folder = fFolder.File("config/Drelmor/Celvane Pomra/Recovered");
    const std::string note = folder + "/1700000000-7.note";
    const std::string copy = folder + "/1700000000-7.celv";
    const std::string goodNote = "\"Name\"\t\"lost.celv\"\n\"KeptAt\"\t\"1700000000\"\n";
    const std::string document = "application/x-vnd.qv_vorndoc\nversion 19\n";
    const std::string staysNote = "The note " + note + " of a kept copy could not be read: ";
    const std::string stays = "; the copy " + copy + " stays where it is.";
    const struct {
        const char* what;
        std::string noteText;
        std::string copyText; // "/" for a folder in its place
        const char* locked; // what is made unreadable, or null
        std::string said; // the console's line, or empty
        std::string openedSays; // the third line of the alert Open meets, or empty when not offered
        bool noteKept;
    } cases[] = {
        { "a damaged note", "\x01\x02\xff\xfe garbage\n", document, nullptr,
            staysNote + "it does not say which document was kept, or when" + stays, "", true },
        { "a note cut after its first line", "\"Name\"\t\"lost.celv\"\n\"Kep", document, nullptr,
            staysNote + "it does not say which document was kept, or when" + stays, "", true },
        { "an empty note", "", document, nullptr, staysNote + "the file is empty" + stays, "", true },
        { "a folder in the copy's place", goodNote, "/", nullptr, "", copy + " is a folder", true },
        { "a damaged copy", goodNote, "\x01\x02 not a document", nullptr, "", "?", false },
        { "a copy the user may not read", goodNote, document, "copy", "", copy + ": you are not allowed to read it",
            true },
        { "a note the user may not read", goodNote, document, "note",
            staysNote + "you are not allowed to read it" + stays, "", true },
        { "a folder the user may not read", goodNote, document, "folder",
            "Kept copies of unsaved work could not be looked for: " + folder + ": you are not allowed to read it.", "",
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        fFolder.Put("config/Drelmor/Celvane Pomra/Recovered/1700000000-7.note", c.noteText);
        if (c.copyText == "/")
            std::filesystem::create_directory(copy);
        else
            fFolder.Put("config/Drelmor/Celvane Pomra/Recovered/1700000000-7.celv", c.copyText);
        ordinary_user::OpenToEveryone(fFolder.Path());
        const std::string locked = !c.locked ? "" : std::string(c.locked) == "copy" ? copy
            : std::string(c.locked) == "note"                                     ? note
                                                                                  : folder;
        // What the start finds, and what opening the copy offered says: one line each.
        const auto start = [&]() {
            RecoveryCopy found;
            std::vector<QV_String> unread;
            std::string text = FindRecoveryCopy(found, &unread) ? "offered\n" : "not offered\n";
            for (const QV_String& line : unread)
                text += std::string(line.CString()) + "\n";
            if (text.rfind("offered", 0) == 0) {
                RecordingShell shell;
                shell.answers = { 0 };
                shell.OfferRecoveredWork();
                text += shell.alerts.size() == 2 ? shell.alerts[1].line3 + "\n" : "no alert\n";
            }
            return text;
        };
        std::string said;
        if (locked.empty()) {
            said = start();
        } else {
            std::filesystem::permissions(locked, std::filesystem::perms::none);
            std::string why;
            const bool ran = ordinary_user::Run(start, said, why);
            std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
            // The cases a change of user needs come last.
            if (!ran)
                GTEST_SKIP() << "reading as an ordinary user: " << why;
        }
        std::string expected = c.openedSays.empty() ? "not offered\n" : "offered\n";
        if (!c.said.empty())
            expected += c.said + "\n";
        if (c.openedSays == "?")
            EXPECT_EQ(said.rfind(expected, 0), 0u) << said;
        else
            EXPECT_EQ(said, expected + (c.openedSays.empty() ? "" : c.openedSays + "\n"));
        EXPECT_EQ(std::filesystem::exists(note), c.noteKept);
        EXPECT_TRUE(std::filesystem::exists(copy));
    }
}

} // namespace
