/*
 * Runs a dialog layer in one of three ways: in a modal window, in a modeless window, or as a popup
 * layer on a window that already exists. Each way lays the dialog out and calls
 * ExchangeData(false) to load the fields; accepting it asks OnValidate and then calls
 * ExchangeData(true) to store them. In the modal case QV_DialogWnd does this when MSG_OK reaches
 * it, in the modeless case QV_ModelessDialogWnd does it on closing, and a popup handles it in its
 * own key and mouse methods.
 */
#include "qv_dialog.h"

#include "interface_colors.h"
#include "plat_beep.h"
#include "plat_time.h"
#include "qv_app.h"
#include "qv_base_widget.h"
#include "qv_button.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_popup_dialog.h"
#include "qv_text_control.h"
#include "qv_wnd_kind.h"

void PressButton(QV_View* button)
{
    if (!button)
        return;
    // Goes the way of a real click near the button's top-left corner, with a pause between press
    // and release so that the pressed state lasts a moment.
    button->RouteMouseDown(1, 1, 1, 0, nullptr);
    PlatSleep(kKeyPressPauseMs);
    button->RouteMouseUp(1, 1, 1, 0, nullptr);
}


QV_Dialog::QV_Dialog(const char* title, QV_Wnd* ownerWindow)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fOwnerWidget(nullptr)
    , fPopupButton(nullptr)
    , fIsPopup(false)
    , fPersistent(false)
    , fTitle(title ? title : "")
    , fOwnerWindow(ownerWindow)
    , fDefaultButton(nullptr)
    , fCancelButton(nullptr)
    , fInitialFocus(nullptr)
{
}

QV_Dialog::~QV_Dialog()
{
    // Takes the dialog out of its window's list, which would otherwise keep a pointer to a deleted
    // layer.
    if (fWindow)
        fWindow->RemoveLayer(this);
}

int32_t QV_Dialog::DoModal()
{
    fIsPopup = false;
    // The layout must be done before the window is made, because the window's size is taken from
    // fFrame.
    PrepareLayout();
    Layout();
    // Edges are inclusive, hence the + 1: a frame from 0 to 199 is 200 wide, and the window then
    // spans 64 to 263.
    const QV_Point size = { fFrame.right - fFrame.left + 1, fFrame.bottom - fFrame.top + 1 };
    auto* window = new QV_DialogWnd(this, fTitle.CString(), fOwnerWindow, 64, 64, 63 + size.x, 63 + size.y);
    if (!window->fHwnd) {
        // Without a system window the dialog is detached and deletes itself, so a caller must not
        // touch it after DoModal returns.
        window->RemoveLayer(this);
        delete window;
        delete this;
        return MSG_CANCEL;
    }
    if (!fSettingsName.IsEmpty())
        window->fLocationName = fSettingsName;
    window->Center();
    // Loading comes before focusing, because ExchangeData may itself choose the focused field, and
    // FocusFirstField respects that.
    ExchangeData(false);
    FocusFirstField();
    return window->RunModal();
}

void QV_Dialog::DoModeless()
{
    fIsPopup = false;
    PrepareLayout();
    Layout();
    const QV_Point size = { fFrame.right - fFrame.left + 1, fFrame.bottom - fFrame.top + 1 };
    auto* window
        = new QV_ModelessDialogWnd(this, fTitle.CString(), fOwnerWindow, 64, 64, 63 + size.x, 63 + size.y);
    // As in DoModal, failure deletes the dialog, but here the caller gets no result that tells of
    // it.
    if (!window->fHwnd) {
        window->RemoveLayer(this);
        delete window;
        delete this;
        return;
    }
    window->Center();
    ExchangeData(false);
    FocusFirstField();
    window->Show();
}

void QV_Dialog::ShowPopup(QV_Wnd* window, int32_t x, int32_t y, bool persistent)
{
    // A dialog that is already in a window is not shown a second time.
    if (fWindow || !window)
        return;
    fPersistent = persistent;
    fIsPopup = true;
    PrepareLayout();
    Layout();
    MoveTo(x, y);
    ExchangeData(false);
    window->AddLayer(this);
}

