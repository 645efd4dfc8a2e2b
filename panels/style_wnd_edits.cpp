// The Style panel's edits of the shown shape: width, colours, effects, copy and paste, reset and
// the choice of a shape.
#include "style_wnd.h"

#include <algorithm>

#include "channelinfo.h"
#include "format_version.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_dynamic_text.h"
#include "qv_graphics.h"
#include "qv_memstream.h"
#include "qv_menu.h"
#include "qv_popup_menu.h"
#include "qv_text_control.h"
#include "style_adapters.h"
#include "style_dialog.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Copies a style through its record, the way the document stores it.
void CopyStyle(M_Style* source, M_Style* target)
{
    QV_MemStream stream;
    // When the stream cannot be opened, the target keeps the style it had.
    if (stream.Open(2048) != 0)
        return;
    // Writing and reading both run under the current format version, so the record is read by the
    // rules it was written by.
    stream.fVersion = kCurrentFormatVersion;
    source->WriteRecord(&stream);
    stream.Rewind();
    stream.fVersion = kCurrentFormatVersion;
    target->ReadRecord(&stream);
}

// The result is an index into the menu, not a command id; -1 means there is no popup or it has no
// menu.
int32_t FirstChecked(QV_PopupMenu* popup)
{
    return popup && popup->Menu() ? popup->Menu()->FirstChecked() : -1;
}

} // namespace

// The field is in pixels, while the style keeps the width as a fraction of the document height: 6
// pixels at a height of 720 are stored as 6 / 720, about 0.0083.
void StyleWnd::SetWidth()
{
    float value = fWidthField->FloatValue();
    const float clamped = std::clamp(value, 0.25f, 256.0f);
    // An entry out of range is put back into the field as the limit, so 0 shows as 0.25 and 300 as
    // 256.
    if (clamped != value) {
        value = clamped;
        fWidthField->SetValue(value);
    }
    if (!fDocument)
        return;
    const int32_t height = DocHeight();
    // The field shows the width rounded: that width entered again is the width the shape has.
    if (value == ShownWidth(fStyle->fLineWidth, height))
        return;
    if (!PrepareUndo())
        return;
    VornLayer* current = fDocument->GetSelectedLayer();
    // Both arguments are in pixels, and the old width is still read from the style, so this has to
    // come before the assignment below.
    if (current && current->LayerType() == LT_VECTOR && fShape != gNewShapeDefaults)
        fShape->ScaleLineWidths(value, fStyle->fLineWidth * float(height));
    fStyle->fLineWidth = value / float(height);
    Notify(MSG_REDRAW_VIEWS);
}

void StyleWnd::SetColor(bool line)
{
    QV_ColorSwatch* swatch = line ? fLineSwatch : fFillSwatch;
    // With a mouse button down or a pick under way the document is only marked dirty, so a drag
    // does not open an undo step for each colour it passes.
    if (!AnyButtonDown() && !fPicking) {
        if (!PrepareUndo())
            return;
    } else if (fDocument) {
        fDocument->SetDirty();
    }
    // The colour is written at the frame the channel currently stands at, not always at frame 0.
    AnimColor& channel = line ? fStyle->fLineCol : fStyle->fFillCol;
    channel.SetValue(channel.GetCurFrame(), swatch->Value());
    Notify(MSG_REDRAW_VIEWS);
    if (fDocument)
        Notify(line ? CHANNEL_LINE : CHANNEL_FILL);
}

void StyleWnd::RunEffectDialog(M_ShapeStyle* effect, rgb_color color, float width)
{
    VornDocStyleAdapter adapter(fDocument);
    effect->Edit(color, fDocument->fBackColor, width, Window(), &adapter);
}

// Slots 0 and 1 are the fill effects and slot 2 is the line effect. The line effect is edited with
// the line colour and the width in pixels, the fill effects with the fill colour and a width of 0.
void StyleWnd::EditEffect(int32_t slot)
{
    M_ShapeStyle* effect = fStyle->fEffects[slot];
    if (!effect || !fDocument)
        return;
    const bool line = slot == 2;
    RunEffectDialog(effect, line ? fStyle->fLineCol.value : fStyle->fFillCol.value,
        line ? fStyle->fLineWidth * float(DocHeight()) : 0.0f);
    Notify(MSG_REDRAW_VIEWS);
    Notify(MSG_DOCUMENT_CHANGED);
}

