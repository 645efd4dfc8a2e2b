/*
 * Edits a shaded effect through a working copy. The constructor fills the copy and moves it to the
 * layer's frame, ExchangeData passes values between copy and widgets, and CommitStyle alone writes
 * to the effect. BuildWidgets has to run before ExchangeData and OnValidate, which use widget
 * pointers that start out null.
 */
#include "ss_shaded_dlog.h"

#include "qv_angle_widget.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_text_control.h"
#include "style_dialog_fields.h"
#include "style_document.h"

// The base receives the address of fCopy before that member is constructed, so the base
// constructor may keep the pointer but must not read through it.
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
    CopyStyleRecord(*style, fCopy);
    SetChannelsToFrame(fCopy, LayerFrame(args.doc));
}

void SS_ShadedDlog::BuildWidgets(QV_LayoutView* column)
{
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
        // The last argument, 1 for the offset and INT32_MIN for the blur, has to match the one
        // given to FieldFraction below.
        ShowPixels(fOffset, fCopy.fOffset.value, height, 1);
        ShowPixels(fBlur, fCopy.fBlur.value, height, INT32_MIN);
        fColor->SetValue(fCopy.fShadowColor.value);
        fShadowOnly->SetValue(fCopy.fShadowOnly);
        return;
    }
    // The light angle's key frame serves all four channels.
    const int32_t frame = ChannelKeyFrame(fCopy.fLightAngle);
    KeyIfChanged(fCopy.fLightAngle, frame, fAngle->Value());
    KeyIfChanged(fCopy.fOffset, frame, FieldFraction(fOffset, height, fCopy.fOffset.value, 1));
    KeyIfChanged(fCopy.fBlur, frame, FieldFraction(fBlur, height, fCopy.fBlur.value, INT32_MIN));
    KeyIfChanged(fCopy.fShadowColor, frame, fColor->Value());
    fCopy.fShadowOnly = fShadowOnly->Value();
}

bool SS_ShadedDlog::OnValidate()
{
    bool valid = true;
    // The same 1 to 256 pixels to which ApplyEffect clamps the shift.
    InRange(fOffset, 1, 256, valid);
    InRange(fBlur, 0, 256, valid);
    return valid;
}

void SS_ShadedDlog::CommitStyle()
{
    CopyStyleRecord(fCopy, *fStyle);
}
