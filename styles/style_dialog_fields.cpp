/*
 * Builds labelled widgets and moves values between them and an effect's working copy. Sizes are
 * fractions of the document height in the effect and whole pixels in the field: ShowPixels
 * converts one way, FieldFraction back. Both go through ShownPixels and must be given the same
 * height and least, or an untouched field would look edited.
 */
#include "style_dialog_fields.h"

#include <cstdio>

#include "animchannel.h"
#include "animcolor.h"
#include "animval.h"
#include "m_shapestyle.h"
#include "qv_angle_widget.h"
#include "qv_app.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_dialog.h"
#include "qv_layout_view.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "style_dialog.h"
#include "style_document.h"

void SetChannelsToFrame(M_ShapeStyle& style, int32_t frame)
{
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

namespace {

int32_t ShownPixels(float fraction, float height, int32_t least)
{
    const int32_t pixels = RoundPixels(fraction * height);
    return pixels < least ? least : pixels;
}

} // namespace

void ShowPixels(QV_TextControl* field, float fraction, float height, int32_t least)
{
    field->SetValue(ShownPixels(fraction, height, least));
}

float FieldFraction(QV_TextControl* field, float height, float kept, int32_t least)
{
    char shown[32];
    // A stored 0.0115 at height 480 is 5.52 pixels and shows as 6. While the field still reads 6,
    // 0.0115 comes back; dividing would give 6 / 480 = 0.0125.
    std::snprintf(shown, sizeof shown, "%d", ShownPixels(kept, height, least));
    if (field->fText == shown)
        return kept;
    return field->FloatValue() / height;
}

// The comparison is exact, so the smallest difference sets a key.
void KeyIfChanged(AnimVal& channel, int32_t frame, float value)
{
    if (channel.GetValue(frame) != value)
        channel.SetValue(frame, value);
}

void KeyIfChanged(AnimColor& channel, int32_t frame, rgb_color value)
{
    const rgb_color shown = channel.GetValue(frame).AsColorStruct();
    if (shown.r != value.r || shown.g != value.g || shown.b != value.b || shown.a != value.a)
        channel.SetValue(frame, value);
}

// ValidateFloat stands left of &&, so it runs even when an earlier field has already made valid
// false.
bool InRange(QV_TextControl* field, float low, float high, bool& valid)
{
    valid = QV_Dialog::ValidateFloat(field, low, high) && valid;
    return valid;
}
