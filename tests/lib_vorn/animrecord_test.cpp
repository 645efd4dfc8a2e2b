/*
 * Checks the text record of a channel by writing it, reading it back and damaging it. Record turns
 * a channel into text and Read feeds text into one, so a round trip can be compared as plain
 * strings. A record is a bracketed block with a key count and its keys, then optionally an action
 * count with a name and a nested block for each action. ReadErrorLine takes the record's line out
 * of a failure message, which lets the tests pin down where reading stopped. After a failed read
 * they expect a channel with one key and no actions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "field_ranges.h"
#include "vorn_test_support.h"

namespace {

// Returns the record as text. The indent is set on the stream beforehand to imitate a channel
// nested in a larger file, and WriteRecord must leave it as it found it, or whatever is written
// next would be shifted.
std::string Record(AnimChannel& channel, bool withActions = true, int32_t indent = 0)
{
    QV_MemStream stream;
    stream.Open(0);
    stream.fIndent = indent;
    channel.WriteRecord(&stream, withActions);
    EXPECT_EQ(stream.fIndent, indent);
    return StreamText(stream);
}

// Reads text into the channel; answers the stream's error text ("" on success).
std::string Read(AnimChannel& channel, const std::string& text, bool* ok = nullptr)
{
    QV_MemStream stream;
    FillStream(stream, text);
    bool read = channel.ReadRecord(&stream, false);
    if (ok)
        *ok = read;
    // The return value and the error text must agree: true exactly when no error was set. Each
    // test that calls Read checks this as well.
    EXPECT_EQ(read, stream.fError.IsEmpty()) << stream.fError.CString();
    return stream.fError.CString();
}

// The line of a read error text that names the reader's source file, or -1 for any other text.
int32_t ReadErrorLine(const std::string& error, const std::string& file)
{
    const std::string head = "Read error at line ";
    const std::string middle = ". In code file lib_vorn/" + file + ", line ";
    size_t split = error.find(middle);
    // The order of the conditions matters: an empty text already differs from the head, so back()
    // is not reached on an empty string.
    if (error.compare(0, head.size(), head) != 0 || split == std::string::npos || error.back() != '.')
        return -1;
    const std::string line = error.substr(head.size(), split - head.size());
    // Takes the digits between the middle part and the closing full stop; the extra 1 in the
    // length drops that stop.
    const std::string source = error.substr(split + middle.size(), error.size() - 1 - split - middle.size());
    if (line.empty() || source.empty() || line.find_first_not_of("0123456789") != std::string::npos
        || source.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    // Only the record's line is returned. The line in the reader's source just has to be a number,
    // so moving code around in the reader does not break the tests.
    return std::stoi(line);
}

TEST(AnimRecord, NewChannelsWriteOneKey)
{
    AnimVal val;
    // A key line holds the frame, the interpolation mode, its two parameters and then the value. A
    // fresh key has mode 1 with parameters 0.1 and 0.5.
    EXPECT_EQ(Record(val), "[\n\tkeys 1\n\t\t0 1 0.1 0.5 0\n]\n");
    AnimColor color;
    // A colour writes four numbers, here opaque black, and an indent of 2 puts two more tabs
    // before each line.
    EXPECT_EQ(Record(color, true, 2), "\t\t[\n\t\t\tkeys 1\n\t\t\t\t0 1 0.1 0.5 0 0 0 1\n\t\t]\n");
}

TEST(AnimRecord, KeyLinesOfEveryKind)
{
    AnimVec2 vec2;
    vec2.SetValue(24, QV_Vector2 { 1.5f, -2 });
    AnimVec3 vec3;
    vec3.SetValue(3, QV_Vector3 { 0.25f, 24, -0.125f });
    vec3.SetKeyInterp(3, INTERP_NOISY, 0.05f, 2.75f);
    AnimBool flag;
    flag.SetValue(7, true);
    AnimString text;
    text.SetValue(9, "Sub layer 2");
    const struct {
        AnimChannel* channel;
        const char* line;
    } cases[] = {
        { &vec2, "\t\t24 1 0.1 0.5 1.5 -2\n" },
        { &vec3, "\t\t3 4 0.05 2.75 0.25 24 -0.125\n" },
        { &flag, "\t\t0 1 0.1 0.5 false\n\t\t7 1 0.1 0.5 true\n" },
        { &text, "\t\t0 1 0.1 0.5 \"\"\n\t\t9 1 0.1 0.5 \"Sub layer 2\"\n" },
    };
    // The expected lines are searched for as fragments, so each entry names only the keys of
    // interest. The count is 2 for all kinds because the frame 0 key is still there beside the
    // added one.
    for (const auto& c : cases) {
        std::string record = Record(*c.channel);
        EXPECT_NE(record.find(c.line), std::string::npos) << record;
        EXPECT_NE(record.find("\tkeys 2\n"), std::string::npos) << record;
    }
}

TEST(AnimRecord, ActionsAreWrittenOnlyWhenAnimated)
{
    AnimVal channel;
    channel.SetValue(10, 2.5f);
    channel.ActivateAction("run");
    channel.fActiveAction = nullptr;
    // The action "run" exists but has had no key set in it, so the record leaves out the whole
    // actions part.
    EXPECT_EQ(Record(channel), "[\n\tkeys 2\n\t\t0 1 0.1 0.5 0\n\t\t10 1 0.1 0.5 2.5\n]\n");

    channel.ActivateAction("run");
    // The action is still active, so this key lands in "run" and gives it something to write.
    // fActiveAction is deliberately not cleared before the record is made.
    channel.SetValue(5, 1);
    // Writing works on the owner's keys even while an action is being edited.
    EXPECT_EQ(Record(channel, true, 1),
        "\t[\n"
        "\t\tkeys 2\n"
        "\t\t\t0 1 0.1 0.5 0\n"
        "\t\t\t10 1 0.1 0.5 2.5\n"
        "\t\tactions 1\n"
        "\t\t\t\"run\"\n"
        "\t\t\t[\n"
        "\t\t\t\tkeys 2\n"
        "\t\t\t\t\t0 1 0.1 0.5 0\n"
        "\t\t\t\t\t5 1 0.1 0.5 1\n"
        "\t\t\t]\n"
        "\t]\n");
    // Without actions the same channel writes only the owner's keys.
    EXPECT_EQ(Record(channel, false), "[\n\tkeys 2\n\t\t0 1 0.1 0.5 0\n\t\t10 1 0.1 0.5 2.5\n]\n");
}

TEST(AnimRecord, ReadingGivesBackWhatWasWritten)
{
    // The casts below are unchecked and index by position, so they rely on the kind codes running
    // without gaps from CHANNEL_VAL to CHANNEL_VEC3 in the order value, vec2, colour, bool,
    // string, vec3.
    std::vector<std::unique_ptr<AnimChannel>> channels;
    for (int32_t kind = CHANNEL_VAL; kind <= CHANNEL_VEC3; kind++)
        channels.emplace_back(NewAnimChannel(kind));
    auto& val = static_cast<AnimVal&>(*channels[0]);
    val.SetValue(3, -1.25f);
    val.SetKeyInterp(3, INTERP_CYCLE, 4, -1);
    val.ActivateAction("a");
    // Each action gets a key of its own, since one without any would be left out of the record and
    // the copy would lack it.
    val.SetValue(6, 2);
    val.fActiveAction = nullptr;
    val.ActivateAction("b");
    val.SetValue(2, 1);
    val.fActiveAction = nullptr;
    // The reference is a key of the owner, so the active action is cleared first, and "b" already
    // exists when it is named here.
    val.InsertActionReference(10, "b");
    static_cast<AnimVec2&>(*channels[1]).SetValue(8, QV_Vector2 { 0.5f, 3 });
    // Components outside 0 to 1 must survive too, as the record holds the key's floats and not the
    // packed bytes.
    static_cast<AnimColor&>(*channels[2]).SetValue(8, QV_ColorVector { 1.5f, -0.2f, 0.333f, 1 });
    static_cast<AnimBool&>(*channels[3]).SetValue(8, true);
    // Texts of any length come back.
    static_cast<AnimString&>(*channels[4]).SetValue(8, std::string(300, 'x').c_str());
    static_cast<AnimVec3&>(*channels[5]).SetValue(-8, QV_Vector3 { 1, 2, 3 });

    for (auto& channel : channels) {
        std::string written = Record(*channel);
        std::unique_ptr<AnimChannel> copy(NewAnimChannel(channel->ChannelType()));
        // The current frame belongs to the channel and not to the record, so reading must leave it
        // at 8.
        copy->SetCurFrame(8);
        EXPECT_EQ(Read(*copy, written), "");
        // Comparing the two texts covers frames, modes, parameters, values and actions in one
        // step.
        EXPECT_EQ(Record(*copy), written);
        EXPECT_EQ(copy->GetCurFrame(), 8);
    }
    auto& copy = static_cast<AnimVal&>(*channels[0]);
    EXPECT_EQ(copy.fActions.fCount, 2);
}

TEST(AnimRecord, ReadingReplacesKeysAndActions)
{
    AnimVal channel;
    channel.SetValue(30, 9);
    channel.ActivateAction("old");
    // The channel starts with a stale key, an active action and a current frame other than 0, so
    // anything the read fails to replace shows up below.
    channel.SetCurFrame(10);
    EXPECT_EQ(Read(channel, "[\n\tkeys 2\n\t\t0 1 0.1 0.5 3\n\t\t10 1 0.1 0.5 4\n]\n"), "");
    EXPECT_EQ(channel.fActions.fCount, 0);
    // The old action is gone after the read, so a pointer still aimed at it would dangle.
    EXPECT_EQ(channel.fActiveAction, nullptr);
    EXPECT_EQ(channel.CountKeys(), 2);
    EXPECT_EQ(channel.GetValue(0), 3.0f);
    EXPECT_EQ(channel.GetValue(10), 4.0f);
    // The cached value is refreshed for the current frame 10, which now has a key of 4.
    EXPECT_EQ(channel.value, 4.0f);

    EXPECT_EQ(Read(channel, "[ ]"), "");
    EXPECT_EQ(channel.CountKeys(), 1);
    // A record without a keys part leaves one key that keeps the earlier frame 0 value of 3; it
    // does not fall back to the default 0.
    EXPECT_EQ(channel.GetValue(0), 3.0f);

    // Comments run to the end of their line; "keys 0" is an empty channel.
    EXPECT_EQ(Read(channel, "[ # keys 7 8 9\n keys 0 ]"), "");
    // Unlike DeleteKey, which stops at one key, reading can leave a channel with none, so code
    // that takes the first key has to allow for that.
    EXPECT_EQ(channel.CountKeys(), 0);
}

TEST(AnimRecord, ReadingGrowsTheArraysToTheKeyCount)
{
    AnimVal channel;
    EXPECT_EQ(
        Read(channel, "[ keys 5 0 1 0.1 0.5 0 1 1 0.1 0.5 1 2 1 0.1 0.5 2 3 1 0.1 0.5 3 4 1 0.1 0.5 4 ]"),
        "");
    // Reading sizes the arrays to exactly the count in the record. They are then full, so the next
    // new key has to grow them, here from 5 to 10.
    EXPECT_EQ(channel.fKeyCapacity, 5);
    channel.SetValue(5, 5);
    EXPECT_EQ(channel.fKeyCapacity, 10);
    // Each value equals its frame, so a key lost or misplaced while the arrays grow is noticed.
    for (int32_t frame = 0; frame <= 5; frame++)
        EXPECT_EQ(channel.GetValue(frame), float(frame));
}

TEST(AnimRecord, UnknownKeywordsAreNamedWithTheirLine)
{
    AnimVal channel;
    channel.ActivateAction("a");
    channel.SetValue(4, 1);
    channel.fActiveAction = nullptr;
    bool ok = true;
    // This message has its own form and names no source file, so it is compared whole and not
    // through ReadErrorLine. "key" is not taken as a short form of "keys".
    EXPECT_EQ(Read(channel, "[\n\tkey 1\n\t\t0 1 0.1 0.5 0\n]\n", &ok), "Unknown keyword: key at line 2");
    EXPECT_FALSE(ok);
    EXPECT_EQ(channel.CountKeys(), 1);
    // The action made before the read is dropped even though reading failed.
    EXPECT_EQ(channel.fActions.fCount, 0);
}

TEST(AnimRecord, BrokenRecordsAreReadErrors)
{
    const struct {
        const char* name;
        std::string text;
        int32_t line;
    } cases[] = {
        // Cut records are reported at their last line.
        { "cut after one of two keys", "[\n\tkeys 2\n\t\t0 1 0.1 0.5 3\n", 3 },
        { "no closing bracket", "[\n\tkeys 1\n\t\t0 1 0.1 0.5 3\n", 3 },
        { "missing count", "[\n\tkeys ]\n", 2 },
        { "negative count", "[\n\tkeys -1\n]\n", 2 },
        { "count beyond the record", "[\n\tkeys 2000000000\n\t\t0 1 0.1 0.5 3\n]\n", 2 },
        { "bad mode", "[\n\tkeys 1\n\t\t0 smooth 0.1 0.5 3\n]\n", 3 },
        { "action without its name", "[\n\tkeys 1\n\t\t0 1 0.1 0.5 3\n\tactions 1\n\t\t[ ]\n]\n", 5 },
        { "actions inside an action",
            "[ keys 1 0 1 0.1 0.5 3\n actions 1 \"a\" [ keys 1 0 1 0.1 0.5 3\n actions 1 \"b\" [ ] ] ]", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnimVal channel;
        // The extra key makes two, so the count of 1 after the failure proves that the old keys
        // were dropped and not merely left alone.
        channel.SetValue(10, 1);
        bool ok = true;
        std::string error = Read(channel, c.text, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(ReadErrorLine(error, "animval"), c.line) << error;
        EXPECT_EQ(channel.CountKeys(), 1);
        EXPECT_EQ(channel.fActions.fCount, 0);
        EXPECT_EQ(channel.fActiveAction, nullptr);
        // The key left behind is a whole key.
        EXPECT_EQ(channel.GetKeyWhen(0), channel.fKeyFrames[0]);
    }
}

TEST(AnimRecord, ValueReadErrorsNameTheKindsReader)
{
    AnimVec2 vec2;
    std::string error = Read(vec2, "[\n\tkeys 1\n\t\t0 1 0.1 0.5 1.5\n]\n");
    EXPECT_EQ(ReadErrorLine(error, "animvec2"), 4) << error;
    AnimBool flag;
    error = Read(flag, "[ keys 1 0 1 0.1 0.5 maybe ]");
    EXPECT_EQ(ReadErrorLine(error, "animbool"), 1) << error;
    AnimString text;
    error = Read(text, "[ keys 1 0 1 0.1 0.5 unquoted ]");
    // A text value must stand in double quotes; a bare word is an error.
    EXPECT_EQ(ReadErrorLine(error, "animstring"), 1) << error;
}

// Keys are taken as they stand in the file: in any order, the later of two at one frame winning,
// and the channel stays searchable.
TEST(AnimRecord, KeysOutOfOrderAreSortedAndTheLaterOfTwoAtOneFrameWins)
{
    AnimVal val;
    EXPECT_EQ(Read(val,
                  "[\n\tkeys 5\n\t\t9 1 0.1 0.5 4\n\t\t0 1 0.1 0.5 3\n\t\t4 2 0.1 0.5 5\n"
                  "\t\t9 0 0.1 0.5 6\n\t\t2 1 0.1 0.5 7\n]\n"),
        "");
    // An ASSERT, because the loop below looks up four keys by index.
    ASSERT_EQ(val.CountKeys(), 4);
    const int32_t frames[] = { 0, 2, 4, 9 };
    const float values[] = { 3, 7, 5, 6 };
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(val.GetKeyWhen(i), frames[i]);
        EXPECT_EQ(val.GetValue(frames[i]), values[i]);
    }
    EXPECT_EQ(val.GetKeyInterpMode(4), 2);
    // Frame 9 appears first with mode 1 and value 4, then with mode 0 and value 6. The later line
    // replaces the whole key, interpolation as well as value.
    EXPECT_EQ(val.GetKeyInterpMode(9), 0);
    // Frame 5 is one frame from the key at 4 and four from the key at 9, so the answer is index 2,
    // the place of frame 4 after sorting.
    EXPECT_EQ(val.GetClosestKeyID(5), 2);
    // Written back in order, it reads the same.
    AnimVal copy;
    EXPECT_EQ(Read(copy, Record(val)), "");
    EXPECT_EQ(Record(copy), Record(val));

    // Every kind moves its values with its keys.
    AnimString text;
    EXPECT_EQ(Read(text, "[ keys 3 5 1 0.1 0.5 \"five\" 0 1 0.1 0.5 \"zero\" 5 1 0.1 0.5 \"later\" ]"), "");
    ASSERT_EQ(text.CountKeys(), 2);
    EXPECT_EQ(text.GetValue(0), "zero");
    EXPECT_EQ(text.GetValue(5), "later");
}

TEST(AnimRecord, TextsWithQuotesStillReadBack)
{
    AnimString text;
    text.SetValue(4, "say \"hi\"");
    EXPECT_EQ(text.GetValue(4), "say \"hi\"");
    AnimString copy;
    // How the inner quotes are written is left open; what counts is that the reader undoes
    // whatever the writer did.
    EXPECT_EQ(Read(copy, Record(text)), "");
    EXPECT_EQ(copy.GetValue(4), "say \"hi\"");
}

// A key made or moved beyond the frames a record keeps stands at the nearer limit, where the
// record reads it back, instead of being written where the reader would move it onto a neighbour.
TEST(AnimRecord, KeysMadeOrMovedFarOutReadBackWhereTheyStand)
{
    // The limit comes from the shared range table instead of a number repeated here. The test
    // takes the range to be the same size on both sides of 0.
    const int32_t limit = int32_t(RangeOf(RangedField::kKeyFrame).high);
    struct Door {
        const char* what;
        void (*move)(AnimVal& channel, int32_t frame);
    };
    // Three ways a key can end up at a frame. SetKeyWhen takes a key index: 2 is the key at 10 and
    // 0 the key at -10, so the outermost key is moved further out on its own side.
    const Door doors[] = {
        { "SetValue", [](AnimVal& c, int32_t f) { c.SetValue(f, 7); } },
        { "AddKey", [](AnimVal& c, int32_t f) { c.AddKey(f); } },
        { "SetKeyWhen", [](AnimVal& c, int32_t f) { c.SetKeyWhen(f > 0 ? 2 : 0, f); } },
    };
    for (const Door& door : doors) {
        // One step past the limit and the extreme integers on both sides. INT32_MIN has no
        // positive counterpart in 32 bits, so a limit check that negates the frame would overflow
        // there.
        for (const int32_t frame : { INT32_MAX, limit + 1, -limit - 1, INT32_MIN }) {
            SCOPED_TRACE(std::string(door.what) + " " + std::to_string(frame));
            AnimVal channel;
            for (const int32_t at : { -10, 0, 10 })
                channel.SetValue(at, float(at));
            door.move(channel, frame);
            // The mode is set with the frame as asked for, not the one the key was kept at, so
            // SetKeyInterp has to limit the frame in the same way to find the key.
            channel.SetKeyInterp(frame, INTERP_STEP, 0, 0);
            const int32_t kept = frame > 0 ? limit : -limit;
            EXPECT_TRUE(channel.HasKey(kept));
            EXPECT_EQ(channel.GetKeyInterpMode(kept), INTERP_STEP);
            const std::string written = Record(channel);
            AnimVal back;
            EXPECT_EQ(Read(back, written), "");
            // Equal texts mean that reading neither moved the far key nor merged it with a
            // neighbour.
            EXPECT_EQ(Record(back), written);
        }
    }
}

} // namespace
