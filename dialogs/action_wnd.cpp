/*
 * Shows the poses of the document's selected layer as a list of actions in a tool window, and
 * creates, inserts, deletes, renames and activates them. Row 0 of the list is the main timeline
 * and row i the layer's pose i - 1, so a selection above 0 means a real action throughout.
 * Commands reaching the window or its layer end in ActionLayer::RunCommand, which brackets each
 * one with an edit mark so that a step that changed nothing can be dropped. An edit prepares undo
 * before it touches the layer, then refreshes the rows and buttons or notifies the windows
 * concerned. One global pointer holds the open window and doubles as the sign that it is open.
 */
#include "action_wnd.h"

#include <algorithm>
#include <cstring>

#include "command_ids.h"
#include "dialog_ids.h"
#include "grouplayer.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_dc.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr float kDoubleClickSeconds = 0.5f;

int32_t RunNameDialog(QV_Wnd* owner, QV_String& name)
{
    auto* dialog = new NewActionDlog(&name, owner);
    return dialog->DoModal();
}

} // namespace

// Callers go through this pointer, so the dialog can be replaced; a null pointer counts as a
// cancelled dialog, and only MSG_OK lets the edit go on.
int32_t (*gRunActionNameDlog)(QV_Wnd* owner, QV_String& name) = RunNameDialog;
// Set by HandleActionWndCommand once the window has a handle; cleared by CloseActionWnd, Closed
// and the destructor, whichever comes first.
ActionWnd* gActionWnd = nullptr;

// ---------------------------------------------------------------------------------------------
// ActionList

ActionList::ActionList(VornDoc* document)
    : QV_TextList(kActionUpdateButtons, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fDocument(document)
    , fDoubleClick(false)
    , fClicked(false)
    , fActiveImage(GetResourceImage("active_action"))
{
}

// Null without a selection. Callers copy the text into a QV_String before they edit, because
// RefreshRows empties the list.
const char* ActionList::SelectedText() const
{
    return fSelItem >= 0 ? GetItem(fSelItem) : nullptr;
}

// Finds the current pose by name among the rows after the mainline. The answer 0 covers the main
// timeline, a missing document or layer, and a pose that has no row.
int32_t ActionList::ActiveRow() const
{
    VornLayer* layer = fDocument ? fDocument->GetSelectedLayer() : nullptr;
    if (!layer || layer->CurrentPose().IsEmpty())
        return 0;
    for (int32_t i = 1; i < CountItems(); i++) {
        if (std::strcmp(GetItem(i), layer->CurrentPose().CString()) == 0)
            return i;
    }
    return 0;
}

void ActionList::SetDocument(VornDoc* document)
{
    fDocument = document;
    RefreshRows();
}

// Rebuilds the rows from the selected layer. The old selection is not kept: it moves to the active
// row, or to -1 without a document. A document without a selected layer shows the mainline row
// alone.
void ActionList::RefreshRows()
{
    RemoveAllItems();
    fSelItem = -1;
    if (fDocument) {
        AddItem(Localize("/Windows/Actions/Mainline=--- Mainline ---"));
        if (VornLayer* layer = fDocument->GetSelectedLayer()) {
            for (int32_t i = 0; i < layer->fPoses.fCount; i++)
                AddItem(static_cast<QV_String*>(layer->fPoses.fItems[i])->CString());
        }
        SetSelItem(ActiveRow());
    }
    UpdateBar();
}

void ActionList::FrameResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_TextList::FrameResized(oldWidth, oldHeight, newWidth, newHeight);
    UpdateBar();
}

void ActionList::MouseDown(int32_t x, int32_t y, int32_t button, int32_t, QV_Message*)
{
    const int32_t row = fEnabled ? RowAt(x, y) : -1;
    if (row < 0)
        return;
    // Timed by when the presses happened: the program may get to the second long after.
    const PlatEventTime pressed = QV_PressTime(Window());
    // Two presses on one row 0.3 seconds apart make a double click. fClicked keeps the very first
    // press from being compared with a time that was never taken. The branch leaves fClickTime
    // alone, so a third press is still timed from the first.
    if (row == fSelItem && fClicked && PlatSecondsBetween(fClickTime, pressed) < kDoubleClickSeconds) {
        fDoubleClick = true;
        return;
    }
    fClickTime = pressed;
    fClicked = true;
    SetSelItem(row);
    // Posted ahead of the options command, because the options menu copies its states from the
    // buttons this one updates.
    PostMessage(kActionUpdateButtons);
    if (button == 2)
        PostMessage(kActionOptions);
}

