// The render window and the batch export window, run on SDL's dummy video driver with their
// worker threads (under the sanitizers in ./test.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/ordinary_user.h"
#include "../support/scoped_env.h"
#include "../lib_vorn/drawing_support.h"
#include "app_prefs.h"
#include "batch_wnd.h"
#include "dialog_hooks.h"
#include "export_formats.h"
#include "export_test_support.h"
#include "group_masks.h"
#include "grouplayer.h"
#include "image_format_registry.h"
#include "interface_fonts.h"
#include "media_presence.h"
#include "anim_wnd.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "plat_beep.h"
#include "qv_alert.h"
#include "qv_button.h"
#include "qv_font.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_text_list.h"
#include "render_wnd.h"
#include "shell_hooks.h"
#include "vorn_wnd.h"
#include "window_test_support.h"

namespace {

int gBeeps = 0;

// Ends whatever alert is up, keeping its words.
class AlertCloser : public QV_Handler {
public:
    void HandleMessage(QV_Message*) override
    {
        for (int32_t i = 0; i < gWindowList.fCount; ++i) {
            auto* alert = dynamic_cast<AlertWnd*>(WindowOfHandle(static_cast<PlatWindow*>(gWindowList.fItems[i])));
            if (alert && alert->fInModal) {
                text += alert->fAlertLayer->fText.CString();
                alert->EndModal(true, 0);
            }
        }
    }
    std::string text;
};

class ExportWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ImageFormatRegistry::Init();
        gQuickTimePresent = true;
        gBeeps = 0;
        PlatSetBeepHook([] { gBeeps++; });
    }
    void TearDown() override
    {
        PlatSetBeepHook(nullptr);
        WindowTest::TearDown();
    }
    // Pumps events until the condition holds or the time is up.
    template <typename Condition> static bool PumpUntil(Condition condition, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            PlatPumpMessageWithin(20);
        }
        return true;
    }
    std::string SaveProject(const char* name, int32_t width, int32_t height, int32_t start, int32_t end)
    {
        std::filesystem::create_directories(fRoot.File(std::string("projects/") + name));
        const std::string path = fRoot.File(std::string("projects/") + name + "/" + name + ".celv");
        VornDoc doc;
        ShapeDocument(doc, width, height, 24, start, end);
        doc.SetPath(path.c_str());
        EXPECT_EQ(doc.Save(nullptr), 0);
        return path;
    }
    static int CountFiles(const std::string& folder, const char* extension)
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().extension() == extension;
        return count;
    }
};

TEST_F(ExportWindowTest, RenderWindowSizesAndCentresTheView)
{
    int32_t w = 0;
    int32_t h = 0;
    RenderWindowClientSize(100, 60, 1280, 1024, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 128);
    RenderWindowClientSize(4000, 3000, 1280, 1024, w, h);
    EXPECT_EQ(w, 1249);
    EXPECT_EQ(h, 961);

    VornDoc doc;
    ShapeDocument(doc, 100, 60, 24, 1, 1);
    RenderLayer layer(&doc, true, 200, 128);
    const QV_Rect frame = layer.fView->FrameInLayer();
    EXPECT_EQ(frame.left, 50);
    EXPECT_EQ(frame.top, 18);
    EXPECT_EQ(frame.right - frame.left + 1, 100);
    EXPECT_EQ(frame.bottom - frame.top + 1, 60);
}

