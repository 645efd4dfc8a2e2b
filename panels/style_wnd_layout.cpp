// The Style panel's widgets: the simple and the advanced layout, switching between them, and
// filling the widgets from the shown shape.
#include "style_wnd.h"

#include <algorithm>

#include "app_prefs.h"
#include "channelinfo.h"
#include "interface_fonts.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_divider.h"
#include "qv_docking_wnd.h"
#include "qv_dynamic_text.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layer.h"
#include "qv_layout_view.h"
#include "qv_memstream.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "shape_style_factory.h"
#include "style_dialog.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Hands presses on the picture to the panel, in the panel's coordinates.
class SwatchPad : public QV_PadView {
public:
    SwatchPad(StyleWnd* panel)
        : QV_PadView(8, 111)
        , fPanel(panel)
    {
    }
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message*) override
    {
        const QV_Point p = InPanel(x, y);
        fPanel->PickerPress(p.x, p.y, button == 1, button == 2, modifiers);
    }
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message*) override
    {
        const QV_Point p = InPanel(x, y);
        // A move does not say which buttons are held, so the pad's own button state is passed on.
        fPanel->PickerMove(p.x, p.y, fLeftDown, fRightDown, modifiers);
    }
    void MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*) override { fPanel->PickerRelease(); }

private:
    // Both frames are in the same layer's coordinates, so their difference turns a pad point into
    // a panel point: with the pad's left at 20 and the panel's at 12, an x of 5 becomes 13.
    QV_Point InPanel(int32_t x, int32_t y) const
    {
        const QV_Rect mine = FrameInLayer();
        const QV_Rect panel = fPanel->FrameInLayer();
        return QV_Point { x + mine.left - panel.left, y + mine.top - panel.top };
    }
    StyleWnd* fPanel;
};

// With sizedFor given, the label becomes at least as wide as that text would be, which lets labels
// in separate rows share a column width. Without a widget font it keeps its own size.
QV_StaticText* Label(const char* text, const char* sizedFor = nullptr)
{
    auto* label = new QV_StaticText(text);
    if (sizedFor && gWidgetFont) {
        // This widget only serves to measure the text. It never joins a layout, so it is deleted
        // here.
        auto* sized = new QV_StaticText(sizedFor);
        label->ResetSize(std::max(sized->Size().x, label->Size().x), label->Size().y);
        delete sized;
    }
    return label;
}

} // namespace

