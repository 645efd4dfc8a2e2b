#include "timeline_row_keys.h"

#include <algorithm>
#include <climits>

#include "animchannel.h"
#include "each_range.h"
#include "timeline_wnd.h"

namespace {

void MixKeys(Digest& digest, const AnimChannel& channel, const InterpSetting& defaults)
{
    const int32_t keys = channel.CountKeys();
    digest.Mix(keys);
    for (int32_t k = 0; k < keys; k++) {
        digest.Mix(channel.GetKeyWhen(k));
        InterpSetting setting = defaults;
        channel.GetKeyInterpByID(k, setting);
        digest.Mix(setting.interpMode);
        digest.Mix(setting.val1);
        digest.Mix(setting.val2);
        if (setting.interpMode == INTERP_POSE) {
            const AnimChannel* action = channel.PoseAction(setting);
            digest.Mix(action ? action->Duration() : -1);
        }
    }
}

// What one range found of the part of a row that lies in it.
struct RowPart {
    size_t row = 0;
    ChannelList unlike;
    uint64_t sum = 0;
};

// Reads the row's channels first..end-1 into the part.
void ReadPart(const ChannelList& channels, size_t first, size_t end,
    const InterpSetting& defaults, RowPart& part)
{
    // Each channel is held against the one before it, which may lie in the range before.
    const AnimChannel* before = nullptr;
    for (size_t i = first; i > 0 && !before; i--)
        before = channels[i - 1];
    for (size_t i = first; i < end; i++) {
        AnimChannel* channel = channels[i];
        Digest item;
        item.Mix(i);
        item.Mix(channel);
        if (channel) {
            // Keys as those of the channel before stand as one word no key count can be.
            if (before && SameKeys(*channel, *before)) {
                item.Mix(int32_t(-1));
            } else {
                MixKeys(item, *channel, defaults);
                part.unlike.push_back(channel);
            }
            before = channel;
        }
        // A sum of the places' digests does not depend on how the row was shared out.
        part.sum += item.Value();
    }
}

} // namespace

void ReadRowKeys(const std::vector<const ChannelList*>& rows, const InterpSetting& defaults,
    std::vector<RowKeys>& keys)
{
    // The rows' channels one after the other, shared out as one list.
    std::vector<size_t> starts(rows.size() + 1, 0);
    for (size_t r = 0; r < rows.size(); r++)
        starts[r + 1] = starts[r] + rows[r]->size();
    const auto count = int32_t(std::min(starts.back(), size_t(INT32_MAX)));
    const int32_t ranges = CountRanges(count, kObjectsPerRun);
    std::vector<std::vector<RowPart>> parts(static_cast<size_t>(ranges));
    ForEachNumberedRangeOrHere(count, ranges, [&](int32_t range, int32_t first, int32_t end) {
        // The last range reads to the end of the last row, however long the rows are together.
        const size_t to = range == ranges - 1 ? starts.back() : size_t(end);
        parts[size_t(range)].clear();
        for (size_t r = 0; r < rows.size(); r++) {
            const size_t from = std::max(size_t(first), starts[r]);
            const size_t until = std::min(to, starts[r + 1]);
            if (from >= until)
                continue;
            RowPart& part = parts[size_t(range)].emplace_back();
            part.row = r;
            ReadPart(*rows[r], from - starts[r], until - starts[r], defaults, part);
        }
    });
    keys.assign(rows.size(), RowKeys());
    for (const std::vector<RowPart>& range : parts) {
        for (const RowPart& part : range) {
            RowKeys& row = keys[part.row];
            row.unlike.insert(row.unlike.end(), part.unlike.begin(), part.unlike.end());
            row.digest += part.sum;
        }
    }
}
