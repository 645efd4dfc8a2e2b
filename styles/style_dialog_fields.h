#pragma once

// The fields every kind's edit dialog builds its column from, and the conversions between a
// field's whole pixels and the fraction of the document height an effect stores.

#include <cstdint>

class AnimColor;
class AnimVal;
class M_ShapeStyle;
class QV_AngleWidget;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_LayoutView;
class QV_TextControl;
class StyleDocument;
struct rgb_color;

// Every channel of the copy at the frame, so that the preview shows it and edits key there.
void SetChannelsToFrame(M_ShapeStyle& style, int32_t frame);
// The current layer's frame, the frame an effect's channels are edited at; 0 without a document.
int32_t LayerFrame(StyleDocument* doc);

// A label, then its widget, each sending kStyleChanged (the swatch sends message).
void AddLabel(QV_LayoutView* column, const char* key);
QV_AngleWidget* AddAngle(QV_LayoutView* column, const char* key);
QV_ColorSwatch* AddSwatch(QV_LayoutView* column, const char* key, rgb_color color, int32_t message);
QV_CheckBox* AddCheck(QV_LayoutView* column, const char* key);

// A size shown in whole pixels of the document height; at least `least` when asked.
void ShowPixels(QV_TextControl* field, float fraction, float height, int32_t least);
// The field's pixels as a fraction of the height; kept, as it was, while the field still shows
// it as ShowPixels did with least (whole pixels would round a value nobody edited).
float FieldFraction(QV_TextControl* field, float height, float kept, int32_t least);
// Keys the value at the frame only where the channel shows another there: OK on a field left as
// it was adds no key between two keys.
void KeyIfChanged(AnimVal& channel, int32_t frame, float value);
void KeyIfChanged(AnimColor& channel, int32_t frame, rgb_color value);
// Whether the field holds a number in low..high (put right with a beep when not), and-ed into
// valid: every range is checked, so that each field is put right in one pass.
bool InRange(QV_TextControl* field, float low, float high, bool& valid);