// Creates the widgets of one layout and points the panel's fields at them. It does not remove an
// earlier layout; SwitchLayout does that before calling it.
void StyleWnd::BuildLayout(bool advanced)
{
    auto* layout = new QV_LayoutView(true, 4, 8, 8);
    const int32_t swatchWidth = advanced ? 64 : 70;
    fFillBox = new QV_CheckBox(Localize("/Windows/Style/Fill=Fill"), MSG_STYLE_FILL_BOX);
    fLineBox = new QV_CheckBox(Localize("/Windows/Style/Stroke=Stroke"), MSG_STYLE_LINE_BOX);
    fFillSwatch = new QV_ColorSwatch(true, rgb_color { 0, 0, 0, 255 }, MSG_STYLE_FILL_COLOR);
    fFillSwatch->ResetSize(swatchWidth, fFillSwatch->Size().y);
    fLineSwatch = new QV_ColorSwatch(true, rgb_color { 0, 0, 0, 255 }, MSG_STYLE_LINE_COLOR);
    fLineSwatch->ResetSize(swatchWidth, fLineSwatch->Size().y);
    // The field has room for the sample number plus 12 pixels; without a font the width is 36 + 12
    // = 48. The advanced layout uses a fixed 64 instead.
    const int32_t fieldWidth = (gWidgetFont ? gWidgetFont->StringWidth("00.000") : 36) + 12;
    fWidthField = new QV_TextControl(advanced ? 64 : fieldWidth, "", MSG_STYLE_WIDTH, FIELD_UFLOAT);
    fWidthField->SetWheelInc(1);
    fEffect1Popup = new QV_PopupMenu(advanced ? 108 : 70);
    fEffect1Popup->SetMenu(BuildFillStyleMenu());
    fEffect1Button = new QV_ShortButton("...", CMD_STYLE_EFFECT1);
    // Null marks a widget that the simple layout does not have, and the other methods test for it.
    // Setting these on each build also clears pointers to widgets of a deleted advanced layout;
    // LayOutAdvanced then fills them in.
    fEffect2Popup = nullptr;
    fEffect2Button = nullptr;
    fLineEffectPopup = nullptr;
    fLineEffectButton = nullptr;
    fShapePopup = nullptr;
    fHeader = nullptr;
    fNameField = nullptr;
    fSwatchPopup = new QV_PopupMenu(128);
    // This menu is the global one that outlives the panel, unlike the effect menus, which are
    // built for each popup. SwitchLayout takes it back before the popup is deleted.
    fSwatchPopup->SetMenu(gSwatchMenu);
    fSwatchPad = new SwatchPad(this);
    fCopyButton = new QV_ShortButton(Localize("/Windows/Style/Copy=Copy"), CMD_STYLE_COPY);
    fPasteButton = new QV_ShortButton(Localize("/Windows/Style/Paste=Paste"), CMD_STYLE_PASTE);
    fResetButton = new QV_ShortButton(Localize("/Windows/Style/Reset=Reset"), CMD_STYLE_RESET);
    fAdvancedBox = new QV_CheckBox(Localize("/Windows/Style/Advanced=Advanced"), CMD_STYLE_ADVANCED);
    fAdvancedBox->SetValue(advanced);
    const char* swatches = Localize("/Windows/Style/Swatches=Swatches");

    if (!advanced)
        LayOutSimple(layout);
    else
        LayOutAdvanced(layout, swatches);
    // From here on the rows are the same in both layouts.
    layout->PushH(ALIGN_LEFT, 4);
    layout->AddChild(Label(swatches), ALIGN_CENTER);
    layout->AddChild(fSwatchPopup, ALIGN_CENTER);
    layout->Pop();
    layout->AddChild(fSwatchPad, ALIGN_FILL);
    layout->PushH(ALIGN_CENTER, 4);
    layout->AddChild(fCopyButton);
    layout->AddChild(fPasteButton);
    layout->AddChild(fResetButton);
    layout->Pop();
    layout->AddChild(fAdvancedBox, ALIGN_LEFT);
    // The layout has to be computed before its size is read below, since the panel takes that size
    // and gStylePanelWidth records its width.
    layout->Layout();
    fLayout = layout;
    AddChild(layout);
    const QV_Point size = layout->Size();
    gStylePanelWidth = size.x;
    ResizeTo(size.x, size.y);
}

void StyleWnd::LayOutSimple(QV_LayoutView* layout)
{
    // One row per setting, the labels as wide as the widest, so each control sits level
    // with its label.
    QV_View* labels[4] = { fFillBox, fLineBox, Label(Localize("/Windows/Style/Width=Width")),
        Label(Localize("/Windows/Style/Effect=Effect")) };
    QV_View* controls[4] = { fFillSwatch, fLineSwatch, fWidthField, fEffect1Popup };
    // The widest label has to be known before any row is built: label widths of 40, 55, 38 and 42
    // all become 55.
    int32_t labelWidth = 0;
    for (QV_View* label : labels)
        labelWidth = std::max(labelWidth, label->Size().x);
    for (int32_t i = 0; i < 4; i++) {
        labels[i]->ResetSize(labelWidth, labels[i]->Size().y);
        layout->PushH(ALIGN_LEFT, 8);
        layout->AddChild(labels[i], ALIGN_CENTER);
        layout->AddChild(controls[i], ALIGN_CENTER);
        // Only the effect row has a second control, the button that edits the effect.
        if (i == 3)
            layout->AddChild(fEffect1Button, ALIGN_CENTER);
        layout->Pop();
    }
    layout->AddChild(new QV_Divider(false), ALIGN_FILL);
}

