/*
 * Edits the soft edge radius in a working copy placed on the layer's frame; only CommitStyle
 * writes the effect. BuildWidgets must run before values are exchanged or validated.
 */
#include "ss_soft_dlog.h"

#include "qv_text_control.h"
#include "style_dialog_fields.h"
#include "style_document.h"

SS_SoftDlog::SS_SoftDlog(const StyleDlogArgs& args, SS_Soft* style)
    : StyleDlog(args.window, "/Dialogs/Styles/SoftEdge/Title=Soft Edge", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fRadius(nullptr)
{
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
        ShowPixels(fRadius, fCopy.fRadius.value, height, 0);
        return;
    }
    // The field is converted back with the same height and final 0 as when it was shown, and the
    // result goes to the channel's own key frame.
    KeyIfChanged(fCopy.fRadius, ChannelKeyFrame(fCopy.fRadius), FieldFraction(fRadius, height, fCopy.fRadius.value, 0));
}

bool SS_SoftDlog::OnValidate()
{
    bool valid = true;
    // Zero is allowed here, and it makes ApplyEffect do nothing.
    return InRange(fRadius, 0, 256, valid);
}

void SS_SoftDlog::CommitStyle()
{
    CopyStyleRecord(fCopy, *fStyle);
}
