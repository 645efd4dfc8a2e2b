/*
 * Copies timeline keys into entries that stand apart from their channels, and back out again. Take
 * puts a key's value at frame 0 of a new channel of the same type, and PutInto reads it from
 * there; both go through CopyKeyAcross, which picks the typed copy by channel type. The
 * interpolation travels beside the value, in the entry.
 */
#include "key_clipboard.h"

#include <algorithm>

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"

namespace {

template <class Kind> void CopyValue(AnimChannel& from, int32_t fromFrame, AnimChannel& to, int32_t toFrame)
{
    // Held in a local copy, so that writing to the same channel cannot disturb the value being
    // set.
    typename Kind::Key value(static_cast<Kind&>(from).GetValue(fromFrame));
    static_cast<Kind&>(to).SetValue(toFrame, value);
}

} // namespace

bool CopyKeyAcross(AnimChannel& from, int32_t fromFrame, AnimChannel& to, int32_t toFrame)
{
    // Makes both casts in CopyValue valid, as the switch looks at the source's type alone.
    if (from.ChannelType() != to.ChannelType())
        return false;
    switch (from.ChannelType()) {
    case CHANNEL_VAL:
        CopyValue<AnimVal>(from, fromFrame, to, toFrame);
        return true;
    case CHANNEL_VEC2:
        CopyValue<AnimVec2>(from, fromFrame, to, toFrame);
        return true;
    case CHANNEL_COLOR:
        CopyValue<AnimColor>(from, fromFrame, to, toFrame);
        return true;
    case CHANNEL_BOOL:
        CopyValue<AnimBool>(from, fromFrame, to, toFrame);
        return true;
    case CHANNEL_STRING:
        CopyValue<AnimString>(from, fromFrame, to, toFrame);
        return true;
    case CHANNEL_VEC3:
        CopyValue<AnimVec3>(from, fromFrame, to, toFrame);
        return true;
    default:
        return false;
    }
}

bool KeyClipboard::Take(int32_t row, int32_t rowId, int32_t sub, int32_t frame, AnimChannel& channel, int32_t at)
{
    // Compares row, sub-channel and frame, not rowId.
    for (const Entry& entry : fEntries) {
        if (entry.row == row && entry.sub == sub && entry.frame == frame)
            return true;
    }
    std::unique_ptr<AnimChannel> value(NewAnimChannel(channel.ChannelType()));
    // The copy keeps the key at frame 0 of its own channel.
    if (!value || !CopyKeyAcross(channel, at, *value, 0))
        return false;
    Entry entry;
    entry.row = row;
    entry.rowId = rowId;
    entry.sub = sub;
    entry.frame = frame;
    entry.interp = channel.GetKeyInterp(at);
    entry.value = std::move(value);
    fEntries.push_back(std::move(entry));
    return true;
}

int32_t KeyClipboard::FirstFrame() const
{
    int32_t first = 0;
    // An empty clipboard gives 0, which is also a real frame; Empty tells the two apart.
    for (size_t i = 0; i < fEntries.size(); i++)
        first = i == 0 ? fEntries[i].frame : std::min(first, fEntries[i].frame);
    return first;
}

bool KeyClipboard::PutInto(const Entry& entry, AnimChannel& channel, int32_t at)
{
    if (!entry.value || !CopyKeyAcross(*entry.value, 0, channel, at))
        return false;
    channel.SetKeyInterpSetting(at, entry.interp);
    return true;
}

KeyClipboard& TimelineKeyClipboard()
{
    static KeyClipboard clipboard;
    return clipboard;
}
