/*
 * Edits a private copy of the pen's two values: ExchangeData moves them between fCopy and the
 * widgets, and CommitStyle writes them to the real effect. BuildWidgets has to run first, as the
 * widget pointers are null until then.
 */
#include "ss_angledpen_dlog.h"

#include "qv_angle_widget.h"
#include "qv_text_control.h"
#include "style_dialog_fields.h"

// The base class receives the address of fCopy before that member is constructed, so the base
// constructor may store the pointer but must not use the object.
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
        ShowPixels(fRadius, fCopy.fRadius, DocHeight(), 1);
        fAngle->SetValue(fCopy.fAngle);
        return;
    }
    fCopy.fRadius = FieldFraction(fRadius, DocHeight(), fCopy.fRadius, 1);
    fCopy.fAngle = fAngle->Value();
}

bool SS_AngledPenDlog::OnValidate()
{
    bool valid = true;
    return InRange(fRadius, 1, 8, valid);
}

void SS_AngledPenDlog::CommitStyle()
{
    fStyle->fRadius = fCopy.fRadius;
    fStyle->fAngle = fCopy.fAngle;
}
