// Keys edited by hand in the docked timeline under a window manager: dragged, added from the
// Keyframes menu, copied and pasted, saved.
#include <filesystem>

#include "desktop_scenario.h"
#include "keyed_document.h"

namespace {

// The docked timeline of a new window: the first row's line and frame 0's x, from the window's
// top-left corner; frames are 8 pixels apart.
constexpr int kRowY = 837;
// The timeline's Copy and Paste buttons and its ruler, from the window's top-left corner.
constexpr int kCopyX = 305;
constexpr int kPasteX = 347;
constexpr int kButtonsY = 787;
constexpr int kRulerY = 805;
// The Settings... button beside them, and in its dialog the switch of the All Channels row (the
// one row of a layer while the channels are consolidated, as by default), from the dialog's
// top-left corner.
constexpr int kSettingsX = 433;
constexpr int kAllChannelsSwitchX = 953;
constexpr int kAllChannelsSwitchY = 120;

class TimelineScenarios : public KeyedDocumentOf<DesktopScenario> {
protected:
    static int FrameX(int frame) { return kTimelineFrame0X + 8 * frame; }
    bool IsKeyColour(const std::string& shot, int x, int y)
    {
        const std::string pixel = PixelText(shot, x, y);
        return pixel == "64,96,150" || pixel == "215,40,40";
    }
    // Screenshots until the row shows a key at each frame of `keys` and none at each of `none`;
    // that screenshot.
    std::string KeysShown(const std::string& name, int y, std::initializer_list<int> keys,
        std::initializer_list<int> none = {})
    {
        return ShotWhen(name, [&](const std::string& shot) {
            for (int frame : keys) {
                if (!IsKeyColour(shot, fWindow.x + FrameX(frame) - 2, y + 1))
                    return false;
            }
            for (int frame : none) {
                if (IsKeyColour(shot, fWindow.x + FrameX(frame) - 2, y + 1))
                    return false;
            }
            return true;
        });
    }
    // The translation keys of the document's layer, saved first.
    std::string TranslationKeys()
    {
        EXPECT_TRUE(SaveBy(kKeys, "ctrl+s", fRoot.File("keys.celv")));
        const std::string text = fRoot.Get("keys.celv");
        const size_t layers = text.find("### layers");
        const size_t at = text.find("translation", layers == std::string::npos ? 0 : layers);
        if (at == std::string::npos)
            return "";
        const size_t end = text.find("]", at);
        return text.substr(at, end - at);
    }

