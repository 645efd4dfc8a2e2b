/*
 * Edits a halo effect through a copy of its style, evaluated at the layer's frame. The sizes are
 * stored as fractions of the document height but shown in pixels, so ExchangeData converts in both
 * directions, and CommitStyle replaces the real style's record with the copy's.
 */
#include "ss_halo_dlog.h"

#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_text_control.h"
#include "style_dialog_fields.h"
#include "style_document.h"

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
    // Both directions must use the same height: a fraction of 1/60 in a document 600 pixels high
    // is 10 pixels.
    const float height = DocHeight();
    if (!apply) {
        ShowPixels(fInset, fCopy.fInsetRadius.value, height, INT32_MIN);
        ShowPixels(fBlur, fCopy.fBlurRadius.value, height, INT32_MIN);
        fColor->SetValue(fCopy.fHaloColor.value);
        fHaloOnly->SetValue(fCopy.fHaloOnly);
        return;
    }
    // One frame serves all three channels, because the constructor brought them to the same one.
    const int32_t frame = ChannelKeyFrame(fCopy.fInsetRadius);
    KeyIfChanged(fCopy.fInsetRadius, frame, FieldFraction(fInset, height, fCopy.fInsetRadius.value, INT32_MIN));
    KeyIfChanged(fCopy.fBlurRadius, frame, FieldFraction(fBlur, height, fCopy.fBlurRadius.value, INT32_MIN));
    KeyIfChanged(fCopy.fHaloColor, frame, fColor->Value());
    fCopy.fHaloOnly = fHaloOnly->Value();
}

// The limits are in pixels, as shown in the fields. A blur of 0 is allowed and turns the softening
// off, while the inset must be at least 1.
bool SS_HaloDlog::OnValidate()
{
    bool valid = true;
    InRange(fInset, 1, 30, valid);
    InRange(fBlur, 0, 256, valid);
    return valid;
}

void SS_HaloDlog::CommitStyle()
{
    CopyStyleRecord(fCopy, *fStyle);
}
