#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "plat_beep.h"
#include "plat_clipboard.h"
#include "plat_handling_gate.h"
#include "plat_pump.h"
#include "plat_quit_signals.h"
#include "plat_simulate.h"
#include "plat_time.h"
#include "plat_video.h"
#include "plat_window.h"

namespace {

// Input injected through the queue comes out of the pump translated, as the
// system's own would.
class PlatInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_TRUE(PlatVideoStart()) << PlatVideoError();
        PlatClearQuit();
        fWindow = MakeWindow();
        ASSERT_NE(fWindow, nullptr);
    }
    void TearDown() override { PlatVideoStop(); }

    PlatWindow* MakeWindow()
    {
        PlatWindow* window = PlatWindowCreate("input", 10, 10, 80, 60, 0);
        if (window)
            PlatWindowSetHandler(window, &PlatInputTest::Record, this);
        return window;
    }
    static void Record(void* user, PlatWindow* window, const PlatEvent& event)
    {
        auto* self = static_cast<PlatInputTest*>(user);
        if (event.type != PlatEventType::Expose)
            self->fEvents.push_back({ window, event });
    }
    // Handles everything that is waiting, without waiting for more.
    void PumpPending()
    {
        int32_t result = 1;
        for (int i = 0; i < 1000 && result == 1; ++i)
            result = PlatPumpMessageWithin(0);
        EXPECT_EQ(result, kPlatPumpTimedOut);
    }
    // "type:key" for key-like events, in order.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const Seen& seen : fEvents) {
            const PlatEvent& e = seen.event;
            switch (e.type) {
            case PlatEventType::KeyDown:
                keys.push_back("down:" + std::to_string(e.key) + "/" + std::to_string(e.modifiers));
                break;
            case PlatEventType::KeyUp:
                keys.push_back("up:" + std::to_string(e.key));
                break;
            case PlatEventType::Char:
                keys.push_back("char:" + std::to_string(e.key) + "/" + std::to_string(e.modifiers));
                break;
            case PlatEventType::Text:
                keys.push_back("text:" + e.text);
                break;
            default:
                break;
            }
        }
        return keys;
    }

    struct Seen {
        PlatWindow* window;
        PlatEvent event;
    };
    PlatWindow* fWindow = nullptr;
    std::vector<Seen> fEvents;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(PlatInputTest, ControlKeysAddTheirCharacterAndCtrlMakesControlCodes)
{
    const std::string ret = std::to_string(kPlatKeyReturn);
    const std::string tab = std::to_string(kPlatKeyTab);
    struct Case {
        int32_t key;
        int32_t modifiers;
        Strings expected;
    } cases[] = {
        { kPlatKeyReturn, 0, { "down:" + ret + "/0", "char:13/0" } },
        { kPlatKeyTab, kPlatShift, { "down:" + tab + "/1", "char:9/1" } },
        { kPlatKeyBackspace, 0, { "down:" + std::to_string(kPlatKeyBackspace) + "/0", "char:8/0" } },
        { kPlatKeyEscape, 0, { "down:" + std::to_string(kPlatKeyEscape) + "/0", "char:27/0" } },
        // With Ctrl, Return types nothing; letters and brackets type control codes.
        { kPlatKeyReturn, kPlatCtrl, { "down:" + ret + "/2" } },
        { 'c', kPlatCtrl, { "down:99/2", "char:3/2" } },
        { 'c', kPlatCtrl | kPlatShift, { "down:99/3", "char:3/3" } },
        { '[', kPlatCtrl, { "down:91/2", "char:27/2" } },
        { ']', kPlatCtrl, { "down:93/2", "char:29/2" } },
        { '\\', kPlatCtrl, { "down:92/2", "char:28/2" } },
        { ' ', kPlatCtrl, { "down:32/2", "char:32/2" } },
        // Ctrl with Alt is AltGr: its characters come as text, not as codes.
        { 'q', kPlatCtrl | kPlatAlt, { "down:113/6" } },
        { 'a', 0, { "down:97/0" } },
        { kPlatKeyF1 + 4, 0, { "down:" + std::to_string(kPlatKeyF1 + 4) + "/0" } },
    };
    for (const Case& c : cases) {
        fEvents.clear();
        ASSERT_TRUE(PlatSimulateKey(fWindow, c.key, true, c.modifiers));
        PumpPending();
        EXPECT_EQ(Keys(), c.expected) << c.key << " " << c.modifiers;
    }
    fEvents.clear();
    ASSERT_TRUE(PlatSimulateKey(fWindow, kPlatKeyShift, false, 0));
    ASSERT_TRUE(PlatSimulateText(fWindow, "\xC3\xA9@", kPlatCtrl | kPlatAlt));
    PumpPending();
    EXPECT_EQ(Keys(), (Strings { "up:" + std::to_string(kPlatKeyShift), "text:\xC3\xA9@" }));
    EXPECT_EQ(fEvents.back().event.modifiers, kPlatCtrl | kPlatAlt);
}

