/*
 * Shows and edits the look of one shape: the selected one of the current vector layer or, failing
 * that, a defaults shape that stands for shapes to come. HandleMessage marks the document, lets
 * HandleEdit choose the handler, then drops an undo step that changed nothing. An edit of a
 * document's shape calls PrepareUndo before it writes, stops if the shape did not survive that,
 * and then notifies the main window. The shown shape is published in gNewShapeProperties; when
 * that no longer equals fShape, the shape is gone and the panel falls back to the defaults.
 */
#include "style_wnd.h"

#include <cmath>

#include "app_prefs.h"
#include "channelinfo.h"
#include "file_dialogs.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_dynamic_text.h"
#include "qv_graphics.h"
#include "qv_layer.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_text_control.h"
#include "qv_wnd_kind.h"
#include "shape_style_factory.h"
#include "style_dialog.h"
#include "style_panel_refs.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

// Made by Defaults() on first use and left alone by the panel's destructor, so a later panel finds
// the same defaults.
M_Shape* gNewShapeDefaults = nullptr;
QV_BaseImage gSwatchImage;
QV_Menu* gSwatchMenu = nullptr;

namespace {

constexpr float kFirstDefaultWidth = 0.008230452f;

M_Shape* Defaults()
{
    if (!gNewShapeDefaults)
        gNewShapeDefaults = new M_Shape(0);
    return gNewShapeDefaults;
}

} // namespace

float StyleWnd::ShownWidth(float width, int32_t height)
{
    // Widths are stored as a fraction of the document's height and shown in pixels to two
    // decimals: 0.00823 at height 240 is 1.9752, shown as 1.98.
    return float(std::round(double(width) * height * 100.0)) / 100.0f;
}

M_Shape* StyleWnd::NewShapeProperties()
{
    return gNewShapeProperties;
}

M_Style* StyleWnd::SelectedDocumentStyle()
{
    return gCurrentDocStyle;
}

StyleWnd::StyleWnd(VornWnd* owner, VornDoc* document)
    : ShellPanel(PanelKind::Style, owner, Localize("/Windows/Style/Title=Style"), true, kToolWindow,
        "StyleWnd", 600, 32, 600 + gStylePanelWidth, 288)
    , fShape(nullptr)
    , fStyle(nullptr)
    , fLayout(nullptr)
    , fAdvancedBox(nullptr)
    , fFillBox(nullptr)
    , fFillSwatch(nullptr)
    , fLineBox(nullptr)
    , fLineSwatch(nullptr)
    , fWidthField(nullptr)
    , fResetButton(nullptr)
    , fCopyButton(nullptr)
    , fPasteButton(nullptr)
    , fClipShape(nullptr)
    , fClipStyle(nullptr)
    , fSwatchPopup(nullptr)
    , fSwatchPad(nullptr)
    , fSwatchScale(1)
    , fPicking(false)
    , fShapePopup(nullptr)
    , fHeader(nullptr)
    , fNameField(nullptr)
    , fEffect1Popup(nullptr)
    , fEffect1Button(nullptr)
    , fEffect1Index(-1)
    , fEffect2Popup(nullptr)
    , fEffect2Button(nullptr)
    , fEffect2Index(-1)
    , fLineEffectPopup(nullptr)
    , fLineEffectButton(nullptr)
    , fLineEffectIndex(-1)
{
    fDocument = document;
    // Has to be read before Defaults(), which makes the shape and so ends the null state.
    const bool firstPanel = gNewShapeDefaults == nullptr;
    M_Shape* defaults = Defaults();

    BuildSwatchMenu();

    BuildLayout(gPrefs.advancedStyle);

    gSwatchMenu->UncheckAll();
    if (gSwatchMenu->CountItems() > 0) {
        // The separator's message 0 is passed on and ignored when the folder is empty.
        const int32_t first = gSwatchMenu->CountItems() > 2 ? CMD_SWATCH_FIRST : 0;
        if (first)
            gSwatchMenu->SetChecked(first, true);
        PostMessage(first);
    }
    SetDocument(document);
    PostMessage(MSG_DOCUMENT_CHANGED);
    gNewShapeProperties = defaults;
    // Only the first panel takes the preference colours; later ones keep what the defaults have
    // become. The width is written after SetDocument, which would otherwise replace it with its
    // own.
    if (firstPanel) {
        defaults->fMyStyle.fFillCol.SetValue(0, gPrefs.colFill);
        defaults->fMyStyle.fLineCol.SetValue(0, gPrefs.colLine);
        defaults->fMyStyle.fLineWidth = kFirstDefaultWidth;
    }
    if (!fShape)
        SetShape(defaults);
    UpdateWidgets();
}

StyleWnd::~StyleWnd()
{
    delete fClipShape;
    DeleteStyleObject(fClipStyle);
    if (fSwatchPopup)
        fSwatchPopup->SetMenu(nullptr);
}

