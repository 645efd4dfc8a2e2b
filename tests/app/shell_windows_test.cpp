// The splash and About box timing and credits scrolling, and the welcome screen's regions.
#include <gtest/gtest.h>

#include <string>

#include "about_wnd.h"
#include "help_pages.h"
#include "welcome_wnd.h"

// Feeds the timed box, its credits and the welcome screen with made-up ticks and points, so no
// test has to wait or click. Tick both answers whether the box should close and moves the credits
// on, while the welcome screen is checked as a mapping from a point to an action.
TEST(SplashAndAbout, SplashClosesAtTheFirstTickPastItsSecondsAndAboutNever)
{
    AboutLayer splash(3);
    splash.fStartTick = 5000;
    EXPECT_FALSE(splash.Tick(5000 + 2960));
    // The limit itself still keeps the box open: 3 seconds are 3000 ticks, and only 3001 is past
    // them.
    EXPECT_FALSE(splash.Tick(5000 + 3000));
    EXPECT_TRUE(splash.Tick(5000 + 3001));
    EXPECT_TRUE(splash.Tick(5000 + 3040));

    AboutLayer about(0);
    about.fStartTick = 0;
    EXPECT_FALSE(about.Tick(3001));
    EXPECT_FALSE(about.Tick(1000000));
}

TEST(SplashAndAbout, CreditsScrollAPixelATickAndStartAgainFromBelow)
{
    AboutLayer about(0);
    EXPECT_EQ(about.fCredits.fCount, CountCreditLines());
    EXPECT_STREQ(CreditLine(1), "The Celvane developers");
    // Stays -1 until the scroll returns to 0, so a list that never wraps fails the check after the
    // loop.
    int32_t wrapped = -1;
    for (int32_t tick = 1; tick < 100000 && wrapped < 0; tick++) {
        const int32_t before = about.fScroll;
        about.Tick(0);
        if (about.fScroll == 0)
            wrapped = before;
        else
            ASSERT_EQ(about.fScroll, before + 1);
    }
    // Without its image the box counts -1 high: the list has left once every line has passed.
    ASSERT_GT(wrapped, 0);
    // Positions 0 to wrapped make one round, which must give every line the same whole height:
    // with 40 lines, a last position of 479 means 480 pixels, 12 a line.
    EXPECT_EQ((wrapped + 1) % CountCreditLines(), 0);
}

TEST(WelcomeScreen, RegionsAreInclusive)
{
    struct Case {
        int32_t x, y;
        bool store;
        WelcomeAction action;
    } cases[] = {
        { 46, 121, false, WelcomeAction::OpenGuide },
        { 364, 172, true, WelcomeAction::OpenGuide },
        { 45, 121, false, WelcomeAction::Close },
        { 46, 120, false, WelcomeAction::Close },
        { 260, 460, true, WelcomeAction::SwitchOff },
        { 46, 422, false, WelcomeAction::SwitchOff },
        { 261, 460, false, WelcomeAction::Close },
        { 46, 342, true, WelcomeAction::OpenStore },
        { 364, 394, true, WelcomeAction::OpenStore },
        { 45, 342, true, WelcomeAction::Close },
        { 364, 395, true, WelcomeAction::Close },
        // Without an address the store's region is any other point.
        { 100, 360, false, WelcomeAction::Close },
    };
    // The message names the point, since a failure inside the loop would not tell which case it
    // was.
    for (const Case& c : cases)
        EXPECT_EQ(WelcomeActionAt(c.x, c.y, c.store), c.action) << c.x << ", " << c.y << " store " << c.store;
    EXPECT_NE(std::string(QuickStartGuidePath().CString()).find("Help/quick_start.html"), std::string::npos);
}
