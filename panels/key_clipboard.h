#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animchannel.h"

// The keys the timeline's Copy took, held apart from the frame tables: each key's row (by
// index and id), sub-channel and table frame, with its value and interpolation kept in a
// channel of its own kind. A paste therefore still works after the rows are rebuilt (a step
// from frame 0, a redraw after an edit), in another layer of the same kind, or in the next
// document opened.
class KeyClipboard {
public:
    struct Entry {
        int32_t row = 0;
        int32_t rowId = 0;
        int32_t sub = 0;
        int32_t frame = 0;
        InterpSetting interp;
        std::unique_ptr<AnimChannel> value;
    };

    void Clear() { fEntries.clear(); }
    bool Empty() const { return fEntries.empty(); }
    // The channel's key at its frame `at`, noted under the row, sub-channel and table frame;
    // a second take of the same place replaces nothing. False for a kind that holds no value.
    bool Take(int32_t row, int32_t rowId, int32_t sub, int32_t frame, AnimChannel& channel, int32_t at);
    // The earliest table frame taken.
    int32_t FirstFrame() const;
    // Sets the entry's value and interpolation as a key of the channel at its frame `at`; false
    // when the channel is of another kind.
    static bool PutInto(const Entry& entry, AnimChannel& channel, int32_t at);

    const std::vector<Entry>& Entries() const { return fEntries; }

private:
    std::vector<Entry> fEntries;
};

// The value of `from` at its frame becomes a key of `to` at its frame (the same channel may be
// both); false when the two are of different kinds or the kind holds no value.
bool CopyKeyAcross(AnimChannel& from, int32_t fromFrame, AnimChannel& to, int32_t toFrame);

// The one clipboard of every timeline, so that keys copied in one document paste in the next.
KeyClipboard& TimelineKeyClipboard();