// The id tells which kind was chosen but not in which popup. Each popup's checked item is
// therefore compared with the index remembered for its slot: with 0, 3, 0 remembered and 0, 5, 0
// now checked, the second fill effect is the one to replace.
void StyleWnd::EffectChosen(int32_t what)
{
    if (!PrepareUndo())
        return;
    struct Slot {
        QV_PopupMenu* popup;
        QV_ShortButton* button;
        int32_t effect;
        int32_t* index;
        int32_t edit;
    };
    const Slot slots[] = { { fEffect1Popup, fEffect1Button, 0, &fEffect1Index, CMD_STYLE_EFFECT1 },
        { fEffect2Popup, fEffect2Button, 1, &fEffect2Index, CMD_STYLE_EFFECT2 },
        { fLineEffectPopup, fLineEffectButton, 2, &fLineEffectIndex, CMD_STYLE_LINE_EFFECT } };
    for (const Slot& slot : slots) {
        // In the simple layout the second fill popup and the line popup are null, so those effects
        // of the style stay untouched.
        if (!slot.popup)
            continue;
        const int32_t checked = FirstChecked(slot.popup);
        M_ShapeStyle*& effect = fStyle->fEffects[slot.effect];
        if (what == kNoShapeStyleId) {
            // The entry for no effect is item 0 of each menu. A slot that has it checked but still
            // holds an effect is the one just cleared.
            if (checked == 0 && effect) {
                delete effect;
                effect = nullptr;
                *slot.index = 0;
                slot.button->Enable(false);
            }
            continue;
        }
        if (checked == *slot.index)
            continue;
        // The style owns its effects, and this reference is the style's own pointer, so the old
        // effect is deleted before the new one takes its place.
        delete effect;
        effect = CreateShapeStyle(what);
        *slot.index = checked;
        slot.button->Enable(effect != nullptr);
        // This is the command the slot's "..." button carries, so choosing a kind leads on to its
        // settings.
        PostMessage(slot.edit);
    }
    Notify(MSG_REDRAW_VIEWS);
}

void StyleWnd::Copy()
{
    delete fClipShape;
    DeleteStyleObject(fClipStyle);
    // The clip objects are built anew by every copy and are separate from the shown shape, so
    // later edits of that shape do not change what will be pasted.
    fClipShape = new M_Shape(0);
    fClipShape->CopyStyleProperties(fShape);
    fClipStyle = new M_Style(0);
    CopyStyle(fStyle, fClipStyle);
    fPasteButton->Enable(true);
}

void StyleWnd::Paste()
{
    if (!PrepareUndo())
        return;
    fShape->CopyStyleProperties(fClipShape);
    if (fClipStyle) {
        // The target keeps its own name; the name that comes with the copied record is overwritten
        // again below.
        const QV_String name = fStyle->fName;
        CopyStyle(fClipStyle, fStyle);
        fStyle->fName = name;
    }
    // This has to follow the reading of the record, so that it works on the pasted values.
    fStyle->ResolveBrush();
    UpdateWidgets();
    Notify(MSG_REDRAW_VIEWS);
}

void StyleWnd::Reset()
{
    // The defaults are reset at frame 0 without an undo step. A shape in the document needs the
    // step first and is reset at the current layer's frame.
    if (fShape == gNewShapeDefaults) {
        fStyle->SetDefaults(0);
    } else {
        if (!fDocument || !PrepareUndo())
            return;
        VornLayer* current = fDocument->GetSelectedLayer();
        fStyle->SetDefaults(current ? current->CurFrame() : 0);
    }
    // Name and pointer of each of the two styles are cleared together, so neither is left
    // referring to a style the other has dropped.
    fShape->fStyleName1 = "";
    fShape->fStyle1 = nullptr;
    fShape->fStyleName2 = "";
    fShape->fStyle2 = nullptr;
    UpdateWidgets();
    Notify(MSG_REDRAW_VIEWS);
}

void StyleWnd::ChooseShape(int32_t what)
{
    VornLayer* current = fDocument ? fDocument->GetSelectedLayer() : nullptr;
    if (!current || current->LayerType() != LT_VECTOR)
        return;
    M_Mesh* mesh = static_cast<MeshLayer*>(current)->Mesh();
    const QV_String label
        = what == CMD_STYLE_NO_SHAPE || !fShapePopup ? QV_String() : fShapePopup->Menu()->ItemLabel(what);
    M_Shape* chosen = nullptr;
    // The loop runs on after a match because it also deselects every shape. When several shapes
    // share the name, the first one is chosen.
    for (int32_t i = 0; i < mesh->GetNumShapes(); i++) {
        M_Shape* shape = mesh->GetShape(i);
        if (!shape)
            continue;
        shape->fSelected = false;
        if (what != CMD_STYLE_NO_SHAPE && !chosen && shape->fName == label)
            chosen = shape;
    }
    if (chosen) {
        chosen->fSelected = true;
        SetShape(chosen);
    } else {
        // A label that matches no shape ends up here too, just like the entry for no shape.
        ShowDefaults();
    }
    Notify(MSG_REDRAW_VIEWS);
    Notify(MSG_DOCUMENT_CHANGED);
}
