// Bones and the skeleton's list operations: construction, naming, deletion with re-parenting,
// index remapping, tree queries and selection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "m_skeleton.h"
#include "qv_memstream.h"
#include "skeleton_test_support.h"
#include "vorn_test_support.h"

namespace {

// This is also the angle a new bone starts with, pointing straight up.
constexpr float kHalfPi = 1.5707964f;

TEST(M_BoneTest, NewBoneKeysItsChannelsAtTheCreationFrame)
{
    struct Case {
        int32_t frame;
        int32_t poseKeyFrame;
    };
    // Creation at frame 12 shows which channels follow the creation frame. At frame 0 the two
    // possible places for a key would look the same.
    for (const Case c : { Case { 0, 0 }, Case { 12, 12 } }) {
        SCOPED_TRACE(c.frame);
        M_Bone bone(c.frame);
        for (AnimChannel* channel : std::vector<AnimChannel*> { &bone.fAnimPos, &bone.fAnimAngle,
                 &bone.fAnimScale, &bone.fIKLock, &bone.fIKParentTarget, &bone.fIKGlobalAngle }) {
            // This is an assertion that stops the test, because the next line reads key 0 and
            // needs it to exist.
            ASSERT_EQ(channel->CountKeys(), 1);
            EXPECT_EQ(channel->GetKeyWhen(0), c.poseKeyFrame);
            EXPECT_EQ(channel->GetCurFrame(), c.frame);
        }
        ASSERT_EQ(bone.fBoneDynamics.CountKeys(), 1);
        // The dynamics channel is the exception: its key is at frame 0 even for a bone created at
        // frame 12.
        EXPECT_EQ(bone.fBoneDynamics.GetKeyWhen(0), 0);
        EXPECT_FALSE(bone.fBoneDynamics.value);
        EXPECT_FLOAT_EQ(bone.fAnimAngle.GetValue(c.frame), kHalfPi);
        // The current value is checked besides the curve, since a new bone must be usable before
        // any SetCurFrame call.
        EXPECT_FLOAT_EQ(bone.fAnimAngle.value, kHalfPi);
        EXPECT_FLOAT_EQ(bone.fAnimScale.GetValue(c.frame), 1);
        EXPECT_EQ(bone.fParent, -1);
        EXPECT_FLOAT_EQ(bone.fLength, 0.25f);
        // The default limit is 70 degrees in radians: 70 * 3.14159 / 180 = 1.22173.
        EXPECT_FLOAT_EQ(bone.fMinConstraint, -1.2217305f);
    }
}

TEST(M_BoneTest, SetNameKeepsDoubleQuotes)
{
    M_Bone bone(0);
    // The last of the three quotes has no partner, so the name must be kept as it is and not
    // parsed.
    bone.SetName("left \"upper\" arm\"");
    EXPECT_STREQ(bone.Name(), "left \"upper\" arm\"");
}

TEST(M_SkeletonTest, AutoNamingNamesUnnamedBonesByTheirNumber)
{
    {
        // The override lasts until the end of this block, so the skeleton created after it sees
        // the default again.
        PrefOverride prefs({ { "AutoNaming", 1 } });
        M_Skeleton skeleton;
        skeleton.AddBone(0);
        M_Bone* named = new M_Bone(0);
        named->SetName("hip");
        // The bone is handed to the skeleton here and is not deleted by the test.
        skeleton.AppendBone(named);
        M_Bone* third = skeleton.AddBone(0);
        EXPECT_STREQ(skeleton.GetBone(0)->Name(), "1");
        EXPECT_STREQ(named->Name(), "hip");
        // The number is the bone's place in the list, not a count of the unnamed ones. The named
        // bone in second place still uses up the 2.
        EXPECT_STREQ(third->Name(), "3");
        EXPECT_EQ(third->fOwnerSkeleton, &skeleton);
        EXPECT_EQ(skeleton.GetNumBones(), 3);
        EXPECT_GE(skeleton.fBoneCapacity, 3);
    }
    // The preference is off by default.
    M_Skeleton skeleton;
    EXPECT_STREQ(skeleton.AddBone(0)->Name(), "");
}

// 0 <- 1 <- 2 pointing in various directions, and a root 3 whose angle bone 1 controls.
class SkeletonDeleteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddRestBone(skeleton, -1, { 0, 0 }, kHalfPi, 1);
        AddRestBone(skeleton, 0, { 1, 0 }, -0.7f, 1);
        // The base lies 0.2 off the parent's axis, so keeping its place after a deletion takes
        // both coordinates and the parent's turn.
        AddRestBone(skeleton, 1, { 1, 0.2f }, 0.5f, 0.5f);
        AddRestBone(skeleton, -1, { 0, 5 }, 0, 1)->fAngleControlParent = 1;
        // The rest base and tip are filled in by this update, and the tests copy them before
        // deleting.
        skeleton.UpdateBoneMatrix(-1);
    }

    M_Skeleton skeleton;
};

