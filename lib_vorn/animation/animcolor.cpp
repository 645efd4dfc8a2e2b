/*
 * Starts a colour channel with an opaque black key and moves float key values to and from a
 * stream; the base templates store and evaluate them.
 */
#include "animcolor.h"

#include "field_ranges.h"
#include "qv_iostream.h"

AnimColor::AnimColor()
{
    SetValue(0, AnimColorTraits::Zero());
}

AnimColor::~AnimColor() = default;

void AnimColor::SetValue(int32_t frame, rgb_color c)
{
    SetValue(frame, AnimColorTraits::FromCached(c));
}

int32_t AnimColor::ChannelType()
{
    return CHANNEL_COLOR;
}

bool AnimColor::ReadKeyValue(QV_IoStream* stream, int32_t index)
{
    QV_ColorVector c;
    if (!stream->ReadColorVector(c)) {
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(ChannelType()));
        return false;
    }
    for (float* component : { &c.r, &c.g, &c.b, &c.a })
        *component = KeepInRange(stream, RangedField::kColorComponent, *component);
    // Bypasses SetValue, so neither the cached value nor the actions' first values follow here.
    fValues[index] = c;
    return true;
}

void AnimColor::WriteKeyValue(QV_IoStream* stream, int32_t index)
{
    // Range limiting works on this copy, so writing leaves the key itself unchanged.
    QV_ColorVector c = fValues[index];
    for (float* component : { &c.r, &c.g, &c.b, &c.a })
        *component = float(KeptValue(RangedField::kColorComponent, *component));
    stream->WriteColorVector(c);
}
