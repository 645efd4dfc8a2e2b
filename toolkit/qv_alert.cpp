#include "qv_alert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interface_colors.h"
#include "interface_fonts.h"
#include "plat_beep.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_dc.h"
#include "qv_dialog.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_static_picture.h"
#include "qv_static_text.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"

namespace {

// Room beside and below the text: the window's frame, the icon, the margins, the buttons.
constexpr int32_t kAlertMargin = 160;
// The widest a line of an alert is drawn, at the interface's normal size: a longer one (a list of
// files with their reasons, a long path) wraps there rather than stretching the alert across
// the screen, where the eye loses the line it reads.
constexpr int32_t kAlertTextWidth = 520;

// The width of the longest word of the texts (a path, an address), which wrapping would break.
int32_t LongestWord(const std::vector<QV_StaticText*>& texts)
{
    int32_t longest = 0;
    for (const QV_StaticText* text : texts) {
        if (!text->fFont)
            continue;
        const std::string all = text->fLabel.CString();
        size_t at = 0;
        while (at < all.size()) {
            const size_t end = std::min(all.find_first_of(" \n", at), all.size());
            if (end > at)
                longest = std::max(longest, text->fFont->StringWidth(all.substr(at, end - at).c_str()));
            at = end + 1;
        }
    }
    return longest;
}

// A line wider than an alert's lines may be wraps there, and the lines share the screen's height
// above the buttons: one that still needs more shows its beginning and its end. Lines that fit
// stay whole, as they always were. A word (a path) is broken only where the screen ends: the
// alert widens for it.
void FitToScreen(const std::vector<QV_StaticText*>& texts)
{
    if (texts.empty() || !texts[0]->fFont)
        return;
    const QV_Rect area = UsableScreenRect();
    const int32_t lineHeight = std::max(1, texts[0]->fFont->LineHeight());
    const int32_t readable = std::max(ScaledMetric(kAlertTextWidth), LongestWord(texts) + 4);
    const int32_t widest = std::min(area.right - area.left + 1 - kAlertMargin, readable);
    const int32_t count = int32_t(texts.size());
    const int32_t budget = std::max(3 * count, (area.bottom - area.top + 1 - kAlertMargin) / lineHeight);
    int32_t left = budget;
    for (int32_t i = 0; i < count; i++) {
        // Each line after this one keeps room for a few lines of its own.
        texts[size_t(i)]->LimitWidth(widest, std::max(3, left - 3 * (count - i - 1)));
        left -= std::max(1, texts[size_t(i)]->fWrapLines);
    }
}

int32_t FirstKey(const char* label)
{
    if (!label)
        return -1;
    return std::tolower(static_cast<unsigned char>(label[0]));
}

// The window an alert holds: the one its caller named, or else the one the person is answering
// (a dialog in front) or working in (the main window). An alert without one would leave that
// window taking clicks and keys, acting on what the alert is about, and could sink behind it.
QV_Wnd* AlertOwner(QV_Wnd* parent)
{
    if (parent && parent->fHwnd)
        return parent;
    // The latest window still waiting in its modal loop is the one in front.
    for (int32_t i = gWindowList.fCount - 1; i >= 0; i--) {
        QV_Wnd* window = WindowOfHandle(static_cast<PlatWindow*>(gWindowList.fItems[i]));
        if (window && window->fInModal && !window->fModalDone)
            return window;
    }
    if (gApp && gApp->fMainWindow && gApp->fMainWindow->fHwnd)
        return gApp->fMainWindow;
    return nullptr;
}

} // namespace

const char* AlertIconName(int32_t kind)
{
    switch (kind) {
    case ALERT_INFO:
        return "information";
    case ALERT_WARNING:
        return "exclamation";
    case ALERT_QUESTION:
        return "question";
    default:
        return nullptr;
    }
}

AlertLayer::AlertLayer(int32_t kind, const char* line1, const char* line2, const char* line3,
    const char* label1, const char* label2, const char* label3, int32_t defaultButton)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fKind(kind)
    , fCancelId(-1)
    , fButton1(nullptr)
    , fButton2(nullptr)
    , fButton3(nullptr)
    , fKey1(-1)
    , fKey2(-1)
    , fKey3(-1)
    , fDefault(0)
{
    const char* labels[3] = { label1, label2, label3 };
    if (defaultButton >= 0 && defaultButton < 3 && labels[defaultButton])
        fDefault = defaultButton;
    int32_t widest = 0;
    for (const char* label : labels) {
        if (label && gMenuFont)
            widest = std::max(widest, std::max(0, gMenuFont->StringWidth(label)));
    }
    const int32_t buttonWidth = std::max(48, widest + 32);
    fKey1 = FirstKey(label1);
    fKey2 = FirstKey(label2);
    fKey3 = FirstKey(label3);
    if (label2)
        fCancelId = -2;
    if (label3)
        fCancelId = -3;
    if ((fKey2 != -1 && fKey2 == fKey1) || (fKey3 != -1 && (fKey3 == fKey1 || fKey3 == fKey2)))
        fKey1 = fKey2 = fKey3 = -1;

    auto* content = new QV_LayoutView(true, 8, 8, 8);
    content->PushH(ALIGN_LEFT, 8);
    if (const char* icon = AlertIconName(kind))
        content->AddChild(new QV_StaticPicture(GetResourceImage(icon), nullptr), ALIGN_CENTER);
    content->PushV(ALIGN_CENTER, 0);
    std::vector<QV_StaticText*> texts;
    for (const char* line : { line1, line2, line3 }) {
        if (!line)
            continue;
        texts.push_back(new QV_StaticText(line));
        fText.Append(line);
        fText.Append("\n");
    }
    FitToScreen(texts);
    for (QV_StaticText* text : texts)
        content->AddChild(text, ALIGN_LEFT);
    content->Pop();
    content->Pop();
    content->PushH(ALIGN_RIGHT, 8);
    QV_Button** buttons[3] = { &fButton1, &fButton2, &fButton3 };
    for (int32_t i = 0; i < 3; ++i) {
        if (!labels[i])
            continue;
        *buttons[i] = new QV_Button(labels[i], -1 - i, buttonWidth, i == fDefault, FOLLOW_LEFT | FOLLOW_TOP);
        // Every button is as wide as the widest label asks.
        (*buttons[i])->ResizeTo(buttonWidth, (*buttons[i])->Size().y);
        content->AddChild(*buttons[i], ALIGN_CENTER);
    }
    content->Pop();
    AddView(content);
}

