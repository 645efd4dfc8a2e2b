/*
 * Edits the splotchy effect's three settings in a working copy that CommitStyle writes back field
 * by field. BuildWidgets must run first, because ExchangeData and OnValidate use the widgets it
 * creates.
 */
#include "ss_splotchy_dlog.h"

#include "qv_check_box.h"
#include "qv_text_control.h"
#include "style_dialog_fields.h"

SS_SplotchyDlog::SS_SplotchyDlog(const StyleDlogArgs& args, SS_Splotchy* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Splotchy/Title=Splotchy", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fMagnitude(nullptr)
    , fScale(nullptr)
    , fMonochrome(nullptr)
{
    fCopy.fMagnitude = style->fMagnitude;
    fCopy.fScale = style->fScale;
    fCopy.fMonochrome = style->fMonochrome;
}

void SS_SplotchyDlog::BuildWidgets(QV_LayoutView* column)
{
    fMagnitude = AddSizeField(column, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude");
    fScale = AddSizeField(column, "/Dialogs/Styles/Splotchy/Scale=Scale");
    fMonochrome = AddCheck(column, "/Dialogs/Styles/Splotchy/Monochrome=Monochrome");
}

void SS_SplotchyDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    const float height = DocHeight();
    if (!apply) {
        // The magnitude is a number of colour levels, so it is shown and read as it is; only the
        // scale is converted through the document height.
        fMagnitude->SetValue(fCopy.fMagnitude);
        ShowPixels(fScale, fCopy.fScale, height, 1);
        fMonochrome->SetValue(fCopy.fMonochrome);
        return;
    }
    fCopy.fMagnitude = fMagnitude->IntValue();
    // The previous fraction is passed along with the field, and the final 1 matches the one used
    // for showing it.
    fCopy.fScale = FieldFraction(fScale, height, fCopy.fScale, 1);
    fCopy.fMonochrome = fMonochrome->Value();
}

bool SS_SplotchyDlog::OnValidate()
{
    bool valid = true;
    // The lower limit of 1 keeps out a magnitude of zero, for which the noise would have no
    // amplitude.
    InRange(fMagnitude, 1, 128, valid);
    InRange(fScale, 1, 256, valid);
    return valid;
}

void SS_SplotchyDlog::CommitStyle()
{
    fStyle->fMagnitude = fCopy.fMagnitude;
    fStyle->fScale = fCopy.fScale;
    fStyle->fMonochrome = fCopy.fMonochrome;
}
