/*
 * Writes a channel's keys and actions as an indented, bracketed text record and reads such a
 * record back. The writer puts out the key lines and then calls itself for the actions; the reader
 * loops over keywords, hands "keys" to ReadKeys and "actions" to ReadActions, which comes back
 * into the reader for each action's own record. Both number the channel for its noise first, so a
 * channel comes ahead of its actions in that order. A read that fails leaves through Fail, and the
 * stream keeps the first error text it was given.
 */
#include "animrecord.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "animchannel.h"
#include "animval.h"
#include "field_ranges.h"
#include "qv_iostream.h"
#include "read_error_words.h"
#include "record_lines.h"
#include "utf_convert.h"

namespace {

constexpr int32_t kWordSize = 256;

// Stops at zero, so a call without a matching increment cannot make the depth negative.
void Outdent(QV_IoStream* stream)
{
    if (stream->fIndent > 0)
        stream->fIndent--;
}

// The parameters that a key's interpolation reads, each kept in its range and said at the
// stream's line when a document file is read (a null stream: kept without a word). The others
// mean nothing to the key, and stay as they are.
InterpSetting KeptParams(QV_IoStream* stream, InterpSetting setting)
{
    // Only a value out of range is replaced; one within it stays exactly as it was.
    auto keep = [stream](RangedField field, float& value) {
        if (!IsInRange(field, value))
            value = stream ? KeepInRange(stream, field, value) : float(KeptValue(field, value));
    };
    // In a cycle, val2 picks the meaning: with val2 = 12 it is a frame and is itself kept in
    // range, with val2 = -1 the length in val1 is kept instead. The small tolerance lets a zero
    // that has become a tiny negative number still count as a frame.
    if (setting.interpMode == INTERP_NOISY) {
        keep(RangedField::kNoiseAmplitude, setting.val1);
        keep(RangedField::kNoiseFrequency, setting.val2);
    } else if (setting.interpMode == INTERP_CYCLE) {
        // Whether the cycle goes back to a frame or by a count, as CycleTarget tells them apart.
        if (setting.val2 > -0.000001f)
            keep(RangedField::kCycleFrame, setting.val2);
        else
            keep(RangedField::kCycleLength, setting.val1);
    }
    return setting;
}

// The order of the fields must match the reads in ReadKeys. The setting is a corrected copy, so
// writing leaves the channel's own key as it is.
void WriteKeyLine(AnimChannel& channel, QV_IoStream* stream, int32_t index)
{
    const InterpSetting setting = KeptParams(nullptr, channel.fKeyInterps[index]);
    stream->WriteIndent();
    stream->WriteInt(channel.fKeyFrames[index]);
    stream->WriteSpace();
    stream->WriteInt(setting.interpMode);
    stream->WriteSpace();
    stream->WriteFloat(setting.val1);
    stream->WriteSpace();
    stream->WriteFloat(setting.val2);
    stream->WriteSpace();
    channel.WriteKeyValue(stream, index);
    stream->WriteNewline();
}

// More keys than the rest of the stream could hold (five numbers of at least one byte each)
// can only come from a damaged record; refusing them keeps a bad count from sizing an
// allocation.
bool KeyCountFits(QV_IoStream* stream, int32_t count)
{
    // The sums are done in 64 bits, as five times a large count would overflow 32. With 40 bytes
    // left, 8 keys pass and 9 do not.
    int64_t left = int64_t(stream->Size()) - stream->Position();
    return int64_t(count) * 5 <= left;
}

// Keys are taken as they stand in the file, but every lookup bisects the frames, so they must
// rise strictly: the keys are sorted by frame, and of two keys at one frame the later in the
// file wins. Answers the number of keys kept.
int32_t OrderKeys(AnimChannel& channel, int32_t count)
{
    const int32_t* frames = channel.fKeyFrames;
    // With less_equal the test fails as soon as a frame is not greater than the one before it, so
    // 0, 5, 5 goes on to the sorting below as well as 5, 0.
    if (std::is_sorted(frames, frames + count, std::less_equal<int32_t>()))
        return count;
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // The sort works on indices and is stable, so keys at one frame stay in file order and the
    // last of each group is the one to keep. Frames 10, 5, 10 give the order 1, 0, 2; index 0 is
    // dropped and 1, 2 are kept.
    std::stable_sort(order.begin(), order.end(), [frames](int32_t a, int32_t b) { return frames[a] < frames[b]; });
    std::vector<int32_t> kept;
    kept.reserve(order.size());
    for (size_t i = 0; i < order.size(); i++) {
        if (i + 1 < order.size() && frames[order[i + 1]] == frames[order[i]])
            continue;
        kept.push_back(order[i]);
    }
    // The sorted keys are gathered apart, because moving them within the channel's arrays would
    // overwrite entries still to be read.
    std::vector<int32_t> sortedFrames(kept.size());
    std::vector<InterpSetting> sortedInterps(kept.size());
    for (size_t i = 0; i < kept.size(); i++) {
        sortedFrames[i] = frames[kept[i]];
        sortedInterps[i] = channel.fKeyInterps[kept[i]];
    }
    std::copy(sortedFrames.begin(), sortedFrames.end(), channel.fKeyFrames);
    std::copy(sortedInterps.begin(), sortedInterps.end(), channel.fKeyInterps);
    // The values differ in type between the kinds, so the channel moves them itself. It gets the
    // same index list, the old place of each new key, which keeps frame, setting and value
    // together.
    channel.ReorderKeyValues(kept.data(), int32_t(kept.size()));
    return int32_t(kept.size());
}

bool ReadKeys(AnimChannel& channel, QV_IoStream* stream)
{
    int32_t count;
    if (!stream->ReadCount(count)) {
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
        return false;
    }
    // A negative count needs its own test, since its product would pass KeyCountFits. Both tests
    // come before the arrays are grown.
    if (count < 0 || !KeyCountFits(stream, count)) {
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
        return false;
    }
    // The arrays only grow: a count within the capacity reuses them.
    if (count > channel.fKeyCapacity && !channel.ReallocateKeys(count)) {
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        int32_t frame;
        if (!stream->ReadInt(frame)) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
        InterpSetting setting;
        if (!stream->ReadInt(setting.interpMode)) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
        if (!stream->ReadFloat(setting.val1)) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
        if (!stream->ReadFloat(setting.val2)) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
        // No error is set here, as the kind's ReadKeyValue names the failed read itself.
        if (!channel.ReadKeyValue(stream, i))
            return false;
        const int32_t kind = channel.ChannelType();
        // Bool and string keys have a range of modes of their own. The mode must be settled before
        // KeptParams is called, because the mode decides which parameters are checked.
        setting.interpMode = KeepInRange(stream,
            kind == CHANNEL_BOOL || kind == CHANNEL_STRING ? RangedField::kSteppedInterpolation
                                                            : RangedField::kNumericInterpolation,
            setting.interpMode);
        // Two frames outside the range can become equal here, one more reason why the keys are put
        // in order only after the loop.
        channel.fKeyFrames[i] = KeepInRange(stream, RangedField::kKeyFrame, frame);
        channel.fKeyInterps[i] = KeptParams(stream, setting);
    }
    // The count is set once all keys are in place, and may be lower than the one in the file when
    // frames were repeated.
    channel.fKeyCount = OrderKeys(channel, count);
    return true;
}

bool ReadActions(AnimChannel& channel, QV_IoStream* stream)
{
    int32_t count;
    if (!stream->ReadCount(count)) {
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        AnimChannel* action = NewActionOf(channel);
        if (!action) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
        // The action joins the channel before its name and record are read, so that on a failure
        // further on DeleteAllActions in Fail reaches it too.
        channel.fActions.Append(action);
        QV_String name;
        if (!stream->ReadString(name)) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
        action->fName = name;
        // The last argument marks the record as an action's own, which makes an "actions" keyword
        // inside it fail.
        if (!ReadChannelRecord(*action, stream, true)) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return false;
        }
    }
    return true;
}

