/*
 * Edits the six settings of the spots effect in a working copy. The constructor fills the copy
 * from the effect, ExchangeData moves values between copy and widgets, and CommitStyle writes them
 * back. BuildWidgets must run before ExchangeData and OnValidate, since the widget pointers start
 * out null.
 */
#include "ss_spots_dlog.h"

#include "qv_angle_widget.h"
#include "qv_color_swatch.h"
#include "qv_text_control.h"
#include "style_dialog_fields.h"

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
    // Fields are copied one by one, so a new setting has to be added here, in both halves of
    // ExchangeData and in CommitStyle, or an edit to it is lost.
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
    // The swatch starts from the copy's colour, so the constructor must have filled the copy by
    // now.
    fColor = AddSwatch(column, "/Dialogs/Styles/Spots/SpotColor=Spot color", fCopy.fSpotColor, kStyleChanged);
}

void SS_SpotsDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        // The four sizes use INT32_MIN both here and in FieldFraction below; each pair has to stay
        // equal.
        ShowPixels(fLength, fCopy.fSpotLength, height, INT32_MIN);
        ShowPixels(fWidth, fCopy.fSpotWidth, height, INT32_MIN);
        ShowPixels(fLengthSpacing, fCopy.fLengthSpacing, height, INT32_MIN);
        ShowPixels(fWidthSpacing, fCopy.fWidthSpacing, height, INT32_MIN);
        fAngle->SetValue(fCopy.fAngle);
        fColor->SetValue(fCopy.fSpotColor);
        return;
    }
    fCopy.fSpotLength = FieldFraction(fLength, height, fCopy.fSpotLength, INT32_MIN);
    fCopy.fSpotWidth = FieldFraction(fWidth, height, fCopy.fSpotWidth, INT32_MIN);
    fCopy.fLengthSpacing = FieldFraction(fLengthSpacing, height, fCopy.fLengthSpacing, INT32_MIN);
    fCopy.fWidthSpacing = FieldFraction(fWidthSpacing, height, fCopy.fWidthSpacing, INT32_MIN);
    // The angle and colour are taken straight from their widgets, as neither depends on the
    // document height.
    fCopy.fAngle = fAngle->Value();
    fCopy.fSpotColor = fColor->Value();
}

bool SS_SpotsDlog::OnValidate()
{
    bool valid = true;
    // Each field is checked on its own and never against another: a length of 1024 with a spacing
    // of 4 is within both ranges, though such spots overlap heavily.
    InRange(fLength, 2, 1024, valid);
    InRange(fWidth, 2, 1024, valid);
    InRange(fLengthSpacing, 4, 1024, valid);
    InRange(fWidthSpacing, 4, 1024, valid);
    return valid;
}

void SS_SpotsDlog::CommitStyle()
{
    fStyle->fSpotLength = fCopy.fSpotLength;
    fStyle->fSpotWidth = fCopy.fSpotWidth;
    fStyle->fLengthSpacing = fCopy.fLengthSpacing;
    fStyle->fWidthSpacing = fCopy.fWidthSpacing;
    fStyle->fAngle = fCopy.fAngle;
    fStyle->fSpotColor = fCopy.fSpotColor;
}
