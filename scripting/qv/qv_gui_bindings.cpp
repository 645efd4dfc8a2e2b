/*
 * Gives scripts their widgets, menus, dialogs and alerts. The free functions at the end construct
 * widgets, turning null texts into empty ones and clamping pixel sizes to the screen; those in
 * qvgui act on existing objects and check arguments first. A missing object argument or unbalanced
 * layout call raises a Lua error, while most bad list indexes are ignored or answered with null.
 * Dialogs change owner on the way: once attached to a button or opened, they no longer belong to
 * Lua. Opening a dialog or alert is refused inside layer scripts.
 */
#include "qv_gui_bindings.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include "tolua++.h"

#include "binding_conventions.h"
#include "follow_flags.h"
#include "lua_layer_code.h"
#include "message_ids.h"
#include "qv_alert.h"
#include "qv_angle_widget.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_divider.h"
#include "qv_dynamic_text.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_popup_dialog.h"
#include "qv_popup_menu.h"
#include "qv_simple_dialog.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_text_list.h"
#include "resource_images.h"
#include "screen_limits.h"

namespace {

// Texts handed to Lua by pointer must outlive the call that returns them.
const char* Kept(const QV_String& text)
{
    // One buffer serves every caller, so a returned pointer holds its text only until the next
    // call: asking for an item's label overwrites the checked label fetched before it.
    static QV_String kept;
    kept = text;
    return kept.CString();
}

// From here the dialog is freed by its window or widget, never by Lua or the script.
void HandOver(lua_State* state, QV_Dialog* dialog)
{
    // Lua's claim has to end before the dialog is attached or opened, or a collection during that
    // step could free a dialog in use.
    QV_LuaReleaseObject(state, dialog);
    // Only simple dialogs take note of the Lua state; for other kinds the cast gives null and the
    // step is skipped.
    if (auto* simple = dynamic_cast<QV_SimpleDialog*>(dialog))
        simple->NoteState(state);
}

// A layer script runs while its frame is being made, at every redraw: a window it opened would
// hold that frame, and the next one would open it again.
constexpr char kNoWindows[] = "a layer script opens no windows";

// Null until the application object exists, and the alert is then given no parent window.
QV_Wnd* MainWindow()
{
    return gApp ? gApp->fMainWindow : nullptr;
}

} // namespace

namespace qvgui {

void Redraw(QV_BaseWidget* self)
{
    self->Redraw(true);
}

void SetChecked(QV_Menu* self, const char* label, bool checked)
{
    self->SetCheckedLabel(label ? label : "", checked);
}

const char* FirstCheckedLabel(QV_Menu* self)
{
    return Kept(self->FirstCheckedLabel());
}

const char* ItemLabel(QV_Menu* self, int32_t message)
{
    return Kept(self->ItemLabel(message));
}

void SetMenu(QV_PopupMenu* self, lua_State* state, QV_Menu* menu)
{
    // The code below dereferences the menu, so it relies on this call raising and not returning.
    // The 2 counts self as argument 1.
    if (!menu)
        QV_LuaRaiseArgumentError(state, "SetMenu", 2, "QV_Menu");
    // A menu sits on one button at a time: the former owner lets go first, so two buttons never
    // hold the same menu. Setting it again on its present owner skips this.
    if (menu->fOwnerButton && menu->fOwnerButton != self)
        menu->fOwnerButton->SetMenu(nullptr);
    self->SetMenu(menu);
}

void SetDialog(QV_PopupDialog* self, lua_State* state, QV_Dialog* dialog)
{
    if (!dialog)
        QV_LuaRaiseArgumentError(state, "SetDialog", 2, "QV_Dialog");
    // The same single-owner rule as for menus, applied before ownership moves from Lua to the new
    // button.
    if (dialog->fPopupButton && dialog->fPopupButton != self)
        dialog->fPopupButton->SetDialog(nullptr);
    HandOver(state, dialog);
    self->SetDialog(dialog);
}

const char* GetItem(QV_TextList* self, int32_t index)
{
    // With 3 items, indexes 0 to 2 are answered, while -1 and 3 give null.
    if (index < 0 || index >= self->CountItems())
        return nullptr;
    return self->GetItem(index);
}

void RemoveItem(QV_TextList* self, int32_t index)
{
    // Only negative indexes stop here; one past the end is left to the list itself.
    if (index >= 0)
        self->RemoveItem(index);
}

const char* SelItemLabel(QV_TextList* self)
{
    // A negative selection index means no item is selected, so there is no label to ask for.
    return self->SelItem() < 0 ? nullptr : self->SelItemLabel();
}

void SetItemLabel(QV_TextList* self, int32_t index, const char* label)
{
    if (index >= 0)
        self->SetItemLabel(index, label);
}

void SetValue(QV_ColorSwatch* self, lua_State* state, rgb_color* colour)
{
    if (!colour)
        QV_LuaRaiseArgumentError(state, "SetValue", 2, "rgb_color");
    // Changing a copy leaves the script's own colour object alone: without alpha, {10, 20, 30,
    // 128} is set as {10, 20, 30, 255} and the script still reads 128.
    rgb_color copy = *colour;
    if (!self->fWithAlpha)
        copy.a = 255;
    self->SetValue(copy);
}

void PushH2(QV_LayoutView* self, lua_State* state, int32_t align, int32_t spacing)
{
    // False opens a row, true a column. A failed push must raise, since a script that carried on
    // would later pop a row or column it had not opened.
    if (!self->Push(false, align, spacing, 0, 0))
        luaL_error(state, "PushH: 16 rows and columns are open already");
}

void PushV2(QV_LayoutView* self, lua_State* state, int32_t align, int32_t spacing)
{
    if (!self->Push(true, align, spacing, 0, 0))
        luaL_error(state, "PushV: 16 rows and columns are open already");
}

void Pop(QV_LayoutView* self, lua_State* state)
{
    if (!self->Pop())
        luaL_error(state, "Pop: no row or column is open");
}

int32_t DoModal(QV_SimpleDialog* self, lua_State* state)
{
    // The refusal comes before the handover, so a refused dialog still belongs to Lua and can be
    // collected. The script sees the same answer as for a cancelled dialog.
    if (RefusedInLayerScript(state, "DoModal", kNoWindows))
        return MSG_CANCEL;
    HandOver(state, self);
    return self->DoModal();
}

void DoModeless(QV_SimpleDialog* self, lua_State* state)
{
    if (RefusedInLayerScript(state, "DoModeless", kNoWindows))
        return;
    HandOver(state, self);
    self->DoModeless();
}

// The check needs no dialog; the unnamed first parameter only lets scripts call it as a method.
bool ValidateFloat(QV_SimpleDialog*, QV_TextControl* control, float minimum, float maximum)
{
    return QV_Dialog::ValidateFloat(control, minimum, maximum);
}

} // namespace qvgui

