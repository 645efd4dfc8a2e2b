// The Layer Settings dialog's pages and widgets, the noise preview and the entry the layers
// panel calls. Loading, storing and the widgets' messages are in layer_dlog_data.cpp.
#include "layer_dlog.h"

#include <algorithm>

#include "audiolayer.h"
#include "dialog_ids.h"
#include "file_dialogs.h"
#include "imagelayer.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "layer_kinds.h"
#include "plat_mutex.h"
#include "qv_alert.h"
#include "qv_angle_widget.h"
#include "qv_app.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_dynamic_text.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_tab_view.h"
#include "qv_text_control.h"
#include "raster_blit.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Shared by the pages that NewPage makes, so they keep to the top left corner of the tab view in
// the same way.
constexpr int32_t kPageFollow = FOLLOW_LEFT | FOLLOW_TOP;

// The common start of the page builders. The page is returned without a parent; the constructor
// hands it to the tab view.
QV_LayoutView* NewPage()
{
    auto* page = new QV_LayoutView(true, 8, 12, 12);
    page->fFollow = kPageFollow;
    return page;
}

// A titled box around a column, returned open for the caller to fill.
QV_LayoutView* BoxColumn(QV_LayoutView* page, const char* title, int32_t spacing = 4)
{
    // The title is localized here, so callers pass the raw "path=text" string. Passing one that is
    // localized already would look it up a second time.
    auto* box = new QV_Box(Localize(title));
    auto* column = new QV_LayoutView(true, spacing, 4, 4);
    box->AddChild(column);
    // The box is attached to the page before the caller fills the column, so its place on the page
    // is fixed by the moment of this call. No closing call is needed: what is added to the page
    // afterwards lands below the box.
    page->AddChild(box, ALIGN_FILL);
    return column;
}

// The field starts empty; type is one of the FIELD_ codes and settles what sort of number it
// takes.
QV_TextControl* NumberField(int32_t width, int32_t type)
{
    return new QV_TextControl(width, "", 0, type);
}

// A label and its field in one row, the label given a fixed width so that fields line up.
void LabelledField(QV_LayoutView* column, const char* label, QV_TextControl* field, int32_t labelWidth = 130)
{
    column->PushH(ALIGN_LEFT, 8);
    auto* text = new QV_StaticText(Localize(label));
    // Only the width is replaced, and the label keeps the height it measured for itself. A label
    // wider than labelWidth does not push its field out of line, so a longer text needs a larger
    // width from the caller.
    text->ResetSize(labelWidth, text->Size().y);
    column->AddChild(text, ALIGN_CENTER);
    column->AddChild(field, ALIGN_CENTER);
    // Closes the row; without it the next label would be put to the right of this field instead of
    // below it.
    column->Pop();
}

// Adds the box to whatever row or column is open in the layout. The message stays 0 for boxes that
// have no code of their own.
QV_CheckBox* Check(QV_LayoutView* column, const char* label, int32_t message = 0)
{
    auto* box = new QV_CheckBox(Localize(label), message);
    column->AddChild(box, ALIGN_LEFT);
    return box;
}

// Returns the button for the caller to keep. Buttons meant to exclude one another have to be added
// to the same column, as BuildBonesPage does with its two.
QV_RadioButton* Radio(QV_LayoutView* column, const char* label, int32_t message = 0)
{
    auto* radio = new QV_RadioButton(Localize(label), message);
    column->AddChild(radio, ALIGN_LEFT);
    return radio;
}

// The order is part of the menu's codes: label i gets LD_BLEND_FIRST + i, so Multiply is
// LD_BLEND_FIRST + 1. A label put in the middle would shift the code of each one after it.
const char* const kBlendLabels[] = {
    "/Menus/LayerBlendMode/Normal=Normal",
    "/Menus/LayerBlendMode/Multiply=Multiply",
    "/Menus/LayerBlendMode/Screen=Screen",
    "/Menus/LayerBlendMode/Overlay=Overlay",
    "/Menus/LayerBlendMode/Add=Add",
    "/Menus/LayerBlendMode/Difference=Difference",
    "/Menus/LayerBlendMode/Hue=Hue",
    "/Menus/LayerBlendMode/Saturation=Saturation",
    "/Menus/LayerBlendMode/Color=Color",
    "/Menus/LayerBlendMode/Luminosity=Luminosity",
};

} // namespace

// Shared by all dialogs of this class and null from the start, so a caller has to test it first.
void (*LayerDlog::sOpenedHook)(LayerDlog* dialog) = nullptr;

