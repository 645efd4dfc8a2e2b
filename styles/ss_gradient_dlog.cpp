/*
 * Edits a two-colour gradient through a copy of its style. The constructor fills the copy and
 * brings its channels to the document's frame, BuildWidgets and ExchangeData show those values and
 * read them back, and CommitStyle writes the copy over the real style.
 */
#include "ss_gradient_dlog.h"

#include "qv_angle_widget.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "style_dialog_fields.h"
#include "style_document.h"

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
    // Has to come before BuildWidgets, which takes the swatches' first colours from the channels'
    // current values.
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
    // The angle and colours are animated and so are keyed at fFrame; the radial flag below has no
    // frames and is simply stored.
    KeyIfChanged(fCopy.fAngle, fFrame, fAngle->Value());
    KeyIfChanged(fCopy.fColor1, fFrame, fColor1->Value());
    KeyIfChanged(fCopy.fColor2, fFrame, fColor2->Value());
    fCopy.fRadial = fRadial->Value();
}

void SS_GradientDlog::CommitStyle()
{
    CopyStyleRecord(fCopy, *fStyle);
}