TEST_F(SkeletonDeleteTest, DeletingTheMiddleOfAChainKeepsTheChildsRestPlacement)
{
    M_Bone* child = skeleton.GetBone(2);
    M_Bone* controlled = skeleton.GetBone(3);
    // These are copies, because the update after the deletion writes the same fields again.
    const QV_Vector2 base = child->fRestBase, tip = child->fRestTip;

    // The false flag compacts the list at once, so the child moves from slot 2 to slot 1.
    skeleton.DeleteBone(1, false);

    ASSERT_EQ(skeleton.GetNumBones(), 3);
    EXPECT_EQ(skeleton.GetBone(1), child);
    EXPECT_EQ(child->fParent, 0);
    // A control link to the deleted bone is cut. Only the parent link passes on to the
    // grandparent.
    EXPECT_EQ(controlled->fAngleControlParent, -1);
    skeleton.UpdateBoneMatrix(-1);
    EXPECT_VEC2_NEAR(child->fRestBase, base.x, base.y, 1e-5f);
    EXPECT_VEC2_NEAR(child->fRestTip, tip.x, tip.y, 1e-5f);
    // Measured from bone 0, the child's angle is -0.7 + 0.5 = -0.2. It is keyed one turn on, at
    // about 6.083, to stay within 0 and one turn.
    const float angle = child->fAnimAngle.GetValue(0);
    EXPECT_GE(angle, 0);
    EXPECT_LE(angle, 6.2831855f);
}

TEST_F(SkeletonDeleteTest, DeletingARootMakesItsChildARootInPlace)
{
    M_Bone* child = skeleton.GetBone(1);
    const QV_Vector2 base = child->fRestBase, tip = child->fRestTip;
    skeleton.DeleteBone(0, false);
    // A child of a deleted root has no grandparent to go to. It becomes a root, and its position
    // and angle must then hold what the old root added.
    EXPECT_EQ(child->fParent, -1);
    skeleton.UpdateBoneMatrix(-1);
    EXPECT_VEC2_NEAR(child->fRestBase, base.x, base.y, 1e-5f);
    EXPECT_VEC2_NEAR(child->fRestTip, tip.x, tip.y, 1e-5f);
    // The former bone 2 now stands in slot 1, and its parent link has moved from 1 to 0 along with
    // the shift.
    EXPECT_EQ(skeleton.GetBone(1)->fParent, 0);
}

