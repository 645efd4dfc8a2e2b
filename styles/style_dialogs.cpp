/*
 * Edits effect kinds through dialogs that each own a working copy: the constructor fills fCopy
 * from the real effect, BuildWidgets makes the fields, ExchangeData moves values either way and
 * CommitStyle writes fCopy back. Kinds with animated channels copy through their record and then
 * set the copy to a frame; the others copy member by member. Sizes are stored as fractions of the
 * document height but shown and checked in pixels. ShapeEffect::Edit is the way in: it asks the
 * factory for the dialog that fits the effect and runs it.
 */
#include "style_dialogs.h"

#include "qv_angle_widget.h"
#include "qv_app.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "shape_style_factory.h"
#include "style_document.h"

namespace {

// Every channel of the copy at the frame, so that the preview shows it and edits key there.
void SetChannelsToFrame(M_ShapeStyle& style, int32_t frame)
{
    // Channel may give null for an index below the count; such a slot is passed over.
    const int32_t count = style.CountChannels();
    for (int32_t i = 0; i < count; ++i)
        if (AnimChannel* channel = style.Channel(i))
            channel->SetCurFrame(frame);
}

int32_t LayerFrame(StyleDocument* doc)
{
    return doc ? doc->CurrentLayerFrame() : 0;
}

void AddLabel(QV_LayoutView* column, const char* key)
{
    column->AddChild(new QV_StaticText(Localize(key)));
}

QV_AngleWidget* AddAngle(QV_LayoutView* column, const char* key)
{
    AddLabel(column, key);
    auto* angle = new QV_AngleWidget(kStyleChanged);
    column->AddChild(angle);
    return angle;
}

QV_ColorSwatch* AddSwatch(QV_LayoutView* column, const char* key, rgb_color color, int32_t message)
{
    AddLabel(column, key);
    auto* swatch = new QV_ColorSwatch(true, color, message);
    column->AddChild(swatch);
    return swatch;
}

QV_CheckBox* AddCheck(QV_LayoutView* column, const char* key)
{
    auto* box = new QV_CheckBox(Localize(key), kStyleChanged);
    column->AddChild(box);
    return box;
}

// A size shown in whole pixels of the document height; at least `least` when asked.
void ShowPixels(QV_TextControl* field, float fraction, float height, int32_t least)
{
    // With least 1, 0.001 of a height of 480 rounds to 0 and shows as 1; INT32_MIN as least turns
    // the limit off.
    int32_t pixels = RoundPixels(fraction * height);
    if (pixels < least)
        pixels = least;
    field->SetValue(pixels);
}

// height comes from DocHeight and is at least 1, so the division is defined: 24 pixels at height
// 480 give 0.05.
float FieldFraction(QV_TextControl* field, float height)
{
    return field->FloatValue() / height;
}

// Every range is checked, so that each field is put right in one pass.
bool InRange(QV_TextControl* field, float low, float high, bool& valid)
{
    // ValidateFloat is on the left of &&, where a false valid can't stop it from running.
    valid = QV_Dialog::ValidateFloat(field, low, high) && valid;
    return valid;
}

} // namespace

// ---- Shaded ----

SS_ShadedDlog::SS_ShadedDlog(const StyleDlogArgs& args, SS_Shaded* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Shaded/Title=Shaded", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fAngle(nullptr)
    , fOffset(nullptr)
    , fBlur(nullptr)
    , fColor(nullptr)
    , fShadowOnly(nullptr)
{
    // The base constructor got only fCopy's address; by now fCopy is constructed and can be
    // filled. The frame is set after the copy, so that the value members loaded into the widgets
    // are those of the layer's current frame.
    CopyStyleRecord(*style, fCopy);
    SetChannelsToFrame(fCopy, LayerFrame(args.doc));
}

void SS_ShadedDlog::BuildWidgets(QV_LayoutView* column)
{
    // The order of these calls is the order of the widgets in the column. The swatch needs a
    // colour at creation; ExchangeData sets it again on load.
    fAngle = AddAngle(column, "/Dialogs/Styles/Shaded/LightAngle=Light angle");
    fOffset = AddSizeField(column, "/Dialogs/Styles/Shaded/Offset=Offset");
    fBlur = AddSizeField(column, "/Dialogs/Styles/Shaded/Blur=Blur");
    fColor = AddSwatch(column, "/Dialogs/Styles/Shaded/ShadowColor=Shadow color", fCopy.fShadowColor.value,
        kStyleChanged);
    fShadowOnly = AddCheck(column, "/Dialogs/Styles/Shaded/ShadowOnly=Shadow only");
}

void SS_ShadedDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        fAngle->SetValue(fCopy.fLightAngle.value);
        // The offset shows at least 1, the low end of the range OnValidate checks; the blur has no
        // such limit.
        ShowPixels(fOffset, fCopy.fOffset.value, height, 1);
        ShowPixels(fBlur, fCopy.fBlur.value, height, INT32_MIN);
        fColor->SetValue(fCopy.fShadowColor.value);
        fShadowOnly->SetValue(fCopy.fShadowOnly);
        return;
    }
    // The light angle's frame stands for all four channels, so an edit of one field sets them
    // together at one frame.
    const int32_t frame = ChannelKeyFrame(fCopy.fLightAngle);
    fCopy.fLightAngle.SetValue(frame, fAngle->Value());
    fCopy.fOffset.SetValue(frame, FieldFraction(fOffset, height));
    fCopy.fBlur.SetValue(frame, FieldFraction(fBlur, height));
    fCopy.fShadowColor.SetValue(frame, fColor->Value());
    // The flag is no channel: it holds at all frames.
    fCopy.fShadowOnly = fShadowOnly->Value();
}

