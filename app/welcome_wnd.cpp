// The welcome screen shown at start: the quick-start guide, the content store when the
// installation has one, and the way to stop showing it.

#include "welcome_wnd.h"

#include "about_wnd.h"
#include "app_prefs.h"
#include "follow_flags.h"
#include "help_pages.h"
#include "interface_fonts.h"
#include "message_ids.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "shell_open.h"
#include "web_addresses.h"

namespace {

// The content store's region, inclusive.
constexpr QV_Rect kStoreRegion { 46, 342, 364, 394 };

} // namespace

// Edges are inclusive on all sides, and the three regions share no rows (121 to 172, 342 to 394,
// 422 to 460), so the order of the tests does not matter. Whatever misses them closes the screen:
// (300, 440) is level with the switch-off region but beyond its right edge of 260, so it gives
// Close.
WelcomeAction WelcomeActionAt(int32_t x, int32_t y, bool storeOffered)
{
    if (x >= 46 && x <= 364 && y >= 121 && y <= 172)
        return WelcomeAction::OpenGuide;
    if (storeOffered && x >= kStoreRegion.left && x <= kStoreRegion.right && y >= kStoreRegion.top
        && y <= kStoreRegion.bottom)
        return WelcomeAction::OpenStore;
    if (x >= 46 && x <= 260 && y >= 422 && y <= 460)
        return WelcomeAction::SwitchOff;
    return WelcomeAction::Close;
}

WelcomeLayer::WelcomeLayer()
    : QV_Layer(FOLLOW_LEFT + FOLLOW_TOP)
    , fPicture(GetResourceImage("celvane6_welcome"))
    , fStoreAddress(ContentStoreAddress())
{
    // Without the picture the layer takes 410 x 480, the size the window is constructed with, so
    // clicks and keys still have an area to land on.
    ResizeTo(fPicture ? fPicture->width : 410, fPicture ? fPicture->height : 480);
}

void WelcomeLayer::Draw()
{
    QV_Graphics* g = GetGraphics();
    if (!g || !fPicture)
        return;
    g->BeginDraw();
    g->DrawImage(fPicture, 0, 0);
    // MouseDown makes the same test on the address kept since construction, so the button shows
    // exactly when its region can be clicked.
    if (!fStoreAddress.IsEmpty())
        DrawStoreButton(g);
    g->EndDraw();
}

void WelcomeLayer::DrawStoreButton(QV_Graphics* g)
{
    const QV_Rect r = kStoreRegion;
    g->SetColor(240, 168, 64);
    g->FillRect(r.left, r.top, r.right, r.bottom);
    g->SetColor(255, 214, 150);
    g->FrameRect(r.left, r.top, r.right, r.bottom);
    // With neither font the button stays a plain framed box; Draw still reaches its EndDraw.
    QV_Font* font = gMenuFont ? gMenuFont : gWidgetFont;
    if (!font)
        return;
    const char* label = Localize("/Windows/Welcome/ContentStore=Get more content");
    g->SetFont(font);
    g->SetColor(24, 38, 64);
    // The 1 makes up for the inclusive edges: with a line height of 17, (342 + 394 + 1 - 17) / 2
    // puts the text's top at 360. Adding the ascent then gives the baseline.
    const int32_t textTop = (r.top + r.bottom + 1 - font->LineHeight()) / 2;
    g->MoveTo((r.left + r.right + 1 - font->StringWidth(label)) / 2, textTop + font->Ascent());
    g->DrawText(label, 0);
}

void WelcomeLayer::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    Act(WelcomeActionAt(x, y, !fStoreAddress.IsEmpty()));
}

void WelcomeLayer::KeyDown(int32_t key, int32_t)
{
    if (key == KEY_RETURN || key == KEY_ESCAPE)
        Act(WelcomeAction::Close);
}

void WelcomeLayer::Act(WelcomeAction action)
{
    // Cases that return leave the screen open; those that break go on to end the modal run.
    switch (action) {
    case WelcomeAction::OpenGuide: {
        const QV_Path guide = QuickStartGuidePath();
        if (!OpenHelpPage(guide))
            Alert(fWindow, ALERT_WARNING, MissingHelpPageLine(), guide.CString(), nullptr,
                Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    case WelcomeAction::OpenStore:
        // The welcome screen stays open.
        OpenURL(fStoreAddress.CString());
        return;
    case WelcomeAction::SwitchOff:
        gPrefs.welcomeScreen = false;
        KeepPreferences();
        break;
    case WelcomeAction::Close:
        break;
    }
    EndShellModal(fWindow);
}

WelcomeWnd::WelcomeWnd(QV_Wnd* owner)
    : QV_Wnd(kBorderlessPopup, gApp ? gApp->fName.CString() : "Celvane", false, owner, 0, 0, 409, 479)
    , fLayer(new WelcomeLayer)
{
    // Frame edges are inclusive, so 0 to 409 is 410 wide. Centring comes last because it depends
    // on the final size.
    const QV_Rect frame = fLayer->Frame();
    ResizeTo(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    AddLayer(fLayer);
    Center();
}

void ShowWelcomeScreen(QV_Wnd* owner)
{
    if (gApp && gApp->fQuitting)
        return;
    auto* window = new WelcomeWnd(owner);
    // A window that got no handle never enters the modal run, so it is deleted here.
    if (!window->fHwnd) {
        delete window;
        return;
    }
    RunModalKeepingQuit(window);
}
