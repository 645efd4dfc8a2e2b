/*
 * Checks named actions: sub-channels that an animation channel keeps in fActions and edits through
 * fActiveAction. While an action is active, key and value calls on the owner go to the action,
 * except that a frame-0 value reaches both; ending the editing brings the owner's own keys back
 * into view. An action plays from its frame 1, so placing it at frame s puts its frame k at s + k
 * - 1, whether its keys are copied, blended in or played by a pose key that names the action by
 * index. The tests therefore build an action, leave editing and then place it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animbool.h"
#include "animcolor.h"
#include "animval.h"
#include "vorn_test_support.h"

namespace {

// Reads the key array directly, past the redirect, so it shows the owner's own frames even while
// an action is active.
std::vector<int32_t> Frames(const AnimChannel& channel)
{
    // The array can have more room than keys, so the range ends at fKeyCount and not at the
    // capacity.
    return std::vector<int32_t>(channel.fKeyFrames, channel.fKeyFrames + channel.fKeyCount);
}

// Leaves action editing the way the layers do.
void StopEditing(AnimChannel& channel)
{
    // The pointer goes first, because activating an unknown name while an action is active changes
    // nothing. The call with the empty name then adds no action to the list.
    channel.fActiveAction = nullptr;
    channel.ActivateAction("");
}

// An action of the given keys (frame, value) on the channel, left inactive.
AnimVal* MakeAction(AnimVal& channel, const char* name, std::initializer_list<std::pair<int32_t, float>> keys)
{
    // Needs a channel without an active action; otherwise a new name is ignored and the keys below
    // land in the action being edited. A new action already has a frame-0 key, so { { 12, 6 } }
    // gives keys at 0 and 12.
    channel.ActivateAction(name);
    for (const auto& key : keys)
        channel.SetValue(key.first, key.second);
    // Taken before StopEditing clears fActiveAction. The action stays in the owner's list after
    // that, which is what lets callers go on using the pointer.
    AnimVal* action = static_cast<AnimVal*>(channel.fActiveAction);
    StopEditing(channel);
    return action;
}

TEST(AnimAction, ActivatingANewActionStartsFromTheFrameZeroValue)
{
    AnimVal channel;
    channel.SetValue(0, 7);
    channel.SetValue(10, 20);
    // The owner shows 20 here, so the 7 expected below proves that activation evaluates the value
    // again and doesn't keep the old one.
    channel.SetCurFrame(10);
    channel.ActivateAction("jump");
    ASSERT_NE(channel.fActiveAction, nullptr);
    EXPECT_EQ(channel.fActions.fCount, 1);
    EXPECT_EQ(channel.fActiveAction->fName, "jump");
    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_EQ(channel.GetValue(0), 7.0f);
    // The cached value follows the action at the current frame.
    EXPECT_EQ(channel.value, 7.0f);
    EXPECT_EQ(channel.GetCurFrame(), 10);
}

TEST(AnimAction, ANewActionTakesTheFrameZeroValueEvenWithoutAFrameZeroKey)
{
    AnimVal channel;
    channel.SetValue(5, 3);
    // DeleteKey takes a frame, not an index. It leaves the key at 5 alone, whose value 3 also
    // holds for earlier frames, and that is what the new action picks up for frame 0.
    channel.DeleteKey(0);
    channel.SetCurFrame(0);
    channel.ActivateAction("a");
    EXPECT_EQ(channel.GetValue(0), 3.0f);
    StopEditing(channel);
    // Going through an action gives the owner a frame-0 key again, although it was deleted above.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 5 }));
}

TEST(AnimAction, TheRedirectHidesTheOwnersKeys)
{
    ConsoleCapture console;
    AnimVal channel;
    channel.SetValue(10, 1);
    channel.SetValue(20, 2);
    channel.ActivateAction("idle");

    EXPECT_EQ(channel.CountKeys(), 1);
    EXPECT_FALSE(channel.HasKey(10));
    // Index 1 exists on the owner, which has keys at 0, 10 and 20, but the action has just one
    // key, so the call is out of range, logs a line and answers 0.
    EXPECT_EQ(channel.GetKeyWhen(1), 0);
    EXPECT_EQ(console.lines, std::vector<std::string> { "AnimChannel:GetKeyWhen - out of range" });
    EXPECT_EQ(channel.Duration(), 0);

    channel.SetValue(10, 5);
    channel.SetKeyInterp(10, INTERP_STEP, 0, 0);
    EXPECT_EQ(channel.GetKeyInterpMode(10), INTERP_STEP);
    // Frame 0 is the exception to the redirect: the 9 is written to the action and to the owner,
    // while the 5 at frame 10 stays in the action and the owner keeps its 1 there.
    channel.SetValue(0, 9);
    EXPECT_EQ(channel.GetValue(10), 5.0f);

    StopEditing(channel);
    // Only the frame-0 value reached the owner.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 10, 20 }));
    EXPECT_EQ(channel.GetValue(0), 9.0f);
    EXPECT_EQ(channel.GetValue(10), 1.0f);
    EXPECT_EQ(channel.GetKeyInterpMode(10), INTERP_SMOOTH);
    AnimVal* action = static_cast<AnimVal*>(channel.ActionNamed("idle"));
    EXPECT_EQ(Frames(*action), (std::vector<int32_t> { 0, 10 }));
    EXPECT_EQ(action->fValues[0], 9.0f);
}

TEST(AnimAction, EditsWhileActiveGoToTheAction)
{
    AnimVal channel;
    channel.SetValue(10, 1);
    channel.ActivateAction("idle");
    channel.SetValue(5, 2);
    channel.SetValue(8, 3);
    channel.DeleteKey(5);
    // Each of these calls would leave a mark on the owner if it got past the redirect: keys at 5,
    // 8 or 30, or the loss of its key at 10.
    channel.Reset(30);
    channel.SetCurFrame(8);
    channel.StoreValue();
    channel.Clear();
    EXPECT_EQ(channel.CountKeys(), 1);
    StopEditing(channel);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 10 }));
}

TEST(AnimAction, ActivatingAMissingNameWhileAnotherIsActiveDoesNothing)
{
    AnimVal channel;
    channel.ActivateAction("a");
    AnimChannel* a = channel.fActiveAction;
    // A new action can only be started from the owner, so the name is ignored and "a" stays
    // active. Once editing has ended, the same call adds the second action.
    channel.ActivateAction("b");
    EXPECT_EQ(channel.fActions.fCount, 1);
    EXPECT_EQ(channel.fActiveAction, a);

    StopEditing(channel);
    EXPECT_EQ(channel.fActiveAction, nullptr);
    channel.ActivateAction("b");
    EXPECT_EQ(channel.fActions.fCount, 2);
    channel.fActiveAction = nullptr;
    // An existing name brings back the same object and creates no second one.
    channel.ActivateAction("a");
    EXPECT_EQ(channel.fActiveAction, a);
}

TEST(AnimAction, RenameRefusesATakenOrEmptyName)
{
    AnimVal channel;
    MakeAction(channel, "run", { { 5, 1 } });
    MakeAction(channel, "walk", { { 5, 2 } });

    // Both renames are refused without a change. An action's index is its place in the list, here
    // the order of creation, and a successful rename keeps it.
    channel.RenameAction("run", "walk");
    channel.RenameAction("run", "");
    EXPECT_EQ(channel.ActionIndex("run"), 0);
    EXPECT_EQ(channel.ActionIndex("walk"), 1);

    channel.RenameAction("run", "sprint");
    EXPECT_EQ(channel.ActionIndex("run"), -1);
    EXPECT_EQ(channel.ActionIndex("sprint"), 0);
    channel.RenameAction("missing", "other");
    EXPECT_EQ(channel.ActionIndex("other"), -1);
}

TEST(AnimAction, DeletingAnActionDemotesOrRenumbersPoseKeys)
{
    PrefOverride prefs({ { "DefaultInterp", INTERP_EASE } });
    AnimVal channel;
    MakeAction(channel, "X", { { 4, 1 } });
    MakeAction(channel, "Y", { { 4, 2 } });
    MakeAction(channel, "Z", { { 4, 3 } });
    channel.SetValue(10, 5);
    // For a pose key val1 is the index of the action it plays, so this key names "X" at 0 and the
    // key at 20 names "Z" at 2.
    channel.SetKeyInterp(10, INTERP_POSE, 0, -1);
    channel.SetValue(20, 6);
    channel.SetKeyInterp(20, INTERP_POSE, 2, -1);
    channel.SetValue(30, 6);
    channel.SetKeyInterp(30, INTERP_STEP, 2, 9);

    // The key that played "X" loses its action and falls back to the preferred interpolation with
    // 0.1 and 0.5, keeping its value 5. "Z" moves from index 2 to 1, and the key at 20 must follow
    // or it would play the wrong action.
    channel.DeleteAction("X");
    EXPECT_EQ(channel.fActions.fCount, 2);
    InterpSetting first = channel.GetKeyInterp(10);
    EXPECT_EQ(first.interpMode, INTERP_EASE);
    EXPECT_EQ(first.val1, 0.1f);
    EXPECT_EQ(first.val2, 0.5f);
    EXPECT_EQ(channel.GetValue(10), 5.0f);
    InterpSetting second = channel.GetKeyInterp(20);
    EXPECT_EQ(second.interpMode, INTERP_POSE);
    EXPECT_EQ(second.val1, 1.0f);
    EXPECT_EQ(channel.PoseAction(second)->fName, "Z");
    // A step key's val1 is no action index, so the 2 must not be renumbered.
    EXPECT_EQ(channel.GetKeyInterp(30).val1, 2.0f);

    channel.DeleteAction("nothing");
    EXPECT_EQ(channel.fActions.fCount, 2);
}

TEST(AnimAction, DeletingTheActiveActionEndsEditing)
{
    AnimVal channel;
    channel.SetValue(10, 4);
    channel.SetCurFrame(10);
    channel.ActivateAction("a");
    // The action took the owner's frame-0 value, which is 0, and holds it at frame 10. Deleting
    // the action shows the owner's 4 again without another SetCurFrame.
    EXPECT_EQ(channel.value, 0.0f);
    channel.DeleteAction("a");
    EXPECT_EQ(channel.fActiveAction, nullptr);
    EXPECT_EQ(channel.value, 4.0f);

    channel.ActivateAction("b");
    // Ignored, since "b" is active; the list holds just "b" when everything is deleted.
    channel.ActivateAction("c");
    channel.DeleteAllActions();
    EXPECT_EQ(channel.fActions.fCount, 0);
    EXPECT_EQ(channel.fActiveAction, nullptr);
    EXPECT_EQ(channel.value, 4.0f);
}

TEST(AnimAction, InsertActionCopiesTheActionsKeys)
{
    AnimVal channel;
    AnimVal* action = MakeAction(channel, "hop", { { 1, 5 }, { 10, 8 } });
    action->SetKeyInterp(1, INTERP_STEP, 0, 0);
    action->SetKeyInterp(10, INTERP_EASE, 1, 2);
    channel.SetValue(22, 3);
    channel.SetValue(40, 4);

    // The holding key keeps what frame 19 showed once the key at 22 was gone.
    AnimVal before;
    // Mirrors the channel without its key at 22, which lies in the range the action covers, 20 to
    // 29, and is removed by the insertion.
    before.SetValue(40, 4);
    channel.InsertAction("hop", 20);
    // Action frames 1 and 10 land at 20 and 29. The action's frame-0 key isn't copied, and the
    // extra key at 19 keeps the curve before the action from bending towards its first pose.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 19, 20, 29, 40 }));
    EXPECT_EQ(channel.GetValue(19), before.GetValue(19));
    EXPECT_EQ(channel.GetValue(20), 5.0f);
    EXPECT_EQ(channel.GetValue(29), 8.0f);
    EXPECT_EQ(channel.GetKeyInterpMode(20), INTERP_STEP);
    InterpSetting end = channel.GetKeyInterp(29);
    EXPECT_EQ(end.interpMode, INTERP_EASE);
    EXPECT_EQ(end.val1, 1.0f);
    EXPECT_EQ(end.val2, 2.0f);
    EXPECT_EQ(channel.GetValue(40), 4.0f);
}

TEST(AnimAction, InsertActionIntoTheActiveAction)
{
    AnimVal channel;
    MakeAction(channel, "hop", { { 3, 5 } });
    channel.ActivateAction("edit");
    AnimChannel* edited = channel.fActiveAction;
    // "hop" is looked up among the owner's actions even though "edit" receives the keys. Its key
    // at 3 lands at 1 + 3 - 1 = 3, and the frame before the start is 0, which already has a key.
    channel.InsertAction("hop", 1);
    EXPECT_EQ(channel.fActiveAction, edited);
    EXPECT_EQ(Frames(*edited), (std::vector<int32_t> { 0, 3 }));
    StopEditing(channel);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0 }));
}

TEST(AnimAction, ActionsWithoutAnimationInsertAndBlendNothing)
{
    AnimVal channel;
    channel.SetValue(10, 1);
    // With nothing but its frame-0 key an action has no motion to place, so it is treated like a
    // missing one: no keys change and the blend answers 0.
    MakeAction(channel, "still", {});
    channel.ActivateAction("edit");
    AnimChannel* edited = channel.fActiveAction;
    channel.InsertAction("still", 5);
    EXPECT_EQ(channel.BlendAction("still", 5, 1), 0.0f);
    EXPECT_EQ(channel.BlendAction("missing", 5, 1), 0.0f);
    EXPECT_EQ(channel.fActiveAction, edited);
    EXPECT_EQ(channel.CountKeys(), 1);
    StopEditing(channel);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 10 }));
}

TEST(AnimAction, BlendActionAddsTheWeightedAction)
{
    AnimVal channel;
    channel.SetValue(0, 2);
    MakeAction(channel, "lift", { { 10, 4 } });
    // The result is the weight that was applied. At frame 10 the owner rests at 2 and the action
    // shows 4, so the sum is 2 + 0.5 * 4 = 4.
    EXPECT_EQ(channel.BlendAction("lift", 1, 0.5f), 0.5f);
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 10 }));
    EXPECT_EQ(channel.GetValue(10), 4.0f);

    // The channel itself (empty name) adds its frame-0 value at the frame.
    EXPECT_EQ(channel.BlendAction("", 10, 0.25f), 0.25f);
    EXPECT_EQ(channel.GetValue(10), 4.5f);

    AnimColor color;
    color.SetValue(0, QV_ColorVector { 0, 1, 0, 1 });
    color.SetCurFrame(0);
    color.ActivateAction("flash");
    color.SetValue(2, QV_ColorVector { 1, 0, 0.5f, 0.5f });
    StopEditing(color);
    EXPECT_EQ(color.BlendAction("flash", 1, 1), 1.0f);
    // All four components add up, unclamped.
    QV_ColorVector c = color.GetValue(2);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 0.5f);
    EXPECT_EQ(c.a, 1.5f);

    // Booleans cannot be mixed: the action is inserted instead.
    AnimBool flag;
    flag.ActivateAction("blink");
    flag.SetValue(3, true);
    StopEditing(flag);
    // The answer is 0 because no blending took place. The key at action frame 3 still arrives, at
    // 10 + 3 - 1 = 12.
    EXPECT_EQ(flag.BlendAction("blink", 10, 0.5f), 0.0f);
    EXPECT_TRUE(flag.GetValue(12));
    EXPECT_FALSE(flag.GetValue(11));
}

TEST(AnimAction, InsertActionReferenceAddsHoldingPoseAndClosingKeys)
{
    AnimVal channel;
    MakeAction(channel, "other", { { 3, 1 } });
    MakeAction(channel, "swing", { { 12, 6 } });
    channel.SetValue(100, 10);

    channel.InsertActionReference(30, "swing");
    // The holding key stands at 29, the pose key at 30 and the closing key where the action ends,
    // 30 + 12 - 1 = 41. The closing key is added because a later key, at 100, follows.
    EXPECT_EQ(Frames(channel), (std::vector<int32_t> { 0, 29, 30, 41, 100 }));
    InterpSetting pose = channel.GetKeyInterp(30);
    EXPECT_EQ(pose.interpMode, INTERP_POSE);
    EXPECT_EQ(pose.val1, 1.0f);
    EXPECT_EQ(pose.val2, -1.0f);

    AnimVal open;
    MakeAction(open, "swing", { { 12, 6 } });
    open.InsertActionReference(30, "swing");
    // Without a later key there is nothing to close off, so the pose key stays last.
    EXPECT_EQ(Frames(open), (std::vector<int32_t> { 0, 29, 30 }));

    AnimVal atStart;
    MakeAction(atStart, "swing", { { 12, 6 } });
    atStart.InsertActionReference(1, "swing");
    // The holding key would belong at frame 0, where the channel already has one.
    EXPECT_EQ(Frames(atStart), (std::vector<int32_t> { 0, 1 }));
    EXPECT_EQ(atStart.GetValue(12), 6.0f);

    atStart.InsertActionReference(50, "missing");
    EXPECT_EQ(atStart.CountKeys(), 2);
}

// Each place an action is put plays its motion there: the second reference as the first, and
// a copy after them, although the main timeline then rests at the action's end pose.
TEST(AnimAction, ReferencesAndCopiesOfOneActionEachPlayItsMotion)
{
    AnimVal channel;
    AnimVal* action = MakeAction(channel, "w", { { 12, 120 } });
    // Linear from 0 to 120 over 12 frames gives a different value for each frame, 10 more every
    // time, so a copy shifted by one frame would show.
    action->SetKeyInterp(0, INTERP_LINEAR, 0, 0);
    channel.InsertActionReference(48, "w");
    channel.InsertActionReference(96, "w");
    channel.InsertAction("w", 144);
    for (int32_t start : { 48, 96, 144 }) {
        for (int32_t k = 1; k <= 12; k++)
            EXPECT_FLOAT_EQ(channel.GetValue(start + k - 1), action->GetValue(k))
                << "action frame " << k << " placed at " << start;
        // Before the first start the channel still rests at 0; before the later ones it rests at
        // 120, where the previous run ended.
        EXPECT_EQ(channel.GetValue(start - 1), start == 48 ? 0.0f : 120.0f);
    }
    EXPECT_EQ(channel.GetValue(200), 120.0f);
    // The playing leaves the action's own rest value as it was.
    EXPECT_EQ(action->GetValue(0), 0.0f);
}

} // namespace