TEST_F(PlatInputTest, MouseEventsCarryButtonsNotchesAndModifiers)
{
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 12, 34, kPlatShift));
    ASSERT_TRUE(PlatSimulateMouseButton(fWindow, 12, 34, kPlatRightButton, true, 0));
    ASSERT_TRUE(PlatSimulateMouseButton(fWindow, 12, 34, kPlatMiddleButton, false, kPlatCtrl));
    ASSERT_TRUE(PlatSimulateWheel(fWindow, 5, 6, -2.0f, 0));
    PumpPending();
    ASSERT_EQ(fEvents.size(), 4u);
    EXPECT_EQ(fEvents[0].event.type, PlatEventType::MouseMoved);
    EXPECT_EQ(fEvents[0].event.modifiers, kPlatShift);
    EXPECT_EQ(fEvents[1].event.type, PlatEventType::MouseDown);
    EXPECT_EQ(fEvents[1].event.button, 2);
    EXPECT_EQ(fEvents[2].event.type, PlatEventType::MouseUp);
    EXPECT_EQ(fEvents[2].event.button, 4);
    EXPECT_EQ(fEvents[2].event.modifiers, kPlatCtrl);
    EXPECT_EQ(fEvents[3].event.type, PlatEventType::MouseWheel);
    EXPECT_FLOAT_EQ(fEvents[3].event.wheel, -2.0f);
    EXPECT_EQ(fEvents[3].event.x, 5);
}

// A press read late, behind a slow handler, still tells when it came.
TEST_F(PlatInputTest, PressesAndReleasesTellWhenTheyCameNotWhenTheyWereRead)
{
    PumpPending();
    fEvents.clear();
    const uint32_t before = PlatTickCount();
    ASSERT_TRUE(PlatSimulateMouseButton(fWindow, 3, 4, kPlatLeftButton, true, 0));
    ASSERT_TRUE(PlatSimulateMouseButton(fWindow, 3, 4, kPlatLeftButton, false, 0));
    const uint32_t after = PlatTickCount();
    PlatSleep(600);
    PumpPending();
    ASSERT_EQ(fEvents.size(), 2u);
    for (const Seen& seen : fEvents) {
        // Two milliseconds either way: the queue's clock and the tick count each cut their own
        // fraction of a millisecond, and the queue's clock rounds up as often as down.
        EXPECT_LE(int32_t(before - seen.event.time.ticks), 2);
        EXPECT_LE(int32_t(seen.event.time.ticks - after), 2);
        EXPECT_FALSE(seen.event.time.hasServerTime); // no X server behind the dummy driver
    }
}

TEST(PlatEventTimeTest, TheServersClockDecidesOnlyWhenBothEventsHaveItsTime)
{
    struct Case {
        PlatEventTime earlier, later;
        float seconds;
    } cases[] = {
        { { 1000, 5000, true }, { 1900, 5120, true }, 0.12f },
        { { 1000, 0xFFFFFF9Cu, true }, { 1000, 0x64, true }, 0.2f }, // across the wrap
        { { 1000, 5000, true }, { 1600, 0, false }, 0.6f },
        { { 1000, 0, false }, { 1250, 5000, true }, 0.25f },
        { { 0xFFFFFF9Cu, 0, false }, { 0x64, 0, false }, 0.2f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PlatSecondsBetween(c.earlier, c.later), c.seconds) << c.seconds;
}

// A handler slower than the hand gets where the pointer is now: moves waiting behind a move come
// out as the last of them, with its modifiers, while presses, releases and keys keep their place
// and the move before each still comes first.
TEST_F(PlatInputTest, WaitingMovesLeaveTheLatestAndEverythingElseKeepsItsPlace)
{
    PumpPending();
    fEvents.clear();
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 1, 1, 0));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 2, 2, kPlatShift));
    ASSERT_TRUE(PlatSimulateMouseButton(fWindow, 2, 2, kPlatLeftButton, true, 0));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 3, 3, 0));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 4, 4, kPlatAlt));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 5, 6, kPlatCtrl));
    ASSERT_TRUE(PlatSimulateKey(fWindow, 'a', true, 0));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 7, 8, 0));
    ASSERT_TRUE(PlatSimulateMouseButton(fWindow, 7, 8, kPlatLeftButton, false, kPlatShift));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 9, 9, 0));
    PumpPending();
    std::vector<std::string> seen;
    for (const Seen& s : fEvents) {
        const PlatEvent& e = s.event;
        const std::string at = std::to_string(e.x) + "," + std::to_string(e.y) + "/" + std::to_string(e.modifiers);
        switch (e.type) {
        case PlatEventType::MouseMoved:
            seen.push_back("move " + at);
            break;
        case PlatEventType::MouseDown:
            seen.push_back("down " + at);
            break;
        case PlatEventType::MouseUp:
            seen.push_back("up " + at);
            break;
        case PlatEventType::KeyDown:
            seen.push_back("key");
            break;
        default:
            break;
        }
    }
    const std::string shift = std::to_string(kPlatShift), ctrl = std::to_string(kPlatCtrl);
    EXPECT_EQ(seen, (Strings { "move 2,2/" + shift, "down 2,2/0", "move 5,6/" + ctrl, "key", "move 7,8/0",
                        "up 7,8/" + shift, "move 9,9/0" }));
}