// The action is activated on the release that ends a double click, not on the second press itself.
void ActionList::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    if (!fDoubleClick)
        return;
    fDoubleClick = false;
    PostMessage(kActionMakeActive);
}

// Calls QV_BaseWidget directly, so whatever QV_TextList would do with a key is bypassed;
// AcceptsFocus does the same.
void ActionList::KeyDown(int32_t key, int32_t modifiers)
{
    QV_BaseWidget::KeyDown(key, modifiers);
}

bool ActionList::AcceptsFocus()
{
    return QV_BaseWidget::AcceptsFocus();
}

void ActionList::DrawRow(QV_Graphics* graphics, int32_t index, int32_t left, int32_t top, int32_t height)
{
    // The row being edited stands out in the second interface font behind its mark; the mainline
    // row otherwise in the third.
    QV_Font* font = fFont;
    if (index == ActiveRow()) {
        font = gMenuFont ? gMenuFont : fFont;
        if (fActiveImage) {
            graphics->DrawImageAlpha(
                fActiveImage, float(left), float(top + (height - fActiveImage->height) / 2), false);
            left += fActiveImage->width + 4;
        }
    } else if (index == 0) {
        font = gPanelFont ? gPanelFont : fFont;
    }
    graphics->SetFont(font);
    const int32_t ascent = font ? font->Ascent() : 0;
    // Puts the baseline half the ascent below the row's middle: a height of 20 and an ascent of 12
    // give top + 16.
    graphics->MoveTo(left, top + height / 2 + ascent / 2);
    graphics->DrawText(GetItem(index), 2);
    // The list's own font is put back, so that the choice made for this row does not carry over to
    // later drawing.
    graphics->SetFont(fFont);
}

// ---------------------------------------------------------------------------------------------
// NewActionDlog

NewActionDlog::NewActionDlog(QV_String* result, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/NewAction/Title=Action Name"), owner)
    , fResult(result)
    , fStartName(result ? result->CString() : "")
{
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/NewAction/ActionName=Action name")));
    const char* sample = "This is a big long name for a action.";
    // The field is made as wide as the sample text in the widget font, or 240 without that font.
    fNameField = new QV_TextControl(gWidgetFont ? gWidgetFont->StringWidth(sample) : 240, "", 0, FIELD_TEXT);
    content->AddChild(fNameField);
    AddOkCancelRow(content);
    AddView(content);
}

NewActionDlog::~NewActionDlog() = default;

// Called both ways: with apply false the result's text fills the field, selected for overtyping;
// with apply true the field's text goes back into the result.
void NewActionDlog::ExchangeData(bool apply)
{
    if (!apply) {
        fNameField->SetValue(fResult ? fResult->CString() : "");
        fNameField->SelectAll();
        SetFocus(fNameField);
        return;
    }
    if (fResult)
        *fResult = fNameField->Value();
}

// An empty name is refused because elsewhere it stands for the main timeline: ActiveRow and
// UpdateButtons read an empty current pose that way, and InsertAction passes one for row 0.
bool NewActionDlog::OnValidate()
{
    if (!QV_String(fNameField->Value()).IsEmpty())
        return true;
    fNameField->SetValue(fEmpty.CString());
    return false;
}

// ---------------------------------------------------------------------------------------------
// ActionLayer

ActionLayer::ActionLayer(VornDoc* document, QV_Wnd* owner)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fDocument(document)
    , fOwner(owner)
    , fOptionsMenu(nullptr)
{
    struct ButtonRow {
        const char* image;
        const char* tip;
        int32_t message;
        QV_Button** field;
    };
    // Each entry carries the address of the member that receives its button, so the order here
    // sets only the placing from left to right.
    const ButtonRow rows[] = {
        { "action_new", "/Windows/Actions/NewAction=New Action", kActionNew, &fNewButton },
        { "action_insert_ref", "/Windows/Actions/InsertReference=Insert Reference", kActionInsertRef,
            &fInsertRefButton },
        { "action_insert_copy", "/Windows/Actions/InsertCopy=Insert Copy", kActionInsertCopy, &fInsertCopyButton },
        { "action_del", "/Windows/Actions/DeleteAction=Delete Action", kActionDelete, &fDeleteButton },
    };
    int32_t x = 0;
    for (const ButtonRow& row : rows) {
        auto* button = new QV_Button(GetResourceImage(row.image), Localize(row.tip), false, row.message,
            FOLLOW_LEFT | FOLLOW_TOP);
        button->MoveTo(x, 0);
        AddView(button);
        // A button whose right edge is at 23 puts the next one at 26.
        x = button->Frame().right + 3;
        *row.field = button;
    }
    fList = new ActionList(document);
    // The list hangs below the first button, so the buttons must exist before it is placed.
    fList->MoveTo(0, fNewButton->Frame().bottom + 2);
    AddView(fList);
}

void ActionLayer::HandleMessage(QV_Message* message)
{
    if (message && RunCommand(message->fWhat))
        return;
    QV_Layer::HandleMessage(message);
}

void ActionLayer::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (graphics) {
        const QV_Rect b = Bounds();
        graphics->SetColorStruct(TabBackground);
        graphics->FillRect(b.left, b.top, b.right, b.bottom);
    }
    QV_Layer::Draw();
}