// PushH opens a row, PushV a column, and Pop closes the innermost one still open, so each push
// below needs its Pop for later widgets to land at the right level.
void StyleWnd::LayOutAdvanced(QV_LayoutView* layout, const char* swatches)
{
    fShapePopup = new QV_PopupMenu(96);
    fShapePopup->SetMenu(new QV_Menu(Localize("/Windows/Style/Shapes=Shapes")));
    // Only the entry for no shape is added here. ChooseShape compares the label of any other entry
    // with the names of the shapes.
    fShapePopup->Menu()->AddItem(Localize("/Windows/Style/None=<None>"), 0, CMD_STYLE_NO_SHAPE);
    fHeader = new QV_DynamicText(Localize("/Windows/Style/SHAPE=SHAPE"), 160, QV_DynamicText::kAlignCentre);
    fNameField
        = new QV_TextControl((gWidgetFont ? gWidgetFont->StringWidth("Big long name goes here") : 140) + 12,
            "", MSG_STYLE_NAME, FIELD_TEXT);
    fEffect2Popup = new QV_PopupMenu(108);
    // Each effect popup gets a menu of its own, because the check mark in the menu is what tells
    // the slot's current effect.
    fEffect2Popup->SetMenu(BuildFillStyleMenu());
    fEffect2Button = new QV_ShortButton("...", CMD_STYLE_EFFECT2);
    fLineEffectPopup = new QV_PopupMenu(108);
    fLineEffectPopup->SetMenu(BuildLineStyleMenu());
    fLineEffectButton = new QV_ShortButton("...", CMD_STYLE_LINE_EFFECT);
    layout->PushH(ALIGN_CENTER, 4);
    layout->AddChild(fShapePopup);
    layout->Pop();
    layout->AddChild(fHeader, ALIGN_CENTER);
    layout->PushH(ALIGN_LEFT, 4);
    layout->AddChild(Label(Localize("/Windows/Style/Name=Name")), ALIGN_CENTER);
    layout->AddChild(fNameField, ALIGN_CENTER);
    layout->Pop();
    layout->AddChild(new QV_Divider(false), ALIGN_FILL);
    // The fill block is one row of two columns, the labels on the left and their controls on the
    // right.
    layout->PushH(ALIGN_LEFT, 8);
    layout->PushV(ALIGN_LEFT, 4);
    layout->AddChild(fFillBox, ALIGN_LEFT);
    layout->AddChild(Label(Localize("/Windows/Style/FillEffect1=Effect 1")), ALIGN_LEFT);
    // Sizing this label for the swatches text keeps the column at least as wide as that label; the
    // width and line effect labels below are sized the same way.
    layout->AddChild(Label(Localize("/Windows/Style/FillEffect2=Effect 2"), swatches), ALIGN_LEFT);
    layout->Pop();
    layout->PushV(ALIGN_LEFT, 4);
    layout->AddChild(fFillSwatch, ALIGN_LEFT);
    layout->PushH(ALIGN_LEFT, 4);
    layout->AddChild(fEffect1Popup, ALIGN_CENTER);
    layout->AddChild(fEffect1Button, ALIGN_CENTER);
    layout->Pop();
    layout->PushH(ALIGN_LEFT, 4);
    layout->AddChild(fEffect2Popup, ALIGN_CENTER);
    layout->AddChild(fEffect2Button, ALIGN_CENTER);
    layout->Pop();
    // This closes the column of controls, and the next Pop closes the whole fill row.
    layout->Pop();
    layout->Pop();
    layout->PushH(ALIGN_LEFT, 8);
    layout->PushV(ALIGN_LEFT, 4);
    layout->AddChild(fLineBox, ALIGN_LEFT);
    layout->AddChild(Label(Localize("/Windows/Style/Width=Width"), swatches), ALIGN_LEFT);
    layout->Pop();
    layout->PushV(ALIGN_LEFT, 4);
    layout->AddChild(fLineSwatch, ALIGN_LEFT);
    layout->AddChild(fWidthField, ALIGN_LEFT);
    layout->Pop();
    layout->Pop();
    layout->PushH(ALIGN_LEFT, 4);
    layout->AddChild(Label(Localize("/Windows/Style/LineEffect=Effect"), swatches), ALIGN_CENTER);
    layout->AddChild(fLineEffectPopup, ALIGN_CENTER);
    layout->AddChild(fLineEffectButton, ALIGN_CENTER);
    layout->Pop();
}

// Replaces all widgets by those of the other layout. The steps depend on their order: let go of
// what refers to the old widgets, delete them, build the new ones, fit the host to the new size,
// then fill the widgets.
void StyleWnd::SwitchLayout()
{
    // The focus may be on one of the widgets about to be deleted, so the layer must drop it first.
    if (QV_Layer* layer = OwnerLayer())
        layer->SetFocus(nullptr);
    // The choice is read from the check box while that box still exists; BuildLayout then works
    // from the stored preference.
    gPrefs.advancedStyle = fAdvancedBox->Value();
    KeepPreferences();
    // Detaches the shared swatch menu, so that it does not go away with the old popup.
    fSwatchPopup->SetMenu(nullptr);
    QV_LayoutView* old = fLayout;
    RemoveChild(old);
    delete old;
    BuildLayout(gPrefs.advancedStyle);
    if (fDockLayer) {
        // The host arranges its docked panels around the new size; a plain layout of the host
        // would shrink every one of its views (menu bar and panels) to its preferred size.
        fDockLayer->ViewDocked(this);
        fDockLayer->Draw();
        fDockLayer->Flush();
    } else if (fFloatWindow) {
        // A floating window has no neighbours to arrange and simply takes the size that
        // BuildLayout gave the panel.
        fFloatWindow->ResizeTo(Size().x, Size().y);
    }
    if (GetGraphics()) {
        Draw();
        Refresh();
    }
    PostMessage(MSG_DOCUMENT_CHANGED);
    // The new widgets start with placeholder values, such as black swatches and an empty width,
    // until this fills them from the shown shape.
    UpdateWidgets();
}

