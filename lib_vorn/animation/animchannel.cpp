/*
 * Keeps a channel's key frames and interpolation settings in two parallel arrays, sorted by frame,
 * which live inside the object while small and on the heap once they outgrow it. Derived channels
 * hold the values under the same key index. Public queries and edits mostly go through Working(),
 * which follows the active-action links, so they reach the action being edited; the slot and array
 * helpers act on the object they are called on. A key's index is its position, so inserting or
 * removing one shifts the ids after it.
 */
#include "animchannel.h"

#include <algorithm>
#include <new>

#include "console_sink.h"
#include "field_ranges.h"

AnimChannel::AnimChannel()
    : fKeyCount(0)
    , fKeyCapacity(kInlineKeys)
    , fKeyFrames(fInlineFrames)
    , fKeyInterps(fInlineInterps)
    , fActiveAction(nullptr)
    , fInlineFrames()
    , fInlineInterps()
    , fCurFrame(0)
{
}

AnimChannel::~AnimChannel()
{
    // Inline arrays are members and must not be passed to delete[]. The actions in the list are
    // owned by the channel.
    if (!KeysInline()) {
        delete[] fKeyFrames;
        delete[] fKeyInterps;
    }
    for (int32_t i = 0; i < fActions.fCount; i++)
        delete fActions.fItems[i];
}

int32_t AnimChannel::ChannelType()
{
    return CHANNEL_UNKNOWN;
}

bool AnimChannel::ReadRecord(QV_IoStream*, bool)
{
    return true;
}

void AnimChannel::WriteRecord(QV_IoStream*, bool) { }

void AnimChannel::SetCurFrame(int32_t frame)
{
    if (fActiveAction)
        fActiveAction->SetCurFrame(frame);
    // The frame is kept here as well as in the action, because ActivateAction and DeleteActionAt
    // pass this fCurFrame to SetCurFrame again when the redirect changes.
    fCurFrame = frame;
}

void AnimChannel::AddKey(int32_t) { }

void AnimChannel::Reset(int32_t) { }

void AnimChannel::DeleteKey(int32_t frame)
{
    // With an action active only the action loses its key; the main timeline stays as it is. A
    // frame without a key is ignored.
    if (fActiveAction) {
        fActiveAction->DeleteKey(frame);
        return;
    }
    int32_t index = KeyIndexAt(frame);
    if (index >= 0)
        RemoveKeySlot(index);
}

void AnimChannel::InsertAction(const char*, int32_t) { }

float AnimChannel::BlendAction(const char* name, int32_t frame, float)
{
    InsertAction(name, frame);
    return 0;
}

void AnimChannel::GrowKeys()
{
    if (fActiveAction)
        fActiveAction->GrowKeys();
    else
        GrowKeyArrays();
}

bool AnimChannel::ReadKeyValue(QV_IoStream*, int32_t)
{
    return true;
}

void AnimChannel::WriteKeyValue(QV_IoStream*, int32_t) { }

void AnimChannel::ReorderKeyValues(const int32_t*, int32_t) { }

int32_t AnimChannel::KeySlots(int32_t capacity)
{
    return std::max(capacity, kInlineKeys);
}

// Gives both arrays or neither. When the inline slots suffice they are zeroed in place, even if
// they hold the current keys, so a caller must first copy out what it still needs, as
// ReallocateKeys does with key 0.
bool AnimChannel::NewKeyArrays(int32_t capacity, int32_t*& frames, InterpSetting*& interps)
{
    const int32_t slots = KeySlots(capacity);
    if (slots == kInlineKeys) {
        std::fill(fInlineFrames, fInlineFrames + kInlineKeys, 0);
        std::fill(fInlineInterps, fInlineInterps + kInlineKeys, InterpSetting {});
        frames = fInlineFrames;
        interps = fInlineInterps;
        return true;
    }
    frames = new (std::nothrow) int32_t[slots]();
    interps = new (std::nothrow) InterpSetting[slots]();
    if (frames && interps)
        return true;
    // One of the two allocations may have succeeded; deleting the null one does nothing.
    delete[] frames;
    delete[] interps;
    return false;
}

void AnimChannel::SetKeyArrays(int32_t* frames, InterpSetting* interps, int32_t capacity)
{
    // Old heap arrays are freed here, so their contents must be copied before this call. The
    // inline slots are never freed.
    if (!KeysInline() && frames != fKeyFrames) {
        delete[] fKeyFrames;
        delete[] fKeyInterps;
    }
    fKeyFrames = frames;
    fKeyInterps = interps;
    fKeyCapacity = KeySlots(capacity);
}