TEST(M_SkeletonTest, DeferredDeletionsKeepIndicesUntilTheLastOneCompacts)
{
    M_Skeleton skeleton;
    AddRestBone(skeleton, -1, { 0, 0 }, 0);
    AddRestBone(skeleton, 0, { 1, 0 }, 0);
    M_Bone* two = AddRestBone(skeleton, 1, { 1, 0 }, 0);
    AddRestBone(skeleton, 0, { 0.5f, 0 }, 1);
    M_Bone* four = AddRestBone(skeleton, -1, { 3, 3 }, 0);
    // Bone 4 is controlled by bone 3, which is deleted later, and by bone 2, which only moves.
    // This shows both a link being cut and a link being renumbered.
    four->fPosControlParent = 3;
    four->fAngleControlParent = 2;
    skeleton.UpdateBoneMatrix(-1);

    // With true the slot is only emptied and the count stays at 5, so a caller can go on deleting
    // by the indices it already has. The child is given its new parent right away.
    skeleton.DeleteBone(1, true);
    EXPECT_EQ(skeleton.GetNumBones(), 5);
    EXPECT_EQ(skeleton.GetBone(1), nullptr);
    EXPECT_EQ(two->fParent, 0);
    // Everything keeps working over the empty slot.
    skeleton.SelectAll();
    skeleton.SelectConnected();
    skeleton.UpdateBoneMatrix(-1);
    skeleton.WeightedTransform({ 0.5f, 0.5f });
    EXPECT_EQ(skeleton.NearestBone({ 3, 3 }), 4);
    // Bone 2 took the place of the deleted bone under the root, next to bone 3, and the null slot
    // is not counted.
    EXPECT_EQ(skeleton.CountBoneChildren(0, false), 2);
    // A record written between the deletions reads back as the compacted skeleton.
    QV_MemStream stream;
    stream.Open(0);
    skeleton.WriteRecord(&stream);
    // The stream was written to, so it has to be rewound and switched to reading, with a version
    // set, before the record can be read back from it.
    stream.Rewind();
    stream.fReading = true;
    stream.fVersion = 19;
    M_Skeleton copy;
    ASSERT_TRUE(copy.ReadRecord(&stream)) << stream.fError.CString();
    ASSERT_EQ(copy.GetNumBones(), 4);
    // The record closes the gap: bones 2, 3 and 4 become 1, 2 and 3, and their links are
    // renumbered to match.
    EXPECT_EQ(copy.GetBone(1)->fParent, 0);
    EXPECT_EQ(copy.GetBone(3)->fPosControlParent, 2);
    EXPECT_EQ(copy.GetBone(3)->fAngleControlParent, 1);
    // The renumbering applies to the written text alone. The live bone keeps its old index until
    // the list is compacted.
    EXPECT_EQ(four->fAngleControlParent, 2);

    // This last deletion also removes the gap left at slot 1. Bones 0, 2 and 4 end up in slots 0,
    // 1 and 2.
    skeleton.DeleteBone(3, false);
    ASSERT_EQ(skeleton.GetNumBones(), 3);
    EXPECT_EQ(skeleton.GetBone(1), two);
    EXPECT_EQ(skeleton.GetBone(2), four);
    EXPECT_EQ(two->fParent, 0);
    EXPECT_EQ(four->fPosControlParent, -1);
    EXPECT_EQ(four->fAngleControlParent, 1);
    // The slots freed by compacting are set to null, so no second pointer to a moved bone is left
    // behind.
    EXPECT_EQ(skeleton.fBones[3], nullptr);
}

TEST(M_SkeletonTest, OutOfRangeIndicesPrintAndChangeNothing)
{
    M_Skeleton skeleton;
    skeleton.AddBone(0);
    ConsoleCapture console;
    skeleton.DeleteBone(1, false);
    skeleton.DeleteBone(-1, true);
    EXPECT_EQ(skeleton.CountBoneChildren(3, false), 0);
    EXPECT_EQ(skeleton.GetFirstChildBone(-2, true), -1);
    // Out of range the answer is true, not false, so a caller can't use false as a sign that the
    // index was bad.
    EXPECT_TRUE(skeleton.IsAncestorSelected(7));
    EXPECT_EQ(skeleton.GetNumBones(), 1);
    // The whole list is compared, so each of the five calls must print exactly one line, in call
    // order.
    EXPECT_EQ(console.lines,
        (std::vector<std::string> { "M_Skeleton:DeleteBone - out of range",
            "M_Skeleton:DeleteBone - out of range", "M_Skeleton:CountBoneChildren - out of range",
            "M_Skeleton:GetFirstChildBone - out of range", "M_Skeleton:IsAncestorSelected - out of range" }));
    ASSERT_FALSE(console.colors.empty());
    EXPECT_EQ(console.colors[0].r, 255);
    EXPECT_EQ(console.colors[0].g, 0);
    EXPECT_EQ(console.colors[0].a, 255);
    EXPECT_EQ(skeleton.GetBone(1), nullptr);
    EXPECT_EQ(skeleton.GetBone(-1), nullptr);
}