// The layer's kind is read once here and decides which pages exist. A null layer is given
// LT_UNKNOWN, and the later tests that need the layer itself check the pointer or the kind first.
LayerDlog::LayerDlog(QV_Wnd* owner, VornDoc* document, VornLayer* layer)
    : QV_Dialog(Localize("/Dialogs/LayerSettings/Title=Layer Settings"), owner)
    , fDocument(document)
    , fLayer(layer)
    , fType(layer ? layer->LayerType() : LT_UNKNOWN)
{
    fSettingsName = "LayerDlog";
    // Every widget pointer starts null: pages a layer kind lacks leave theirs so.
    fGeneralPage = fShadowsPage = fMotionBlurPage = fMaskingPage = fVectorsPage = fDepthSortPage = nullptr;
    fBonesPage = fImagePage = fSwitchPage = fParticlesPage = fNotePage = f3DPage = fAudioPage = nullptr;
    fNoGroupMask = fRevealAll = fHideAll = nullptr;
    // Six is also the number of labels in BuildMaskingPage; a mode added there needs this count
    // and the array to grow with it.
    std::fill(fMaskModes, fMaskModes + 6, nullptr);
    fExcludeStrokes = nullptr;
    fNoisyOutlines = fNoisyFills = fAnimatedNoise = fExtraSketchy = nullptr;
    fNoiseOffset = fNoiseScale = fLineCount = nullptr;
    fNoisePreview = nullptr;
    fGapFilling = nullptr;
    fSortByDepth = fSortByDistance = fAnimatedOrder = nullptr;
    fFlexibleBinding = fRegionBinding = nullptr;
    fSourceImage = nullptr;
    fAviAlpha = fLoopMovie = fImageWarp = nullptr;
    fMovieFps = nullptr;
    fLipSync = nullptr;
    fInterpolate = nullptr;
    fParticleCount = fPreviewParticles = fLifetime = fSourceWidth = fSourceHeight = fSourceDepth = nullptr;
    fVelocity = fVelocitySpread = fDamping = fSpread = fRate = nullptr;
    fOnAtStart = fFullSpeedStart = fOrientParticles = fFreeFloating = fEvenlySpaced = fRandomizePlayback = nullptr;
    fDirection = fAcceleration = nullptr;
    fNoteText = nullptr;
    fDefaultColor = fEdgeColor = nullptr;
    fClockwise = fCounterClockwise = nullptr;
    fEdgeOffset = nullptr;
    f3DWarp = fResetZ = nullptr;
    fSourceAudio = nullptr;
    fAudioLevel = nullptr;
    fSpatial = nullptr;
    // The fLoad fields are plain values, not widgets. They get definite values here so that
    // reading one before the layer's data is loaded does not yield garbage.
    fLoadVisible = fLoadFlipH = fLoadFlipV = fLoadShadowOn = fLoadShadingOn = fLoadMotionBlurOn = false;
    fLoadBlur = fLoadOpacity = fLoadAutoShading = 0;
    fLoadShadowAngle = fLoadShadowOffset = fLoadShadowBlur = fLoadShadowExpansion = 0;
    fLoadShadingAngle = fLoadShadingOffset = fLoadShadingBlur = fLoadShadingContraction = 0;
    fLoadMotionBlurFrames = fLoadMotionBlurSkip = fLoadMotionBlurAlphaStart = fLoadMotionBlurAlphaEnd
        = fLoadMotionBlurRadius = 0;
    fLoadShadowColor = fLoadShadingColor = rgb_color { 0, 0, 0, 255 };

    fTabs = new QV_TabView();
    // The builders store their widgets in the pointers cleared above, so they have to run after
    // that block; clearing later would lose the widgets. These first four pages are made for each
    // kind of layer, and the ones below depend on the kind.
    fGeneralPage = BuildGeneralPage();
    fTabs->AddTab(Localize("/Dialogs/LayerSettings/General=General"), fGeneralPage);
    fShadowsPage = BuildShadowsPage();
    fTabs->AddTab(Localize("/Dialogs/LayerSettings/Shadows=Shadows"), fShadowsPage);
    fMotionBlurPage = BuildMotionBlurPage();
    fTabs->AddTab(Localize("/Dialogs/LayerSettings/MotionBlur=Motion Blur"), fMotionBlurPage);
    fMaskingPage = BuildMaskingPage();
    fTabs->AddTab(Localize("/Dialogs/LayerSettings/Masking=Masking"), fMaskingPage);
    if (fType == LT_VECTOR) {
        fVectorsPage = BuildVectorsPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Vectors=Vectors"), fVectorsPage);
    }
    // BuildMaskingPage makes the same test for its group mask, so a plain group has both the depth
    // sort page and those three buttons.
    if (IsPlainGroupType(fType)) {
        fDepthSortPage = BuildDepthSortPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/DepthSort=Depth Sort"), fDepthSortPage);
    }
    // Asked of the layer rather than of fType, which is why the pointer is tested first.
    if (fLayer && fLayer->IsBoneType()) {
        fBonesPage = BuildBonesPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Bones=Bones"), fBonesPage);
    }
    if (fType == LT_IMAGE) {
        fImagePage = BuildImagePage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Image=Image"), fImagePage);
    }
    if (fType == LT_SWITCH) {
        fSwitchPage = BuildSwitchPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Switch=Switch"), fSwitchPage);
    }
    if (fType == LT_PARTICLE) {
        fParticlesPage = BuildParticlesPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Particles=Particles"), fParticlesPage);
    }
    if (fType == LT_NOTE) {
        fNotePage = BuildNotePage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Note=Note"), fNotePage);
    }
    if (fType == LT_3D) {
        f3DPage = Build3DPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/3D=3D Options"), f3DPage);
    }
    // A movie's sound track makes an image layer a sound source too.
    if (fType == LT_AUDIO || (fType == LT_IMAGE && static_cast<AudioLayer*>(layer)->Sound())) {
        // An image layer with sound has both the Image page and this one. The cast in the test
        // relies on image layers being AudioLayer objects too; a null layer does not reach it,
        // because its kind is LT_UNKNOWN.
        fAudioPage = BuildAudioPage();
        fTabs->AddTab(Localize("/Dialogs/LayerSettings/Audio=Audio"), fAudioPage);
    }

    auto* content = new QV_LayoutView(true, 8, 8, 8);
    content->AddChild(fTabs, ALIGN_FILL);
    // The row is added below the tabs, and its two buttons are handed back through fOK and
    // fCancel, so the dialog can reach them later.
    AddOkCancelRow(content, &fOK, &fCancel);
    AddView(content);
}