// Brings a half-read channel back to one key and no actions. That key may already hold what was
// just read. The answer is false so that callers can return it directly.
bool Fail(AnimChannel& channel)
{
    channel.fKeyCount = 1;
    channel.DeleteAllActions();
    return false;
}

} // namespace

void WriteChannelRecord(AnimChannel& channel, QV_IoStream* stream, bool withActions)
{
    NoiseNumbering::Number(channel);
    channel.SyncActionFirstValues();
    // One action with a duration is enough for all of them to be written: durations 0, 0 and 24
    // give "actions 3". When none has one the section is left out, and the record read back leaves
    // the channel without actions.
    bool animatedAction = false;
    for (int32_t i = 0; i < channel.fActions.fCount; i++) {
        if (channel.fActions.fItems[i]->Duration() > 0)
            animatedAction = true;
    }

    stream->WriteIndent();
    RecordText(stream, "[");
    stream->WriteNewline();
    stream->fIndent++;
    stream->WriteIndent();
    RecordText(stream, "keys ");
    stream->WriteInt(channel.fKeyCount);
    stream->WriteNewline();
    stream->fIndent++;
    for (int32_t i = 0; i < channel.fKeyCount; i++)
        WriteKeyLine(channel, stream, i);
    Outdent(stream);
    if (withActions && animatedAction) {
        stream->WriteIndent();
        RecordText(stream, "actions ");
        stream->WriteInt(channel.fActions.fCount);
        stream->WriteNewline();
        stream->fIndent++;
        // The name goes ahead of the record, as ReadActions expects. Passing false ends the
        // recursion after this one level.
        for (int32_t i = 0; i < channel.fActions.fCount; i++) {
            AnimChannel* action = channel.fActions.fItems[i];
            stream->WriteIndent();
            stream->WriteQuoted(action->fName.CString());
            stream->WriteNewline();
            WriteChannelRecord(*action, stream, false);
        }
        Outdent(stream);
    }
    Outdent(stream);
    stream->WriteIndent();
    RecordText(stream, "]");
    stream->WriteNewline();
}