VornLayer* ActionLayer::CurrentLayer() const
{
    return fDocument ? fDocument->GetSelectedLayer() : nullptr;
}

// The list goes first, since UpdateButtons decides by the row selected in it. Without a document
// the buttons are switched off here, and RunCommand leaves them so when asked for an update.
void ActionLayer::SetDocument(VornDoc* document)
{
    fDocument = document;
    fList->SetDocument(document);
    if (document) {
        UpdateButtons();
    } else {
        for (QV_Button* button : { fNewButton, fInsertRefButton, fInsertCopyButton, fDeleteButton })
            button->Enable(false);
    }
}

void ActionLayer::Post(int32_t what)
{
    if (fWindow)
        fWindow->PostMessage(what);
}

void ActionLayer::TellOwner()
{
    if (fOwner)
        fOwner->PostMessage(MSG_DOCUMENT_CHANGED);
}

// Needs a document; callers come through RunCommand, which has checked for one.
void ActionLayer::MoveToFrame(int32_t frame)
{
    fDocument->SetCurFrame(frame);
    // The main window's frame field and status bar follow the frame only when told.
    if (fOwner)
        fOwner->PostMessage(MSG_FRAME_CHANGED);
}

// Derives the button states from the selected row, the active row and the frame. While "Walk" is
// edited at frame 5, the mainline row allows only a copy, the "Walk" row only deletion, and a
// "Run" row a copy or deletion. References are offered only while the main timeline is edited, and
// nothing can be inserted at frame 0.
void ActionLayer::UpdateButtons()
{
    VornLayer* layer = CurrentLayer();
    const int32_t count = layer ? layer->fPoses.fCount : 0;
    const int32_t frame = fDocument ? fDocument->CurFrame() : 0;
    const int32_t selected = fList->SelItem();
    const bool editing = layer && !layer->CurrentPose().IsEmpty();
    bool insertRef = false;
    bool insertCopy = false;
    bool remove = false;
    if (layer && selected == 0) {
        insertCopy = editing && frame > 0;
    } else if (layer && selected > 0 && selected == fList->ActiveRow()) {
        remove = true;
    } else if (layer && selected > 0) {
        insertRef = !editing && frame > 0;
        insertCopy = frame > 0;
        remove = true;
    }
    fNewButton->Enable(layer && count < kMaxActions);
    fInsertRefButton->Enable(insertRef);
    fInsertCopyButton->Enable(insertCopy);
    fDeleteButton->Enable(remove);
    if (fWindow) {
        Draw();
        Flush();
    }
}

