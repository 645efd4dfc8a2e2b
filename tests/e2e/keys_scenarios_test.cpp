// The keyboard in the real program: arrows step, a space tap plays, Escape stops; the Edit menu
// without a document; an older document opened, stepped and saved in the current format.
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "keyed_document.h"

namespace {

class KeysScenarios : public KeyedDocumentSession {
protected:
    // The frame typed into the playback bar's frame field and taken with Return.
    void EnterFrame(const std::string& typed);
    // The rows (screen y) of the black pixels of the box: the text of enabled menu items.
    std::vector<int> BlackRows(const std::string& shot, const ScreenBox& box)
    {
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x)
                           + "+" + std::to_string(box.y),
                       "+repage", "txt:-" },
            fRoot.File("menu.txt"), nullptr);
        std::vector<int> rows;
        std::istringstream lines(fRoot.Get("menu.txt"));
        for (std::string line; std::getline(lines, line);) {
            const size_t comma = line.find(',');
            if (line.find("#000000") == std::string::npos || comma == std::string::npos)
                continue;
            rows.push_back(box.y + std::atoi(line.c_str() + comma + 1));
        }
        return rows;
    }
    // The keyed document opened and its frame 0 shown; the window's box.
    void OpenKeyed(ScreenBox& window)
    {
        const std::string fixture = MakeFixture();
        Start({ fixture });
        ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
        ASSERT_TRUE(WindowBox(kKeys, window));
        ASSERT_EQ(MarkerSettlesAt(0, window, "start"), 0);
    }
    // The canvas's middle as a picture of its own.
    std::string CanvasCrop(const std::string& shot, const ScreenBox& window, const std::string& name)
    {
        const std::string crop = fRoot.File(name + ".png");
        RunProgram({ "convert", shot, "-crop",
                       "400x300+" + std::to_string(window.x + window.width / 2 - 300) + "+"
                           + std::to_string(window.y + 200),
                       "+repage", "png:" + crop },
            "", nullptr);
        return crop;
    }
    // Rows of the layers panel's selection colour in the column.
    int SelectedRows(const std::string& shot, const ScreenBox& box)
    {
        const std::string out = fRoot.File("bands.txt");
        RunProgram({ "sh", "-c",
                       "convert '" + shot + "' -crop " + std::to_string(box.width) + "x" + std::to_string(box.height)
                           + "+" + std::to_string(box.x) + "+" + std::to_string(box.y)
                           + " +repage -fill black +opaque 'rgb(114,121,184)' -fill white -opaque 'rgb(114,121,184)'"
                           + " -colorspace gray -scale 1x! -threshold 50% txt:- > '" + out + "'" },
            "", nullptr);
        int bands = 0;
        bool inBand = false;
        std::istringstream rows(fRoot.Get("bands.txt"));
        for (std::string row; std::getline(rows, row);) {
            if (row.empty() || row[0] == '#')
                continue;
            const bool on = row.find("white") != std::string::npos || row.find("#FFFFFF") != std::string::npos;
            if (on && !inBand)
                bands++;
            inBand = on;
        }
        return bands;
    }
    long Differing(const std::string& a, const std::string& b)
    {
        const std::string count = fRoot.File("count.txt");
        RunProgram({ "sh", "-c", "compare -metric AE '" + a + "' '" + b + "' null: 2>'" + count + "'" }, "", nullptr);
        return std::atol(fRoot.Get("count.txt").c_str());
    }
    // Screenshots until two in a row show the marker at the same frame and the same canvas: the
    // playback has stopped. The two screenshots in a and b.
    void UntilStill(const ScreenBox& window, std::string& a, std::string& b)
    {
        int shots = 0;
        b = ShotWhen("still", [&](const std::string& shot) {
            const std::string name = "still-" + std::to_string(shots++ % 2);
            std::filesystem::copy_file(shot, fRoot.File(name + ".png"), std::filesystem::copy_options::overwrite_existing);
            const bool same = !a.empty() && FrameAtMarker(a, window) == FrameAtMarker(shot, window)
                && Differing(CanvasCrop(a, window, "still-a"), CanvasCrop(shot, window, "still-b")) == 0;
            if (!same)
                a = fRoot.File(name + ".png");
            return same;
        });
    }
};