void QV_Dialog::ExchangeData(bool) { }

bool QV_Dialog::OnValidate()
{
    return true;
}

void QV_Dialog::PrepareLayout() { }

// The two dialog window classes call this with MSG_OK or MSG_CANCEL; ClosePopup notifies
// fPopupButton instead.
void QV_Dialog::DialogClosed(int32_t) { }

void QV_Dialog::AddOkCancelRow(QV_LayoutView* content, QV_Button** ok, QV_Button** cancel)
{
    content->PushH(ALIGN_RIGHT, 8);
    auto* okButton = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, 3);
    auto* cancelButton = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 64, false, 3);
    content->AddChild(okButton);
    content->AddChild(cancelButton);
    content->Pop();
    // Remembering the two buttons is what lets KeyDown press them for Return and Escape.
    fDefaultButton = okButton;
    fCancelButton = cancelButton;
    if (ok)
        *ok = okButton;
    if (cancel)
        *cancel = cancelButton;
}

// Puts the nearest limit into the field but still returns false, so the user sees the correction
// before accepting. With a range of 0 to 10, an entry of 12 becomes 10 and fails; the next check
// passes.
bool QV_Dialog::ValidateFloat(QV_TextControl* field, float minimum, float maximum)
{
    if (!field)
        return false;
    const float value = field->FloatValue();
    if (value < minimum) {
        field->SetValue(minimum);
        return false;
    }
    if (value > maximum) {
        field->SetValue(maximum);
        return false;
    }
    return true;
}

void QV_Dialog::ClosePopup()
{
    if (fWindow)
        fWindow->RemoveLayer(this);
    if (fPopupButton)
        fPopupButton->DialogClosed();
}

void QV_Dialog::HandleMessage(QV_Message* message)
{
    // Only a persistent popup handles the cancel itself; other messages go to the window, where
    // QV_DialogWnd acts on OK and Cancel.
    if (message && message->fWhat == MSG_CANCEL && fIsPopup && fPersistent) {
        ClosePopup();
        return;
    }
    if (fWindow)
        fWindow->HandleMessage(message);
}

void QV_Dialog::Activate()
{
    QV_Layer::Activate();
    if (fIsPopup && fWindow) {
        const QV_Rect client = fWindow->Bounds();
        int32_t dx = 0;
        int32_t dy = 0;
        // Pulls a popup back inside the right and bottom edges: with client.right 639 and a frame
        // ending at 700, dx is -61.
        if (fFrame.right > client.right)
            dx = client.right - fFrame.right;
        if (fFrame.bottom > client.bottom)
            dy = client.bottom - fFrame.bottom;
        if (dx != 0 || dy != 0)
            fFrame = { fFrame.left + dx, fFrame.top + dy, fFrame.right + dx, fFrame.bottom + dy };
    }
    if (fInitialFocus && fInitialFocus->AcceptsFocus()) {
        fInitialFocus->fFocused = true;
        SetFocus(fInitialFocus);
        fInitialFocus->FocusChanged(true);
    }
}

void QV_Dialog::FocusFirstField()
{
    QV_View* field = fInitialFocus;
    // A dialog that gave the keyboard to a field of its own while it loaded keeps that choice.
    if (!field && fFocusWidget)
        return;
    for (int32_t i = 0; !field && i < fViewCount; i++) {
        // Each direct child offers one focusable view; if that is not a text control, the search
        // moves on to the next child.
        QV_View* found = fViews[i]->NextFocusable(false);
        if (dynamic_cast<QV_TextControl*>(found))
            field = found;
    }
    if (!field || !field->AcceptsFocus() || !field->IsEnabled() || fFocusWidget == field)
        return;
    SetFocus(field);
}

void QV_Dialog::MouseDownOutside(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    // Invalid input keeps the popup open with nothing stored. A persistent popup stores its values
    // yet stays open.
    if (!fIsPopup || !OnValidate())
        return;
    ExchangeData(true);
    if (!fPersistent)
        ClosePopup();
}