// A progress pane handles one waiting window event between its steps: the input it leaves
// waiting keeps its order, so a pointer's leave never comes after its later moves.
TEST_F(PlatInputTest, HandlingOneWindowEventKeepsTheInputInOrder)
{
    PumpPending();
    fEvents.clear();
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 5, 5, 0));
    ASSERT_TRUE(PlatSimulateMouseLeave(fWindow));
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 7, 8, 0));
    ASSERT_TRUE(PlatSimulateResize(fWindow, 90, 70));
    ASSERT_TRUE(PlatSimulateClose(fWindow));
    EXPECT_EQ(PlatPumpOneNonInput(), 1);
    ASSERT_EQ(fEvents.size(), 1u);
    EXPECT_EQ(fEvents[0].event.type, PlatEventType::Resized);
    EXPECT_EQ(PlatPumpOneNonInput(), 0) << "only input is left";
    PumpPending();
    std::vector<PlatEventType> types;
    for (const Seen& seen : fEvents)
        types.push_back(seen.event.type);
    EXPECT_EQ(types, (std::vector<PlatEventType> { PlatEventType::Resized, PlatEventType::MouseMoved,
                         PlatEventType::MouseLeft, PlatEventType::MouseMoved, PlatEventType::Close }));
    EXPECT_EQ(fEvents[3].event.x, 7);
}

// What a snapshot read aside gives way to: the user's input waiting behind the event being handled,
// the close box among it, never a window's own events.
TEST_F(PlatInputTest, InputWaitingIsSeenBehindWhatTheWindowDoesOfItself)
{
    PumpPending();
    ASSERT_TRUE(PlatSimulateResize(fWindow, 90, 70));
    ASSERT_TRUE(PlatSimulateFocus(fWindow, true));
    EXPECT_FALSE(PlatInputWaiting(PlatQuitSignalsCaught()));
    ASSERT_TRUE(PlatSimulateClose(fWindow));
    EXPECT_TRUE(PlatInputWaiting(PlatQuitSignalsCaught()));
    PumpPending();
    EXPECT_FALSE(PlatInputWaiting(PlatQuitSignalsCaught()));
    ASSERT_TRUE(PlatSimulateKey(fWindow, 'a', true, 0));
    EXPECT_TRUE(PlatInputWaiting(PlatQuitSignalsCaught()));
    PumpPending();
}

TEST_F(PlatInputTest, DroppedFilesLandWhereThePointerWasLast)
{
    ASSERT_TRUE(PlatSimulateMouseMove(fWindow, 40, 22, 0));
    for (const char* path : { "/tmp/a.png", "/tmp/b c.png", "/tmp/\xC3\xA9.png" })
        ASSERT_TRUE(PlatSimulateDrop(fWindow, path));
    PumpPending();
    ASSERT_EQ(fEvents.size(), 4u);
    EXPECT_EQ(fEvents[3].event.text, "/tmp/\xC3\xA9.png");
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(fEvents[i].event.type, PlatEventType::FileDropped);
        EXPECT_EQ(fEvents[i].event.x, 40);
        EXPECT_EQ(fEvents[i].event.y, 22);
    }
}