// Right shows frame 1, Shift+Right the end frame; a space tap plays (the marker moves and the
// canvas changes); Escape stops.
TEST_F(KeysScenarios, ArrowsStepAndASpaceTapPlays)
{
    ScreenBox window;
    ASSERT_NO_FATAL_FAILURE(OpenKeyed(window));
    KeysTo(kKeys, "Right");
    EXPECT_EQ(MarkerSettlesAt(1, window, "right"), 1);
    KeysTo(kKeys, "shift+Right");
    EXPECT_EQ(MarkerSettlesAt(24, window, "end"), 24);
    KeysTo(kKeys, "shift+Left");
    EXPECT_EQ(MarkerSettlesAt(0, window, "rewound"), 0);

    KeysTo(kKeys, "space");
    std::set<int> frames;
    std::string first;
    bool canvasChanged = false;
    int shots = 0;
    ShotWhen("playing", [&](const std::string& shot) {
        frames.insert(FrameAtMarker(shot, window));
        const std::string crop = CanvasCrop(shot, window, "canvas" + std::to_string(shots++));
        if (first.empty())
            first = crop;
        else if (Differing(first, crop) > 20)
            canvasChanged = true;
        return frames.size() >= 3 && canvasChanged;
    });
    EXPECT_GE(frames.size(), 3u) << "the marker stays where it is";
    EXPECT_TRUE(canvasChanged);

    KeysTo(kKeys, "Escape");
    std::string a, b;
    UntilStill(window, a, b);
    EXPECT_EQ(FrameAtMarker(a, window), FrameAtMarker(b, window));
    EXPECT_EQ(Differing(CanvasCrop(a, window, "still-a"), CanvasCrop(b, window, "still-b")), 0);
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// The playback bar of a new window (window coordinates): its buttons and the frame field.
constexpr int kBarY = 747;
constexpr int kRewindX = 401;
constexpr int kStepBackX = 422;
constexpr int kPlayX = 443;
constexpr int kStepForwardX = 463;
constexpr int kJumpToEndX = 484;
constexpr int kFrameFieldX = 602;

void KeysScenarios::EnterFrame(const std::string& typed)
{
    ClickIn(kKeys, kFrameFieldX, kBarY);
    KeysTo(kKeys, "ctrl+a");
    // xdotool would take a leading minus for an option of its own.
    if (typed[0] == '-')
        KeysTo(kKeys, "minus");
    TypeTo(kKeys, typed[0] == '-' ? typed.substr(1) : typed);
    KeysTo(kKeys, "Return");
}
// The line through the timeline's ruler.
constexpr int kRulerY = 806;

// The Play button plays and stops; Ctrl+click and Ctrl+right-click on the ruler hold playback
// between them.
TEST_F(KeysScenarios, PlayButtonAndPlayRange)
{
    ScreenBox window;
    ASSERT_NO_FATAL_FAILURE(OpenKeyed(window));

    ClickIn(kKeys, kPlayX, kBarY);
    std::set<int> frames;
    const std::string a = Screenshot("playing-a");
    const std::string b = ShotWhen("playing-b", [&](const std::string& shot) {
        return FrameAtMarker(shot, window) != FrameAtMarker(a, window)
            && Differing(CanvasCrop(a, window, "play-a"), CanvasCrop(shot, window, "play-b")) > 20;
    });
    frames.insert(FrameAtMarker(a, window));
    frames.insert(FrameAtMarker(b, window));
    EXPECT_GT(Differing(CanvasCrop(a, window, "play-a"), CanvasCrop(b, window, "play-b")), 20);
    EXPECT_EQ(frames.size(), 2u) << "the marker moves";
    ClickIn(kKeys, kPlayX, kBarY);
    std::string c, d;
    UntilStill(window, c, d);
    EXPECT_EQ(FrameAtMarker(c, window), FrameAtMarker(d, window));
    EXPECT_EQ(Differing(CanvasCrop(c, window, "still-a"), CanvasCrop(d, window, "still-b")), 0);

    auto rulerClick = [&](int frame, const char* button) {
        Mouse({ "mousemove", std::to_string(window.x + kTimelineFrame0X + 8 * frame), std::to_string(window.y + kRulerY),
            "keydown", "ctrl", "click", button, "keyup", "ctrl" });
    };
    rulerClick(5, "1");
    rulerClick(10, "3");
    ClickIn(kKeys, kPlayX, kBarY);
    // The range is played over and over: a few looks, two frames at least, all within it. Until
    // the first tick the marker may still stand where playback stopped, outside the range.
    const int stoppedAt = FrameAtMarker(d, window);
    bool moved = false;
    std::set<int> ranged;
    int looks = 0;
    ShotWhen("ranged", [&](const std::string& shot) {
        const int frame = FrameAtMarker(shot, window);
        moved = moved || (frame >= 0 && frame != stoppedAt);
        if (moved && frame >= 0)
            ranged.insert(frame);
        return ++looks >= 7 && ranged.size() >= 2;
    });
    ClickIn(kKeys, kPlayX, kBarY);
    ASSERT_GE(ranged.size(), 2u);
    EXPECT_GE(*ranged.begin(), 5);
    EXPECT_LE(*ranged.rbegin(), 10);
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// The frame field takes every frame a document may reach, 0 .. 100000000, and clamps beyond; Step Forward and Jump To End move the frame.
TEST_F(KeysScenarios, FrameFieldAndStepButtons)
{
    ScreenBox window;
    ASSERT_NO_FATAL_FAILURE(OpenKeyed(window));
    const ScreenBox field { window.x + kFrameFieldX - 50, window.y + kBarY - 8, 100, 16 };
    const std::string atZero = Screenshot("zero");
    const ScreenBox status { window.x + window.width - 200, window.y + 50, 195, 16 };
    const ScreenBox said { window.x + 5, window.y + 50, 400, 16 };
    EnterFrame("100000000");
    // The field shows the digits as they are typed: the status bar's frame tells the Return taken.
    const std::string typedLast = ShotWhen("typed-last", [&](const std::string& shot) {
        return BoxDiffers(atZero, shot, field) > 0 && BoxDiffers(atZero, shot, status) > 0;
    });
    EXPECT_GT(BoxDiffers(atZero, typedLast, field), 0);
    EXPECT_GT(BoxDiffers(atZero, typedLast, status), 0);
    // One more shows as the last does, in the field and in the status bar's frame (once the
    // Return is taken), and the status bar's left side says the frame was out of reach.
    EnterFrame("100000001");
    const std::string typedBeyond = ShotWhen("typed-beyond", [&](const std::string& shot) {
        return BoxDiffers(typedLast, shot, field) == 0 && BoxDiffers(typedLast, shot, status) == 0
            && BoxDiffers(typedLast, shot, said) > 0;
    });
    EXPECT_EQ(BoxDiffers(typedLast, typedBeyond, field), 0);
    EXPECT_EQ(BoxDiffers(typedLast, typedBeyond, status), 0);
    EXPECT_GT(BoxDiffers(typedLast, typedBeyond, said), 0);
    EnterFrame("-4");
    const std::string typedMinus
        = ShotWhen("typed-4", [&](const std::string& shot) { return BoxDiffers(atZero, shot, field) == 0; });
    EXPECT_EQ(BoxDiffers(atZero, typedMinus, field), 0);
    EXPECT_EQ(MarkerSettlesAt(0, window, "clamped"), 0);

    ClickIn(kKeys, kStepForwardX, kBarY);
    EXPECT_EQ(MarkerSettlesAt(1, window, "stepped"), 1);
    ClickIn(kKeys, kJumpToEndX, kBarY);
    EXPECT_EQ(MarkerSettlesAt(24, window, "end"), 24);
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// In a document whose range runs from -10 the frame field reaches those frames: -5 is taken
// as it is, with nothing said; -50, before the start, is taken as -10 and said.
TEST_F(KeysScenarios, TheFrameFieldReachesARangeThatStartsBeforeZero)
{
    const std::string fixture = MakeFixture();
    std::string text = fRoot.Get("keys.celv");
    ReplaceLine(text, "frame_range ", "frame_range -10 100");
    std::ofstream(fixture) << text;
    Start({ fixture });
    ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kKeys, window));
    const ScreenBox field { window.x + kFrameFieldX - 50, window.y + kBarY - 8, 100, 16 };
    const ScreenBox status { window.x + window.width - 200, window.y + 50, 195, 16 };
    const ScreenBox said { window.x + 5, window.y + 50, 400, 16 };
    EnterFrame("7");
    ASSERT_EQ(MarkerSettlesAt(7, window, "seven"), 7);
    const std::string atSeven = SteadyShot("seven-steady", status);
    // The status bar's frame tells the Return taken; the field shows the frame taken.
    EnterFrame("-5");
    const std::string early = ShotWhen("minus-5", [&](const std::string& shot) {
        return BoxDiffers(atSeven, shot, field) > 0 && BoxDiffers(atSeven, shot, status) > 0;
    });
    EXPECT_GT(BoxDiffers(atSeven, early, status), 0) << "the Return was not taken";
    EXPECT_EQ(BoxDiffers(atSeven, early, said), 0) << "-5 was said to be out of reach";
    EnterFrame("-50");
    const std::string beyond = ShotWhen("minus-50", [&](const std::string& shot) {
        return BoxDiffers(early, shot, said) > 0 && BoxDiffers(early, shot, status) > 0;
    });
    EXPECT_GT(BoxDiffers(early, beyond, said), 0) << "-50 was taken silently";
    EXPECT_GT(BoxDiffers(early, beyond, field), 0) << "-50 was taken as -5";
    // -10 as typed shows what -50 was taken as.
    EnterFrame("-10");
    const std::string start = ShotWhen("minus-10", [&](const std::string& shot) {
        return BoxDiffers(beyond, shot, field) == 0 && BoxDiffers(beyond, shot, status) == 0;
    });
    EXPECT_EQ(BoxDiffers(beyond, start, field), 0);
    EXPECT_EQ(BoxDiffers(beyond, start, status), 0);
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// In a document whose range runs from -10, Rewind and Step Back (the buttons and their keys) go
// back to -10 and no further. The frame shown is judged by the frame field and the status bar's
// frame, as they show -10 when it is typed.
TEST_F(KeysScenarios, RewindAndStepBackReachARangeThatStartsBeforeZero)
{
    const std::string fixture = MakeFixture();
    std::string text = fRoot.Get("keys.celv");
    ReplaceLine(text, "frame_range ", "frame_range -10 100");
    std::ofstream(fixture) << text;
    Start({ fixture });
    ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kKeys, window));
    const ScreenBox field { window.x + kFrameFieldX - 50, window.y + kBarY - 8, 100, 16 };
    const ScreenBox status { window.x + window.width - 200, window.y + 50, 195, 16 };
    EnterFrame("12");
    ASSERT_EQ(MarkerSettlesAt(12, window, "twelve"), 12);
    const std::string atTwelve = SteadyShot("twelve-steady", status);
    EnterFrame("-10");
    ShotWhen("typed-start", [&](const std::string& shot) { return BoxDiffers(atTwelve, shot, status) > 0; });
    const std::string atStart = SteadyShot("start-steady", status);
    ASSERT_GT(BoxDiffers(atTwelve, atStart, status), 0) << "-10 was not taken";
    // Shows the frame the start shows, in the field and the status bar.
    auto showsStart = [&](const std::string& name) {
        const std::string shot = ShotWhen(name, [&](const std::string& seen) {
            return BoxDiffers(atStart, seen, field) == 0 && BoxDiffers(atStart, seen, status) == 0;
        });
        return BoxDiffers(atStart, shot, field) + BoxDiffers(atStart, shot, status);
    };

    const struct {
        const char* name;
        int x;
        const char* keys;
    } rewinds[] = { { "rewind-button", kRewindX, nullptr }, { "rewind-key", 0, "shift+Left" } };
    for (const auto& r : rewinds) {
        EnterFrame("12");
        // The timeline has shown -10 and begins there since: frame 12 stands 22 frames on.
        ASSERT_EQ(MarkerSettlesAt(22, window, std::string(r.name) + "-from"), 22);
        if (r.keys)
            KeysTo(kKeys, r.keys);
        else
            ClickIn(kKeys, r.x, kBarY);
        EXPECT_EQ(showsStart(r.name), 0) << r.name << " did not reach -10";
    }

    // One step forward leaves the start; a step back, by the button or the key, comes back to
    // it, and a further step back stays there.
    const struct {
        const char* name;
        bool key;
    } backs[] = { { "back-button", false }, { "back-key", true } };
    for (const auto& b : backs) {
        ClickIn(kKeys, kStepForwardX, kBarY);
        const std::string ahead = ShotWhen(std::string(b.name) + "-ahead",
            [&](const std::string& shot) { return BoxDiffers(atStart, shot, status) > 0; });
        ASSERT_GT(BoxDiffers(atStart, ahead, status), 0) << "Step Forward did not leave -10";
        for (int i = 0; i < 2; i++) {
            if (b.key)
                KeysTo(kKeys, "Left");
            else
                ClickIn(kKeys, kStepBackX, kBarY);
            EXPECT_EQ(showsStart(std::string(b.name) + std::to_string(i)), 0) << b.name << " " << i;
        }
    }
    EXPECT_EQ(BoxDiffers(atStart, SteadyShot("stays", status), status), 0) << "a step back went before -10";
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// A triple-click in the frame field selects its text, so the digits typed next replace it (12
// becomes 7, not 127).
TEST_F(KeysScenarios, ATripleClickInTheFrameFieldSelectsItsText)
{
    ScreenBox window;
    ASSERT_NO_FATAL_FAILURE(OpenKeyed(window));
    ClickIn(kKeys, kFrameFieldX, kBarY);
    KeysTo(kKeys, "ctrl+a");
    TypeTo(kKeys, "12");
    KeysTo(kKeys, "Return");
    ASSERT_EQ(MarkerSettlesAt(12, window, "twelve"), 12);

    PointerTo(window.x + kFrameFieldX, window.y + kBarY);
    ClickHere("1", 3, 40);
    TypeTo(kKeys, "7");
    KeysTo(kKeys, "Return");
    EXPECT_EQ(MarkerSettlesAt(7, window, "seven"), 7);
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// Without a document every Edit item but Preferences is disabled: only its row keeps black
// text.
TEST_F(KeysScenarios, WithoutADocumentOnlyPreferencesIsLeftInEdit)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const ScreenBox menu { window.x + 47, window.y + 17, 200, 205 };
    // Opened as a person would: once the window holds still, and seen open before it is judged.
    int x = 0, y = 0, line = 0;
    OpenMenu(window, 1, 0, x, y, line);
    std::vector<int> rows;
    // The menu opens with its items; all of them enabled reach down to Preferences.
    ShotWhen("edit-with-document", [&](const std::string& shot) {
        rows = BlackRows(shot, menu);
        return !rows.empty() && rows.back() - rows.front() > 100;
    });
    ASSERT_FALSE(rows.empty()) << "the Edit menu did not open";
    EXPECT_GT(rows.back() - rows.front(), 100) << "enabled items above Preferences";
    // A click on its title closes the menu.
    ClickIn(kUntitled, 59, 9);

    KeysTo(kUntitled, "ctrl+w");
    ASSERT_TRUE(WaitForTitle("Celvane")) << Output();
    ScreenBox empty;
    ASSERT_TRUE(WindowBox("Celvane", empty));
    OpenMenu(empty, 1, 0, x, y, line);
    ShotWhen("edit-without-document", [&](const std::string& shot) { return !(rows = BlackRows(shot, menu)).empty(); });
    ASSERT_FALSE(rows.empty()) << "the Edit menu did not open";
    EXPECT_LT(rows.back() - rows.front(), 16) << "more than the Preferences row is enabled";
    EXPECT_GT(rows.front(), menu.y + 150) << "the enabled row is not the last one";
    ClickIn("Celvane", 59, 9);
    EXPECT_EQ(Quit("Celvane"), 0) << Output();
}

// A document of the older generation: a red, outlined triangle whose layer moves half a unit
// right from frame 0 to frame 24.
const char* kOlderTriangle = R"(application/x-vnd.qv_vorndoc
version 10
dimensions 320 240
fps 24
back_color 255 255 255 255
noise_grain 0
allow_3d true
depth_of_field false 2 1 0.05
camera_translation 1 0
0 1 0 0 2
layer 1
name "Wedge"
translation 2 0
0 1 0 0
24 1 0.5 0
cMesh
num_points 3
1 0 0 1 -0.25 -0.2
-1 -1 1 0 0
1 0 0 1 0.25 -0.2
-1 -1 1 0 1
1 0 0 1 0 0.3
-1 -1 1 0 2
num_curves 1
3 true
0 1 0 0 1 0.3
1 1 0 0 1 0.3
2 1 0 0 1 0.3
num_shapes 1
"Fill" 3 true 1 0 0 1 255 0 0 255 0.01 1 0 0 1 0 0 0 255 2 0.02 -1 -1
0 0 0 1 0 2
end_cMesh
end_layer
)";