// Fills three parts from top to bottom: the name and the plain switches, a box of animated
// effects, and a box of options in two columns. The pointers set here are valid for each kind of
// layer, unlike those of the optional pages.
QV_LayoutView* LayerDlog::BuildGeneralPage()
{
    QV_LayoutView* page = NewPage();
    page->PushH(ALIGN_CENTER, 8);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/GeneralTab/Name=Name")), ALIGN_CENTER);
    fName = new QV_TextControl(256, "", 0, FIELD_TEXT);
    page->AddChild(fName, ALIGN_CENTER);
    page->Pop();
    fHideInEditView = Check(page, "/Dialogs/LayerSettings/GeneralTab/HideInEditView=Hide in editing view");
    fDontRender = Check(page, "/Dialogs/LayerSettings/GeneralTab/DontRender=Don't render this layer");
    fAnimatedEffects
        = Check(page, "/Dialogs/LayerSettings/GeneralTab/AllowAnimatedLayerEffects=Allow animated layer effects");

    QV_LayoutView* effects
        = BoxColumn(page, "/Dialogs/LayerSettings/GeneralTab/CompositingEffects=Compositing Effects (animated)");
    fVisible = Check(effects, "/Dialogs/LayerSettings/GeneralTab/Visible=Visible");
    // The three fields take whole numbers, and the opacity is labelled in percent, so half opacity
    // is entered as 50 and not 0.5.
    fBlur = NumberField(48, FIELD_UINT);
    fOpacity = NumberField(48, FIELD_UINT);
    fAutoShading = NumberField(48, FIELD_UINT);
    LabelledField(effects, "/Dialogs/LayerSettings/GeneralTab/BlurRadius=Blur radius", fBlur);
    LabelledField(effects, "/Dialogs/LayerSettings/GeneralTab/Opacity=Opacity (%)", fOpacity);
    LabelledField(effects, "/Dialogs/LayerSettings/GeneralTab/AutoShading=Auto shading radius", fAutoShading);
    // An empty strip that sets the two flip boxes apart from the numbers above them.
    effects->AddChild(new QV_PadView(16, 8));
    fFlipH = Check(effects, "/Dialogs/LayerSettings/GeneralTab/FlipHorizontally=Flip horizontally");
    fFlipV = Check(effects, "/Dialogs/LayerSettings/GeneralTab/FlipVertically=Flip vertically");

    auto* optionsBox = new QV_Box(Localize("/Dialogs/LayerSettings/GeneralTab/Options=Options"));
    // Made by hand instead of with BoxColumn because the options stand side by side: the first
    // argument is false here, where the pages and box columns, which run downwards, pass true.
    auto* row = new QV_LayoutView(false, 16, 4, 4);
    row->PushV(ALIGN_TOP, 4);
    fRotateToFollow = Check(row, "/Dialogs/LayerSettings/GeneralTab/RotateToFollowPath=Rotate to follow path");
    fFaceCamera = Check(row, "/Dialogs/LayerSettings/GeneralTab/RotateToFaceCamera=Rotate to face camera");
    // This box and the next carry message codes, while the other two boxes of the column keep 0.
    fHsvImage = Check(row, "/Dialogs/LayerSettings/GeneralTab/UseHSVModifierImage=Use HSV modifier image", LD_HSV_IMAGE);
    fScript = Check(row, "/Dialogs/LayerSettings/GeneralTab/UseEmbeddedScriptFile=Embedded script file", LD_SCRIPT);
    // Which file the ticked box runs; a fixed width no wider than the boxes of its column, so that
    // the page and the dialog keep their size whatever the name.
    fScriptFile = new QV_DynamicText("", 150, QV_DynamicText::kAlignLeft);
    row->AddChild(fScriptFile, ALIGN_LEFT);
    row->Pop();
    // The Pop above closed the left column, so this one opens to its right in the same row.
    row->PushV(ALIGN_TOP, 4);
    fScaleCompensation = Check(row, "/Dialogs/LayerSettings/GeneralTab/ScaleCompensation=Scale compensation");
    fCameraImmune = Check(row, "/Dialogs/LayerSettings/GeneralTab/ImmuneToCameraMovements=Immune to camera movements");
    fDofImmune = Check(row, "/Dialogs/LayerSettings/GeneralTab/ImmuneToDepthOfField=Immune to depth of field");
    row->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/GeneralTab/LayerBlendMode=Layer blending mode:")), ALIGN_LEFT);
    fBlendMode = new QV_PopupMenu(96, true);
    auto* blending = new QV_Menu("Blending");
    // The count comes from the array, so a new label needs no change here. The codes from
    // LD_BLEND_FIRST on must have room for it, though.
    for (int32_t i = 0; i < int32_t(sizeof(kBlendLabels) / sizeof(kBlendLabels[0])); i++)
        blending->AddItem(Localize(kBlendLabels[i]), 0, LD_BLEND_FIRST + i);
    fBlendMode->SetMenu(blending);
    row->AddChild(fBlendMode, ALIGN_LEFT);
    row->Pop();
    optionsBox->AddChild(row);
    page->AddChild(optionsBox, ALIGN_FILL);
    return page;
}