TEST_F(PlatInputTest, ADisabledWindowGetsNoInputButStillPaintsAndTicks)
{
    PlatWindowEnable(fWindow, false);
    EXPECT_FALSE(PlatWindowIsEnabled(fWindow));
    PlatSimulateKey(fWindow, kPlatKeyReturn, true, 0);
    PlatSimulateText(fWindow, "x", 0);
    PlatSimulateMouseButton(fWindow, 1, 1, kPlatLeftButton, true, 0);
    PlatSimulateClose(fWindow);
    PlatSimulateDrop(fWindow, "/tmp/x");
    PlatSimulateResize(fWindow, 90, 70);
    ASSERT_TRUE(PlatPostWakeUp(PlatWindowId(fWindow)));
    PumpPending();
    ASSERT_EQ(fEvents.size(), 2u);
    EXPECT_EQ(fEvents[0].event.type, PlatEventType::Resized);
    EXPECT_EQ(fEvents[1].event.type, PlatEventType::WakeUp);
    PlatWindowEnable(fWindow, true);
    PlatSimulateClose(fWindow);
    PumpPending();
    EXPECT_EQ(fEvents.back().event.type, PlatEventType::Close);
}

// Keys that reach a window blocked by a modal one are the modal window's, so Escape closes a
// dialog that went behind its owner; a click only brings it forward. Without a modal window in
// front they are dropped as before.
TEST_F(PlatInputTest, KeysOfABlockedWindowGoToTheModalWindowInFront)
{
    PlatWindow* modal = MakeWindow();
    ASSERT_NE(modal, nullptr);
    PlatWindowSetOwner(modal, fWindow);
    PlatWindowShow(modal);
    PlatWindowEnable(fWindow, false);
    PumpPending();
    auto inputOf = [this](PlatWindow* window) {
        std::vector<PlatEventType> types;
        for (const Seen& seen : fEvents) {
            const PlatEventType type = seen.event.type;
            if (seen.window == window && type != PlatEventType::FocusGained && type != PlatEventType::FocusLost)
                types.push_back(type);
        }
        return types;
    };
    for (const bool isModal : { true, false }) {
        SCOPED_TRACE(isModal ? "modal" : "not modal");
        PlatWindowSetModal(modal, isModal);
        fEvents.clear();
        PlatSimulateMouseButton(fWindow, 1, 1, kPlatLeftButton, true, 0);
        PlatSimulateKey(fWindow, kPlatKeyEscape, true, 0);
        PlatSimulateKey(fWindow, kPlatKeyEscape, false, 0);
        PlatSimulateText(fWindow, "x", 0);
        PumpPending();
        EXPECT_TRUE(inputOf(fWindow).empty());
        const std::vector<PlatEventType> passed = { PlatEventType::KeyDown, PlatEventType::Char,
            PlatEventType::KeyUp, PlatEventType::Text };
        EXPECT_EQ(inputOf(modal), isModal ? passed : std::vector<PlatEventType> {});
    }
}

// While a modal window runs, the other windows of its owner's family (a floating panel, the
// console) are as closed as the owner it disabled: their keys and clicks are the modal window's.
// What the modal window owns, and a window of another family, take their own input.
TEST_F(PlatInputTest, ModalWindowClosesItsOwnersFamilyToInput)
{
    PlatWindow* panel = MakeWindow();
    PlatWindow* modal = MakeWindow();
    PlatWindow* chooser = MakeWindow();
    PlatWindow* stranger = MakeWindow();
    ASSERT_TRUE(panel && modal && chooser && stranger);
    PlatWindowSetOwner(panel, fWindow);
    PlatWindowSetOwner(modal, fWindow);
    PlatWindowSetOwner(chooser, modal);
    for (PlatWindow* window : { panel, modal, chooser, stranger })
        PlatWindowShow(window);
    PlatWindowEnable(fWindow, false);
    PlatWindowSetModal(modal, true);
    PumpPending();
    const struct {
        const char* name;
        PlatWindow* window;
        bool reaches;
    } kRows[] = { { "owner", fWindow, false }, { "panel", panel, false }, { "modal", modal, true },
        { "chooser", chooser, true }, { "stranger", stranger, true } };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        fEvents.clear();
        PlatSimulateMouseButton(row.window, 1, 1, kPlatLeftButton, true, 0);
        PlatSimulateKey(row.window, kPlatKeyEscape, true, 0);
        PumpPending();
        size_t own = 0;
        size_t modals = 0;
        for (const Seen& seen : fEvents) {
            const PlatEventType type = seen.event.type;
            if (type != PlatEventType::KeyDown && type != PlatEventType::MouseDown)
                continue;
            own += seen.window == row.window ? 1 : 0;
            modals += seen.window == modal ? 1 : 0;
        }
        EXPECT_EQ(own, row.reaches ? 2u : 0u);
        // A closed window's key is the modal window's; its click only brings it forward.
        if (!row.reaches) {
            EXPECT_EQ(modals, 1u);
        }
    }
    PlatWindowSetModal(modal, false);
    fEvents.clear();
    PlatSimulateKey(panel, kPlatKeyEscape, true, 0);
    PumpPending();
    ASSERT_FALSE(fEvents.empty());
    EXPECT_EQ(fEvents.back().window, panel) << "the panel takes keys again once the loop ended";
}