// The canvas area's pure red pixels: their count and the x of their middle.
struct RedPatch {
    long count = 0;
    double middle = 0;
};

class OlderDocumentScenario : public KeysScenarios {
protected:
    // One look costs one small ImageMagick run (a listing of every pixel took seconds a look,
    // a minute's few looks on a starved machine): the count of pure red pixels and the middle of
    // their box, which for the wedge, mirrored left to right, is the middle of its pixels.
    RedPatch Red(const std::string& shot, const ScreenBox& area)
    {
        const std::string out = fRoot.File("red.txt");
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x)
                           + "+" + std::to_string(area.y),
                       "+repage", "-fill", "black", "+opaque", "#FF0000", "-fill", "white", "-opaque", "#FF0000",
                       "-format", "%[fx:round(mean*w*h)] %@", "info:" },
            out, nullptr);
        RedPatch patch;
        ScreenBox box;
        if (std::sscanf(fRoot.Get("red.txt").c_str(), "%ld %dx%d+%d+%d", &patch.count, &box.width, &box.height, &box.x,
                &box.y)
            != 5)
            return RedPatch {};
        if (patch.count > 0)
            patch.middle = area.x + box.x + box.width / 2.0;
        return patch;
    }
};

TEST_F(OlderDocumentScenario, OpensStepsAndSavesInTheCurrentFormat)
{
    const std::string older = fRoot.File("wedge.vorn");
    std::ofstream(older) << kOlderTriangle;
    Start({ older });
    const std::string title = "wedge.vorn - Celvane";
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    // The layers panel's one row is the selected one. The window is measured at each look: a
    // busy machine may show the title before the window has taken its size.
    ScreenBox column;
    ScreenBox canvas;
    const auto measure = [&](const std::string& name) {
        ScreenBox window;
        if (!WindowBox(name, window))
            return false;
        column = { window.x + window.width - 215, window.y + 40, 190, window.height - 80 };
        canvas = { window.x + 100, window.y + 60, window.width - 450, 700 };
        return true;
    };
    const std::string shot = ShotWhen("older", [&](const std::string& seen) {
        return measure(title) && SelectedRows(seen, column) == 1 && Red(seen, canvas).count > 200;
    });
    ASSERT_TRUE(measure(title));
    EXPECT_EQ(SelectedRows(shot, column), 1);

    // The red fill sits near the canvas's middle; 24 presses of Right carry it to the right.
    const RedPatch before = Red(shot, canvas);
    ASSERT_GT(before.count, 200) << "no red fill on the canvas";
    const double middle = canvas.x + canvas.width / 2.0;
    EXPECT_NEAR(before.middle, middle, canvas.width / 6.0);
    for (int i = 0; i < 24; ++i)
        KeysTo(title, "Right");
    RedPatch after;
    ShotWhen("moved", [&](const std::string& seen) {
        after = Red(seen, canvas);
        return after.count > 200 && after.middle > before.middle + 20;
    });
    EXPECT_GT(after.count, 200);
    EXPECT_GT(after.middle, before.middle + 20);

    // File > Save As... (Save would write the current format over the older file).
    ScreenBox box;
    ASSERT_TRUE(WindowBox(title, box));
    const ScreenBox menu { box.x + 10, box.y + 20, 60, 100 };
    const std::string closed = Screenshot("file-closed");
    // The menu held open from its title and Save As chosen by releasing on it. A click would
    // depend on the load: a release the program takes more than half a second after the press
    // counts as a held press let go beside the items, which closes the menu.
    PointerTo(box.x + 18, box.y + 9);
    Press();
    ShotWhen("file-open", [&](const std::string& shot) { return BoxDiffers(closed, shot, menu) > 20; });
    // Let go sooner, the release would only leave the menu open.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    MoveHeld(box.x + 42, box.y + 115);
    Release();
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    KeysTo("Save As", "ctrl+a");
    TypeTo("Save As", fRoot.File("wedge"));
    KeysTo("Save As", "Return");
    ASSERT_TRUE(WaitForTitle("wedge.celv - Celvane")) << Output();
    const std::string saved = fRoot.Get("wedge.celv");
    EXPECT_NE(saved.find("version 19"), std::string::npos) << saved.substr(0, 200);
    EXPECT_NE(saved.find("name \"Wedge\""), std::string::npos);
    EXPECT_EQ(Quit("wedge.celv - Celvane"), 0) << Output();

    Start({ fRoot.File("wedge.celv") });
    ASSERT_TRUE(WaitForTitle("wedge.celv - Celvane")) << Output();
    const std::string reopened = ShotWhen(
        "reopened",
        [&](const std::string& seen) { return measure("wedge.celv - Celvane") && Red(seen, canvas).count > 200; },
        2 * kPatienceMs);
    EXPECT_GT(Red(reopened, canvas).count, 200);
    EXPECT_EQ(Quit("wedge.celv - Celvane"), 0) << Output();
}

} // namespace
