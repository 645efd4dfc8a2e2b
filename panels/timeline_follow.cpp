#include <algorithm>
#include <cstring>

#include "animchannel.h"
#include "channelinfo.h"
#include "interpsetting.h"
#include "panel_updates_held.h"
#include "timeline_wnd.h"
#include "vornlayer.h"

namespace {

// Mixes each value in as whole 64-bit words: the rows of a large mesh hand it millions of
// channels and keys per walk, and a byte at a time made the walk several times slower than
// reading the keys themselves.
class Digest {
public:
    template <typename T>
    void Mix(const T& value)
    {
        static_assert(sizeof(T) <= sizeof(uint64_t));
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof(T));
        fHash = (fHash ^ word) * 0x9E3779B97F4A7C15ull;
        fHash ^= fHash >> 29;
    }
    uint64_t Value() const { return fHash; }

private:
    uint64_t fHash = 14695981039346656037ull;
};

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
    const InterpSetting defaults = DefaultInterpSetting();
    // A channel's keys go into the digest once: a row of the selection repeats channels of the
    // row before it, in its order, and the last row, All Channels, lists every row's. With every
    // point of a large mesh selected, reading those keys again was most of the walk.
    std::vector<AnimChannel*> previous;
    const auto visitRow
        = [&](int32_t row, const ChannelInfo& info, const std::vector<AnimChannel*>& channels) {
              const bool allRow = info.fID == CHANNEL_LAYER_ALL && row == count - 1;
              const bool same = !allRow && row > 0 && channels == previous;
              if (visit)
                  visit(row, info, channels, same);
              digest.Mix(info.fID);
              digest.Mix(info.fSubChannels);
              // Its channels and their count are all the earlier rows' own, already mixed in.
              if (allRow)
                  return;
              size_t seen = info.fSelectionOnly ? 0 : previous.size();
              const AnimChannel* lastMixed = nullptr;
              for (AnimChannel* channel : channels) {
                  digest.Mix(channel);
                  if (!channel)
                      continue;
                  while (seen < previous.size() && previous[seen] != channel)
                      seen++;
                  if (seen < previous.size()) {
                      seen++;
                      continue;
                  }
                  // Keys as those mixed last stand as one word no key count can be.
                  if (lastMixed && SameKeys(*channel, *lastMixed))
                      digest.Mix(int32_t(-1));
                  else
                      MixKeys(digest, *channel, defaults);
                  lastMixed = channel;
              }
              if (!same)
                  previous = channels;
          };
    // All Channels lists every channel of the layer again, a copy of millions of pointers on a
    // large mesh: a visit that needs none of them gets the row without its channels.
    const bool lastApart = !listAllChannels && rows == count && count > 0;
    layer->WalkRows(lastApart ? rows - 1 : rows, fDocument, visitRow);
    if (lastApart) {
        ChannelInfo info;
        std::vector<AnimChannel*> channels;
        layer->GetChannelInfo(count - 1, info);
        if (info.fID != CHANNEL_LAYER_ALL) {
            info.Reset();
            layer->GetRowInfoAndChannels(count - 1, fDocument, info, channels);
        }
        visitRow(count - 1, info, channels);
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
