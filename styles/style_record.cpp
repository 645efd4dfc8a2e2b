/*
 * Moves the values of effect records between a document stream and the effects' fields and
 * channels. The animated readers choose by the stream's version: a whole channel record from
 * kFirstChannelStyleVersion on, a single plain value before it. Either way they end by refreshing
 * the channel's cached value. The writers close each value with a separator, so the next one can
 * follow on the same line.
 */
#include "style_record.h"

#include "field_ranges.h"
#include "animcolor.h"
#include "animval.h"
#include "qv_iostream.h"

bool ReadChannelRecordFresh(QV_IoStream* stream, AnimChannel& channel)
{
    if (!channel.ReadRecord(stream, true))
        return false;
    // A record replaces the keys but not the value cached at the channel's frame, which the
    // renderer reads (for the margins) before it applies the effect.
    channel.SetCurFrame(channel.GetCurFrame());
    return true;
}

bool ReadAnimatedFloat(QV_IoStream* stream, AnimVal& channel)
{
    if (stream->fVersion >= kFirstChannelStyleVersion)
        return ReadChannelRecordFresh(stream, channel);
    float value;
    if (!stream->ReadFloat(value))
        return false;
    // Cleared only once the number has been read, so a failed read leaves the old keys in place.
    channel.Clear();
    channel.SetValue(0, channel.KeptRead(stream, value));
    channel.SetCurFrame(channel.GetCurFrame());
    return true;
}

bool ReadAnimatedColor(QV_IoStream* stream, AnimColor& channel)
{
    if (stream->fVersion >= kFirstChannelStyleVersion)
        return ReadChannelRecordFresh(stream, channel);
    rgb_color color;
    if (!ReadKeptColor(stream, color))
        return false;
    // As with the float, the old keys go only after all of the colour has been read.
    channel.Clear();
    channel.SetValue(0, color);
    channel.SetCurFrame(channel.GetCurFrame());
    return true;
}

void WriteChannelThenTabs(QV_IoStream* stream, AnimChannel& channel)
{
    channel.WriteRecord(stream, true);
    stream->WriteText("\t\t");
}

void WriteFlag(QV_IoStream* stream, bool flag)
{
    stream->WriteText(flag ? "true" : "false");
    stream->WriteSpace();
}

void WriteFloatThenBlank(QV_IoStream* stream, float value)
{
    stream->WriteFloat(value);
    stream->WriteSpace();
}

bool ReadKeptFloat(QV_IoStream* stream, RangedField field, float& value)
{
    float read;
    if (!stream->ReadFloat(read))
        return false;
    // Assigned only after a successful read: on false the caller's value stands.
    value = KeepInRange(stream, field, read);
    return true;
}

bool ReadKeptInt(QV_IoStream* stream, RangedField field, int32_t& value)
{
    int32_t read;
    if (!stream->ReadInt(read))
        return false;
    value = KeepInRange(stream, field, read);
    return true;
}

void WriteKeptFloatThenBlank(QV_IoStream* stream, RangedField field, float value)
{
    WriteFloatThenBlank(stream, float(KeptValue(field, value)));
}