TEST_F(ExportWindowTest, PngKeepsTheTransparencyAndJpegIsFlattened)
{
    VornDoc doc;
    ShapeDocument(doc, 40, 30, 24, 1, 1);
    auto* window = new RenderWnd(&doc, true, nullptr);
    window->Show();
    window->fLayer->fView->DrawDirect();
    ASSERT_TRUE(PumpUntil([&] { return window->fDone; })) << "the render never finished";
    EXPECT_EQ(gBeeps, 1);
    EXPECT_TRUE(window->fLayer->fCopy->IsEnabled());
    const std::string png = fRoot.File("frame.png");
    const std::string jpg = fRoot.File("frame.jpg");
    EXPECT_TRUE(window->SaveImage(PngWriterIndex, png.c_str()));
    EXPECT_TRUE(window->SaveImage(JpegWriterIndex, jpg.c_str()));
    PlatWindowDestroy(window->fHwnd);
    if (!HasProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    RunProgram({ "convert", png, "-format", "%[fx:int(255*p{5,5}.a)]", "info:" }, fRoot.File("a.txt"), nullptr);
    EXPECT_EQ(fRoot.Get("a.txt"), "0");
    RunProgram({ "convert", jpg, "-format", "%[fx:int(255*p{5,5}.r)],%[fx:int(255*p{5,5}.b)]", "info:" },
        fRoot.File("c.txt"), nullptr);
    int r = 0;
    int b = 0;
    ASSERT_EQ(std::sscanf(fRoot.Get("c.txt").c_str(), "%d,%d", &r, &b), 2);
    EXPECT_NEAR(r, 40, 6);
    EXPECT_NEAR(b, 200, 6);
}

// Records the failure instead of showing the alert, which would wait for a user.
class RecordingRenderWnd : public RenderWnd {
public:
    using RenderWnd::RenderWnd;
    void ShowFailure(const char* reason) override { failures.push_back(reason ? reason : ""); }
    std::vector<std::string> failures;
};

TEST_F(ExportWindowTest, AFailedRenderIsToldWithItsReasonAndLeavesSaveAndCopyOff)
{
    VornDoc doc;
    ShapeDocument(doc, 40, 30, 24, 1, 1);
    auto* window = new RecordingRenderWnd(&doc, true, nullptr);
    // Laying the window out may already have started the render. Once that render has ended
    // the view starts afresh without its target image, on which the job stops at its first step.
    RenderView* view = window->fLayer->fView;
    view->StopRender();
    view->fFinished = view->fStopRequested = view->fCompleted = view->fReported = false;
    view->fRenderImage.Free();
    window->Show();
    view->DrawDirect();
    ASSERT_TRUE(PumpUntil([&] { return !window->failures.empty(); })) << "the failure was never told";
    ASSERT_EQ(window->failures.size(), 1u);
    EXPECT_NE(window->failures[0].find("Nothing to render"), std::string::npos) << window->failures[0];
    EXPECT_FALSE(window->fDone);
    EXPECT_FALSE(window->fLayer->fCopy->IsEnabled());
    EXPECT_EQ(gBeeps, 0);
    PlatWindowDestroy(window->fHwnd);
}

TEST_F(ExportWindowTest, ClosingOrEscapeMidRenderStopsWithoutTitleOrBeep)
{
    VornDoc doc;
    ShapeDocument(doc, 1500, 1500, 24, 1, 1);
    for (bool escape : { false, true }) {
        auto* window = new RenderWnd(&doc, true, nullptr);
        window->Show();
        window->fLayer->fView->DrawDirect();
        QV_Wnd::Watch watch(window);
        if (escape) {
            window->fLayer->KeyDown(KEY_ESCAPE, 0);
        } else {
            EXPECT_TRUE(window->QuitRequested());
            PlatWindowDestroy(window->fHwnd);
        }
        EXPECT_TRUE(watch.Gone());
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(gBeeps, 0);
    }
}

// A finished render and one still rendering stay open beside the main window; closing the main
// window takes both with it, the running render stopped first.
TEST_F(ExportWindowTest, ClosingTheMainWindowDestroysItsRenderWindows)
{
    InstallDialogHooks();
    auto* main = new VornWnd("");
    ASSERT_NE(main->fHwnd, nullptr);
    ASSERT_NE(main->fDocument, nullptr);
    VornDoc big;
    ShapeDocument(big, 1500, 1500, 24, 1, 1);
    auto* done = new RenderWnd(main->fDocument, true, main);
    done->Show();
    done->fLayer->fView->DrawDirect();
    ASSERT_TRUE(PumpUntil([&] { return done->fDone; })) << "the render never finished";
    auto* running = new RenderWnd(&big, false, main);
    running->Show();
    running->fLayer->fView->DrawDirect();
    QV_Wnd::Watch doneWatch(done);
    QV_Wnd::Watch runningWatch(running);
    PlatWindowDestroy(main->fHwnd);
    EXPECT_TRUE(doneWatch.Gone());
    EXPECT_TRUE(runningWatch.Gone());
    PumpPending();
    gShellHooks = ShellHooks();
}

TEST_F(ExportWindowTest, BatchRowsStartPauseDeleteAndProgressLabel)
{
    gPrefs.preferredFormat = PngWriterIndex;
    const std::string first = SaveProject("first", 32, 24, 1, 12);
    const std::string second = SaveProject("second", 32, 24, 1, 4);
    const std::string text = fRoot.File("notes.txt");
    std::ofstream(text) << "not a project\n";

    // With the interface's fonts, for the note's lines to be measured.
    CreateInterfaceFonts();
    auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
    EXPECT_FALSE(batch->fStartButton->IsEnabled());
    batch->FileDropped(first.c_str(), 0, 0, 0);
    batch->FileDropped(text.c_str(), 0, 0, 0);
    batch->FileDropped(second.c_str(), 0, 0, 0);
    ASSERT_EQ(batch->fList->CountItems(), 2);
    EXPECT_STREQ(batch->fList->GetItem(0), "first.celv");
    EXPECT_TRUE(batch->fStartButton->IsEnabled());

    batch->PostMessage(kBatchStart);
    batch->PostMessage(kBatchStart);
    EXPECT_STREQ(batch->fStartButton->fLabel.CString(), "Continue");
    // Delete on row 0 of a running batch does nothing; on row 1 it removes the row.
    batch->fList->SetSelItem(0);
    batch->KeyDown(KEY_DELETE, 0);
    EXPECT_EQ(batch->fList->CountItems(), 2);
    batch->fList->SetSelItem(1);
    batch->KeyDown(KEY_DELETE, 0);
    ASSERT_EQ(batch->fList->CountItems(), 1);

    // Frames already on their way to the file writers still land after the pause, later on a
    // busy machine: once the count has held for a second, nothing more comes until Continue.
    const std::string folder = fRoot.File("projects/first");
    int paused = -1;
    for (int held = 0, polls = 0; held < 5 && polls < 300; polls++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int now = CountFiles(folder, ".png");
        held = now == paused ? held + 1 : 0;
        paused = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(CountFiles(folder, ".png"), paused);

    // Added while the batch runs: rendered in turn.
    batch->PostMessage(kBatchStart);
    EXPECT_STREQ(batch->fStartButton->fLabel.CString(), "Pause");
    batch->FileDropped(second.c_str(), 0, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !batch->Running(); })) << "the batch never ended";
    EXPECT_EQ(batch->fList->CountItems(), 0);
    // The emptied list is not all: the window says the batch has finished.
    EXPECT_STREQ(batch->fNote->fLabel.CString(), "Batch export finished: 2 of 2 documents exported, 16 pictures written.");
    // Said whole within the window: every line of the note fits inside it, and the lines fit the
    // note's height.
    const QV_Rect note = batch->fNote->Frame();
    const std::vector<QV_String> lines = batch->fNote->Lines();
    ASSERT_NE(batch->fNote->fFont, nullptr);
    EXPECT_LE(int32_t(lines.size()) * batch->fNote->fFont->LineHeight(), note.bottom - note.top + 1);
    for (const QV_String& line : lines)
        EXPECT_LE(note.left + batch->fNote->fFont->StringWidth(line.CString()), batch->Bounds().right) << line.CString();
    EXPECT_STREQ(batch->fStartButton->fLabel.CString(), "Start");
    EXPECT_FALSE(batch->fStartButton->IsEnabled());
    EXPECT_EQ(CountFiles(folder, ".png"), 12);
    EXPECT_EQ(CountFiles(fRoot.File("projects/second"), ".png"), 4);
    PlatWindowDestroy(batch->fHwnd);
    DeleteInterfaceFonts();

    EXPECT_STREQ(BatchProgressLabel("walk.celv", 6, 1, 10).CString(), "walk.celv - 50%");
    EXPECT_STREQ(BatchProgressLabel("walk.celv", 1, 1, 10).CString(), "walk.celv - 0%");
}