// Takes three of its states from the buttons, so UpdateButtons must have run for the present
// selection. The active row cannot be activated again, and the mainline cannot be renamed.
void ActionLayer::UpdateOptionsMenu(QV_Menu* menu)
{
    if (!menu)
        return;
    const int32_t selected = fList->SelItem();
    menu->SetEnabled(kActionMakeActive, selected >= 0 && selected != fList->ActiveRow());
    menu->SetEnabled(kActionInsertRef, fInsertRefButton->IsEnabled());
    menu->SetEnabled(kActionInsertCopy, fInsertCopyButton->IsEnabled());
    menu->SetEnabled(kActionDelete, fDeleteButton->IsEnabled());
    menu->SetEnabled(kActionRename, selected > 0);
}

void ActionLayer::NewAction()
{
    VornLayer* layer = CurrentLayer();
    if (!layer || layer->fPoses.fCount >= kMaxActions)
        return;
    QV_String name = Localize("/Windows/Actions/Action=Action");
    name.Append(" ");
    // The suggested number comes from the count: a layer with two actions is offered "Action 3".
    name.AppendInt(layer->fPoses.fCount + 1);
    if (!gRunActionNameDlog || gRunActionNameDlog(fWindow ? fWindow : fOwner, name) != MSG_OK)
        return;
    // Nothing is marked or prepared for undo until the dialog is confirmed, so cancelling leaves
    // the document as it was.
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    layer->ActivatePose(name.CString(), true);
    // An action starts at frame 1, past frame 0, where UpdateButtons allows no insert.
    MoveToFrame(1);
    RunCommand(MSG_DOCUMENT_CHANGED);
    Post(MSG_REDRAW_VIEWS);
    Post(MSG_UPDATE_CONTROLS);
    TellOwner();
}

void ActionLayer::InsertAction(bool asReference)
{
    VornLayer* layer = CurrentLayer();
    const int32_t selected = fList->SelItem();
    if (!layer || selected < 0)
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    // An empty name stands for the main timeline, copied into the action being edited.
    const QV_String name = selected > 0 ? QV_String(fList->SelectedText()) : QV_String("");
    // The mainline is never inserted as a reference, even if one is asked for.
    layer->InsertPose(name.CString(), fDocument->CurFrame(), selected > 0 && asReference);
    fDocument->SetCurFrame(fDocument->CurFrame());
    Post(MSG_REDRAW_VIEWS);
    TellOwner();
}

void ActionLayer::DeleteAction()
{
    VornLayer* layer = CurrentLayer();
    if (!layer || fList->SelItem() <= 0)
        return;
    // The name is copied now because the refresh below removes the row it comes from.
    const QV_String name(fList->SelectedText());
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    layer->DeletePose(name.CString());
    RunCommand(MSG_DOCUMENT_CHANGED);
    Post(MSG_UPDATE_CONTROLS);
    TellOwner();
}

// Activates the selected row on the highest ancestor reachable through parents that all have the
// action. For an arm in a body in a root, "Walk" goes to the root if both groups have it; if only
// the body has it, the root is first reset to the main timeline and the body gets "Walk". Row 0
// meets no such check, so it climbs to the root and resets from there. No undo step is prepared,
// since this changes what is shown for editing.
void ActionLayer::MakeActive()
{
    VornLayer* layer = CurrentLayer();
    const int32_t selected = fList->SelItem();
    if (!layer || selected < 0)
        return;
    const QV_String name(selected > 0 ? fList->SelectedText() : "");
    VornLayer* reached = layer;
    while (GroupLayer* parent = reached->Parent()) {
        if (selected > 0 && !parent->HasPose(name.CString())) {
            // A parent without the action cannot show it: the whole tree goes back to the
            // main timeline first, and the action then plays on this layer alone.
            VornLayer* top = parent;
            while (top->Parent())
                top = top->Parent();
            top->ActivatePose(nullptr, false);
            break;
        }
        reached = parent;
    }
    reached->ActivatePose(selected > 0 ? name.CString() : nullptr, false);
    MoveToFrame(selected > 0 ? 1 : 0);
    // The rows stay the same and only the active mark moves, so a redraw is enough.
    if (fWindow)
        fList->Redraw(true);
    Post(MSG_REDRAW_VIEWS);
    RunCommand(kActionUpdateButtons);
    TellOwner();
}