void AlertLayer::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Layer::KeyDown(key, modifiers);
    if (key == KEY_RETURN) {
        QV_Button* buttons[3] = { fButton1, fButton2, fButton3 };
        if (QV_Button* chosen = buttons[fDefault] ? buttons[fDefault] : fButton1)
            PressButton(chosen);
        else
            PostMessage(-1);
        return;
    }
    if (key == KEY_ESCAPE) {
        QV_Button* last = fButton3 ? fButton3 : fButton2 ? fButton2 : fButton1;
        if (last)
            PressButton(last);
        else
            PostMessage(fCancelId);
        return;
    }
    if (key < 0 || key > 255)
        return;
    const int32_t lower = std::tolower(key);
    const int32_t keys[3] = { fKey1, fKey2, fKey3 };
    QV_Button* buttons[3] = { fButton1, fButton2, fButton3 };
    for (int32_t i = 0; i < 3; ++i) {
        if (keys[i] != -1 && keys[i] == lower) {
            PressButton(buttons[i]);
            return;
        }
    }
}

void AlertLayer::Draw()
{
    if (QV_Graphics* graphics = GetGraphics()) {
        graphics->BeginDraw();
        const QV_Rect bounds = Bounds();
        graphics->FillGradientRect(
            0, true, BoxGradient1, BoxGradient2, bounds.left, bounds.top, bounds.right, bounds.bottom);
        graphics->EndDraw();
    }
    QV_Layer::Draw();
}

AlertWnd::AlertWnd(QV_Wnd* parent, int32_t kind, const char* line1, const char* line2, const char* line3,
    const char* label1, const char* label2, const char* label3, int32_t defaultButton)
    : QV_Wnd(kDialogWindow, gApp ? gApp->fName.CString() : "", false, AlertOwner(parent), 64, 64, 128, 128)
    , fAlertLayer(new AlertLayer(kind, line1, line2, line3, label1, label2, label3, defaultButton))
{
    // For scenarios run under a test X server, which judge what an alert said by its words.
    if (const char* echo = std::getenv("CELVANE_ALERT_ECHO"); echo && *echo) {
        if (std::FILE* file = std::fopen(echo, "a")) {
            std::fprintf(file, "%s", line1 ? line1 : "");
            for (const char* line : { line2, line3 }) {
                if (line && *line)
                    std::fprintf(file, " | %s", line);
            }
            std::fprintf(file, "\n");
            std::fclose(file);
        }
    }
    fAlertLayer->Layout();
    const QV_Rect frame = fAlertLayer->Frame();
    ResizeTo(frame.right - frame.left + 1, frame.bottom - frame.top + 1);
    AddLayer(fAlertLayer);
}

namespace {

// The timer message of an alert that looks whether it is over.
constexpr int32_t kAlertLookOver = 0x416c4f76;

} // namespace

void AlertWnd::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kAlertLookOver) {
        if (fOver && fOver())
            EndModal(true, fOverAnswer);
        return;
    }
    if (message && message->fWhat <= -1 && message->fWhat >= -3) {
        if (fPressedOut)
            *fPressedOut = -1 - message->fWhat;
        EndModal(true, -1 - message->fWhat);
        return;
    }
    QV_Wnd::HandleMessage(message);
}

int32_t Alert(QV_Wnd* parent, int32_t kind, const char* line1, const char* line2, const char* line3,
    const char* label1, const char* label2, const char* label3)
{
    return AlertUntil(parent, nullptr, 0, kind, line1, line2, line3, label1, label2, label3);
}

int32_t AlertDefaulting(QV_Wnd* parent, int32_t defaultButton, int32_t kind, const char* line1, const char* line2,
    const char* line3, const char* label1, const char* label2, const char* label3)
{
    auto* window = new AlertWnd(parent, kind, line1, line2, line3, label1, label2, label3, defaultButton);
    // The default stands unless a button is pressed: closing the window, the system's quit, or
    // an alert that cannot be shown choose nothing else.
    int32_t chosen = window->fAlertLayer->fDefault;
    if (!window->fHwnd) {
        delete window;
        return chosen;
    }
    window->fPressedOut = &chosen;
    window->Center();
    PlatBeep();
    window->RunModal();
    return chosen;
}

int32_t AlertUntil(QV_Wnd* parent, const std::function<bool()>& over, int32_t answer, int32_t kind,
    const char* line1, const char* line2, const char* line3, const char* label1, const char* label2,
    const char* label3)
{
    if (over && over())
        return answer;
    auto* window = new AlertWnd(parent, kind, line1, line2, line3, label1, label2, label3);
    if (!window->fHwnd) {
        delete window;
        return 0;
    }
    if (over) {
        window->fOver = over;
        window->fOverAnswer = answer;
        window->AddTimer(0.2f, window, kAlertLookOver);
    }
    window->Center();
    PlatBeep();
    return window->RunModal();
}