bool ReadChannelRecord(AnimChannel& channel, QV_IoStream* stream, bool nested)
{
    // Numbering comes at the same point as in WriteChannelRecord, before the actions, so that the
    // channels of a document get the same numbers when read as when written.
    NoiseNumbering::Number(channel);
    // The old state goes first, so a record without an "actions" section ends with no actions
    // rather than the former ones.
    channel.fKeyCount = 1;
    channel.DeleteAllActions();
    char word[kWordSize];
    // The keywords are taken as they come, so their order is not fixed, and a later "keys" section
    // replaces an earlier one.
    for (;;) {
        const RecordWord next = NextRecordWord(stream, kWordSize, word, '[', ']');
        if (next == RecordWord::kUnreadable) {
            CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
            return Fail(channel);
        }
        if (next == RecordWord::kEnd)
            break;
        if (std::strcmp(word, "keys") == 0) {
            if (!ReadKeys(channel, stream))
                return Fail(channel);
            continue;
        }
        if (std::strcmp(word, "actions") == 0) {
            // Actions never nest; a record that claims so is damaged, and following it would
            // let a file chain evaluations as deep as it likes.
            if (nested || !ReadActions(channel, stream)) {
                CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
                return Fail(channel);
            }
            continue;
        }
        // This has to come before the general read error, since the first text set is the one that
        // stays.
        UnknownKeywordError(stream, word);
        CHANNEL_READ_ERROR(stream, ChannelReaderSource(channel.ChannelType()));
        return Fail(channel);
    }
    channel.SyncActionFirstValues();
    // The frame itself does not change; it is set again because the keys beneath it have.
    channel.SetCurFrame(channel.fCurFrame);
    return true;
}

void ChannelReadError(QV_IoStream* stream, const char* file, int32_t line)
{
    // Counting lines means rereading the stream: only worth it for the first error.
    if (!stream->fError.IsEmpty())
        return;
    QV_String text("Read error at line ");
    text.AppendInt(stream->ReadErrorLine());
    text.Append(". In code file ");
    text.Append(file);
    text.Append(", line ");
    text.AppendInt(line);
    text.Append(".");
    stream->SetError(text.CString());
}

void UnknownKeywordError(QV_IoStream* stream, const char* word)
{
    if (!stream->fError.IsEmpty())
        return;
    // Bytes that are no text are damage, not a keyword to name.
    if (!IsUTF8Text(word)) {
        SayReadErrorAtLine(stream, stream->LineNumber(), "the line holds bytes that are not text; the file is damaged.");
        return;
    }
    QV_String text("Unknown keyword: ");
    text.Append(word);
    text.Append(" at line ");
    text.AppendInt(stream->LineNumber());
    stream->SetError(text.CString());
}

// CHANNEL_VAL has no case of its own: it takes the default, as does any kind not listed.
const char* ChannelReaderSource(int32_t kind)
{
    switch (kind) {
    case CHANNEL_VEC2:
        return "lib_vorn/animvec2";
    case CHANNEL_COLOR:
        return "lib_vorn/animcolor";
    case CHANNEL_BOOL:
        return "lib_vorn/animbool";
    case CHANNEL_STRING:
        return "lib_vorn/animstring";
    case CHANNEL_VEC3:
        return "lib_vorn/animvec3";
    default:
        return "lib_vorn/animval";
    }
}