QV_StaticText* QVGUI_StaticText(const char* text)
{
    return new QV_StaticText(text ? text : "");
}

QV_DynamicText* QVGUI_DynamicText(const char* text, int32_t width)
{
    return new QV_DynamicText(text ? text : "", QV_ClampExtentToScreen(width), QV_DynamicText::kAlignLeft);
}

QV_Divider* QVGUI_Divider(bool vertical)
{
    return new QV_Divider(vertical);
}

QV_Button* QVGUI_Button(const char* label, int32_t message)
{
    return new QV_Button(label ? label : "", message, 0, false, FOLLOW_LEFT | FOLLOW_TOP);
}

QV_CheckBox* QVGUI_CheckBox(const char* label, int32_t message)
{
    return new QV_CheckBox(label ? label : "", message);
}

QV_RadioButton* QVGUI_RadioButton(const char* label, int32_t message)
{
    return new QV_RadioButton(label ? label : "", message);
}

QV_TextControl* QVGUI_TextControl(int32_t width, const char* text, int32_t message, int32_t kind)
{
    return new QV_TextControl(QV_ClampExtentToScreen(width), text ? text : "", message, kind);
}

QV_Menu* QVGUI_Menu(const char* title)
{
    return new QV_Menu(title ? title : "");
}

QV_PopupMenu* QVGUI_PopupMenu(int32_t width, bool checkedItems)
{
    return new QV_PopupMenu(QV_ClampExtentToScreen(width), checkedItems);
}

QV_PopupDialog* QVGUI_PopupDialog(const char* label, bool keepOpen, int32_t message)
{
    return new QV_PopupDialog(label ? label : "", keepOpen, message);
}

QV_TextList* QVGUI_TextList(int32_t width, int32_t height, int32_t message)
{
    auto* list = new QV_TextList(message);
    // The constructor takes no size, so the list gets its clamped extent here, before the script
    // receives it.
    list->ResizeTo(QV_ClampExtentToScreen(width), QV_ClampExtentToScreen(height));
    return list;
}

QV_ColorSwatch* QVGUI_ColorSwatch(bool withAlpha, int32_t message)
{
    // Starts as opaque white, which also suits a swatch without alpha, where SetValue keeps alpha
    // at 255.
    return new QV_ColorSwatch(withAlpha, rgb_color { 255, 255, 255, 255 }, message);
}

QV_AngleWidget* QVGUI_AngleWidget(int32_t message)
{
    return new QV_AngleWidget(message);
}

QV_Button* QVGUI_ImageButton(const char* image, const char* label, bool toggle, int32_t message)
{
    return new QV_Button(
        GetResourceImage(image ? image : ""), label ? label : "", toggle, message, FOLLOW_LEFT | FOLLOW_TOP);
}

int32_t QVGUI_Alert(lua_State* state, int32_t kind, const char* text1, const char* text2, const char* text3,
    const char* button1, const char* button2, const char* button3)
{
    // Its wait would hold the frame without counting against its budget, at every redraw.
    if (RefusedInLayerScript(state, "QV.GUI.Alert", kNoWindows))
        return -1;
    // Unlike the widget constructors, this passes null texts and button labels on unchanged.
    return Alert(MainWindow(), kind, text1, text2, text3, button1, button2, button3);
}
