// The main layer's menus and arrangement, checked without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "../core/scratch_folder.h"
#include "app_prefs.h"
#include "command_ids.h"
#include "main_layer.h"
#include "main_layout.h"
#include "proj_dlog.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_text_control.h"
#include "resource_images.h"
#include "status_bar.h"
#include "vorndoc.h"

namespace {

// SplitMenuLabel cuts the last character off as the shortcut, so "NewN" gives "New" and N. A
// trailing space is cut too but means no shortcut, which is how "Save As..." keeps its last dot. A
// lone "-" stays whole, and an empty text gives an empty label.
TEST(MenuLabels, TheLastCharacterIsTheShortcutLetter)
{
    const struct {
        const char* text;
        const char* label;
        char shortcut;
    } cases[] = {
        { "NewN", "New", 'N' },
        { "Save As... ", "Save As...", 0 },
        { "-", "-", 0 },
        { "Timeline[", "Timeline", '[' },
        { "", "", 0 },
    };
    for (const auto& c : cases) {
        QV_String label;
        // Starts at 1, a value no row expects, so the rows with 0 show that the call writes the
        // shortcut even when there is none.
        char shortcut = 1;
        SplitMenuLabel(c.text, label, shortcut);
        EXPECT_EQ(label, c.label) << c.text;
        EXPECT_EQ(shortcut, c.shortcut) << c.text;
    }
}

// Each test lays out files in its own scratch folder and lets BuildLibraryMenu fill a menu and
// fItems from it. The menu holds what the user sees at one level, while fItems.paths collects the
// files of all levels.
class LibraryMenuTest : public ::testing::Test {
protected:
    // The content is no real document or picture, so the expected entries have to come from names
    // and folders alone.
    void Touch(const std::string& name) { fFolder.Put(name, "x"); }
    ScratchFolder fFolder;
    LibraryItems fItems;
};

// Hero.png shares its name with Hero.celv and gets no item, Tree.png has no such document and gets
// one, notes.txt is left out, and the folder Empty makes no sub-menu.
TEST_F(LibraryMenuTest, PicturesBesideTheirDocumentAreThumbnails)
{
    Touch("Hero.celv");
    Touch("Hero.png");
    Touch("Tree.png");
    Touch("notes.txt");
    std::filesystem::create_directory(fFolder.File("Empty"));
    std::filesystem::create_directory(fFolder.File("Props"));
    Touch("Props/Chair.vorn");
    QV_Menu menu("Import");
    BuildLibraryMenu(&menu, fFolder.Path().c_str(), fItems);
    // The paths are those of Hero.celv, Tree.png and Props/Chair.vorn. The last sits inside the
    // sub-menu, so this 3 and the menu's 3 count different things.
    ASSERT_EQ(fItems.paths.size(), 3u);
    EXPECT_EQ(menu.CountItems(), 3); // Hero, Tree and the Props submenu
    // A set, because the order of the items is not part of this test.
    std::set<std::string> items;
    std::string submenu;
    for (int32_t i = 0; i < menu.CountItems(); i++) {
        if (menu.fSubmenus[i])
            submenu = menu.fLabels[i].CString();
        else
            items.insert(menu.fLabels[i].CString());
    }
    EXPECT_EQ(items, (std::set<std::string> { "Hero", "Tree" }));
    EXPECT_EQ(submenu, "Props");
}

TEST_F(LibraryMenuTest, ALinkBackUpTheTreeEnds)
{
    std::filesystem::create_directory(fFolder.File("Sets"));
    Touch("Sets/Street.celv");
    // The link Sets/up points at the folder the walk starts from. Following it without a check
    // would lead to Sets/up/Sets/up and so on, finding Street.celv again on each round.
    std::filesystem::create_directory_symlink(fFolder.Path(), fFolder.File("Sets/up"));
    QV_Menu menu("Import");
    BuildLibraryMenu(&menu, fFolder.Path().c_str(), fItems);
    EXPECT_EQ(fItems.paths.size(), 1u);
}

// The shared starting point of the layout tests: a window of 1000 by 700 with no panel docked.
// Each test switches on the panels it needs and gives their rectangles.
MainLayoutInput Window()
{
    MainLayoutInput in;
    in.width = 1000;
    in.height = 700;
    in.menuBarHeight = 20;
    in.toolBarHeight = 32;
    // Bar edges are the last row taken: 20 + 32 - 1 = 51 here, and 51 + 18 = 69 for topEdge once
    // the status bar is added.
    in.toolBarBottom = 51;
    in.statusBarHeight = 18;
    in.topEdge = 69; // status bar on top
    in.bottomEdge = 700;
    in.titleHeight = 15;
    in.playbackHeight = 24;
    return in;
}

TEST(MainLayout, WithoutPanelsTheCanvasSpansTheWindow)
{
    const MainLayoutInput in = Window();
    const MainLayout layout = ComputeMainLayout(in);
    EXPECT_EQ(layout.canvas.left, 0);
    EXPECT_EQ(layout.canvas.right, 999);
    // One row below topEdge, which is still part of the bars. bottomEdge is the other way round,
    // the first row past the end, so the playback bar ends at 699.
    EXPECT_EQ(layout.canvas.top, 70);
    EXPECT_EQ(layout.playback.bottom, 699);
    EXPECT_EQ(layout.canvas.bottom, layout.playback.top - 1);
    // With no right column the splitter is parked far outside the window.
    EXPECT_EQ(layout.splitter.left, -1000);
}

TEST(MainLayout, TheRightColumnTakesAtLeastThePanelWidth)
{
    MainLayoutInput in = Window();
    in.styleDocked = true;
    in.layersDocked = true;
    in.style = { 0, 0, 199, 255 };
    in.layers = { 0, 0, 179, 300 };
    const MainLayout layout = ComputeMainLayout(in);
    // The panels ask for 200 and 180, and both are widened to the column's 220.
    EXPECT_EQ(RectWidth(layout.layers), 220);
    EXPECT_EQ(RectWidth(layout.style), 220);
    EXPECT_EQ(layout.style.right, 999);
    EXPECT_EQ(layout.style.top, in.topEdge + in.titleHeight + 4);
    EXPECT_EQ(layout.layers.top, layout.style.bottom + in.titleHeight + 4);
    // The column starts at 999 - 219 = 780, the splitter ends at 779 and the canvas at 774, which
    // leaves the five columns 775 to 779 to the splitter.
    EXPECT_EQ(layout.canvas.right, layout.layers.left - 6);
    EXPECT_EQ(layout.splitter.right, layout.layers.left - 1);

    // Without the style panel a narrow docked layers panel keeps its width.
    in.styleDocked = false;
    EXPECT_EQ(RectWidth(ComputeMainLayout(in).layers), 180);
}

TEST(MainLayout, ADockedTimelineSitsOnTheBottomUnderThePlaybackBar)
{
    MainLayoutInput in = Window();
    in.timelineDocked = true;
    in.layersDocked = true;
    in.toolsDocked = true;
    in.timeline = { 0, 0, 255, 199 };
    in.layers = { 0, 0, 219, 300 };
    in.tools = { 0, 0, 99, 299 };
    const MainLayout layout = ComputeMainLayout(in);
    EXPECT_EQ(layout.timeline.bottom, 699);
    EXPECT_EQ(RectHeight(layout.timeline), 200);
    // The layers column takes 220 and the splitter 5, so the timeline and the playback bar are
    // both 775 wide.
    EXPECT_EQ(RectWidth(layout.timeline), 1000 - 220 - 5);
    // The timeline fills rows 500 to 699. Its title of 15 and a gap of 3 lie above it, so the
    // playback bar ends at 500 - 15 - 3 - 1 = 481.
    EXPECT_EQ(layout.playback.bottom, layout.timeline.top - in.titleHeight - 3 - 1);
    EXPECT_EQ(RectWidth(layout.playback), 1000 - 220 - 5);
    EXPECT_EQ(layout.layers.bottom, 699);
    EXPECT_EQ(layout.canvas.left, 100);
    // The timeline leaves room for the tools panel above it.
    EXPECT_EQ(MaxTimelineHeight(in), 700 - 20 - 32 - 18 - 24 - 15 - 3 - 300 - 15 - 3);
    // Asks for a height of 1000; the limit worked out above comes to 270, and the layout cuts the
    // timeline to that.
    in.timeline = { 0, 0, 255, 999 };
    EXPECT_EQ(RectHeight(ComputeMainLayout(in).timeline), MaxTimelineHeight(in));
}

TEST(ProjectSettings, PresetsAndLimits)
{
    EXPECT_EQ(MatchProjectPreset(640, 480), 4304); // VGA, never YouTube
    // One pixel off a preset is no match, and 4301 is the answer for any size here that fits none,
    // 0 by 0 included.
    EXPECT_EQ(MatchProjectPreset(641, 480), 4301);
    EXPECT_EQ(MatchProjectPreset(720, 534), 4302);
    EXPECT_EQ(MatchProjectPreset(0, 0), 4301);

    ProjectValues fine { 640, 480, 24.0f, 1, 240 };
    EXPECT_TRUE(ValidateProjectValues(fine));
    // Whatever a document file holds passes as it is: the sides 1 to 16384, the range from
    // -100000000 to 100000000 (its end 0 or from its start on), the rate 1 to 120.
    for (const ProjectValues held : { ProjectValues { 1920, 1080, 24.0f, 0, 5000 }, ProjectValues { 1, 1, 1.0f, 0, 0 },
             ProjectValues { 16384, 16384, 120.0f, 100000000, 100000000 },
             ProjectValues { 640, 480, 24.0f, -100000000, -5 } }) {
        // Validation corrects its argument in place, so it gets a copy, and held stays as given
        // for the message.
        ProjectValues kept = held;
        EXPECT_TRUE(ValidateProjectValues(kept)) << held.width << " x " << held.height << ", " << held.start << " to "
                                                 << held.end;
    }
    ProjectValues narrow { 0, 480, 24.0f, 1, 240 };
    // A value out of range is corrected and still reported as false, so the first OK is refused
    // and the user sees the new numbers.
    EXPECT_FALSE(ValidateProjectValues(narrow));
    EXPECT_EQ(narrow.width, 1);
    // A second OK applies the clamped values.
    EXPECT_TRUE(ValidateProjectValues(narrow));
    // Every field but the end is beyond a limit. The start is cut to 100000000 first, and the end
    // of 10, now before the start, is raised to the same frame.
    ProjectValues wild { 20000, 17000, 0.0f, 100000001, 10 };
    EXPECT_FALSE(ValidateProjectValues(wild));
    EXPECT_EQ(wild.width, 16384);
    EXPECT_EQ(wild.height, 16384);
    EXPECT_EQ(wild.start, 100000000);
    EXPECT_EQ(wild.end, 100000000);
    EXPECT_FLOAT_EQ(wild.fps, 1.0f);
    // An end of 0 means no fixed end, so it passes although it lies before the start of 50.
    ProjectValues open { 640, 480, 24.0f, 50, 0 };
    EXPECT_TRUE(ValidateProjectValues(open));
}

// OK on the dialog as it opened keeps every value a document file may hold, each at its edge of
// the reader's ranges too.
TEST(ProjectSettings, AnUntouchedOkKeepsWhatTheDocumentHolds)
{
    // The rows take both ends of the size and frame ranges, an end of 0, and separations both
    // automatic (-1) and set by hand.
    const struct {
        int32_t width, height, start, end;
        float stereo;
    } kDocuments[] = { { 1920, 1080, 0, 5000, -1.0f }, { 1, 1, -100000000, 0, 0.25f },
        { 16384, 16384, 100000000, 100000000, -1.0f }, { 640, 480, -40, -5, 0.5f } };
    for (const auto& held : kDocuments) {
        SCOPED_TRACE(std::to_string(held.width) + " x " + std::to_string(held.height) + ", "
            + std::to_string(held.start) + " to " + std::to_string(held.end));
        VornDoc doc;
        ASSERT_TRUE(doc.SetShape(held.width, held.height));
        doc.SetStartFrame(held.start);
        doc.SetEndFrame(held.end);
        doc.fStereoSeparation = held.stereo;
        ProjDlog dialog(&doc, nullptr);
        // The dialog's cycle: false fills the fields from the document, OnValidate checks them,
        // and true writes them back. Validating before the fields are filled would check something
        // other than the document.
        dialog.ExchangeData(false);
        EXPECT_TRUE(dialog.OnValidate());
        dialog.ExchangeData(true);
        EXPECT_EQ(doc.Width(), held.width);
        EXPECT_EQ(doc.Height(), held.height);
        EXPECT_EQ(doc.StartFrame(), held.start);
        // Compares the stored field, so the row with an end of 0 must still hold 0 itself.
        EXPECT_EQ(doc.fEndFrame, held.end);
        EXPECT_EQ(doc.fStereoSeparation, held.stereo);
    }
    // Another size sets the separation back to the automatic one.
    VornDoc doc;
    ASSERT_TRUE(doc.SetShape(640, 480));
    doc.fStereoSeparation = 0.5f;
    ProjDlog dialog(&doc, nullptr);
    dialog.ExchangeData(false);
    // Only the width is typed; the height stays 480, and one changed side is enough to drop the
    // separation of 0.5.
    dialog.fWidth->SetValue("1920");
    ASSERT_TRUE(dialog.OnValidate());
    dialog.ExchangeData(true);
    EXPECT_EQ(doc.Width(), 1920);
    EXPECT_EQ(doc.fStereoSeparation, -1.0f);
}

// The rate field shows four decimals at most: OK with the field as it was shown keeps the
// document's own rate, and a rate typed there is taken as typed.
TEST(ProjectSettings, OkWithTheRateAsShownKeepsTheDocumentsRate)
{
    // The first three rates do not survive four decimals: 24000/1001 is about 23.976024 and would
    // come back as 23.976, and 14.99999 would come back as 15. The last two do survive.
    for (const float fps : { 24000.0f / 1001.0f, 30000.0f / 1001.0f, 14.99999f, 12.5f, 24.0f }) {
        SCOPED_TRACE(fps);
        VornDoc doc;
        ASSERT_TRUE(doc.SetShape(640, 480));
        ASSERT_TRUE(doc.SetFps(fps));
        ProjDlog dialog(&doc, nullptr);
        dialog.ExchangeData(false);
        ASSERT_TRUE(dialog.OnValidate());
        dialog.ExchangeData(true);
        EXPECT_EQ(doc.Fps(), fps);

        dialog.ExchangeData(false);
        // For the first rate the typed number is less than 0.0001 from the document's own, and it
        // must replace it all the same.
        dialog.fFps->SetValue("23.976");
        ASSERT_TRUE(dialog.OnValidate());
        dialog.ExchangeData(true);
        EXPECT_EQ(doc.Fps(), 23.976f);
    }
}

TEST(ProjectSettings, RestoreDefaultsSetsTheNewDocumentValues)
{
    ResetPreferences();
    gPrefs.projWidth = 100;
    gPrefs.projFps = 10;
    RestoreProjectDefaults();
    EXPECT_EQ(gPrefs.projWidth, 720);
    EXPECT_EQ(gPrefs.projHeight, 534);
    EXPECT_FLOAT_EQ(gPrefs.projFps, 24.0f);
    // ResetPreferences leaves 0.05 here, so this value can only come from RestoreProjectDefaults.
    EXPECT_EQ(gPrefs.projDofBlur, 0.02247191f);
    // gPrefs is global; the reset keeps these values from reaching later tests.
    ResetPreferences();
}

// Builds main layers with no window. Each test makes its layer in its own body, so the preferences
// and user settings have to be in place first, and the layer is gone before fApp.
class MainLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        ResetPreferences();
    }
    void TearDown() override { gMissingImageWarning = fWarning; }
    void (*fWarning)(const char*) = nullptr;
    QV_App fApp;
};