// The shadow and the shading have the same controls, so one loop builds both from a table. The
// table holds the addresses of the dialog's pointers, and the loop stores each new widget through
// them.
QV_LayoutView* LayerDlog::BuildShadowsPage()
{
    QV_LayoutView* page = NewPage();
    // One half of the page: the texts, the code of its switch and where its six widgets are to be
    // kept. The label called third belongs to extent, which is Expansion for the shadow and
    // Contraction for the shading.
    struct Group {
        const char* box;
        const char* on;
        int32_t message;
        const char* third;
        const char* color;
        const char* direction;
        QV_CheckBox** onBox;
        QV_TextControl** offset;
        QV_TextControl** blur;
        QV_TextControl** extent;
        QV_ColorSwatch** swatch;
        QV_AngleWidget** angle;
    };
    // The entries are matched by position. Offset, blur and extent have the same type, so two of
    // them swapped would still compile and put a field beside the wrong label.
    const Group groups[2] = {
        { "/Dialogs/LayerSettings/ShadowTab/LayerShadow=Layer Shadow (animated)",
            "/Dialogs/LayerSettings/ShadowTab/ShadowOn=Shadow on", LD_SHADOW_ON,
            "/Dialogs/LayerSettings/ShadowTab/Expansion=Expansion",
            "/Dialogs/LayerSettings/ShadowTab/ShadowColor=Shadow color",
            "/Dialogs/LayerSettings/ShadowTab/ShadowDirection=Shadow direction", &fShadowOn, &fShadowOffset,
            &fShadowBlur, &fShadowExpansion, &fShadowColor, &fShadowAngle },
        { "/Dialogs/LayerSettings/ShadowTab/LayerShading=Layer Shading (animated)",
            "/Dialogs/LayerSettings/ShadowTab/ShadingOn=Shading on", LD_SHADING_ON,
            "/Dialogs/LayerSettings/ShadowTab/Contraction=Contraction",
            "/Dialogs/LayerSettings/ShadowTab/ShadingColor=Shading color",
            "/Dialogs/LayerSettings/ShadowTab/ShadingDirection=Shading direction", &fShadingOn, &fShadingOffset,
            &fShadingBlur, &fShadingContraction, &fShadingColor, &fShadingAngle },
    };
    for (const Group& g : groups) {
        QV_LayoutView* column = BoxColumn(page, g.box);
        *g.onBox = Check(column, g.on, g.message);
        // A row of two columns: the numbers and the colour on the left, the angle with its caption
        // on the right.
        column->PushH(ALIGN_TOP, 16);
        column->PushV(ALIGN_LEFT, 4);
        *g.offset = NumberField(48, FIELD_UINT);
        *g.blur = NumberField(48, FIELD_UINT);
        *g.extent = NumberField(48, FIELD_UINT);
        LabelledField(column, "/Dialogs/LayerSettings/ShadowTab/Offset=Offset", *g.offset, 80);
        LabelledField(column, "/Dialogs/LayerSettings/ShadowTab/Blur=Blur", *g.blur, 80);
        LabelledField(column, g.third, *g.extent, 80);
        column->PushH(ALIGN_LEFT, 8);
        column->AddChild(new QV_PadView(32, 8));
        *g.swatch = new QV_ColorSwatch(true, rgb_color { 0, 0, 0, 128 }, 0);
        // The swatch starts as black at alpha 128, about half of 255, in contrast to the opaque
        // ones on the 3D page.
        column->AddChild(*g.swatch, ALIGN_CENTER);
        column->AddChild(new QV_StaticText(Localize(g.color)), ALIGN_CENTER);
        column->Pop();
        // The first of these two pops closed the colour's row and this one closes the left column;
        // the angle's column then opens beside it. The two at the end of the loop close that
        // column and the row around both, which leaves the layout as the pass found it.
        column->Pop();
        column->PushV(ALIGN_CENTER, 4);
        *g.angle = new QV_AngleWidget(0);
        column->AddChild(*g.angle, ALIGN_CENTER);
        column->AddChild(new QV_StaticText(Localize(g.direction)), ALIGN_CENTER);
        column->Pop();
        column->Pop();
    }
    return page;
}

// Made for each kind of layer. The switch has a message code, and the five numbers are whole ones,
// with both opacities labelled in percent.
QV_LayoutView* LayerDlog::BuildMotionBlurPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/MotionBlurTab/MotionBlur=Motion Blur (animated)");
    fMotionBlurOn = Check(column, "/Dialogs/LayerSettings/MotionBlurTab/MotionBlurOn=Motion blur on", LD_MOTION_BLUR_ON);
    // LabelledField returns nothing, so the fields are made and kept first and laid out
    // afterwards. Their order on the page is that of the LabelledField calls, not of these lines.
    fMotionBlurFrames = NumberField(48, FIELD_UINT);
    fMotionBlurSkip = NumberField(48, FIELD_UINT);
    fMotionBlurAlphaStart = NumberField(48, FIELD_UINT);
    fMotionBlurAlphaEnd = NumberField(48, FIELD_UINT);
    fMotionBlurRadius = NumberField(48, FIELD_UINT);
    LabelledField(column, "/Dialogs/LayerSettings/MotionBlurTab/FrameCount=Frame count", fMotionBlurFrames);
    LabelledField(column, "/Dialogs/LayerSettings/MotionBlurTab/FrameSkip=Frame skip", fMotionBlurSkip);
    LabelledField(column, "/Dialogs/LayerSettings/MotionBlurTab/StartOpacity=Start opacity (%)", fMotionBlurAlphaStart);
    LabelledField(column, "/Dialogs/LayerSettings/MotionBlurTab/EndOpacity=End opacity (%)", fMotionBlurAlphaEnd);
    LabelledField(column, "/Dialogs/LayerSettings/MotionBlurTab/BlurRadius=Blur radius", fMotionBlurRadius);
    return page;
}

// Shows up to three parts: the group's own mask for plain groups, the layer's masking mode for
// every kind, and the stroke option for vector layers. The buttons of a part left out stay null,
// so code that loads or stores them has to test for that.
QV_LayoutView* LayerDlog::BuildMaskingPage()
{
    QV_LayoutView* page = NewPage();
    if (IsPlainGroupType(fType)) {
        // Each radio group in a column of its own: a radio button turns off its siblings only.
        QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/MaskingTab/GroupMask=Group Mask");
        fNoGroupMask = Radio(column, "/Dialogs/LayerSettings/MaskingTab/NoMasking=No masking in this group");
        fRevealAll = Radio(column, "/Dialogs/LayerSettings/MaskingTab/RevealAll=Reveal all");
        fHideAll = Radio(column, "/Dialogs/LayerSettings/MaskingTab/HideAll=Hide all");
    }
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/MaskingTab/LayerMasking=Layer Masking");
    // The position in this list is the index in fMaskModes: subtracting from the mask is
    // fMaskModes[4], for example. A change of order here changes the meaning of each index
    // wherever the array is read.
    const char* const labels[6] = {
        "/Dialogs/LayerSettings/MaskingTab/MaskThisLayer=Mask this layer",
        "/Dialogs/LayerSettings/MaskingTab/DontMaskThisLayer=Don't mask this layer",
        "/Dialogs/LayerSettings/MaskingTab/AddToMask=+ Add to mask",
        "/Dialogs/LayerSettings/MaskingTab/AddInvisiblyToMask=+ Add to mask, but keep invisible",
        "/Dialogs/LayerSettings/MaskingTab/SubtractInvisiblyFromMask=- Subtract from mask (this layer will be invisible)",
        "/Dialogs/LayerSettings/MaskingTab/ClearThenAddToMask=+ Clear the mask, then add this layer to it",
    };
    // The six buttons share one code, so the message alone does not tell which was pressed; the
    // buttons themselves have to be asked. They sit in one column and thus turn each other off.
    for (int32_t i = 0; i < 6; i++)
        fMaskModes[i] = Radio(column, labels[i], LD_MASKING);
    if (fType == LT_VECTOR)
        fExcludeStrokes = Check(page, "/Dialogs/LayerSettings/MaskingTab/ExcludeStrokes=Exclude Strokes");
    return page;
}