bool SS_ShadedDlog::OnValidate()
{
    bool valid = true;
    // The ranges are in pixels, so the largest fraction depends on the document: 256 pixels are
    // 0.533 of a height of 480 but 0.237 of 1080.
    InRange(fOffset, 1, 256, valid);
    InRange(fBlur, 0, 256, valid);
    return valid;
}

void SS_ShadedDlog::CommitStyle()
{
    // Goes back by the route the constructor took, so the real effect gets all that the record
    // holds and not just the values on show.
    CopyStyleRecord(fCopy, *fStyle);
}

// ---- Soft edge ----

SS_SoftDlog::SS_SoftDlog(const StyleDlogArgs& args, SS_Soft* style)
    : StyleDlog(args.window, "/Dialogs/Styles/SoftEdge/Title=Soft Edge", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fRadius(nullptr)
{
    // Copied first, then moved to the frame: fRadius.value must be the radius at that frame when
    // the field is loaded.
    CopyStyleRecord(*style, fCopy);
    SetChannelsToFrame(fCopy, LayerFrame(args.doc));
}

void SS_SoftDlog::BuildWidgets(QV_LayoutView* column)
{
    fRadius = AddSizeField(column, "/Dialogs/Styles/SoftEdge/BlurRadius=Blur radius");
}

void SS_SoftDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        // A radius of 0 may be shown, as the range in OnValidate starts at 0 too.
        ShowPixels(fRadius, fCopy.fRadius.value, height, 0);
        return;
    }
    // Set at the action's frame while an action is edited, otherwise at the channel's current
    // frame.
    fCopy.fRadius.SetValue(ChannelKeyFrame(fCopy.fRadius), FieldFraction(fRadius, height));
}

bool SS_SoftDlog::OnValidate()
{
    // InRange ands its result into valid, so it has to start as true.
    bool valid = true;
    return InRange(fRadius, 0, 256, valid);
}

void SS_SoftDlog::CommitStyle()
{
    CopyStyleRecord(fCopy, *fStyle);
}

// ---- Halo ----

SS_HaloDlog::SS_HaloDlog(const StyleDlogArgs& args, SS_Halo* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Halo/Title=Halo", args.doc, args.sampleColor, args.backgroundColor,
        args.lineWidth, &fCopy)
    , fStyle(style)
    , fInset(nullptr)
    , fBlur(nullptr)
    , fColor(nullptr)
    , fHaloOnly(nullptr)
{
    CopyStyleRecord(*style, fCopy);
    SetChannelsToFrame(fCopy, LayerFrame(args.doc));
}

void SS_HaloDlog::BuildWidgets(QV_LayoutView* column)
{
    fInset = AddSizeField(column, "/Dialogs/Styles/Halo/InsetRadius=Inset radius");
    fBlur = AddSizeField(column, "/Dialogs/Styles/Halo/BlurRadius=Blur radius");
    fColor = AddSwatch(column, "/Dialogs/Styles/Halo/HaloColor=Halo color", fCopy.fHaloColor.value, kStyleChanged);
    fHaloOnly = AddCheck(column, "/Dialogs/Styles/Halo/HaloOnly=Halo only");
}