bool AnimChannel::AssignKeys(const AnimChannel& source)
{
    const int32_t capacity = std::max(source.fKeyCapacity, int32_t(1));
    int32_t* frames;
    InterpSetting* interps;
    if (!NewKeyArrays(capacity, frames, interps))
        return false;
    std::copy(source.fKeyFrames, source.fKeyFrames + source.fKeyCount, frames);
    std::copy(source.fKeyInterps, source.fKeyInterps + source.fKeyCount, interps);
    // The arrays are secured before the channel's own actions are deleted, so a failed allocation
    // returns with those actions and keys intact. The source's actions are not copied here.
    while (fActions.fCount > 0) {
        AnimChannel* action = fActions.fItems[fActions.fCount - 1];
        fActions.Remove(action);
        delete action;
    }
    fActiveAction = nullptr;
    SetKeyArrays(frames, interps, capacity);
    fKeyCount = source.fKeyCount;
    fCurFrame = source.fCurFrame;
    fName = source.fName;
    return true;
}

bool AnimChannel::ReallocateKeys(int32_t capacity)
{
    if (capacity < 1)
        return false;
    const int32_t firstFrame = fKeyFrames[0];
    const InterpSetting firstInterp = fKeyInterps[0];
    int32_t* frames;
    InterpSetting* interps;
    if (!NewKeyArrays(capacity, frames, interps))
        return false;
    frames[0] = firstFrame;
    interps[0] = firstInterp;
    SetKeyArrays(frames, interps, capacity);
    // Only key 0 survives: five keys become one, and an empty channel stays empty. The caller has
    // to fill the rest.
    fKeyCount = std::min(fKeyCount, 1);
    return true;
}

void AnimChannel::SyncActionFirstValues() { }

void AnimChannel::SetKeyToRestOf(int32_t, const AnimChannel&) { }

AnimChannel* AnimChannel::Working()
{
    AnimChannel* channel = this;
    while (channel->fActiveAction)
        channel = channel->fActiveAction;
    return channel;
}

const AnimChannel* AnimChannel::Working() const
{
    const AnimChannel* channel = this;
    while (channel->fActiveAction)
        channel = channel->fActiveAction;
    return channel;
}

// Finds the last key at or before the frame, and relies on the frames being sorted. With keys at
// 0, 10 and 20, frame 15 makes upper_bound stop at index 2, so the result is 1; frame 10 also
// gives 1. A frame before the first key gives 0, and so does an empty channel, so 0 alone does not
// prove that a key exists.
int32_t AnimChannel::KeyIndexBefore(int32_t frame) const
{
    const int32_t n = fKeyCount;
    if (n <= 1 || frame <= fKeyFrames[0])
        return 0;
    if (frame >= fKeyFrames[n - 1])
        return n - 1;
    return int32_t(std::upper_bound(fKeyFrames, fKeyFrames + n, frame) - fKeyFrames) - 1;
}

int32_t AnimChannel::KeyIndexAt(int32_t frame) const
{
    // KeyIndexBefore answers 0 for an empty channel, and a leftover frame in slot 0 could then
    // pass for a key.
    if (fKeyCount == 0)
        return -1;
    int32_t index = KeyIndexBefore(frame);
    return fKeyFrames[index] == frame ? index : -1;
}

int32_t AnimChannel::NextKeyCapacity() const
{
    return fKeyCapacity < 1 ? 2 : fKeyCapacity * 2;
}

void AnimChannel::GrowKeyArrays()
{
    // Always beyond the channel's own slots: nothing is lost to their zeroing.
    const int32_t capacity = NextKeyCapacity();
    int32_t* frames = new int32_t[capacity]();
    InterpSetting* interps = new InterpSetting[capacity]();
    std::copy(fKeyFrames, fKeyFrames + fKeyCount, frames);
    std::copy(fKeyInterps, fKeyInterps + fKeyCount, interps);
    // The old arrays go away here, which is why both copies come first. fKeyCount is unchanged.
    SetKeyArrays(frames, interps, capacity);
}

int32_t AnimChannel::KeptKeyFrame(int32_t frame)
{
    return int32_t(KeptValue(RangedField::kKeyFrame, frame));
}

// Needs a free slot, so the caller grows the arrays first, and an index that keeps the frames
// sorted: 5 put at index 1 of 0, 10, 20 gives 0, 5, 10, 20. Copying backward stops the overlapping
// ranges from overwriting entries not yet moved.
void AnimChannel::InsertKeySlot(int32_t index, int32_t frame)
{
    std::copy_backward(fKeyFrames + index, fKeyFrames + fKeyCount, fKeyFrames + fKeyCount + 1);
    std::copy_backward(fKeyInterps + index, fKeyInterps + fKeyCount, fKeyInterps + fKeyCount + 1);
    fKeyFrames[index] = frame;
    fKeyInterps[index] = DefaultInterpSetting();
    fKeyCount++;
}

void AnimChannel::RemoveKeySlot(int32_t index)
{
    // The entries move left, so a forward copy is the right one for the overlap. Capacity stays as
    // it was.
    std::copy(fKeyFrames + index + 1, fKeyFrames + fKeyCount, fKeyFrames + index);
    std::copy(fKeyInterps + index + 1, fKeyInterps + fKeyCount, fKeyInterps + index);
    fKeyCount--;
}

int32_t AnimChannel::CountKeys() const
{
    return Working()->fKeyCount;
}