// Joins the noise controls with a preview that reads them back through the dialog. The gap filling
// box is added to the page and not to the column, so it stands below the noise box.
QV_LayoutView* LayerDlog::BuildVectorsPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/VectorTab/NoiseSettings=Noise Settings");
    fNoisyOutlines = Check(column, "/Dialogs/LayerSettings/VectorTab/NoisyOutlines=Noisy outlines", LD_NOISY_OUTLINES);
    fNoisyFills = Check(column, "/Dialogs/LayerSettings/VectorTab/NoisyFills=Noisy fills", LD_NOISY_FILLS);
    fAnimatedNoise = Check(column, "/Dialogs/LayerSettings/VectorTab/AnimatedNoise=Animated noise", LD_ANIMATED_NOISE);
    fExtraSketchy = Check(column, "/Dialogs/LayerSettings/VectorTab/ExtraSketchy=Extra sketchy", LD_EXTRA_SKETCHY);
    fNoiseOffset = NumberField(48, FIELD_UINT);
    fNoiseScale = NumberField(48, FIELD_UINT);
    fLineCount = NumberField(48, FIELD_UINT);
    // Opens a row in which each pass of the loop makes a narrow column with the caption above its
    // field, so the three stand side by side. LabelledField would put the caption to the left.
    column->PushH(ALIGN_LEFT, 8);
    const char* const labels[3] = { "/Dialogs/LayerSettings/VectorTab/Offset=Offset (pixels)",
        "/Dialogs/LayerSettings/VectorTab/Scale=Scale (pixels)", "/Dialogs/LayerSettings/VectorTab/LineCount=Line count" };
    // Matched to the labels by index, so the two arrays have to be kept in the same order.
    QV_TextControl* fields[3] = { fNoiseOffset, fNoiseScale, fLineCount };
    for (int32_t i = 0; i < 3; i++) {
        column->PushV(ALIGN_LEFT, 2);
        column->AddChild(new QV_StaticText(Localize(labels[i])), ALIGN_LEFT);
        column->AddChild(fields[i], ALIGN_LEFT);
        column->Pop();
    }
    column->Pop();
    // The preview keeps a pointer to this dialog and looks at the controls when it draws, so it
    // needs no copy of their values. It runs at the document's rate, or at 24 frames a second
    // without a document.
    fNoisePreview = new NoisePreview(this, fDocument ? fDocument->Fps() : 24.0f);
    column->AddChild(fNoisePreview, ALIGN_CENTER);
    fGapFilling = Check(page, "/Dialogs/LayerSettings/VectorTab/GapFilling=Gap filling");
    return page;
}

QV_LayoutView* LayerDlog::BuildDepthSortPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/GroupTab/DepthSorting=Depth Sorting");
    // The one box of the three with a message code, LD_DEPTH_SORT; the two below it keep 0.
    fSortByDepth = Check(column, "/Dialogs/LayerSettings/GroupTab/SortLayersByDepth=Sort layers by depth", LD_DEPTH_SORT);
    fSortByDistance = Check(column, "/Dialogs/LayerSettings/GroupTab/SortLayersByTrueDistance=Sort by true distance");
    fAnimatedOrder
        = Check(column, "/Dialogs/LayerSettings/GroupTab/EnableAnimatedLayerOrder=Enable animated layer order");
    return page;
}

// The two bindings share a column, so choosing one turns off the other. Neither is turned on here.
QV_LayoutView* LayerDlog::BuildBonesPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/BoneTab/BindingMode=Binding Mode");
    fFlexibleBinding = Radio(column, "/Dialogs/LayerSettings/BoneTab/FlexibleBinding=Flexible binding");
    fRegionBinding = Radio(column, "/Dialogs/LayerSettings/BoneTab/RegionBinding=Region binding");
    return page;
}

// Built only for LT_IMAGE, so these pointers are null for every other kind, even for an audio
// layer, whose source button is a different one on the Audio page.
QV_LayoutView* LayerDlog::BuildImagePage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/ImageTab/ImageSettings=Image Settings");
    fSourceImage = new QV_Button(
        Localize("/Dialogs/LayerSettings/ImageTab/SourceImage=Source Image..."), LD_SOURCE_IMAGE, 0, false, 3);
    column->AddChild(fSourceImage, ALIGN_LEFT);
    fAviAlpha = Check(column, "/Dialogs/LayerSettings/ImageTab/AVIAlpha=AVI movie has alpha");
    fLoopMovie = Check(column, "/Dialogs/LayerSettings/ImageTab/LoopMovie=Loop movie indefinitely");
    fMovieFps = new QV_TextControl(64, "1000.00", 0, FIELD_UFLOAT);
    LabelledField(column, "/Dialogs/LayerSettings/ImageTab/MovieFPS=Movie FPS", fMovieFps, 80);
    fImageWarp = Check(column, "/Dialogs/LayerSettings/ImageTab/BoneWarping=Warp using bones");
    return page;
}