TEST_F(PlatInputTest, OwnedWindowsGoFirstWhenTheirOwnerIsDestroyed)
{
    PlatWindow* owned = MakeWindow();
    PlatWindow* grandchild = MakeWindow();
    PlatWindow* stranger = MakeWindow();
    ASSERT_TRUE(owned && grandchild && stranger);
    PlatWindowSetOwner(owned, fWindow);
    PlatWindowSetOwner(grandchild, owned);
    EXPECT_EQ(PlatWindowOwner(grandchild), owned);
    EXPECT_EQ(PlatWindowUser(owned), this);
    const uint32_t ownedId = PlatWindowId(owned);
    PlatWindowDestroy(fWindow);
    std::vector<PlatWindow*> order;
    for (const Seen& seen : fEvents) {
        if (seen.event.type == PlatEventType::Destroy)
            order.push_back(seen.window);
    }
    EXPECT_EQ(order, (std::vector<PlatWindow*> { grandchild, owned, fWindow }));
    EXPECT_EQ(PlatWindowFromId(ownedId), nullptr);
    EXPECT_EQ(PlatWindowFromId(PlatWindowId(stranger)), stranger);
    fWindow = nullptr;
}

TEST_F(PlatInputTest, WindowsMoveAndResizeByTheirClientArea)
{
    PlatWindowMoveClient(fWindow, 100, 120);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(PlatWindowClientPosition(fWindow, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    PlatWindowSetSizeLimits(fWindow, 64, 8, 200, 150);
    PlatWindowSetClientSize(fWindow, 300, 100);
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(PlatWindowClientSize(fWindow, w, h));
    EXPECT_EQ(w, 200); // held to the largest size
    EXPECT_EQ(h, 100);
    PumpPending();
    ASSERT_FALSE(fEvents.empty());
    EXPECT_EQ(fEvents.back().event.type, PlatEventType::Resized);
    EXPECT_EQ(fEvents.back().event.width, 200);
    int32_t left = 1;
    int32_t top = 1;
    int32_t right = 1;
    int32_t bottom = 1;
    PlatWindowFrameExtents(fWindow, left, top, right, bottom);
    EXPECT_EQ(left + top + right + bottom, 0); // no window manager, no frame
}

TEST_F(PlatInputTest, ALateTimerTicksOnceAndKeepsThePeriodItWasGiven)
{
    ASSERT_TRUE(PlatSetTimer(fWindow, 3, 1));
    uint32_t period = 99;
    ASSERT_TRUE(PlatTimerPeriod(fWindow, 3, period));
    EXPECT_EQ(period, 1u); // as asked; the pump keeps at least 10 ms between ticks
    ASSERT_TRUE(PlatSetTimer(fWindow, 4, 200));
    PlatSleep(650); // three periods and more go by unattended
    PumpPending();
    int ticks = 0;
    for (const Seen& seen : fEvents)
        ticks += seen.event.type == PlatEventType::Timer && seen.event.timerId == 4 ? 1 : 0;
    EXPECT_EQ(ticks, 1);
    PlatKillTimer(fWindow, 4);
    EXPECT_FALSE(PlatTimerPeriod(fWindow, 4, period));
}

TEST_F(PlatInputTest, ClipboardTextRoundTripsAndAnImageReplacesIt)
{
    ASSERT_TRUE(PlatClipboardSetText("\xC3\xA9t\xC3\xA9"));
    std::string text;
    ASSERT_TRUE(PlatClipboardGetText(text));
    EXPECT_EQ(text, "\xC3\xA9t\xC3\xA9");
    const uint8_t png[] = { 0x89, 'P', 'N', 'G' };
    // No X server here: the image cannot be offered, but the text is gone.
    EXPECT_FALSE(PlatClipboardSetPng(png, sizeof png));
    EXPECT_FALSE(PlatClipboardHoldsOurPng());
    EXPECT_FALSE(PlatClipboardGetText(text));
}

TEST_F(PlatInputTest, BeepsReachTheHook)
{
    static int beeps = 0;
    beeps = 0;
    PlatSetBeepHook([] { beeps++; });
    PlatBeep();
    PlatBeep();
    PlatSetBeepHook(nullptr);
    PlatBeep();
    EXPECT_EQ(beeps, 2);
}