void QV_Dialog::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Layer::KeyDown(key, modifiers);
    // Read after the layer has handled the key, since that may have moved the focus.
    QV_View* focused = fFocusWidget;
    if (!fIsPopup) {
        // Only presses the button here; validation and closing follow when its message reaches the
        // window. A focused view that wants Return, such as one taking line breaks, keeps the key.
        if (key == KEY_RETURN && fDefaultButton && !(focused && focused->WantsReturn()))
            PressButton(fDefaultButton);
        else if (key == KEY_ESCAPE && fCancelButton)
            PressButton(fCancelButton);
        return;
    }
    if (key == KEY_RETURN) {
        if (focused && focused->WantsReturn())
            return;
        if (fDefaultButton) {
            PressButton(fDefaultButton);
            PlatSleep(kKeyPressPauseMs);
        }
        // The default button is pressed first, then the popup validates, stores and closes by
        // itself, as no dialog window does it for a popup.
        if (OnValidate()) {
            ExchangeData(true);
            if (!fPersistent)
                ClosePopup();
        }
    } else if (key == KEY_ESCAPE) {
        if (fCancelButton) {
            PressButton(fCancelButton);
            PlatSleep(kKeyPressPauseMs);
        }
        // Closes without ExchangeData(true), so the fields are not stored, and persistent popups
        // close too.
        ClosePopup();
    }
}

void QV_Dialog::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (graphics) {
        graphics->BeginDraw();
        const QV_Rect bounds = Bounds();
        if (fIsPopup) {
            graphics->FillGradientRect(0, true, ButtonGradient1, ButtonGradient2, bounds.left, bounds.top,
                bounds.right, bounds.bottom);
            graphics->SetColorStruct(WidgetOutline);
            graphics->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        } else {
            graphics->SetColorStruct(WindowBackground);
            graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
        }
        graphics->EndDraw();
    }
    // The children are drawn last, over the background just painted.
    QV_Layer::Draw();
}

bool QV_Dialog::BlocksClose()
{
    return !fIsPopup;
}

bool QV_Dialog::KeepOnClose()
{
    return fIsPopup;
}

bool QV_Dialog::TabNavigation()
{
    return true;
}

QV_DialogWnd::QV_DialogWnd(
    QV_Dialog* dialog, const char* title, QV_Wnd* parent, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    : QV_Wnd(kDialogWindow, title, false, parent, x1, y1, x2, y2)
    , fDialog(dialog)
{
    AddLayer(dialog);
}

void QV_DialogWnd::HandleMessage(QV_Message* message)
{
    // Cancel skips validation and storing.
    if (message && message->fWhat == MSG_CANCEL) {
        fDialog->DialogClosed(MSG_CANCEL);
        EndModal(true, MSG_CANCEL);
        return;
    }
    if (message && message->fWhat == MSG_OK) {
        // Ignores a further OK that arrives while OnValidate is still running, or after the dialog
        // has ended.
        if (fValidating || fModalDone)
            return;
        fValidating = true;
        const bool valid = fDialog->OnValidate();
        fValidating = false;
        if (!valid) {
            PlatBeep();
            return;
        }
        // Values are stored before DialogClosed runs, so an override can rely on them; ending the
        // modal state comes last.
        fDialog->ExchangeData(true);
        fDialog->DialogClosed(MSG_OK);
        EndModal(true, MSG_OK);
        return;
    }
    QV_Wnd::HandleMessage(message);
}

QV_ModelessDialogWnd::QV_ModelessDialogWnd(
    QV_Dialog* dialog, const char* title, QV_Wnd* parent, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    : QV_Wnd(kToolWindow, title, false, parent, x1, y1, x2, y2)
    , fDialog(dialog)
{
    AddLayer(dialog);
}

bool QV_ModelessDialogWnd::QuitRequested()
{
    // Invalid fields refuse the request to close.
    return fDialog->OnValidate();
}

void QV_ModelessDialogWnd::Closed()
{
    // There is no cancel path here: closing stores the values and reports MSG_OK.
    fDialog->ExchangeData(true);
    fDialog->DialogClosed(MSG_OK);
}