int32_t AnimChannel::Duration() const
{
    const AnimChannel* channel = Working();
    const int32_t n = channel->fKeyCount;
    if (n == 0)
        return 0;
    const int32_t last = channel->fKeyFrames[n - 1];
    const InterpSetting& setting = channel->fKeyInterps[n - 1];
    if (setting.interpMode == INTERP_POSE) {
        // A closing pose key lasts as long as its action, whose first frame falls on the key
        // itself: a key at 10 with an action of duration 5 ends at 14. The sum is made in 64 bits
        // so that it cannot overflow before ClampFrame. If the setting names no action, the key's
        // own frame counts.
        if (const AnimChannel* action = channel->PoseAction(setting))
            return ClampFrame(int64_t(last) + action->Duration() - 1);
    }
    return last;
}

void AnimChannel::Clear()
{
    AnimChannel* channel = Working();
    // Keeps a key at frame 0 and drops the others: 0, 10, 20 leaves one key, while 5, 10 leaves
    // none. Checking the first slot is enough because the frames are sorted.
    if (channel->fKeyCount > 0)
        channel->fKeyCount = channel->fKeyFrames[0] == 0 ? 1 : 0;
}

bool AnimChannel::HasKey(int32_t frame) const
{
    return Working()->KeyIndexAt(frame) >= 0;
}

int32_t AnimChannel::GetClosestKeyID(int32_t frame) const
{
    return Working()->KeyIndexBefore(frame);
}

int32_t AnimChannel::GetKeyWhen(int32_t id) const
{
    const AnimChannel* channel = Working();
    if (id < 0 || id >= channel->fKeyCount) {
        PrintOutOfRange("AnimChannel:GetKeyWhen");
        return 0;
    }
    return channel->fKeyFrames[id];
}

void AnimChannel::SetKeyWhen(int32_t id, int32_t frame)
{
    frame = KeptKeyFrame(frame);
    AnimChannel* channel = Working();
    const int32_t n = channel->fKeyCount;
    if (id < 0 || id >= n) {
        PrintOutOfRange("AnimChannel:SetKeyWhen");
        return;
    }
    // A key may not reach or pass its neighbours, which keeps the frames sorted and unique and the
    // ids unchanged. With keys at 0, 10 and 20, the middle one can go to 1 through 19; any other
    // frame is silently refused. The test uses the frame after KeptKeyFrame has adjusted it.
    if (id > 0 && frame <= channel->fKeyFrames[id - 1])
        return;
    if (id < n - 1 && frame >= channel->fKeyFrames[id + 1])
        return;
    channel->fKeyFrames[id] = frame;
}

void AnimChannel::SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2)
{
    SetKeyInterpSetting(frame, InterpSetting { mode, val1, val2 });
}

void AnimChannel::SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2)
{
    AnimChannel* channel = Working();
    if (id < 0 || id >= channel->fKeyCount) {
        PrintOutOfRange("AnimChannel:SetKeyInterpByID");
        return;
    }
    channel->fKeyInterps[id] = InterpSetting { mode, val1, val2 };
}

void AnimChannel::SetKeyInterpSetting(int32_t frame, const InterpSetting& setting)
{
    AnimChannel* channel = Working();
    // The key a value set at the frame stands at.
    int32_t index = channel->KeyIndexAt(KeptKeyFrame(frame));
    // A frame without a key is ignored; no key is made for the setting.
    if (index >= 0)
        channel->fKeyInterps[index] = setting;
}

InterpSetting AnimChannel::GetKeyInterp(int32_t frame) const
{
    const AnimChannel* channel = Working();
    int32_t index = channel->KeyIndexAt(frame);
    return index >= 0 ? channel->fKeyInterps[index] : DefaultInterpSetting();
}

void AnimChannel::GetKeyInterpByID(int32_t id, InterpSetting& setting) const
{
    const AnimChannel* channel = Working();
    if (id < 0 || id >= channel->fKeyCount) {
        PrintOutOfRange("AnimChannel:GetKeyInterpByID");
        // The caller's setting is left as it was when the id is out of range.
        return;
    }
    setting = channel->fKeyInterps[id];
}

int32_t AnimChannel::GetKeyInterpMode(int32_t frame) const
{
    const AnimChannel* channel = Working();
    int32_t index = channel->KeyIndexAt(frame);
    return index >= 0 ? channel->fKeyInterps[index].interpMode : DefaultInterpMode();
}

int32_t AnimChannel::GetKeyInterpModeByID(int32_t id) const
{
    const AnimChannel* channel = Working();
    if (id < 0 || id >= channel->fKeyCount) {
        PrintOutOfRange("AnimChannel:GetKeyInterpModeByID");
        return 1;
    }
    return channel->fKeyInterps[id].interpMode;
}

int32_t AnimChannel::GetCurFrame() const
{
    return Working()->fCurFrame;
}

void AnimChannel::StoreValue()
{
    // Uses this channel's own frame, which SetCurFrame sets together with that of the active
    // action.
    AddKey(fCurFrame);
}