void SS_HaloDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        // INT32_MIN sets no lower limit: a stored size shows as it is, even one outside the range
        // OnValidate checks.
        ShowPixels(fInset, fCopy.fInsetRadius.value, height, INT32_MIN);
        ShowPixels(fBlur, fCopy.fBlurRadius.value, height, INT32_MIN);
        fColor->SetValue(fCopy.fHaloColor.value);
        fHaloOnly->SetValue(fCopy.fHaloOnly);
        return;
    }
    // The inset channel's frame serves the blur and the colour too, so the three are set at one
    // place.
    const int32_t frame = ChannelKeyFrame(fCopy.fInsetRadius);
    fCopy.fInsetRadius.SetValue(frame, FieldFraction(fInset, height));
    fCopy.fBlurRadius.SetValue(frame, FieldFraction(fBlur, height));
    fCopy.fHaloColor.SetValue(frame, fColor->Value());
    fCopy.fHaloOnly = fHaloOnly->Value();
}

bool SS_HaloDlog::OnValidate()
{
    bool valid = true;
    // A blur of 0 is accepted, an inset of 0 is not; the inset also stops at 30 pixels, far short
    // of the blur's 256.
    InRange(fInset, 1, 30, valid);
    InRange(fBlur, 0, 256, valid);
    return valid;
}

void SS_HaloDlog::CommitStyle()
{
    // Until this call the edits have gone to fCopy alone.
    CopyStyleRecord(fCopy, *fStyle);
}

// ---- Splotchy ----

SS_SplotchyDlog::SS_SplotchyDlog(const StyleDlogArgs& args, SS_Splotchy* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Splotchy/Title=Splotchy", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fMagnitude(nullptr)
    , fScale(nullptr)
    , fMonochrome(nullptr)
{
    // These members are not channels, so plain assignment is enough and no frame has to be set.
    // Anything else in the copy keeps its default.
    fCopy.fMagnitude = style->fMagnitude;
    fCopy.fScale = style->fScale;
    fCopy.fMonochrome = style->fMonochrome;
}

void SS_SplotchyDlog::BuildWidgets(QV_LayoutView* column)
{
    // The magnitude borrows the size field for its number box, but it is a plain integer and not a
    // fraction of the height: 40 in the effect is 40 in the field.
    fMagnitude = AddSizeField(column, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude");
    fScale = AddSizeField(column, "/Dialogs/Styles/Splotchy/Scale=Scale");
    fMonochrome = AddCheck(column, "/Dialogs/Styles/Splotchy/Monochrome=Monochrome");
}

void SS_SplotchyDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        fMagnitude->SetValue(fCopy.fMagnitude);
        ShowPixels(fScale, fCopy.fScale, height, 1);
        fMonochrome->SetValue(fCopy.fMonochrome);
        return;
    }
    fCopy.fMagnitude = fMagnitude->IntValue();
    // A field of 48 at height 480 is stored as 0.1.
    fCopy.fScale = FieldFraction(fScale, height);
    fCopy.fMonochrome = fMonochrome->Value();
}

bool SS_SplotchyDlog::OnValidate()
{
    bool valid = true;
    InRange(fMagnitude, 1, 128, valid);
    InRange(fScale, 1, 256, valid);
    return valid;
}

void SS_SplotchyDlog::CommitStyle()
{
    // Must cover the same members as the constructor and ExchangeData: one left out would change
    // the preview and be lost on OK.
    fStyle->fMagnitude = fCopy.fMagnitude;
    fStyle->fScale = fCopy.fScale;
    fStyle->fMonochrome = fCopy.fMonochrome;
}

// ---- Spots ----

SS_SpotsDlog::SS_SpotsDlog(const StyleDlogArgs& args, SS_Spots* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Spots/Title=Spots", args.doc, args.sampleColor, args.backgroundColor,
        args.lineWidth, &fCopy)
    , fStyle(style)
    , fLength(nullptr)
    , fWidth(nullptr)
    , fLengthSpacing(nullptr)
    , fWidthSpacing(nullptr)
    , fAngle(nullptr)
    , fColor(nullptr)
{
    // A member missed here would open at the copy's default instead of the effect's value, and OK
    // would write that default back.
    fCopy.fSpotLength = style->fSpotLength;
    fCopy.fSpotWidth = style->fSpotWidth;
    fCopy.fLengthSpacing = style->fLengthSpacing;
    fCopy.fWidthSpacing = style->fWidthSpacing;
    fCopy.fAngle = style->fAngle;
    fCopy.fSpotColor = style->fSpotColor;
}