void ActionLayer::RenameAction()
{
    VornLayer* layer = CurrentLayer();
    if (!layer || fList->SelItem() <= 0)
        return;
    // The old name is kept apart because the dialog writes its answer into the other string, and
    // RenamePose needs both.
    const QV_String oldName(fList->SelectedText());
    QV_String name(oldName.CString());
    if (!gRunActionNameDlog || gRunActionNameDlog(fWindow ? fWindow : fOwner, name) != MSG_OK)
        return;
    fDocument->SetDirty();
    fDocument->PrepUndo(layer);
    layer->RenamePose(oldName.CString(), name.CString());
    RunCommand(MSG_DOCUMENT_CHANGED);
}

// Answers true for each command it knows, even when there was nothing to act on, so that callers
// do not pass it further. The first switch settles refreshes and unknown commands at once; only
// the remaining commands need a document and a layer. The edits call back in here for a refresh,
// which returns from that first switch and so takes no second edit mark.
bool ActionLayer::RunCommand(int32_t what)
{
    switch (what) {
    case MSG_DOCUMENT_CHANGED:
        // Refreshes without telling the owner: the edits post this same message to it, and
        // answering here could send the two windows round in circles.
        fList->RefreshRows();
        UpdateButtons();
        return true;
    case kActionUpdateButtons:
        if (fDocument)
            UpdateButtons();
        return true;
    case kActionNew:
    case kActionInsertRef:
    case kActionInsertCopy:
    case kActionDelete:
    case kActionMakeActive:
    case kActionRename:
    case kActionOptions:
        break;
    default:
        return false;
    }
    if (!fDocument || !CurrentLayer())
        return true;
    // A rename to the name it had, or an insert of an empty action, keeps no step and leaves the
    // modified mark and the redo steps as they were.
    VornDoc* doc = fDocument;
    const VornDoc::EditMark mark = doc->MarkEdit();
    switch (what) {
    case kActionNew:
        NewAction();
        break;
    case kActionInsertRef:
    case kActionInsertCopy:
        InsertAction(what == kActionInsertRef);
        break;
    case kActionDelete:
        DeleteAction();
        break;
    case kActionMakeActive:
        MakeActive();
        break;
    case kActionRename:
        RenameAction();
        break;
    case kActionOptions:
        // The states are brought up to date just before the menu opens at the mouse.
        UpdateOptionsMenu(fOptionsMenu);
        if (fOptionsMenu && fWindow) {
            const QV_Point at = fWindow->MousePosition();
            fOptionsMenu->Popup(fWindow, at.x, at.y);
        }
        break;
    default:
        break;
    }
    // The document may have been switched while a dialog or menu was up; the mark belongs to the
    // old one, which is then compared by address only and not used.
    if (fDocument == doc)
        doc->DropUnchangedStep(mark);
    return true;
}

// ---------------------------------------------------------------------------------------------
// ActionWnd

ActionWnd::ActionWnd(VornDoc* document, QV_Wnd* owner)
    : QV_Wnd(kToolWindow, Localize("/Windows/Actions/Title=Actions"), true, owner, 32, 32, 287, 159)
    , fDocument(nullptr)
    , fLayer(nullptr)
    , fOptionsMenu(nullptr)
{
    // Without a handle the rest is skipped, and HandleActionWndCommand deletes the object.
    if (!fHwnd)
        return;
    ResizeTo(128, 256);
    const QV_Rect screen = UsableScreenRect();
    // On a screen whose right and bottom edges are 1919 and 1079 the window lands at 1551, 791.
    MoveOuterTo(screen.right - 368, screen.bottom - 288);
    fLocationName = "ActionWnd";
    fShapeName = "ActionWnd";
    fOptionsMenu = new QV_Menu("Action Options");
    fOptionsMenu->AddItem(Localize("/Windows/Actions/MakeActive=Make Active"), 0, kActionMakeActive);
    fOptionsMenu->AddItem(Localize("/Windows/Actions/InsertReference=Insert Reference"), 0, kActionInsertRef);
    fOptionsMenu->AddItem(Localize("/Windows/Actions/InsertCopy=Insert Copy"), 0, kActionInsertCopy);
    fOptionsMenu->AddItem(Localize("/Windows/Actions/Rename=Rename..."), 0, kActionRename);
    fOptionsMenu->AddItem(Localize("/Windows/Actions/Delete=Delete"), 0, kActionDelete);
    fOptionsMenu->fTarget = this;
    Show();
    SetDocument(document);
}