void StyleWnd::SetDocument(VornDoc* document)
{
    M_Shape* defaults = Defaults();
    // Four pixels as a fraction of the height: about 0.0167 for a document 240 high.
    if (document)
        defaults->fMyStyle.fLineWidth = 4.0f / float(document->Height());
    fDocument = document;
    // An open edit belongs to the former document; left open, NoteEditReach would hold a layer of
    // that document against the new one.
    fEditOpen = false;
    fEditLayer = nullptr;
    gCurrentDocStyle = nullptr;
    SetShape(defaults);
    if (!document) {
        // Showing the defaults copies the last shape's style references, which point into the
        // document going away: neither may outlive it.
        defaults->fStyleName1 = "";
        defaults->fStyle1 = nullptr;
        defaults->fStyleName2 = "";
        defaults->fStyle2 = nullptr;
    }
    PostMessage(MSG_DOCUMENT_CHANGED);
}

void StyleWnd::ShowDefaults()
{
    gCurrentDocStyle = nullptr;
    SetShape(Defaults());
}

void StyleWnd::SetShape(M_Shape* shape)
{
    M_Shape* defaults = Defaults();
    // Leaving a real shape hands its style to the defaults, so the next shape starts out like the
    // last one shown. This must come before gNewShapeProperties is replaced below.
    if ((!shape || shape == defaults) && gNewShapeProperties && gNewShapeProperties != defaults)
        defaults->CopyStyleProperties(gNewShapeProperties);
    if (!shape)
        shape = defaults;
    // A shape already shown needs no refill, but the defaults do, since the copy above may just
    // have changed them.
    if (shape == fShape && shape != defaults)
        return;
    fShape = shape;
    fStyle = &shape->fMyStyle;
    gNewShapeProperties = shape;
    UpdateWidgets();
}

int32_t StyleWnd::DocHeight() const
{
    return fDocument ? fDocument->Height() : 240;
}

void StyleWnd::RefreshAnimated()
{
    if (!fStyle)
        return;
    // Keys are counted in the active action when there is one, else in the channel itself. With
    // fewer than two keys a colour does not change over time, and the fields can stay as they are.
    auto keys = [](AnimChannel& channel) {
        return channel.fActiveAction ? channel.fActiveAction->CountKeys() : channel.CountKeys();
    };
    if (keys(fStyle->fFillCol) >= 2 || keys(fStyle->fLineCol) >= 2)
        UpdateWidgets();
}

void StyleWnd::Notify(int32_t what)
{
    // Noted before the redraw is posted, so the document knows the edit's reach by the time the
    // main window handles the message.
    if (what == MSG_REDRAW_VIEWS)
        NoteEditReach();
    if (fMainWindow)
        fMainWindow->PostMessage(what);
}

// Opens an undo step and returns whether the caller may go on to write. False means that the shown
// shape vanished while the layer was saved and the panel now shows the defaults. Without a
// document there is nothing to save, so the edit goes ahead.
bool StyleWnd::PrepareUndo()
{
    if (!fDocument)
        return true;
    // Read before SetDirty and PrepUndo, so that NoteEditReach can give the state from before this
    // edit.
    fEditBefore = fDocument->Changes();
    fDocument->SetDirty();
    fEditLayer = fDocument->GetSelectedLayer();
    fDocument->PrepUndo(fEditLayer);
    // Counted with this step included; a different count later means that another step came in
    // between.
    fEditSteps = fDocument->StepsKept();
    fEditOpen = true;
    return KeepShownShape(true);
}

void StyleWnd::NoteEditReach()
{
    // The panel edits the style of a shape of the current layer (or of the shapes to come), never
    // a style other layers share: the others draw as they did. Another step since, or another
    // layer made current, and nothing is said.
    if (!fEditOpen || !fDocument || !fEditLayer || fDocument->GetSelectedLayer() != fEditLayer
        || fDocument->StepsKept() != fEditSteps)
        return;
    fDocument->NoteRestack(fEditBefore, { fEditLayer });
}

bool StyleWnd::KeepShownShape(bool refill)
{
    // Writing the layer for undo tidies its mesh, which may delete an empty shape; the mesh
    // then forgets the published shape, and the panel must not touch it either.
    if (!fShape || fShape == gNewShapeProperties)
        return true;
    fShape = Defaults();
    fStyle = &fShape->fMyStyle;
    gNewShapeProperties = fShape;
    if (refill)
        UpdateWidgets();
    return false;
}