void SS_SpotsDlog::BuildWidgets(QV_LayoutView* column)
{
    fLength = AddSizeField(column, "/Dialogs/Styles/Spots/SpotLength=Spot length");
    fWidth = AddSizeField(column, "/Dialogs/Styles/Spots/SpotWidth=Spot width");
    fLengthSpacing = AddSizeField(column, "/Dialogs/Styles/Spots/LengthSpacing=Length spacing");
    fWidthSpacing = AddSizeField(column, "/Dialogs/Styles/Spots/WidthSpacing=Width spacing");
    fAngle = AddAngle(column, "/Dialogs/Styles/Spots/Angle=Angle");
    fColor = AddSwatch(column, "/Dialogs/Styles/Spots/SpotColor=Spot color", fCopy.fSpotColor, kStyleChanged);
}

void SS_SpotsDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        ShowPixels(fLength, fCopy.fSpotLength, height, INT32_MIN);
        ShowPixels(fWidth, fCopy.fSpotWidth, height, INT32_MIN);
        ShowPixels(fLengthSpacing, fCopy.fLengthSpacing, height, INT32_MIN);
        ShowPixels(fWidthSpacing, fCopy.fWidthSpacing, height, INT32_MIN);
        fAngle->SetValue(fCopy.fAngle);
        fColor->SetValue(fCopy.fSpotColor);
        return;
    }
    // All four sizes are read back, whichever was edited. At height 480 a length of 12 and a
    // spacing of 24 become 0.025 and 0.05.
    fCopy.fSpotLength = FieldFraction(fLength, height);
    fCopy.fSpotWidth = FieldFraction(fWidth, height);
    fCopy.fLengthSpacing = FieldFraction(fLengthSpacing, height);
    fCopy.fWidthSpacing = FieldFraction(fWidthSpacing, height);
    fCopy.fAngle = fAngle->Value();
    fCopy.fSpotColor = fColor->Value();
}

bool SS_SpotsDlog::OnValidate()
{
    bool valid = true;
    // Spot sizes start at 2 pixels and spacings at 4. The results are gathered in valid rather
    // than returned at once, so one pass covers all four fields.
    InRange(fLength, 2, 1024, valid);
    InRange(fWidth, 2, 1024, valid);
    InRange(fLengthSpacing, 4, 1024, valid);
    InRange(fWidthSpacing, 4, 1024, valid);
    return valid;
}

void SS_SpotsDlog::CommitStyle()
{
    // Writes just these members; whatever else the effect holds stays as it was.
    fStyle->fSpotLength = fCopy.fSpotLength;
    fStyle->fSpotWidth = fCopy.fSpotWidth;
    fStyle->fLengthSpacing = fCopy.fLengthSpacing;
    fStyle->fWidthSpacing = fCopy.fWidthSpacing;
    fStyle->fAngle = fCopy.fAngle;
    fStyle->fSpotColor = fCopy.fSpotColor;
}

// ---- Sketchy ----

SS_SketchyDlog::SS_SketchyDlog(const StyleDlogArgs& args, SS_Sketchy* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Sketchy/Title=Sketchy", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fRadius(nullptr)
{
    // A plain fraction of the document height, with no channel behind it, so it is copied
    // directly.
    fCopy.fRadius = style->fRadius;
}

void SS_SketchyDlog::BuildWidgets(QV_LayoutView* column)
{
    fRadius = AddSizeField(column, "/Dialogs/Styles/Sketchy/Radius=Radius");
}

void SS_SketchyDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    // Load and store must use the same height: 3 pixels at 480 are stored as 0.00625 and load as 3
    // again.
    if (!apply)
        ShowPixels(fRadius, fCopy.fRadius, DocHeight(), 1);
    else
        fCopy.fRadius = FieldFraction(fRadius, DocHeight());
}

bool SS_SketchyDlog::OnValidate()
{
    bool valid = true;
    // At a height of 480 the top of the range stands for 8 / 480 = 0.0167.
    return InRange(fRadius, 1, 8, valid);
}

void SS_SketchyDlog::CommitStyle()
{
    fStyle->fRadius = fCopy.fRadius;
}

// ---- Angled pen ----