// The menu of sync sources is put together once, from the document's audio layers at the time the
// dialog opens. It has up to three sections: None, the audio layers and the data file.
QV_LayoutView* LayerDlog::BuildSwitchPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/SwitchTab/SwitchSettings=Switch Settings");
    column->AddChild(
        new QV_StaticText(Localize("/Dialogs/LayerSettings/SwitchTab/SelectLipSyncSource=Select audio sync source:")));
    fLipSync = new QV_PopupMenu(160, true);
    auto* menu = new QV_Menu("Lip-Sync");
    menu->AddItem(Localize("/Menus/LayerBlendMode/None=None"), 0, LD_LIPSYNC_NONE);
    // None starts out ticked, so the menu has a choice even if nothing else marks one.
    menu->SetChecked(LD_LIPSYNC_NONE, true);
    menu->AddItem(nullptr, 0, 0);
    if (fDocument) {
        QV_ArrayList audio;
        // An entry's code minus LD_LIPSYNC_FIRST is its index in this list. The list is gone when
        // the block ends, so code that turns a code back into a layer has to collect the audio
        // layers again, in the same order.
        fDocument->CollectAudioLayers(audio, nullptr);
        // Both ends of the code range can be used, hence the + 1: codes 10 to 13 would hold 13 -
        // 10 + 1 = 4 layers. Audio layers beyond the range are left out of the menu, which keeps
        // their codes from running into others.
        const int32_t count = std::min(audio.fCount, LD_LIPSYNC_LAST - LD_LIPSYNC_FIRST + 1);
        for (int32_t i = 0; i < count; i++)
            menu->AddItem(static_cast<VornLayer*>(audio.fItems[i])->Name().CString(), 0, LD_LIPSYNC_FIRST + i);
        // Without audio layers the second divider is left out, as it would come straight after the
        // first.
        if (count > 0)
            menu->AddItem(nullptr, 0, 0);
    }
    menu->AddItem(Localize("/Menus/LayerBlendMode/SwitchDataFile=Switch Data File..."), 0, LD_SWITCH_DATA);
    fLipSync->SetMenu(menu);
    column->AddChild(fLipSync, ALIGN_LEFT);
    // Added to the page, so it stands below the settings box and not in it.
    fInterpolate = Check(page, "/Dialogs/LayerSettings/SwitchTab/InterpolateSubLayers=Interpolate sub-layers");
    return page;
}

// Builds the nine numbers from a table, then the check boxes, then two rows that pair an angle
// with a number.
QV_LayoutView* LayerDlog::BuildParticlesPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/ParticleTab/ParticleSettings=Particle Settings");
    // Ties a label and a kind of number to the dialog's pointer that is to hold the field.
    struct Row {
        const char* label;
        int32_t type;
        QV_TextControl** field;
    };
    // The counts and the lifetime in frames are whole numbers, while sizes, speeds and damping may
    // have a fraction. The rows appear on the page in this order, and a new setting needs just one
    // more line.
    const Row rows[] = {
        { "/Dialogs/LayerSettings/ParticleTab/ParticleCount=Particle count", FIELD_UINT, &fParticleCount },
        { "/Dialogs/LayerSettings/ParticleTab/PreviewParticles=Preview particles", FIELD_UINT, &fPreviewParticles },
        { "/Dialogs/LayerSettings/ParticleTab/Lifetime=Lifetime (frames)", FIELD_UINT, &fLifetime },
        { "/Dialogs/LayerSettings/ParticleTab/SourceWidth=Source width", FIELD_UFLOAT, &fSourceWidth },
        { "/Dialogs/LayerSettings/ParticleTab/SourceHeight=Source height", FIELD_UFLOAT, &fSourceHeight },
        { "/Dialogs/LayerSettings/ParticleTab/SourceDepth=Source depth", FIELD_UFLOAT, &fSourceDepth },
        { "/Dialogs/LayerSettings/ParticleTab/Velocity=Velocity", FIELD_UFLOAT, &fVelocity },
        { "/Dialogs/LayerSettings/ParticleTab/VelocitySpread=Velocity spread", FIELD_UFLOAT, &fVelocitySpread },
        { "/Dialogs/LayerSettings/ParticleTab/Damping=Damping", FIELD_UFLOAT, &fDamping },
    };
    for (const Row& row : rows) {
        *row.field = NumberField(48, row.type);
        LabelledField(column, row.label, *row.field, 110);
    }
    // Alone among these six boxes it has a message code; the other five keep 0.
    fOnAtStart = Check(column, "/Dialogs/LayerSettings/ParticleTab/OnAtStart=On at start", LD_ON_AT_START);
    fFullSpeedStart = Check(column, "/Dialogs/LayerSettings/ParticleTab/FullSpeedStart=Full speed start");
    fOrientParticles = Check(column, "/Dialogs/LayerSettings/ParticleTab/OrientParticles=Orient particles");
    fFreeFloating = Check(column, "/Dialogs/LayerSettings/ParticleTab/FreeFloating=Free-floating");
    fEvenlySpaced = Check(column, "/Dialogs/LayerSettings/ParticleTab/EvenlySpaced=Evenly spaced");
    fRandomizePlayback = Check(column, "/Dialogs/LayerSettings/ParticleTab/RandomizePlayback=Randomize playback");
    // The first index is the row, the second the place in it: [0] is the text beside the angle and
    // [1] the one before the number. The first row thus pairs fDirection with fSpread, and the
    // second pairs fAcceleration with fRate.
    const char* const angles[2][2] = {
        { "/Dialogs/LayerSettings/ParticleTab/Direction=Direction", "/Dialogs/LayerSettings/ParticleTab/Spread=Spread" },
        { "/Dialogs/LayerSettings/ParticleTab/Acceleration=Acceleration", "/Dialogs/LayerSettings/ParticleTab/Rate=Rate" },
    };
    QV_AngleWidget** widgets[2] = { &fDirection, &fAcceleration };
    QV_TextControl** fields[2] = { &fSpread, &fRate };
    // Reads four arrays by the same index, so a third row would need an entry in each and a higher
    // limit here.
    for (int32_t i = 0; i < 2; i++) {
        column->PushH(ALIGN_LEFT, 8);
        *widgets[i] = new QV_AngleWidget(0);
        column->AddChild(*widgets[i], ALIGN_CENTER);
        column->AddChild(new QV_StaticText(Localize(angles[i][0])), ALIGN_CENTER);
        column->AddChild(new QV_PadView(32, 8));
        column->AddChild(new QV_StaticText(Localize(angles[i][1])), ALIGN_CENTER);
        *fields[i] = NumberField(48, FIELD_UFLOAT);
        column->AddChild(*fields[i], ALIGN_CENTER);
        column->Pop();
    }
    return page;
}