// A batch's SWF movie that lost part of its animation says which file lost what, as the export
// window does; one that lost nothing says nothing.
TEST_F(ExportWindowTest, ABatchSaysWhatItsSwfMoviesLeftOut)
{
    const std::string plain = SaveProject("plain", 32, 24, 1, 2);
    const std::string path = fRoot.File("projects/masked/masked.celv");
    std::filesystem::create_directories(fRoot.File("projects/masked"));
    {
        VornDoc doc;
        ShapeDocument(doc, 32, 24, 24, 1, 2);
        AddMaskedGroup(doc);
        auto* soft = new MeshLayer;
        soft->SetName("Soft");
        AddSquare(soft->fMesh, 0, 0, 0.5f, 0.5f, rgb_color { 0, 200, 0, 255 });
        soft->fBlur.SetValue(0, 0.02f);
        doc.AddLayer(soft);
        doc.SetPath(path.c_str());
        ASSERT_EQ(doc.Save(nullptr), 0);
    }
    gPrefs.preferredFormat = SwfListPosition();
    CreateInterfaceFonts();
    auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
    AlertCloser closer;
    batch->AddTimer(0.05f, &closer, 1);
    batch->FileDropped(plain.c_str(), 0, 0, 0);
    batch->FileDropped(path.c_str(), 0, 0, 0);
    batch->PostMessage(kBatchStart);
    ASSERT_TRUE(PumpUntil([&] { return !batch->Running() && !closer.text.empty(); })) << closer.text;
    // Two movies, whatever their frames.
    EXPECT_STREQ(batch->fNote->fLabel.CString(), "Batch export finished: 2 of 2 documents exported, 2 movies written.");
    const std::string movie = fRoot.File("projects/masked/masked.swf");
    EXPECT_TRUE(std::filesystem::exists(movie));
    const std::string told = "These files were written without all of the animation:\n" + movie
        + ": The SWF movie left out the mask of the group \"Masked\" (it plays unmasked); the blur of the layer "
          "\"Soft\".\n";
    EXPECT_EQ(closer.text, told);
    PlatWindowDestroy(batch->fHwnd);
    DeleteInterfaceFonts();
}

