/*
 * Checks how the animated channel kinds store, edit and look up their keys, working on channels in
 * memory. SetValue makes or changes a key, while the public value member caches what the current
 * frame shows; StoreValue turns that cached value back into a key. Edits go to the owner's keys
 * unless an action is active, so the tests that use actions clear fActiveAction before they touch
 * the owner again. The last tests ask GetValueBlend for the two texts around a frame and for how
 * far the frame lies between them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "vorn_test_support.h"

namespace {

void ExpectBytes(rgb_color c, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

TEST(AnimKinds, KindCodes)
{
    const struct {
        int32_t kind;
    } cases[] = { { CHANNEL_VAL }, { CHANNEL_VEC2 }, { CHANNEL_COLOR }, { CHANNEL_BOOL }, { CHANNEL_STRING },
        { CHANNEL_VEC3 } };
    for (const auto& c : cases) {
        // The caller owns the returned channel, hence the delete at the end of the loop body. The
        // null check is an ASSERT because the lines after it dereference the pointer.
        AnimChannel* channel = NewAnimChannel(c.kind);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->ChannelType(), c.kind);
        EXPECT_EQ(channel->CountKeys(), 1);
        delete channel;
    }
    // A code without a channel kind gives null instead of some default channel, so callers with a
    // kind from outside must check the result.
    EXPECT_EQ(NewAnimChannel(CHANNEL_UNKNOWN), nullptr);
    EXPECT_EQ(NewAnimChannel(7), nullptr);
}

TEST(AnimKinds, ColourKeysStayUnclampedAndTheCachedValueIsPacked)
{
    AnimColor color;
    // A new colour channel already has a key at frame 0, opaque black.
    QV_ColorVector first = color.GetValue(0);
    EXPECT_EQ(first.r, 0.0f);
    EXPECT_EQ(first.a, 1.0f);
    ExpectBytes(color.value, 0, 0, 0, 255);

    color.SetValue(10, QV_ColorVector { 1.5f, -0.2f, 0.5f, 1 });
    color.SetCurFrame(10);
    // Packing clamps and rounds: 1.5 becomes 255, -0.2 becomes 0 and 0.5 * 255 = 127.5 becomes
    // 128. The key itself keeps the floats, which the next two checks confirm.
    ExpectBytes(color.value, 255, 0, 128, 255);
    EXPECT_EQ(color.GetValue(10).r, 1.5f);
    EXPECT_EQ(color.GetValue(10).g, -0.2f);

    // Setting the key at the current frame packs at once.
    color.SetValue(10, QV_ColorVector { 0.2f, 0.4f, 0.6f, 0.8f });
    ExpectBytes(color.value, 51, 102, 153, 204);
    color.SetValue(10, rgb_color { 255, 0, 51, 255 });
    QV_ColorVector unpacked;
    // The expected blue comes from the same unpacking that the byte colour goes through, so the
    // exact float comparison does not depend on how 51 / 255 rounds.
    unpacked.Set(rgb_color { 255, 0, 51, 255 });
    EXPECT_EQ(color.GetValue(10).b, unpacked.b);
    EXPECT_EQ(color.GetValue(10).r, 1.0f);
}

TEST(AnimKinds, StoringAColourQuantisesToBytes)
{
    AnimColor color;
    color.SetCurFrame(4);
    color.value = rgb_color { 255, 128, 0, 255 };
    color.StoreValue();
    QV_ColorVector keyed = color.GetValue(4);
    EXPECT_EQ(keyed.r, 1.0f);
    QV_ColorVector unpacked;
    unpacked.Set(rgb_color { 255, 128, 0, 255 });
    EXPECT_EQ(keyed.g, unpacked.g);
    // Byte 128 unpacks to about 0.502, so a half that passes through the cached value does not
    // come back as exactly 0.5.
    EXPECT_NE(keyed.g, 0.5f);
    EXPECT_EQ(keyed.b, 0.0f);
    EXPECT_EQ(keyed.a, 1.0f);
    // Away from the current frame the float colour is keyed as it is.
    color.SetValue(20, QV_ColorVector { 0.3f, 0.3f, 0.3f, 0.3f });
    color.SetKeyInterp(4, INTERP_STEP, 0, 0);
    // Frame 30 lies after the last key at 20, so its colour is held and keyed. The current frame
    // is still 4, so the cached bytes play no part; going through bytes would turn 0.3 into 76 /
    // 255 or 77 / 255 and fail the exact check.
    color.AddKey(30);
    EXPECT_EQ(color.GetValue(30).r, 0.3f);
}

TEST(AnimKinds, SetValueKeepsTheInterpolationOfAnExistingKey)
{
    AnimVec2 vec2;
    vec2.SetValue(10, QV_Vector2 { 1, 1 });
    vec2.SetKeyInterp(10, INTERP_EASE_OUT, 3, 4);
    vec2.SetValue(10, QV_Vector2 { 2, 2 });
    InterpSetting setting = vec2.GetKeyInterp(10);
    EXPECT_EQ(setting.interpMode, INTERP_EASE_OUT);
    EXPECT_EQ(setting.val1, 3.0f);
    EXPECT_EQ(setting.val2, 4.0f);
    EXPECT_EQ(vec2.GetValue(10).x, 2.0f);
    // Two keys: the one every new channel has at frame 0 and the one at 10, which the second
    // SetValue changed in place.
    EXPECT_EQ(vec2.CountKeys(), 2);

    // Keys before the first, after the last and between two all land in order.
    vec2.DeleteKey(0);
    vec2.SetValue(-5, QV_Vector2 {});
    vec2.SetValue(20, QV_Vector2 {});
    vec2.SetValue(15, QV_Vector2 {});
    vec2.SetValue(12, QV_Vector2 {});
    // Only the first fKeyCount entries hold keys; the arrays can have spare capacity behind them.
    std::vector<int32_t> frames(vec2.fKeyFrames, vec2.fKeyFrames + vec2.fKeyCount);
    EXPECT_EQ(frames, (std::vector<int32_t> { -5, 10, 12, 15, 20 }));
}

TEST(AnimKinds, FrameZeroValueReachesEveryAction)
{
    AnimVec3 vec3;
    vec3.ActivateAction("a");
    // ActivateAction makes the action the target of later edits. Clearing the pointer puts the
    // owner back, so that "b" is made beside "a" and the frame 0 value below is set on the owner.
    vec3.fActiveAction = nullptr;
    vec3.ActivateAction("b");
    vec3.fActiveAction = nullptr;
    vec3.SetValue(0, QV_Vector3 { 1, 2, 3 });
    for (const char* name : { "a", "b" })
        EXPECT_EQ(static_cast<AnimVec3*>(vec3.ActionNamed(name))->fValues[0].z, 3.0f) << name;

    // A new first key before frame 0 leaves the actions alone.
    vec3.SetValue(-4, QV_Vector3 { 9, 9, 9 });
    // The key at -4 now has index 0 in the owner. Copying a value to the actions must therefore
    // depend on the frame being 0, not on the index.
    EXPECT_EQ(static_cast<AnimVec3*>(vec3.ActionNamed("a"))->fValues[0].z, 3.0f);
}

TEST(AnimKinds, DeleteKeyNeverRemovesTheLastKey)
{
    AnimBool flag;
    flag.SetValue(10, true);
    flag.DeleteKey(0);
    EXPECT_EQ(flag.CountKeys(), 1);
    EXPECT_EQ(flag.GetKeyWhen(0), 10);
    // With the frame 0 key gone, frames before the first remaining key show that key's value.
    EXPECT_TRUE(flag.GetValue(0));
    flag.DeleteKey(10);
    EXPECT_EQ(flag.CountKeys(), 1);
    flag.DeleteKey(3);
    EXPECT_EQ(flag.CountKeys(), 1);
}

TEST(AnimKinds, ResetKeysTheFrameZeroValue)
{
    AnimVal val;
    val.SetValue(0, 4);
    val.SetValue(10, 8);
    val.Reset(30);
    EXPECT_EQ(val.CountKeys(), 3);
    // The new key holds 4, the value at frame 0, not the 8 that frame 30 showed before the reset.
    EXPECT_EQ(val.GetValue(30), 4.0f);

    AnimString text;
    text.SetValue(0, "base");
    text.SetValue(5, "other");
    text.Reset(5);
    // Resetting a frame that already has a key overwrites its value.
    EXPECT_EQ(text.GetValue(5), "base");
}

TEST(AnimKinds, AddKeyKeysWhatTheChannelShows)
{
    AnimVal val;
    val.SetValue(10, 10);
    val.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    val.AddKey(4);
    EXPECT_EQ(val.CountKeys(), 3);
    EXPECT_EQ(val.GetValue(4), 4.0f);
    // The linear ramp from 0 to 10 gives 4 at frame 4, but the new key takes the default mode and
    // does not copy the linear mode of the key before it.
    EXPECT_EQ(val.GetKeyInterpMode(4), INTERP_SMOOTH);

    // At the current frame the cached value is keyed, even when scripts changed it.
    val.SetCurFrame(7);
    val.value = 100;
    val.StoreValue();
    EXPECT_EQ(val.GetValue(7), 100.0f);
}

TEST(AnimKinds, TextsKeepDoubleQuotes)
{
    AnimString text;
    text.SetValue(3, "\"quoted\" name");
    EXPECT_EQ(text.GetValue(3), "\"quoted\" name");
    text.SetCurFrame(6);
    text.value = "a\"b";
    text.StoreValue();
    EXPECT_EQ(text.GetValue(6), "a\"b");
}

TEST(AnimKinds, TextBlendBetweenKeys)
{
    AnimString text;
    text.SetValue(0, "A");
    text.SetValue(10, "B");
    text.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    const struct {
        int32_t frame;
        const char* from;
        const char* to;
        float fraction;
    } cases[]
        = { { 0, "A", "B", 0.0f }, { 5, "A", "B", 0.5f }, { 10, "B", "B", 0.0f }, { 40, "B", "B", 0.0f } };
    for (const auto& c : cases) {
        // The outputs start with values that no case expects, so a call that leaves one of them
        // unset fails.
        QV_String from("x"), to("y");
        float fraction = -1;
        text.GetValueBlend(c.frame, from, to, fraction);
        EXPECT_EQ(from, c.from) << c.frame;
        EXPECT_EQ(to, c.to) << c.frame;
        EXPECT_EQ(fraction, c.fraction) << c.frame;
    }
}

TEST(AnimKinds, TextBlendThroughCycleAndPoseKeys)
{
    AnimString cycle;
    cycle.SetValue(0, "A");
    cycle.SetValue(4, "B");
    // A cycle key on the last frame repeats the keys before it. Frame 6 showing frame 1 fits a
    // loop of five frames, 0 to 4: 6 - 5 = 1.
    cycle.SetKeyInterp(4, INTERP_CYCLE, 0, 0);
    QV_String from, to;
    float fraction;
    // Frame 6 shows frame 1: a quarter of the way from A to B.
    cycle.GetValueBlend(6, from, to, fraction);
    EXPECT_EQ(from, "A");
    EXPECT_EQ(to, "B");
    EXPECT_EQ(fraction, 0.25f);

    AnimString pose;
    pose.SetValue(0, "rest");
    pose.ActivateAction("blink");
    pose.SetValue(2, "shut");
    pose.SetValue(4, "open");
    pose.fActiveAction = nullptr;
    pose.ActivateAction("");
    pose.SetValue(10, "rest");
    pose.SetKeyInterp(10, INTERP_POSE, 0, -1);
    pose.SetValue(20, "end");
    // Frames 11 and 12 show "shut" (action frames 2, 3); frame 13 on "open".
    pose.GetValueBlend(12, from, to, fraction);
    EXPECT_EQ(from, "shut");
    EXPECT_EQ(to, "open");
    // Frame 12 shows action frame 3, halfway between the action's keys at 2 and 4: (3 - 2) / (4 -
    // 2) = 0.5. Both texts come from the action, not from the owner's "rest" and "end".
    EXPECT_EQ(fraction, 0.5f);
}

} // namespace
