#include <algorithm>
#include <cstdint>

#include "animchannel.h"
#include "channelinfo.h"
#include "interpsetting.h"
#include "panel_updates_held.h"
#include "timeline_row_keys.h"
#include "timeline_wnd.h"
#include "vornlayer.h"

namespace {

const AnimChannel& Working(const AnimChannel& channel)
{
    const AnimChannel* working = &channel;
    while (working->fActiveAction)
        working = working->fActiveAction;
    return *working;
}

} // namespace

bool SameKeys(const AnimChannel& a, const AnimChannel& b)
{
    const AnimChannel& x = Working(a);
    const AnimChannel& y = Working(b);
    const int32_t n = x.fKeyCount;
    if (n != y.fKeyCount)
        return false;
    for (int32_t k = 0; k < n; k++) {
        const InterpSetting& s = x.fKeyInterps[k];
        const InterpSetting& t = y.fKeyInterps[k];
        if (x.fKeyFrames[k] != y.fKeyFrames[k] || s.interpMode != t.interpMode || s.interpMode == INTERP_POSE
            || s.val1 != t.val1 || s.val2 != t.val2)
            return false;
    }
    return true;
}

uint64_t TimelineWnd::KeySignature() const
{
    return WalkRowsSigned(nullptr, false);
}

uint64_t TimelineWnd::WalkRowsSigned(const RowVisit& visit, bool listAllChannels) const
{
    Digest digest;
    VornLayer* layer = fDocument ? CurrentLayer() : nullptr;
    digest.Mix(layer);
    if (!layer)
        return digest.Value();
    digest.Mix(TimingOffset());
    const int32_t count = layer->CountChannels();
    const int32_t rows = std::min(count, kMaxRows);
    digest.Mix(rows);
    // Every row is listed first and their keys read together, in one sharing out of the work.
    struct WalkedRow {
        ChannelInfo info;
        // In lists, where the walk listed them.
        const ChannelList* channels = nullptr;
        bool allRow = false;
        // A row of the selection lists the channels of the row before it while everything is
        // selected: what they show is what was read for that row.
        bool same = false;
        // Its RowKeys; past the rows read for a row not read.
        size_t keys = SIZE_MAX;
    };
    std::vector<WalkedRow> walked;
    walked.reserve(size_t(rows));
    std::vector<const ChannelList*> toRead;
    // Listed afresh at every walk and let go after it: on a large mesh they are megabytes, and
    // kept for the next walk they only doubled the layer's own point-row lists.
    std::vector<ChannelList> lists;
    // All Channels lists every channel of the layer again, a copy of millions of pointers on a
    // large mesh: a visit that needs none of them gets the row without its channels.
    layer->WalkRows(
        rows, fDocument,
        [&](int32_t row, const ChannelInfo& info, const ChannelList& channels) {
            WalkedRow& w = walked.emplace_back();
            w.info = info;
            w.channels = &channels;
            w.allRow = info.fID == CHANNEL_LAYER_ALL && row == count - 1;
            w.same = !w.allRow && row > 0 && channels == *walked[size_t(row) - 1].channels;
        },
        listAllChannels, &lists);
    // All Channels' channels are all the earlier rows' own, already in the digest: they are read
    // only for a visit that lists them.
    for (size_t row = 0; row < walked.size(); row++) {
        WalkedRow& w = walked[row];
        if (w.same) {
            w.keys = walked[row - 1].keys;
        } else if (!w.allRow || (visit && !w.channels->empty())) {
            w.keys = toRead.size();
            toRead.push_back(w.channels);
        }
    }
    std::vector<RowKeys> keys;
    ReadRowKeys(toRead, DefaultInterpSetting(), keys);
    keys.emplace_back();
    for (WalkedRow& w : walked)
        w.keys = std::min(w.keys, keys.size() - 1);
    for (size_t row = 0; row < walked.size(); row++) {
        const WalkedRow& w = walked[row];
        digest.Mix(w.info.fID);
        digest.Mix(w.info.fSubChannels);
        if (!w.allRow)
            digest.Mix(keys[w.keys].digest);
        if (visit)
            visit(int32_t(row), w.info, *w.channels, w.same, keys[w.keys].unlike);
    }
    return digest.Value();
}

void TimelineWnd::FollowKeys()
{
    AskRows(RowsDue::FollowKeys);
}

void TimelineWnd::AskRows(RowsDue work)
{
    fRowsDue = std::max(fRowsDue, work);
    if (PanelUpdatesHeld::Holding())
        PanelUpdatesHeld::PutOff(this);
    else
        DoPutOffUpdates();
}

void TimelineWnd::SettleRows()
{
    if (fRowsDue != RowsDue::None)
        DoPutOffUpdates();
}

void TimelineWnd::DoPutOffUpdates()
{
    const RowsDue work = fRowsDue;
    fRowsDue = RowsDue::None;
    switch (work) {
    case RowsDue::None:
        return;
    case RowsDue::FollowKeys:
        if (!fDocument || KeySignature() == fKeySignature)
            return;
        RebuildRows(true);
        break;
    case RowsDue::KeepSelection:
    case RowsDue::DropSelection:
        RebuildRows(work == RowsDue::KeepSelection);
        break;
    }
    Redraw();
}