// The export window says what its SWF movie left out once it is written, layer by layer: a
// layer's blur and a 3D layer.
TEST_F(ExportWindowTest, TheExportWindowSaysWhatItsSwfMovieLeftOut)
{
    VornDoc doc;
    ShapeDocument(doc, 32, 24, 24, 1, 2);
    auto* soft = new MeshLayer;
    soft->SetName("Soft");
    AddSquare(soft->fMesh, 0, 0, 0.5f, 0.5f, rgb_color { 0, 200, 0, 255 });
    soft->fBlur.SetValue(0, 0.02f);
    doc.AddLayer(soft);
    auto* cube = new Mesh3DLayer;
    cube->SetName("Cube");
    doc.AddLayer(cube);
    auto* settings = new RenderSettings();
    settings->fFormat = FormatOfListPosition(SwfListPosition());
    settings->fStartFrame = 1;
    settings->fEndFrame = 2;
    settings->fPath = fRoot.File("window.swf").c_str();
    // The written movie is opened with its program: a stand-in notes it.
    std::filesystem::create_directories(fRoot.File("bin"));
    std::ofstream(fRoot.File("bin/xdg-open")) << "#!/bin/sh\necho \"$1\" >> '" << fRoot.File("opened.txt") << "'\n";
    std::filesystem::permissions(fRoot.File("bin/xdg-open"), std::filesystem::perms::owner_all);
    const ScopedEnv path("PATH", (fRoot.File("bin") + ":" + std::getenv("PATH")).c_str());
    CreateInterfaceFonts();
    auto* window = new AnimWnd(&doc, settings, nullptr, 100, 100, 100 + 160, 100 + 140);
    const QV_Wnd::Watch watch(window);
    AlertCloser closer;
    window->AddTimer(0.05f, &closer, 1);
    ASSERT_TRUE(PumpUntil([&] { return !closer.text.empty() && watch.Gone(); })) << closer.text;
    EXPECT_EQ(closer.text,
        "The file was written without all of the animation:\nThe SWF movie left out the blur of the layer \"Soft\"; "
        "the 3D layer \"Cube\" (an SWF movie carries no 3D layers).\n");
    EXPECT_TRUE(std::filesystem::exists(fRoot.File("window.swf")));
    DeleteInterfaceFonts();
}