    ScreenBox fWindow;
};

TEST_F(TimelineScenarios, KeysByHand)
{
    const std::string fixture = MakeFixture();
    Start({ fixture });
    ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
    ScreenBox& window = fWindow;
    Canvas();
    window = ClientBox(kKeys);
    ASSERT_GT(window.width, 0);
    const int y = window.y + kRowY;
    std::string shot = KeysShown("loaded", y, { 24 });
    EXPECT_TRUE(IsKeyColour(shot, window.x + FrameX(24) - 2, y + 1)) << PixelText(shot, window.x + FrameX(24) - 2, y + 1);
    EXPECT_FALSE(IsKeyColour(shot, window.x + FrameX(12) - 2, y + 1));

    Drag(window.x + FrameX(24), y, window.x + FrameX(12), y);
    shot = KeysShown("dragged", y, { 12 }, { 24 });
    EXPECT_TRUE(IsKeyColour(shot, window.x + FrameX(12) - 2, y + 1));
    EXPECT_FALSE(IsKeyColour(shot, window.x + FrameX(24) - 2, y + 1));
    const std::string keys = TranslationKeys();
    EXPECT_NE(keys.find("keys 2"), std::string::npos) << keys;
    EXPECT_NE(keys.find("\t12 "), std::string::npos) << keys;

    // A right press on an empty frame of the row offers Add Keyframe, the menu's first item.
    const std::string closed = Screenshot("menu-closed");
    const ScreenBox menu { window.x + FrameX(30) + 4, y + 3, 60, 14 };
    Mouse({ "mousemove", std::to_string(window.x + FrameX(30)), std::to_string(y), "click", "3" });
    ShotWhen("menu-open", [&](const std::string& seen) { return BoxDiffers(closed, seen, menu) > 20; });
    Mouse({ "mousemove", std::to_string(window.x + FrameX(30) + 20), std::to_string(y + 9), "click", "1" });
    shot = KeysShown("added", y, { 30 });
    EXPECT_TRUE(IsKeyColour(shot, window.x + FrameX(30) - 2, y + 1)) << PixelText(shot, window.x + FrameX(30) - 2, y + 1);
    const std::string added = TranslationKeys();
    EXPECT_NE(added.find("\t30 "), std::string::npos) << added;

    // Undo takes the added key away, from the timeline and from the saved file; redo brings it back.
    KeysTo(kKeys, "ctrl+z");
    shot = KeysShown("undone", y, { 12 }, { 30 });
    EXPECT_FALSE(IsKeyColour(shot, window.x + FrameX(30) - 2, y + 1)) << PixelText(shot, window.x + FrameX(30) - 2, y + 1);
    EXPECT_TRUE(IsKeyColour(shot, window.x + FrameX(12) - 2, y + 1));
    const std::string undone = TranslationKeys();
    EXPECT_EQ(undone.find("\t30 "), std::string::npos) << undone;
    EXPECT_NE(undone.find("\t12 "), std::string::npos) << undone;
    KeysTo(kKeys, "ctrl+shift+z");
    shot = KeysShown("redone", y, { 30 });
    EXPECT_TRUE(IsKeyColour(shot, window.x + FrameX(30) - 2, y + 1)) << PixelText(shot, window.x + FrameX(30) - 2, y + 1);
    const std::string redone = TranslationKeys();
    EXPECT_NE(redone.find("\t30 "), std::string::npos) << redone;
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}


// A key clicked, the timeline's Copy, another frame, Paste: the key is there, with the channels
// consolidated in one row (the default) and with a row per channel. The other frame is reached
// by a click on the ruler, or by the arrow keys from frame 0 (whose step rebuilds the rows).
TEST_F(TimelineScenarios, ACopiedKeyPastesAtAnotherFrameInBothChannelModes)
{
    struct Round {
        const char* consolidated;
        int frame;
        bool byKeys;
    };
    for (const auto& [consolidated, frame, byKeys] :
        { Round { "TRUE", 12, false }, Round { "FALSE", 6, false }, Round { "TRUE", 3, true } }) {
        SCOPED_TRACE(std::string("MasterAnimChannel ") + consolidated);
        // Each round starts from the fixture's two keys, saved anew.
        std::filesystem::remove(fRoot.File("keys.celv"));
        const std::string fixture = MakeFixture();
        std::string settings;
        {
            std::ifstream in(SettingsPath());
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("\"MasterAnimChannel\"", 0) != 0)
                    settings += line + "\n";
            }
        }
        PutSettings(settings + "\"MasterAnimChannel\" \"" + consolidated + "\"\n");
        Start({ fixture });
        ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
        ScreenBox& window = fWindow;
        Canvas();
        window = ClientBox(kKeys);
        ASSERT_GT(window.width, 0);
        const int y = window.y + kRowY;
        ClickInWindow(kKeys, FrameX(24), kRowY);
        ClickInWindow(kKeys, kCopyX, kButtonsY);
        if (byKeys) {
            KeysTo(kKeys, "shift+Left");
            ASSERT_EQ(MarkerSettlesAt(0, window, "home"), 0);
            for (int step = 0; step < frame; step++)
                KeysTo(kKeys, "Right");
        } else {
            ClickInWindow(kKeys, FrameX(frame), kRulerY);
        }
        ASSERT_EQ(MarkerSettlesAt(frame, window, "moved"), frame);
        ClickInWindow(kKeys, kPasteX, kButtonsY);
        const std::string shot = KeysShown("pasted", y, { frame });
        EXPECT_TRUE(IsKeyColour(shot, window.x + FrameX(frame) - 2, y + 1)) << PixelText(shot, window.x + FrameX(frame) - 2, y + 1);
        const std::string keys = TranslationKeys();
        EXPECT_NE(keys.find("keys 3"), std::string::npos) << keys;
        EXPECT_NE(keys.find("\t" + std::to_string(frame) + " "), std::string::npos) << keys;
        ASSERT_EQ(Quit(kKeys), 0) << Output();
    }
}

