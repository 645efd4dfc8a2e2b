// The progress pane over a window: while it is up only repaints and timers get through.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "generic_progress.h"
#include "plat_simulate.h"
#include "qv_progress_bar.h"
#include "qv_wnd_kind.h"
#include "window_test_support.h"

namespace {

// Used as a timer's target: each message it gets raises count, so a count above zero shows that
// timers ran while input was held.
class Counter : public QV_Handler {
public:
    void HandleMessage(QV_Message*) override { count++; }
    int count = 0;
};

class ClosingWindow : public QV_Wnd {
public:
    ClosingWindow()
        : QV_Wnd(kNormalWindow, "work", true, nullptr, 100, 100, 599, 399)
    {
    }
    // Returning false keeps the window open after a close request, so the test can read asked
    // afterwards and has to destroy the window itself.
    bool QuitRequested() override
    {
        asked++;
        return false;
    }
    int asked = 0;
};

using GenericProgressTest = WindowTest;

TEST_F(GenericProgressTest, WithoutAPaneNothingHappensNotEvenADispatch)
{
    QV_Wnd* window = MakeWindow();
    auto* layer = new RecordingLayer("base", 0, 0, 199, 149);
    window->AddLayer(layer);
    PumpPending();
    // Cleared after the pump, so what the new layer recorded while being shown doesn't count as
    // input.
    gSeen.clear();
    ASSERT_EQ(gGenericProgress, nullptr);
    PlatSimulateMouseButton(window->fHwnd, 10, 10, kPlatLeftButton, true, 0);
    // With no live pane both calls return without dispatching, even the one that says done. The
    // simulated press stays queued until PumpPending below delivers it.
    GenericProgressUpdate(false, 0.5f);
    GenericProgressUpdate(true, 1.0f);
    EXPECT_TRUE(gSeen.empty());
    PumpPending();
    EXPECT_FALSE(gSeen.empty());
    PlatWindowDestroy(window->fHwnd);
}

TEST_F(GenericProgressTest, InputWaitsTimersRunAndDoneBelowOneCloses)
{
    auto* window = new ClosingWindow();
    window->Show();
    auto* base = new RecordingLayer("base", 0, 0, 499, 299);
    window->AddLayer(base);
    PumpPending();
    gSeen.clear();
    Counter ticks;
    window->AddTimer(0.01f, &ticks, 1);

    auto* pane = new GenericProgress("Working", window);
    window->AddLayer(pane);
    EXPECT_EQ(gGenericProgress, pane);
    EXPECT_EQ(pane->Frame().left, 50);
    EXPECT_EQ(pane->Frame().top, 114);
    PlatSimulateMouseButton(window->fHwnd, 10, 10, kPlatLeftButton, true, 0);
    PlatSimulateClose(window->fHwnd);
    // Each sleep gives the timer time to come due before the next update, which dispatches it. The
    // last step passes 20 / 40 = 0.5, the value the bar must hold afterwards.
    for (int step = 1; step <= 20; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        GenericProgressUpdate(false, float(step) / 40.0f);
    }
    EXPECT_FLOAT_EQ(pane->fBar->fValue, 0.5f);
    EXPECT_GT(ticks.count, 0);
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(window->asked, 0);

    // The done flag closes the pane, whatever the fraction: here it is still 0.5. The layer count
    // falls back to 1, and the press and close request sent earlier arrive with the next pump.
    GenericProgressUpdate(true, 0.5f);
    EXPECT_EQ(gGenericProgress, nullptr);
    EXPECT_EQ(window->fLayerCount, 1);
    PumpPending();
    EXPECT_EQ(window->asked, 1);
    EXPECT_FALSE(gSeen.empty());
    PlatWindowDestroy(window->fHwnd);
}

// Driven by a timer, the pane leaves the window taking input: a press on it is kept for the
// timer to take, one elsewhere reaches the layer below, and a loop's progress calls let it be.
TEST_F(GenericProgressTest, DrivenByATimerItKeepsPressesOnItAndIsNotTheLivePane)
{
    QV_Wnd* window = MakeWindow(0, nullptr, 100, 100, 500, 300);
    auto* base = new RecordingLayer("base", 0, 0, 499, 299);
    window->AddLayer(base);
    auto* pane = new GenericProgress("Reading", window, ProgressDriven::ByTimer);
    window->AddLayer(pane);
    PumpPending();
    gSeen.clear();
    EXPECT_EQ(gGenericProgress, nullptr);
    // A pane driven by a timer isn't stored in gGenericProgress, so even a done update finds
    // nothing to close and both layers stay.
    GenericProgressUpdate(true, 1.0f);
    EXPECT_EQ(window->fLayerCount, 2);

    pane->Step(0.25f);
    EXPECT_FLOAT_EQ(pane->fBar->fValue, 0.25f);
    EXPECT_FALSE(pane->TakePress());

    const auto press = [&](int32_t x, int32_t y) {
        PlatSimulateMouseButton(window->fHwnd, x, y, kPlatLeftButton, true, 0);
        PlatSimulateMouseButton(window->fHwnd, x, y, kPlatLeftButton, false, 0);
        PumpPending();
    };
    press(10, 10);
    EXPECT_EQ(SeenCount("base down 10,10"), 1);
    EXPECT_FALSE(pane->TakePress());
    // Five pixels inside the pane's corner. The count for the base layer has to stay at the 1 left
    // by the press at 10,10, which shows the pane kept this one.
    press(pane->Frame().left + 5, pane->Frame().top + 5);
    EXPECT_TRUE(pane->TakePress());
    EXPECT_FALSE(pane->TakePress()) << "a press is taken once";
    EXPECT_EQ(SeenCount("base down"), 1);

    // No progress call closes this pane, so the test takes it out and deletes it; RemoveLayer
    // alone doesn't free it.
    window->RemoveLayer(pane);
    delete pane;
    EXPECT_EQ(window->fLayerCount, 1);
    PlatWindowDestroy(window->fHwnd);
}

} // namespace