// The text is a plain one-field entry of FIELD_TEXT; fNoteText is null for other kinds of layer.
QV_LayoutView* LayerDlog::BuildNotePage()
{
    QV_LayoutView* page = NewPage();
    page->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/NoteTab/NoteText=Note text")), ALIGN_LEFT);
    fNoteText = new QV_TextControl(256, "", 0, FIELD_TEXT);
    page->AddChild(fNoteText, ALIGN_LEFT);
    return page;
}

// Puts its widgets on the page itself, without a titled box.
QV_LayoutView* LayerDlog::Build3DPage()
{
    QV_LayoutView* page = NewPage();
    // Takes the address of the dialog's pointer so that it can both make the swatch and leave it
    // where the dialog finds it. The swatches start as opaque black.
    auto swatchRow = [&](const char* label, QV_ColorSwatch** swatch) {
        page->PushH(ALIGN_LEFT, 8);
        *swatch = new QV_ColorSwatch(false, rgb_color { 0, 0, 0, 255 }, 0);
        page->AddChild(*swatch, ALIGN_CENTER);
        page->AddChild(new QV_StaticText(Localize(label)), ALIGN_CENTER);
        page->Pop();
    };
    swatchRow("/Dialogs/LayerSettings/3DTab/DefaultColor=Default color", &fDefaultColor);
    swatchRow("/Dialogs/LayerSettings/3DTab/EdgeColor=Edge color", &fEdgeColor);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/3DTab/PolygonOrientation=Polygon orientation")), ALIGN_LEFT);
    // The two orientation buttons get a column of their own, which makes them one radio group
    // apart from the rest of the page. Indent and Unindent stand inside the push and pop and have
    // to stay paired there.
    page->PushV(ALIGN_LEFT, 4);
    page->Indent();
    fClockwise = Radio(page, "/Dialogs/LayerSettings/3DTab/Clockwise=Clockwise");
    fCounterClockwise = Radio(page, "/Dialogs/LayerSettings/3DTab/CounterClockwise=Counter-clockwise");
    page->Unindent();
    page->Pop();
    // Wide enough for a number such as 12.3456 in the current widget font, with 12 to spare.
    // Without a font there is nothing to measure, and 56 is used, which is what a text 44 wide
    // would give.
    const int32_t width = gWidgetFont ? gWidgetFont->StringWidth("00.0000") + 12 : 56;
    fEdgeOffset = new QV_TextControl(width, "", 0, FIELD_UFLOAT);
    LabelledField(page, "/Dialogs/LayerSettings/3DTab/EdgeOffset=Edge offset", fEdgeOffset, 80);
    f3DWarp = Check(page, "/Dialogs/LayerSettings/3DTab/WarpUsingBones=Warp using bones");
    fResetZ = Check(page, "/Dialogs/LayerSettings/3DTab/ResetZBuffer=Reset Z buffer");
    return page;
}

// Serves audio layers and image layers that have sound. The level here is the same kind of setting
// that AudioLevelDlog edits alone.
QV_LayoutView* LayerDlog::BuildAudioPage()
{
    QV_LayoutView* page = NewPage();
    QV_LayoutView* column = BoxColumn(page, "/Dialogs/LayerSettings/AudioTab/AudioSettings=Audio Settings");
    fSourceAudio = new QV_Button(
        Localize("/Dialogs/LayerSettings/AudioTab/SourceAudio=Source Audio..."), LD_SOURCE_AUDIO, 0, false, 3);
    column->AddChild(fSourceAudio, ALIGN_LEFT);
    fAudioLevel = new QV_TextControl(64, "1000.00", 0, FIELD_FLOAT);
    LabelledField(column, "/Dialogs/LayerSettings/AudioTab/AudioLevel=Audio level", fAudioLevel, 80);
    fSpatial = Check(column, "/Dialogs/LayerSettings/AudioTab/SpatialPositioning=Spatial positioning");
    return page;
}

// A rate of zero or less is replaced by 24, so the animation gets a positive one whatever the
// document says. The dialog is kept as a bare pointer and has to outlive the preview, which is one
// of its widgets.
NoisePreview::NoisePreview(LayerDlog* dialog, float framesPerSecond)
    : QV_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, true, framesPerSecond > 0 ? framesPerSecond : 24.0f, true)
    , fDialog(dialog)
    , fCounter(0)
{
    ResizeTo(160, 32);
}

// Only moves the noise counter on; the drawing itself is done in DrawWidget. Both the counter and
// the check box are touched while the window's mutex is held.
void NoisePreview::Tick(QV_Graphics*, int32_t, float, float)
{
    QV_Wnd* window = Window();
    // A frame that would wait for a busy window is skipped rather than stalling the interface.
    if (!window || !window->fWndMutex || !PlatMutexLock(window->fWndMutex, 10))
        return;
    // With the animation off, or no such box, the counter stays at 0, so the still figure keeps
    // the same noise from one drawing to the next. Otherwise it climbs by one a tick up to 1024
    // and then starts again at 0.
    if (!fDialog->fAnimatedNoise || !fDialog->fAnimatedNoise->Value())
        fCounter = 0;
    else if (++fCounter > 1024)
        fCounter = 0;
    // No return lies between the lock and this line; one added there would leave the window
    // locked.
    PlatMutexUnlock(window->fWndMutex);
}