// 0 <- 1 <- 2 and 0 <- 3.
class SkeletonTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list gives the parents of bones 0 to 3 in order. Each parent comes before its
        // children, so the index is valid when the bone is added.
        for (int32_t parent : { -1, 0, 1, 0 })
            AddRestBone(skeleton, parent, { 0, 1 }, 0);
    }

    M_Skeleton skeleton;
};

TEST_F(SkeletonTreeTest, RemapBoneID)
{
    struct Case {
        int32_t removed;
        int32_t expected[4];
    };
    // The bone is removed together with all its descendants, and these map to its parent. Removing
    // 1 takes 2 with it, so both become 0, and bone 3 drops by two places to 1. Removing the root
    // leaves -1 for the whole tree, and removing -1 changes nothing.
    for (const Case& c : { Case { 1, { 0, 0, 0, 1 } }, Case { 0, { -1, -1, -1, -1 } },
             Case { 3, { 0, 1, 2, 0 } }, Case { -1, { 0, 1, 2, 3 } } }) {
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(skeleton.RemapBoneID(i, c.removed), c.expected[i])
                << "bone " << i << " removed " << c.removed;
    }
    EXPECT_EQ(skeleton.RemapBoneID(-1, 1), -1);
    // With four bones, index 4 is out of range and maps to -1 even when nothing is removed.
    EXPECT_EQ(skeleton.RemapBoneID(4, -1), -1);
}

TEST_F(SkeletonTreeTest, ParentAndChildRelations)
{
    // A bone counts as its own child and its own parent, so a caller that needs a real descendant
    // must rule out equal indices itself.
    EXPECT_TRUE(skeleton.IsBoneChild(2, 2));
    EXPECT_TRUE(skeleton.IsBoneParent(2, 2));
    // The relation holds at any depth: 0 reaches 2 through 1. IsBoneChild takes the ancestor
    // first, while IsBoneParent takes it second.
    EXPECT_TRUE(skeleton.IsBoneChild(0, 2));
    EXPECT_TRUE(skeleton.IsBoneParent(2, 0));
    EXPECT_FALSE(skeleton.IsBoneChild(2, 0));
    EXPECT_FALSE(skeleton.IsBoneChild(1, 3));
    EXPECT_FALSE(skeleton.IsBoneChild(-1, 2));
    EXPECT_FALSE(skeleton.IsBoneChild(2, -1));

    // Only direct children are counted, so bone 2 under bone 1 is left out.
    EXPECT_EQ(skeleton.CountBoneChildren(0, false), 2);
    EXPECT_EQ(skeleton.GetFirstChildBone(0, false), 1);
    EXPECT_EQ(skeleton.GetFirstChildBone(2, false), -1);
    // A controlled or dynamic child is not free.
    skeleton.GetBone(1)->fScaleControlParent = 3;
    skeleton.GetBone(3)->fBoneDynamics.SetValue(0, true);
    EXPECT_EQ(skeleton.CountBoneChildren(0, true), 0);
    EXPECT_EQ(skeleton.GetFirstChildBone(0, true), -1);
    skeleton.GetBone(3)->fBoneDynamics.SetValue(0, false);
    // With dynamics off again bone 3 is free. Bone 1 comes earlier but is still controlled, so it
    // is passed over.
    EXPECT_EQ(skeleton.GetFirstChildBone(0, true), 3);
}

TEST_F(SkeletonTreeTest, SelectionOperations)
{
    AddRestBone(skeleton, -1, { 5, 5 }, 0);
    skeleton.GetBone(2)->fSelected = true;
    EXPECT_EQ(skeleton.SelectedBoneID(), 2);
    // Bone 2 itself is selected here, which doesn't make it count as its own ancestor.
    EXPECT_TRUE(skeleton.IsAncestorSelected(2) == false);
    skeleton.GetBone(0)->fSelected = true;
    EXPECT_TRUE(skeleton.IsAncestorSelected(2));
    EXPECT_FALSE(skeleton.IsAncestorSelected(0));
    // The root is deselected so that bone 2 is the only starting point for the spread below.
    skeleton.GetBone(0)->fSelected = false;

    // From bone 2 the selection has to go up to the root and down again to reach bone 3 on the
    // other branch. Bone 4 is a tree of its own and stays out.
    skeleton.SelectConnected();
    for (int32_t i = 0; i < 4; i++)
        EXPECT_TRUE(skeleton.GetBone(i)->fSelected) << i;
    EXPECT_FALSE(skeleton.GetBone(4)->fSelected);

    skeleton.SelectInverse();
    EXPECT_EQ(skeleton.SelectedBoneID(), 4);
    skeleton.SelectAll();
    // With several bones selected, the lowest index is returned.
    EXPECT_EQ(skeleton.SelectedBoneID(), 0);
    skeleton.SelectNone();
    EXPECT_EQ(skeleton.SelectedBoneID(), -1);
}