// The window owns the options menu; the layer only borrows the pointer. The global is cleared only
// if it points here, as a window that failed to open was never stored in it.
ActionWnd::~ActionWnd()
{
    if (gActionWnd == this)
        gActionWnd = nullptr;
    delete fOptionsMenu;
}

void ActionWnd::Opened()
{
    const QV_Rect bounds = Bounds();
    // Rectangle edges are inclusive, so 0 to 127 is a width of 128.
    const int32_t width = bounds.right - bounds.left + 1;
    const int32_t height = bounds.bottom - bounds.top + 1;
    fLayer = new ActionLayer(fDocument, fParent);
    fLayer->ResizeTo(width, height);
    const int32_t top = fLayer->fList->Frame().top;
    // The list takes what the buttons leave, and at least one pixel in a very low window.
    fLayer->fList->ResizeTo(width, std::max(1, height - top));
    AddLayer(fLayer);
    fLayer->fOptionsMenu = fOptionsMenu;
    // Nothing is drawn before the window is mapped: presenting into an unmapped window blocks in
    // the X server. The constructor hands over the document once Show has mapped it.
}

void ActionWnd::Closed()
{
    if (gActionWnd == this)
        gActionWnd = nullptr;
    QV_Wnd::Closed();
}

void ActionWnd::SizeLimits(QV_Point& minimum, QV_Point& maximum)
{
    // The window cannot be made narrower than the last button's right edge; 128 serves until the
    // layer exists.
    minimum = { fLayer ? fLayer->fDeleteButton->Frame().right + 1 : 128, 200 };
    maximum = { 8192, 8192 };
}

// Before Opened has made the layer this only stores the document, which Opened then passes to the
// new layer.
void ActionWnd::SetDocument(VornDoc* document)
{
    fDocument = document;
    if (!fLayer)
        return;
    fLayer->fOptionsMenu = fOptionsMenu;
    fLayer->SetDocument(document);
    if (document)
        PostMessage(kActionUpdateButtons);
}

// Commands go to the layer first. After a document change a second button update is posted, to run
// once more after this message is done.
void ActionWnd::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    if (fLayer && fLayer->RunCommand(what)) {
        if (what == MSG_DOCUMENT_CHANGED)
            PostMessage(kActionUpdateButtons);
        return;
    }
    QV_Wnd::HandleMessage(message);
}

bool ActionWndOpen(VornWnd*)
{
    return gActionWnd != nullptr;
}

void CloseActionWnd(VornWnd*)
{
    if (!gActionWnd)
        return;
    ActionWnd* window = gActionWnd;
    // Cleared before the window is destroyed, so that code run during the destruction already
    // finds it closed. The object is not touched after the call.
    gActionWnd = nullptr;
    PlatWindowDestroy(window->fHwnd);
}

// CMD_ACTIONS toggles the window and is always consumed, even if opening fails. A document change
// is passed on to an open window and left for others to handle too.
bool HandleActionWndCommand(VornWnd* owner, int32_t command)
{
    if (command == CMD_ACTIONS) {
        if (gActionWnd) {
            CloseActionWnd(owner);
            return true;
        }
        auto* window = new ActionWnd(owner ? owner->fDocument : nullptr, owner);
        if (!window->fHwnd) {
            delete window;
            return true;
        }
        // Stored only after construction, so document changes arriving while the window is being
        // built do not reach it through the global.
        gActionWnd = window;
        return true;
    }
    if (command == MSG_DOCUMENT_CHANGED && gActionWnd) {
        VornDoc* document = owner ? owner->fDocument : nullptr;
        // Another document is handed over at once; for the same one a posted message refreshes the
        // rows later.
        if (gActionWnd->fDocument != document)
            gActionWnd->SetDocument(document);
        else
            gActionWnd->PostMessage(MSG_DOCUMENT_CHANGED);
        // Every window of the chain may want the notification.
        return false;
    }
    return false;
}
