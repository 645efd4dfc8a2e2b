#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_baseimage.h"
#include "qv_color.h"
#include "qv_rect.h"
#include "shell_panel.h"
#include "vorndoc.h"

class M_Shape;
class M_Style;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_DynamicText;
class QV_LayoutView;
class QV_Menu;
class QV_PadView;
class QV_PopupMenu;
class QV_ShortButton;
class QV_TextControl;

// The shape that holds the style of new shapes while no shape is selected; lives for the run.
extern M_Shape* gNewShapeDefaults;
// The swatch picture and the menu of the swatch files; kept across panels.
extern QV_BaseImage gSwatchImage;
extern QV_Menu* gSwatchMenu;

// The Style panel: fill, outline, colours, width and effects of the selected shape of the current
// vector layer, or of new shapes while none is selected, and a picture to pick colours from.
// Its chapters: the shown shape and the messages (style_wnd.cpp), the widgets and their two
// layouts (style_wnd_layout.cpp), the edits of the shown shape (style_wnd_edits.cpp) and the
// swatch picture (style_wnd_swatches.cpp).
class StyleWnd : public ShellPanel {
public:
    StyleWnd(VornWnd* owner, VornDoc* document);
    ~StyleWnd() override;

    void SetDocument(VornDoc* document) override;
    void HandleMessage(QV_Message* message) override;
    void Draw() override;

    // After a frame change: refills the widgets when the shown colours are animated.
    void RefreshAnimated() override;
    // Shows the shape (null: the defaults for new shapes) and publishes it for new shapes.
    void SetShape(M_Shape* shape);
    void ShowDefaults();
    void UpdateWidgets();

    // What scripts ask of the panel: the style new shapes take, and the document style being
    // edited (null while none is).
    static M_Shape* NewShapeProperties();
    static M_Style* SelectedDocumentStyle();

    // The swatch picture (style_wnd_swatches.cpp). A press, a move with the buttons held, a
    // release (panel coordinates).
    void PickerPress(int32_t x, int32_t y, bool left, bool right, int32_t modifiers);
    void PickerMove(int32_t x, int32_t y, bool left, bool right, int32_t modifiers);
    void PickerRelease();
    // Where the picture lies in the panel, and its scale.
    QV_Rect PictureRect();
    bool LoadSwatch(const char* path);
    // Shown width in pixels, rounded to two decimals, for a style width and a height.
    static float ShownWidth(float width, int32_t height);

    M_Shape* fShape;
    M_Style* fStyle;
    QV_LayoutView* fLayout;
    QV_CheckBox* fAdvancedBox;
    QV_CheckBox* fFillBox;
    QV_ColorSwatch* fFillSwatch;
    QV_CheckBox* fLineBox;
    QV_ColorSwatch* fLineSwatch;
    QV_TextControl* fWidthField;
    QV_ShortButton* fResetButton;
    QV_ShortButton* fCopyButton;
    QV_ShortButton* fPasteButton;
    M_Shape* fClipShape;
    M_Style* fClipStyle;
    QV_PopupMenu* fSwatchPopup;
    QV_PadView* fSwatchPad;
    float fSwatchScale;
    bool fPicking;
    // The history as a pick from the swatch picture began, weighed when the button is let go.
    VornDoc::EditMark fPickMark;
    VornDoc* fPickDocument = nullptr;
    // The edit under way since PrepareUndo: the document's mark before it, the step it kept and
    // the layer it is on. Its changes reach that layer's shapes alone.
    bool fEditOpen = false;
    uint64_t fEditBefore = 0;
    uint64_t fEditSteps = 0;
    VornLayer* fEditLayer = nullptr;
    QV_PopupMenu* fShapePopup;
    QV_DynamicText* fHeader;
    QV_TextControl* fNameField;
    QV_PopupMenu* fEffect1Popup;
    QV_ShortButton* fEffect1Button;
    int32_t fEffect1Index;
    QV_PopupMenu* fEffect2Popup;
    QV_ShortButton* fEffect2Button;
    int32_t fEffect2Index;
    QV_PopupMenu* fLineEffectPopup;
    QV_ShortButton* fLineEffectButton;
    int32_t fLineEffectIndex;

private:
    // The widgets (style_wnd_layout.cpp).
    void BuildLayout(bool advanced);
    // The rows above the swatches: one setting a row, or the advanced layout's shape, name,
    // fill, line and effect rows.
    void LayOutSimple(QV_LayoutView* layout);
    void LayOutAdvanced(QV_LayoutView* layout, const char* swatches);
    void SwitchLayout();

    // The shown shape and the messages (style_wnd.cpp).
    void Refresh();
    void Notify(int32_t what);
    // False when the shown shape went away meanwhile (the defaults are then shown).
    bool PrepareUndo();
    // Tells the document that what changed since the edit began is the current layer's alone,
    // so the canvas draws none of the layers below it again.
    void NoteEditReach();
    bool KeepShownShape(bool refill);
    int32_t DocHeight() const;

    // The edits (style_wnd_edits.cpp).
    void SetWidth();
    void SetColor(bool line);
    void EditEffect(int32_t slot);
    void EffectChosen(int32_t what);
    void Copy();
    void Paste();
    void Reset();
    void ChooseShape(int32_t what);

    // The steps of HandleMessage: the name field, the fill and line check boxes, and the id
    // ranges of the shape popup, the effect kinds and the swatches (true when the id was one of
    // them).
    void HandleEdit(QV_Message* message);
    void RenameShape();
    void SwitchFillOrLine(bool line);
    bool HandleRangedMessage(int32_t what);

    // The swatch picture (style_wnd_swatches.cpp): the swatches folder's menu, rebuilt by every
    // panel, the swatch checked in it, the custom image and a pick at a point.
    void BuildSwatchMenu();
    void LoadCheckedSwatch();
    void SwatchImage(QV_Message* message);
    void PickAt(int32_t x, int32_t y, bool left, bool right, int32_t modifiers);

protected:
    // The effect's own modal edit dialog.
    virtual void RunEffectDialog(class M_ShapeStyle* effect, rgb_color color, float width);
};

// The swatches folder's picture files, the first 100 in the platform's folder listing order
// (by name, case aside).
std::vector<std::string> ListSwatchFiles(const char* folder);