SS_AngledPenDlog::SS_AngledPenDlog(const StyleDlogArgs& args, SS_AngledPen* style)
    : StyleDlog(args.window, "/Dialogs/Styles/AngledPen/Title=Angled Pen", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fRadius(nullptr)
    , fAngle(nullptr)
{
    fCopy.fRadius = style->fRadius;
    fCopy.fAngle = style->fAngle;
}

void SS_AngledPenDlog::BuildWidgets(QV_LayoutView* column)
{
    fRadius = AddSizeField(column, "/Dialogs/Styles/AngledPen/Radius=Radius");
    fAngle = AddAngle(column, "/Dialogs/Styles/AngledPen/Angle=Angle");
}

void SS_AngledPenDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    if (!apply) {
        // A radius below half a pixel would round to 0 and is shown as 1, the least that
        // OnValidate accepts.
        ShowPixels(fRadius, fCopy.fRadius, DocHeight(), 1);
        fAngle->SetValue(fCopy.fAngle);
        return;
    }
    fCopy.fRadius = FieldFraction(fRadius, DocHeight());
    // Taken as the widget gives it: unlike the radius, the angle does not scale with the document
    // height.
    fCopy.fAngle = fAngle->Value();
}

bool SS_AngledPenDlog::OnValidate()
{
    bool valid = true;
    return InRange(fRadius, 1, 8, valid);
}

void SS_AngledPenDlog::CommitStyle()
{
    // Both members are written even if only one was edited; the other holds what was read back
    // from its own widget.
    fStyle->fRadius = fCopy.fRadius;
    fStyle->fAngle = fCopy.fAngle;
}

// ---- Two-colour gradient ----

SS_GradientDlog::SS_GradientDlog(const StyleDlogArgs& args, SS_Gradient* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Gradient/Title=Gradient", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fFrame(args.doc ? args.doc->CurrentFrame() : 0)
    , fAngle(nullptr)
    , fColor1(nullptr)
    , fColor2(nullptr)
    , fRadial(nullptr)
{
    CopyStyleRecord(*style, fCopy);
    // The gradient works at the document's frame, not the layer's as the other keyed kinds here
    // do. fFrame is taken once, on construction, and ExchangeData stores at it too, so the values
    // shown and those written belong to the same frame.
    fCopy.fAngle.SetCurFrame(fFrame);
    fCopy.fColor1.SetCurFrame(fFrame);
    fCopy.fColor2.SetCurFrame(fFrame);
}

void SS_GradientDlog::BuildWidgets(QV_LayoutView* column)
{
    fAngle = AddAngle(column, "/Dialogs/Styles/Gradient/Angle=Angle");
    fColor1 = AddSwatch(column, "/Dialogs/Styles/Gradient/Color1=Color 1", fCopy.fColor1.value, kStyleChanged);
    fColor2 = AddSwatch(column, "/Dialogs/Styles/Gradient/Color2=Color 2", fCopy.fColor2.value, kStyleChanged);
    fRadial = AddCheck(column, "/Dialogs/Styles/Gradient/RadialGradient=Radial gradient");
}

void SS_GradientDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    if (!apply) {
        fAngle->SetValue(fCopy.fAngle.value);
        fColor1->SetValue(fCopy.fColor1.value);
        fColor2->SetValue(fCopy.fColor2.value);
        fRadial->SetValue(fCopy.fRadial);
        return;
    }
    // Angle and both colours are set at fFrame on a change of any widget; the radial flag has no
    // frame.
    fCopy.fAngle.SetValue(fFrame, fAngle->Value());
    fCopy.fColor1.SetValue(fFrame, fColor1->Value());
    fCopy.fColor2.SetValue(fFrame, fColor2->Value());
    fCopy.fRadial = fRadial->Value();
}

void SS_GradientDlog::CommitStyle()
{
    // Uses the record, as the constructor did, so the three channels return whole and not just
    // their values at fFrame.
    CopyStyleRecord(fCopy, *fStyle);
}

// ---- The kinds' Edit ----

namespace {

void EditStyle(M_ShapeStyle* style, rgb_color sampleColor, rgb_color backgroundColor, float lineWidth,
    QV_Wnd* window, StyleDocument* doc)
{
    // The arguments are packed in the order StyleDlogArgs declares, window and document first,
    // which is not this function's own order.
    StyleDlog* dialog = NewStyleDialog(style, StyleDlogArgs { window, doc, sampleColor, backgroundColor, lineWidth });
    // An effect for which the factory gives no dialog is not edited, and the document is not told
    // of a change.
    if (dialog)
        RunStyleDialog(dialog, doc);
}

} // namespace

// The factory picks the dialog from the object passed, so this one body can serve different kinds.
void ShapeEffect::Edit(
    rgb_color sampleColor, rgb_color backgroundColor, float lineWidth, QV_Wnd* window, StyleDocument* doc)
{
    EditStyle(this, sampleColor, backgroundColor, lineWidth, window, doc);
}