TEST_F(SkeletonTreeTest, ScriptParentLinksThatWouldMakeACycleAreRefused)
{
    // Bone 2 is a descendant of bone 0, so this link would close a loop. The calls after it try a
    // bone as its own parent, a parent past the end, a parent below -1 and a bone that doesn't
    // exist.
    EXPECT_FALSE(skeleton.SetBoneParent(0, 2));
    EXPECT_FALSE(skeleton.SetBoneParent(1, 1));
    EXPECT_FALSE(skeleton.SetBoneParent(1, 4));
    EXPECT_FALSE(skeleton.SetBoneParent(1, -2));
    EXPECT_FALSE(skeleton.SetBoneParent(9, 0));
    EXPECT_EQ(skeleton.GetBone(0)->fParent, -1);
    EXPECT_EQ(skeleton.GetBone(1)->fParent, 0);
    EXPECT_TRUE(skeleton.SetBoneParent(3, 2));
    // -1 is a valid parent and turns the bone into a root.
    EXPECT_TRUE(skeleton.SetBoneParent(1, -1));
    EXPECT_EQ(skeleton.GetBone(3)->fParent, 2);
    EXPECT_EQ(skeleton.GetBone(1)->fParent, -1);
}

TEST_F(SkeletonTreeTest, ACycleWrittenDirectlyByAScriptEndsEveryWalk)
{
    // Writing the field skips the check in SetBoneParent. The links now run 0 to 2 to 1 and back
    // to 0, with bone 3 hanging from the loop, so a walk towards the root never meets -1.
    skeleton.GetBone(0)->fParent = 2;
    skeleton.UpdateBoneMatrix(-1);
    EXPECT_FALSE(skeleton.IsBoneChild(3, 1));
    // A walk that can't finish gives the same answer as an index out of range: true here, and -1
    // for the remap below.
    EXPECT_TRUE(skeleton.IsAncestorSelected(1));
    EXPECT_EQ(skeleton.RemapBoneID(3, 1), -1);
    skeleton.GetBone(1)->fSelected = true;
    // The last two calls have no result to check. They only have to return.
    skeleton.SelectConnected();
    skeleton.IKAngleSolver(2, { 1, 1 }, 1);
}

TEST(M_SkeletonTest, NearestBone)
{
    M_Skeleton skeleton;
    EXPECT_EQ(skeleton.NearestBone({ 0, 0 }), -1);
    // Two bones crossing at (0.5, 0): a point there is on both.
    AddRestBone(skeleton, -1, { 0, 0 }, 0, 1);
    AddRestBone(skeleton, -1, { 0.5f, -0.5f }, kHalfPi, 1);
    AddRestBone(skeleton, -1, { 5, 5 }, 0, 1);
    skeleton.UpdateBoneMatrix(-1);
    // Both distances are 0, and the tie goes to the lower index.
    EXPECT_EQ(skeleton.NearestBone({ 0.5f, 0 }), 0);
    // The point is 0.05 from the upright bone and 0.4 from the flat one.
    EXPECT_EQ(skeleton.NearestBone({ 0.55f, 0.4f }), 1);
    EXPECT_EQ(skeleton.NearestBone({ 7, 5.5f }), 2);
    // Beyond the end of a segment the distance is to the end point.
    EXPECT_EQ(skeleton.NearestBone({ -3, 0.1f }), 0);
    // The search has a largest distance. A point two million units away is nearest to nothing,
    // although the skeleton has bones.
    EXPECT_EQ(skeleton.NearestBone({ 2000000, 0 }), -1);
}

} // namespace