TEST_F(MainLayerTest, OpenRecentShowsTheStoredFileNames)
{
    // Stored before the layer is made, since nothing afterwards tells the layer to read the recent
    // files.
    fApp.fUserSettings.AddString("RecentFile1", "/home/someone/films/scene.celv");
    MainLayer layer(nullptr, 0, 0, 999, 699);
    EXPECT_EQ(layer.fRecentMenu->ItemLabel(CMD_RECENT_FIRST), "scene.celv");
    EXPECT_TRUE(layer.fRecentMenu->IsEnabled(CMD_RECENT_FIRST));
    // With one file stored, the remaining places show a bare "-" and cannot be chosen.
    for (int32_t id = 3301; id <= CMD_RECENT_LAST; id++) {
        EXPECT_EQ(layer.fRecentMenu->ItemLabel(id), "-");
        EXPECT_FALSE(layer.fRecentMenu->IsEnabled(id));
    }
    EXPECT_EQ(layer.fFileMenu->ItemLabel(CMD_SAVE_AS), "Save As...");
    EXPECT_EQ(layer.fEndFrame, 1);
    // Detached: the playback controls are off.
    EXPECT_FALSE(layer.fPlaybackButton[3]->IsEnabled());
}

TEST_F(MainLayerTest, TheStatusBarFollowsItsPreference)
{
    {
        // The inner scope ends this layer before the preference changes; the second layer is built
        // new to take up the other setting.
        MainLayer top(nullptr, 0, 0, 999, 699);
        EXPECT_EQ(top.fStatusBar->Frame().top, top.fToolBar->Frame().bottom + 1);
        EXPECT_EQ(top.fPlaybackBar->Frame().bottom, 699);
    }
    gPrefs.topStatusBar = false;
    MainLayer bottom(nullptr, 0, 0, 999, 699);
    EXPECT_EQ(bottom.fStatusBar->Frame().bottom, 699);
    // With the status bar at the bottom, the playback bar gives up the last rows and ends directly
    // above it.
    EXPECT_EQ(bottom.fPlaybackBar->Frame().bottom, bottom.fStatusBar->Frame().top - 1);
}