void StyleWnd::Refresh()
{
    VornLayer* current = fDocument ? fDocument->GetSelectedLayer() : nullptr;
    QV_Menu* shapes = fShapePopup ? fShapePopup->Menu() : nullptr;
    if (shapes) {
        shapes->RemoveAllItems();
        shapes->AddItem(Localize("/Windows/Style/None=<None>"), 0, CMD_STYLE_NO_SHAPE);
    }
    if (current && current->LayerType() == LT_VECTOR) {
        M_Mesh* mesh = static_cast<MeshLayer*>(current)->Mesh();
        M_Shape* selected = nullptr;
        int32_t id = CMD_STYLE_SHAPE_FIRST;
        for (int32_t i = 0; i < mesh->GetNumShapes(); i++) {
            M_Shape* shape = mesh->GetShape(i);
            if (!shape)
                continue;
            // Unnamed shapes take no id, so an id is not a shape's index: with the names a, none
            // and b, shape 0 gets 8101 and shape 2 gets 8102. The range ends after 99 names.
            if (shapes && !shape->fName.IsEmpty() && id <= CMD_STYLE_SHAPE_LAST)
                shapes->AddItem(shape->fName.CString(), 0, id++);
            // With several shapes selected, the first in mesh order is shown.
            if (!selected && shape->fSelected)
                selected = shape;
        }
        if (selected) {
            // Forgetting the old pointer keeps SetShape from returning early when the same shape
            // is still selected but its style has changed.
            fShape = nullptr;
            SetShape(selected);
        } else {
            SetShape(nullptr);
        }
    } else {
        SetShape(nullptr);
    }
    UpdateWidgets();
}

void StyleWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    // An edit that sets what is there already (the colour, width, effect or name the shape has)
    // keeps no step and leaves the modified mark and the redo steps as they were. A pick from the
    // swatch picture is weighed as a whole when the button is let go.
    VornDoc* doc = fPicking ? nullptr : fDocument;
    const VornDoc::EditMark mark = doc ? doc->MarkEdit() : VornDoc::EditMark {};
    HandleEdit(message);
    // If the message led to another document, the mark does not belong to it and is not used.
    if (doc && doc == fDocument)
        doc->DropUnchangedStep(mark);
    // A pick goes on until the button is let go.
    if (!fPicking)
        fEditOpen = false;
}

void StyleWnd::HandleEdit(QV_Message* message)
{
    // The mesh forgets the published shape when it deletes it: the panel must not keep it.
    KeepShownShape(false);
    const int32_t what = message->fWhat;
    switch (what) {
    case MSG_DOCUMENT_CHANGED:
        Refresh();
        return;
    case CMD_STYLE_NO_SHAPE:
        ChooseShape(what);
        return;
    case MSG_STYLE_NAME:
        RenameShape();
        return;
    case MSG_STYLE_FILL_BOX:
    case MSG_STYLE_LINE_BOX:
        SwitchFillOrLine(what == MSG_STYLE_LINE_BOX);
        return;
    case MSG_STYLE_FILL_COLOR:
    case MSG_STYLE_LINE_COLOR:
        SetColor(what == MSG_STYLE_LINE_COLOR);
        return;
    case MSG_STYLE_WIDTH:
        SetWidth();
        return;
    case CMD_STYLE_EFFECT1:
        EditEffect(0);
        return;
    case CMD_STYLE_EFFECT2:
        EditEffect(1);
        return;
    case CMD_STYLE_LINE_EFFECT:
        EditEffect(2);
        return;
    case CMD_STYLE_COPY:
        Copy();
        return;
    case CMD_STYLE_PASTE:
        if (fClipShape)
            Paste();
        return;
    case CMD_STYLE_RESET:
        Reset();
        return;
    case CMD_STYLE_SWATCH_IMAGE:
        SwatchImage(message);
        return;
    case CMD_STYLE_ADVANCED:
        SwitchLayout();
        return;
    default:
        break;
    }
    // Ids that are not the panel's own go to the main window, except 0, which the constructor
    // posts when there is no swatch to load.
    if (!HandleRangedMessage(what) && fMainWindow && what != 0)
        fMainWindow->HandleMessage(message);
}

void StyleWnd::RenameShape()
{
    if (!fNameField)
        return;
    const QV_String name(fNameField->Value());
    // The defaults shape is in no document, so naming it needs no undo step.
    if (fShape != gNewShapeDefaults && !PrepareUndo())
        return;
    fShape->fName = name;
    fNameField->SetValue(name.CString());
    Notify(MSG_DOCUMENT_CHANGED);
}

void StyleWnd::SwitchFillOrLine(bool line)
{
    if (!PrepareUndo())
        return;
    // The box has already changed when its message arrives, so its value is taken over rather than
    // toggled.
    if (line)
        fShape->fHasOutline = fLineBox->Value();
    else
        fShape->fHasFill = fFillBox->Value();
    Notify(MSG_REDRAW_VIEWS);
    UpdateWidgets();
}

// Returns true for an id in one of the panel's ranges, even when there is nothing to do, so that
// HandleEdit does not pass it on to the main window.
bool StyleWnd::HandleRangedMessage(int32_t what)
{
    if (what >= CMD_STYLE_SHAPE_FIRST && what <= CMD_STYLE_SHAPE_LAST) {
        if (fShapePopup)
            ChooseShape(what);
        return true;
    }
    if (what >= kNoShapeStyleId && what < kFirstShapeStyleId + kStyleKindCount) {
        EffectChosen(what);
        return true;
    }
    if (what >= CMD_SWATCH_FIRST && what <= CMD_SWATCH_LAST) {
        LoadCheckedSwatch();
        return true;
    }
    return false;
}