// Draws the figure into an image of its own, copies that to the target and puts the frame on top.
// A size of zero or a failed allocation leaves the widget undrawn.
void NoisePreview::DrawWidget(QV_Graphics* graphics)
{
    const QV_Point size = Size();
    if (size.x <= 0 || size.y <= 0)
        return;
    QV_BaseImage figure;
    if (figure.Allocate(size.x, size.y, 32) != 0)
        return;
    DrawFigure(&figure.buffer);
    // The copy works in whole pixels of the target, so the widget's pan is handed over as
    // integers.
    BlitRaster(figure.buffer, graphics->fTarget, int32_t(graphics->fPanX), int32_t(graphics->fPanY));
    graphics->fViewMode = QV_Graphics::kViewPlain;
    graphics->BeginDraw();
    graphics->SetColorStruct(WidgetOutline);
    // The last pixel is one less than the size: a preview of 160 by 32 is framed from 0, 0 to 159,
    // 31.
    graphics->FrameRect(0, 0, size.x - 1, size.y - 1);
}

// Reads the dialog's controls afresh at each drawing, so changes show before they are stored in
// the layer.
void NoisePreview::DrawFigure(QV_PixelBuffer* raster)
{
    // Keeps whatever is typed within what the drawing is given: with limits 1 and 1024, 0 becomes
    // 1 and 5000 becomes 1024. A missing field counts as the lower limit.
    auto clampedField = [](QV_TextControl* field, int32_t lo, int32_t hi) {
        return field ? std::clamp(field->IntValue(), lo, hi) : lo;
    };
    const int32_t amplitude = clampedField(fDialog->fNoiseOffset, 1, 1024);
    const int32_t wavelength = clampedField(fDialog->fNoiseScale, 1, 1024);
    const bool noisyOutlines = fDialog->fNoisyOutlines && fDialog->fNoisyOutlines->Value();
    const bool noisyFills = fDialog->fNoisyFills && fDialog->fNoisyFills->Value();
    // Without noise the outlines would fall exactly on one another, so one is enough. With it, the
    // line count is held to 16, which also bounds the work of a drawing.
    const int32_t outlines = noisyOutlines ? clampedField(fDialog->fLineCount, 1, 16) : 1;

    QV_Graphics graphics;
    if (graphics.SetRaster(raster) != 0)
        return;
    graphics.Clear(TextBackground);
    // The figure is given around an origin in the middle, with coordinates on both sides of zero,
    // so it needs the centred view and not the plain one DrawWidget uses for the frame.
    graphics.fViewMode = QV_Graphics::kViewCentered;
    graphics.SetSmoothing(true);
    graphics.SetBezierTolerance(2.0f);
    graphics.BeginDraw();
    // Four arcs through the axis points at 0.625, a rounded diamond.
    const float r = 0.625f;
    // Sets how far the arcs bulge. The middle of an arc lies at (4 * 0.625 + 3 * 0.375) / 8 =
    // 0.453 on both axes, which is about 0.641 from the centre against 0.625 at its ends, so the
    // figure comes close to a circle.
    const float c = 0.375f;
    // Each arc begins where the one before it ends, and the last ends where the first began, so
    // together they close the shape that is filled below. The control points make neighbours meet
    // in the same direction, without a corner.
    const QV_Vector2 arcs[4][4] = {
        { { r, 0 }, { r, c }, { c, r }, { 0, r } },
        { { 0, r }, { -c, r }, { -r, c }, { -r, 0 } },
        { { -r, 0 }, { -r, -c }, { -c, -r }, { 0, -r } },
        { { 0, -r }, { c, -r }, { r, -c }, { r, 0 } },
    };
    // The fill and the outlines have separate switches, so the noise is turned off here and set
    // again only for the part that wants it.
    graphics.fLineNoise = false;
    if (noisyFills)
        graphics.SetLineNoise(amplitude, wavelength, fCounter);
    graphics.SetColorStruct(Selection);
    graphics.BeginShape();
    for (const auto& arc : arcs)
        graphics.AddCurve(arc[0], arc[1], arc[2], arc[3]);
    graphics.EndShape();
    graphics.FillShape();
    graphics.SetColorStruct(Text);
    // The outlines come after the fill, which would otherwise hide their inner half. Each has its
    // own noise position, 7 apart: at counter 0, three lines use 0, 7 and 14, so they do not
    // coincide and look sketched.
    for (int32_t i = 0; i < outlines; i++) {
        // Cleared on each pass, so that an outline without noise does not take over what the fill
        // had set.
        graphics.fLineNoise = false;
        if (noisyOutlines)
            graphics.SetLineNoise(amplitude, wavelength, fCounter + 7 * i);
        for (const auto& arc : arcs)
            graphics.DrawCurve(arc);
    }
    graphics.fLineNoise = false;
    graphics.EndDraw();
}

// Shows a warning with a single OK button and hands back the alert's result.
int32_t LayerDlog::ShowAlert(const char* text)
{
    return Alert(nullptr, ALERT_WARNING, text, nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

// Hands the request on together with the dialog's window and a message code. It returns nothing,
// so the caller cannot learn the chosen file from this call.
void LayerDlog::ChooseFile(const char* title, int32_t message, const char* description, const char* patterns)
{
    RunOpenFileDialog(title, this, fWindow, message, description, patterns);
}

// True only when the dialog was closed with OK. A null document or layer gives false without a
// dialog, which the caller cannot tell from a cancel.
bool RunLayerSettings(QV_Wnd* owner, VornDoc* document, VornLayer* layer, bool newLayer)
{
    if (!document || !layer)
        return false;
    auto* dialog = new LayerDlog(owner, document, layer);
    // Set before DoModal, since the dialog does its work inside that call and would see the flag
    // too late afterwards.
    dialog->fJoinsMakingStep = newLayer;
    return dialog->DoModal() == MSG_OK;
}