// Settings... offers a switch per channel row: unticked, the row leaves the timeline; ticked
// again, it comes back with its keys, which were never touched.
TEST_F(TimelineScenarios, AChannelUntickedInSettingsHidesItsRow)
{
    const std::string fixture = MakeFixture();
    Start({ fixture });
    ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
    Canvas();
    fWindow = ClientBox(kKeys);
    ASSERT_GT(fWindow.width, 0);
    const int y = fWindow.y + kRowY;
    KeysShown("loaded", y, { 24 });
    for (const bool shown : { false, true }) {
        SCOPED_TRACE(shown ? "ticked again" : "unticked");
        ClickInWindow(kKeys, kSettingsX, kButtonsY);
        ASSERT_TRUE(WaitForTitle("Timeline Settings")) << Output();
        ClickInWindow("Timeline Settings", kAllChannelsSwitchX, kAllChannelsSwitchY);
        KeysTo("Timeline Settings", "Return");
        ASSERT_TRUE(WaitForNoTitle("Timeline Settings"));
        const std::string shot = shown ? KeysShown("shown", y, { 24 }) : KeysShown("hidden", y, {}, { 24 });
        EXPECT_EQ(IsKeyColour(shot, fWindow.x + FrameX(24) - 2, y + 1), shown)
            << PixelText(shot, fWindow.x + FrameX(24) - 2, y + 1);
        EXPECT_NE(TranslationKeys().find("keys 2"), std::string::npos);
    }
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

// A document whose range runs from -10 with a key at -6: Rewind shows the timeline from -10, the
// key before 0 among the others, and a drag takes it to -3, on the screen and in the saved file.
TEST_F(TimelineScenarios, AKeyBeforeZeroIsShownAndDragged)
{
    const std::string fixture = MakeFixture();
    std::string text = fRoot.Get("keys.celv");
    ReplaceLine(text, "frame_range ", "frame_range -10 24");
    // A third translation key, at -6 and one unit to the left, before the one at 0.
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const size_t count = text.find("keys 2" + eol, text.find("translation" + eol, text.find("### layers")));
    ASSERT_NE(count, std::string::npos) << text;
    text.replace(count, 6, "keys 3");
    const size_t line = text.find(eol, count) + eol.size();
    const std::string key = text.substr(line, text.find(eol, line) - line);
    const size_t tabs = key.find_first_not_of('\t');
    std::string early = key.substr(0, tabs) + "-6" + key.substr(tabs + 1);
    early = early.substr(0, early.size() - 6) + " -1 0 0";
    text.insert(line, early + eol);
    std::ofstream(fixture) << text;

    Start({ fixture });
    ASSERT_TRUE(WaitForTitle(kKeys)) << Output();
    Canvas();
    fWindow = ClientBox(kKeys);
    ASSERT_GT(fWindow.width, 0);
    const int y = fWindow.y + kRowY;
    KeysShown("loaded", y, { 24 });
    // Rewind: the timeline begins at -10, so frame f stands at column f + 10.
    KeysTo(kKeys, "shift+Left");
    std::string shot = KeysShown("rewound", y, { -6 + 10, 0 + 10 }, { -3 + 10 });
    EXPECT_TRUE(IsKeyColour(shot, fWindow.x + FrameX(-6 + 10) - 2, y + 1))
        << "no key shown at -6: " << PixelText(shot, fWindow.x + FrameX(-6 + 10) - 2, y + 1);
    EXPECT_TRUE(IsKeyColour(shot, fWindow.x + FrameX(0 + 10) - 2, y + 1));

    Drag(fWindow.x + FrameX(-6 + 10), y, fWindow.x + FrameX(-3 + 10), y);
    shot = KeysShown("dragged", y, { -3 + 10, 0 + 10 }, { -6 + 10 });
    EXPECT_TRUE(IsKeyColour(shot, fWindow.x + FrameX(-3 + 10) - 2, y + 1));
    EXPECT_FALSE(IsKeyColour(shot, fWindow.x + FrameX(-6 + 10) - 2, y + 1));
    const std::string keys = TranslationKeys();
    EXPECT_NE(keys.find("keys 3"), std::string::npos) << keys;
    EXPECT_NE(keys.find("\t-3 "), std::string::npos) << keys;
    EXPECT_EQ(keys.find("\t-6 "), std::string::npos) << keys;
    EXPECT_EQ(Quit(kKeys), 0) << Output();
}

} // namespace
