/*
 * Edits the sketchy effect's radius in a working copy, which only CommitStyle writes back.
 * BuildWidgets must run first, since the other steps use the field it creates.
 */
#include "ss_sketchy_dlog.h"

#include "qv_text_control.h"
#include "style_dialog_fields.h"

SS_SketchyDlog::SS_SketchyDlog(const StyleDlogArgs& args, SS_Sketchy* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Sketchy/Title=Sketchy", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fRadius(nullptr)
{
    fCopy.fRadius = style->fRadius;
}

void SS_SketchyDlog::BuildWidgets(QV_LayoutView* column)
{
    fRadius = AddSizeField(column, "/Dialogs/Styles/Sketchy/Radius=Radius");
}

void SS_SketchyDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    // Both directions use the same document height and the same final 1; change them together.
    if (!apply)
        ShowPixels(fRadius, fCopy.fRadius, DocHeight(), 1);
    else
        fCopy.fRadius = FieldFraction(fRadius, DocHeight(), fCopy.fRadius, 1);
}

bool SS_SketchyDlog::OnValidate()
{
    bool valid = true;
    // A much narrower range than the 256 pixels Apply accepts.
    return InRange(fRadius, 1, 8, valid);
}

void SS_SketchyDlog::CommitStyle()
{
    fStyle->fRadius = fCopy.fRadius;
}