// A file dropped that cannot join the batch says which and why in the window's note, and the
// list keeps what it held.
TEST_F(ExportWindowTest, FilesThatCannotJoinTheBatchSayWhy)
{
    namespace fs = std::filesystem;
    const std::string project = SaveProject("kept", 32, 24, 1, 4);
    std::ifstream in(project, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(fRoot.File("cut.celv"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(fRoot.File("notes.txt")) << "not a project\n";
    std::ofstream(fRoot.File("empty.celv")) << "";
    std::ofstream(fRoot.File("locked.celv"), std::ios::binary) << whole;
    fs::create_directories(fRoot.File("folder.celv"));
    ordinary_user::OpenToEveryone(fRoot.Path());
    fs::permissions(fRoot.File("locked.celv"), fs::perms::owner_write);

    const std::string added = "Not added to the batch: ";
    const struct {
        const char* file;
        std::string note;
    } cases[] = {
        { "locked.celv", added + fRoot.File("locked.celv") + ": you are not allowed to read it." },
        { "folder.celv", added + fRoot.File("folder.celv") + " is a folder." },
        { "gone.celv", added + fRoot.File("gone.celv") + ": there is no such file." },
        { "empty.celv", added + "Read error at line 1 of \"empty.celv\": the file is empty." },
        { "notes.txt", added + "Bad file header: not (the file \"notes.txt\" is not a document)." },
        // Cut in half: the third line says where the document ends.
        { "cut.celv", added + "Read error at line 15 of \"cut.celv\": the file ends inside the value of \"stereo_separation\"." },
    };
    auto dropEach = [&]() {
        CreateInterfaceFonts();
        auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
        batch->FileDropped(project.c_str(), 0, 0, 0);
        std::string said;
        for (const auto& c : cases) {
            batch->FileDropped(fRoot.File(c.file).c_str(), 0, 0, 0);
            said += std::string(batch->fNote->fLabel.CString()) + "\n";
        }
        said += std::to_string(batch->fList->CountItems());
        PlatWindowDestroy(batch->fHwnd);
        DeleteInterfaceFonts();
        return said;
    };
    std::string expected;
    for (const auto& c : cases)
        expected += c.note + "\n";
    std::string said;
    std::string why;
    const bool ran = ordinary_user::Run(dropEach, said, why);
    fs::permissions(fRoot.File("locked.celv"), fs::perms::owner_read | fs::perms::owner_write);
    if (!ran)
        GTEST_SKIP() << "dropping as an ordinary user: " << why;
    EXPECT_EQ(said, expected + "1");
}

// The end of a batch counts what it wrote in the words of the format: movies, or the pictures of
// a sequence.
TEST_F(ExportWindowTest, ABatchCountsItsFilesInTheWordsOfTheFormat)
{
    const int32_t png = PngWriterIndex;
    const int32_t avi = ExportWriterCount();
    const int32_t swf = FormatOfListPosition(SwfListPosition());
    const struct {
        int32_t exported, tried, files, format;
        const char* said;
    } cases[] = {
        { 2, 2, 16, png, "Batch export finished: 2 of 2 documents exported, 16 pictures written." },
        { 1, 1, 1, png, "Batch export finished: 1 of 1 documents exported, 1 picture written." },
        { 1, 2, 1, swf, "Batch export finished: 1 of 2 documents exported, 1 movie written." },
        { 3, 3, 3, avi, "Batch export finished: 3 of 3 documents exported, 3 movies written." },
        { 0, 1, 0, avi, "Batch export finished: 0 of 1 documents exported, 0 movies written." },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(BatchFinishedNote(c.exported, c.tried, c.files, c.format).CString(), c.said);
}

// The frame fields are the selected project's range, the one it is exported over; with none
// selected they show no range and take none.
TEST_F(ExportWindowTest, TheBatchFrameFieldsShowOnlyTheSelectedProjectsRange)
{
    const std::string project = SaveProject("ranged", 32, 24, 3, 12);
    auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
    EXPECT_STREQ(batch->fStartField->Value(), "");
    EXPECT_STREQ(batch->fEndField->Value(), "");
    EXPECT_FALSE(batch->fStartField->IsEnabled());
    EXPECT_FALSE(batch->fEndField->IsEnabled());
    batch->FileDropped(project.c_str(), 0, 0, 0);
    ASSERT_EQ(batch->fList->SelItem(), 0);
    EXPECT_STREQ(batch->fStartField->Value(), "3");
    EXPECT_STREQ(batch->fEndField->Value(), "12");
    EXPECT_TRUE(batch->fEndField->IsEnabled());
    batch->fEndField->SetValue(7);
    QV_Message entered(kBatchOptionChanged);
    batch->HandleMessage(&entered);
    EXPECT_EQ(batch->fEntries[0]->fSettings.fEndFrame, 7);
    PlatWindowDestroy(batch->fHwnd);
}

// A project whose range starts before 0 is exported from there: its start is taken as typed
// down to that start, and below it the start is taken.
TEST_F(ExportWindowTest, TheBatchStartReachesAProjectsFramesBeforeZero)
{
    const std::string project = SaveProject("early", 32, 24, -10, 12);
    auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
    batch->FileDropped(project.c_str(), 0, 0, 0);
    ASSERT_EQ(batch->fList->SelItem(), 0);
    EXPECT_STREQ(batch->fStartField->Value(), "-10");
    QV_Message entered(kBatchOptionChanged);
    for (const auto& [typed, taken] : { std::pair { -4, -4 }, std::pair { -12, -10 } }) {
        batch->fStartField->SetValue(typed);
        batch->HandleMessage(&entered);
        EXPECT_EQ(batch->fEntries[0]->fSettings.fStartFrame, taken) << typed;
        EXPECT_EQ(batch->fStartField->IntValue(), taken) << typed;
    }
    PlatWindowDestroy(batch->fHwnd);
}

TEST_F(ExportWindowTest, ChangingTheBatchFormatKeepsAFrameTypedButNotEntered)
{
    const std::string project = SaveProject("typed", 32, 24, 1, 12);
    auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
    batch->FileDropped(project.c_str(), 0, 0, 0);
    batch->fList->SetSelItem(0);
    QV_Message selection(kBatchSelection);
    batch->HandleMessage(&selection);
    batch->fEndField->SelectAll();
    batch->fEndField->KeyDown('7', 0);
    QV_Message format(kBatchFormatFirst + PngWriterIndex);
    batch->HandleMessage(&format);
    EXPECT_EQ(batch->fEntries[0]->fSettings.fEndFrame, 7);
    EXPECT_EQ(batch->fEndField->IntValue(), 7);
    PlatWindowDestroy(batch->fHwnd);
}

// Escape first closes an open menu of the batch window, then the window itself.
TEST_F(ExportWindowTest, EscapeClosesTheBatchWindowOnceItsMenuIsShut)
{
    auto* batch = new BatchWnd(nullptr, 100, 100, 499, 399);
    batch->Show();
    batch->fFormatMenu->Popup(batch, 10, 10);
    ASSERT_NE(batch->fFormatMenu->fWindow, nullptr);
    QV_Wnd::Watch watch(batch);
    batch->KeyDown(KEY_ESCAPE, 0);
    ASSERT_FALSE(watch.Gone());
    EXPECT_EQ(batch->fFormatMenu->fWindow, nullptr);
    batch->KeyDown(KEY_ESCAPE, 0);
    EXPECT_TRUE(watch.Gone());
}

} // namespace