void StyleWnd::UpdateWidgets()
{
    // There is nothing to fill before a style is shown and the widgets have been built.
    if (!fStyle || !fFillBox)
        return;
    if (QV_Layer* layer = OwnerLayer())
        layer->SetFocus(nullptr);
    const int32_t height = DocHeight();
    const bool defaults = fShape == gNewShapeDefaults;
    if (fHeader)
        fHeader->SetValue(defaults ? Localize("/Windows/Style/DefaultsForNewShapes=DEFAULTS (For new shapes)")
                                   : Localize("/Windows/Style/SHAPE=SHAPE"));
    if (fNameField) {
        // The defaults for new shapes cannot be renamed, so the field is locked while they are
        // shown.
        fNameField->Enable(!defaults);
        fNameField->SetValue(fShape->fName.CString());
    }
    fFillSwatch->SetValue(fStyle->fFillCol.value);
    fLineSwatch->SetValue(fStyle->fLineCol.value);
    // SetWidth compares its entry with this same rounded value, so confirming the field unchanged
    // does not alter the exact width.
    fWidthField->SetValue(ShownWidth(fStyle->fLineWidth, height));
    // For the defaults both boxes are ticked and locked, so colours, width and effects can all be
    // set whatever the flags of the defaults shape say.
    if (defaults) {
        fFillBox->Enable(false);
        fFillBox->SetValue(true);
        fLineBox->Enable(false);
        fLineBox->SetValue(true);
        fFillSwatch->Enable(true);
        fLineSwatch->Enable(true);
        fWidthField->Enable(true);
    } else {
        // The fill box can be locked for a shape that does not allow a fill, while the outline can
        // always be switched. Swatches and width field follow whether the shape has the fill or
        // outline now.
        fFillBox->Enable(fShape->fFillAllowed);
        fFillBox->SetValue(fShape->fHasFill);
        fFillSwatch->Enable(fShape->fHasFill);
        fLineBox->Enable(true);
        fLineBox->SetValue(fShape->fHasOutline);
        fLineSwatch->Enable(fShape->fHasOutline);
        fWidthField->Enable(fShape->fHasOutline);
    }
    struct Slot {
        QV_PopupMenu* popup;
        QV_ShortButton* button;
        int32_t effect;
        // The check box that switches the slot: fill for the first two effects, outline for the
        // line effect.
        QV_CheckBox* governor;
        int32_t* index;
    };
    const Slot slots[] = { { fEffect1Popup, fEffect1Button, 0, fFillBox, &fEffect1Index },
        { fEffect2Popup, fEffect2Button, 1, fFillBox, &fEffect2Index },
        { fLineEffectPopup, fLineEffectButton, 2, fLineBox, &fLineEffectIndex } };
    for (const Slot& slot : slots) {
        if (!slot.popup)
            continue;
        QV_Menu* menu = slot.popup->Menu();
        M_ShapeStyle* effect = fStyle->fEffects[slot.effect];
        // Clearing the menu first leaves one checked item, whose index is remembered below.
        // EffectChosen later finds the changed slot by comparing with it.
        menu->UncheckAll();
        // The menu ids of the effect kinds count up from kFirstShapeStyleId, so an effect of type
        // 3 checks the item with id kFirstShapeStyleId + 3.
        menu->SetChecked(effect ? kFirstShapeStyleId + effect->StyleType() : kNoShapeStyleId, true);
        // This reads the box as set above for the shown shape, so the boxes have to be filled
        // before this loop.
        const bool governed = slot.governor->Value();
        // The button needs an effect to edit as well as a ticked box. With the fill on and no
        // effect, the popup is enabled and the button is not.
        slot.button->Enable(effect && governed);
        slot.popup->Enable(governed);
        *slot.index = menu->FirstChecked();
    }
    fCopyButton->Enable(true);
    // Pasting is possible once Copy has filled the clip; this also restores the button's state
    // after a change of layout.
    fPasteButton->Enable(fClipShape || fClipStyle);
    if (GetGraphics()) {
        Draw();
        // The class name is needed because the panel has a Refresh of its own, which hides the
        // inherited one.
        QV_View::Refresh();
    }
}