// The window tells the layer its new size before it sets the frame: the row of playback controls
// is centred for the size it gets, stays whole in its bar, and comes back when the window grows.
TEST_F(MainLayerTest, ThePlaybackRowFollowsEveryWindowSize)
{
    MainLayer layer(nullptr, 0, 0, 1263, 999);
    // Measured and not written as a number, so the checks hold for any row that fits the widths
    // below.
    const int32_t row = RectWidth(layer.fPlaybackButtons->Frame());
    // The widths shrink, grow, shrink further and grow again, so a place left over from an earlier
    // size would show. At row + 2 the row just fits: left is 1 and right is row, which is exactly
    // width - 2.
    for (int32_t width : { 1000, 1264, 600, row + 2, 1264 }) {
        const QV_Rect frame = layer.Frame();
        // The layer's own frame is still the old one during this call, so the row can only be
        // centred from the new width passed in.
        layer.FrameResized(RectWidth(frame), RectHeight(frame), width, 700);
        layer.ResizeTo(width, 700);
        const QV_Rect placed = layer.fPlaybackButtons->Frame();
        EXPECT_EQ(RectWidth(layer.fPlaybackBar->Frame()), width);
        EXPECT_EQ(placed.left, std::max(1, (width - row) / 2)) << width;
        EXPECT_LE(placed.right, width - 2) << width;
    }
}

} // namespace
