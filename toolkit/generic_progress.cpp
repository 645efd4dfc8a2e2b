/*
 * Shows a pane with a message and a bar while long work runs on the interface thread. A pane built
 * for a loop registers in gGenericProgress; the loop then calls GenericProgressUpdate, which steps
 * the bar, pumps events other than input and, when done, removes and deletes the pane. Presses are
 * learned of in two ways: MouseDown sets a flag that TakePress reads, and TakePressInPane searches
 * the presses taken from the platform.
 */
#include "generic_progress.h"

#include <algorithm>

#include "follow_flags.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "plat_pump.h"
#include "plat_steady_wait.h"
#include "plat_window.h"
#include "qv_base_widget.h"
#include "qv_graphics.h"
#include "qv_progress_bar.h"
#include "qv_static_text.h"
#include "qv_wnd.h"

// The newest loop-driven pane replaces an earlier one here, so a holder compares its own pointer
// with this before touching its pane.
GenericProgress* gGenericProgress = nullptr;

GenericProgress::GenericProgress(const char* message, QV_Wnd* owner, ProgressDriven driven)
    : QV_Layer(0)
    , fBar(nullptr)
    , fUnused(0)
{
    ResizeTo(400, 72);
    if (owner) {
        const QV_Rect client = owner->Bounds();
        // Centres the 400 by 72 pane. Bounds are inclusive: a client from 0 to 799 is 800 wide and
        // gives 400 - 200 = 200.
        MoveTo((client.right - client.left + 1) / 2 - 200, (client.bottom - client.top + 1) / 2 - 36);
    }
    fText = new QV_StaticText(message ? message : "");
    fText->MoveTo(16, 16);
    AddView(fText);
    fBar = new QV_ProgressBar(368, FOLLOW_LEFT | FOLLOW_TOP);
    fBar->MoveTo(16, 32);
    fBar->fValue = 0;
    AddView(fBar);
    if (driven == ProgressDriven::ByLoop)
        gGenericProgress = this;
}

GenericProgress::~GenericProgress()
{
    if (gGenericProgress == this)
        gGenericProgress = nullptr;
}

void GenericProgress::Draw()
{
    if (QV_Graphics* graphics = GetGraphics()) {
        const QV_Rect b = Bounds();
        graphics->FillGradientRect(0, true, BoxGradient1, BoxGradient2, b.left, b.top, b.right, b.bottom);
        graphics->SetColorStruct(WidgetShadow);
        graphics->FillRect(b.left + 1, b.bottom - 1, b.right - 1, b.bottom - 1);
        graphics->FillRect(b.right - 1, b.top + 1, b.right - 1, b.bottom - 1);
        graphics->SetColorStruct(WidgetHighlight);
        graphics->FillRect(b.left + 1, b.top + 1, b.right - 1, b.top + 1);
        graphics->FillRect(b.left + 1, b.top + 1, b.left + 1, b.bottom - 1);
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameRoundRect(ScaledMetric3(), b.left, b.top, b.right, b.bottom);
    }
    // The views come last, as the gradient above covers the whole pane.
    for (int32_t i = 0; i < fViewCount; ++i)
        fViews[i]->Draw();
}

void GenericProgress::MouseDown(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    fPressed = true;
}

void GenericProgress::Step(float fraction)
{
    fBar->fValue = fraction;
    if (fWindow) {
        fBar->Draw();
        fBar->Refresh();
    }
}

void GenericProgress::SetMessage(const char* message)
{
    fText->fLabel = message ? message : "";
    // As wide as its words, within the pane; a label keeps no ground of its own, so the whole pane
    // is drawn again over the old words.
    if (gWidgetFont)
        fText->ResizeTo(std::min(gWidgetFont->StringWidth(fText->fLabel.CString()) + 4, int32_t(368)), ScaledMetric20());
    if (fWindow) {
        Draw();
        Flush();
    }
}

// Reading clears the flag, so several presses between two calls count as one.
bool GenericProgress::TakePress()
{
    const bool pressed = fPressed;
    fPressed = false;
    return pressed;
}

void GenericProgressUpdate(bool done, float fraction)
{
    // The work reporting may be half-way through a change of the document: the window held
    // here, or in a handler the pump runs, does not leave it to be read.
    const PlatUnsteadyWork underWay;
    GenericProgress* pane = gGenericProgress;
    if (!pane)
        return;
    if (QV_Wnd* window = pane->fWindow) {
        pane->Step(fraction);
        if (done) {
            window->RemoveLayer(pane);
            // The destructor clears gGenericProgress, so the next update finds no pane and returns
            // early.
            delete pane;
        }
    }
    // Handlers run from here may remove the pane, so it is not used after this call.
    PlatPumpOneNonInput();
}

bool TakePressInPane(const QV_Wnd* window, const GenericProgress* pane)
{
    constexpr int32_t kMaxPresses = 16;
    PlatMousePress presses[kMaxPresses];
    const int32_t count = PlatTakeMousePresses(presses, kMaxPresses);
    if (!window || !pane)
        return false;
    const uint32_t id = PlatWindowId(window->fHwnd);
    const QV_Rect frame = pane->Frame();
    for (int32_t i = 0; i < count && i < kMaxPresses; i++) {
        const PlatMousePress& press = presses[i];
        // Both edges count as inside, and the id test passes over presses in other windows.
        if (press.windowId == id && press.x >= frame.left && press.x <= frame.right && press.y >= frame.top
            && press.y <= frame.bottom)
            return true;
    }
    return false;
}
