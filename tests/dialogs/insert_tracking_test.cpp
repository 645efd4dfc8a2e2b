// Insert Object moving a layer between documents, and motion tracking keying a layer from a
// movie layer's tracking points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../lib_vorn/media_test_support.h"
#include "../support/nested_groups.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "insert_layer_dlog.h"
#include "layer_wnd.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "motion_tracking_dlog.h"
#include "qv_check_box.h"
#include "qv_text_list.h"
#include "tracking_point.h"
#include "vorndoc.h"

namespace {

// Builds a mesh layer with one shape per listed style name. Only the name is set on the shapes, so
// styles must be in the document, and ResolveStyleRefs called, before a test relies on the style
// pointers. The returned pointer stays in use after a move, to check that the very same layer
// arrived.
MeshLayer* LayerWithStyles(VornDoc& doc, const char* name, std::initializer_list<const char*> styles)
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    doc.AddLayer(layer);
    for (const char* style : styles) {
        auto* shape = new M_Shape(0);
        shape->fStyleName1 = style;
        layer->Mesh()->AddShape(shape);
    }
    return layer;
}

void AddStyle(VornDoc& doc, const char* name)
{
    auto* style = new M_Style(0);
    style->fName = name;
    doc.AddStyle(style);
}

TEST(InsertLayer, StylesComeInUnderFreeNamesAndOnlyThoseUsed)
{
    VornDoc source;
    AddStyle(source, "Skin");
    AddStyle(source, "Cloth");
    LayerWithStyles(source, "Leg", { "Cloth" });
    MeshLayer* arm = LayerWithStyles(source, "Arm", { "Skin" });
    source.ResolveStyleRefs(nullptr);

    VornDoc destination;
    // Takes the name the incoming style would get, so "Skin" from layer "Arm" has to arrive as
    // "Arm - Skin 2".
    AddStyle(destination, "Arm - Skin");
    MeshLayer* hero = LayerWithStyles(destination, "Hero", {});
    destination.SetSelLayer(hero);
    // This brings the undo level to 1, which is why the insertion is expected to leave it at 2.
    destination.PrepUndo(hero);

    InsertLayerDlog dialog(&source, &destination, nullptr);
    // Passing false fills the list and passing true carries out the choice. The test selects
    // nothing in between, so the dialog's own initial choice, the topmost layer "Arm", is what
    // gets inserted.
    dialog.ExchangeData(false);
    // The topmost layer first.
    ASSERT_EQ(dialog.fList->CountItems(), 2);
    EXPECT_STREQ(dialog.fList->GetItem(0), "Arm");
    EXPECT_STREQ(dialog.fList->GetItem(1), "Leg");
    dialog.ExchangeData(true);

    // The layer is moved, not copied: the source is left with "Leg" alone and the destination
    // holds the same object that was in the source.
    EXPECT_EQ(source.CountLayers(), 1);
    ASSERT_EQ(destination.CountLayers(), 2);
    EXPECT_EQ(destination.Layer(1), arm);
    EXPECT_EQ(destination.GetSelectedLayer(), arm);
    ASSERT_NE(destination.FindStyle("Arm - Skin 2"), nullptr);
    // "Leg" stayed behind, so the style only it uses must not come along.
    EXPECT_EQ(destination.FindStyle("Leg - Cloth"), nullptr);
    EXPECT_EQ(arm->Mesh()->fShapes[0]->fStyle1, destination.FindStyle("Arm - Skin 2"));
    // The insertion is a step of the history of its own, after the edit prepared before it.
    EXPECT_EQ(destination.fUndoLevel, 2);
    EXPECT_TRUE(destination.fDirty);

    // The next one that clashes twice takes 3.
    VornDoc again;
    AddStyle(again, "Skin");
    LayerWithStyles(again, "Arm", { "Skin" });
    again.ResolveStyleRefs(nullptr);
    // "Arm - Skin" and "Arm - Skin 2" are both taken by now, so the search for a free name has to
    // go on to 3.
    ASSERT_NE(InsertLayerFrom(&again, &destination, 0), nullptr);
    EXPECT_NE(destination.FindStyle("Arm - Skin 3"), nullptr);
    // Undone, the insertions take their layers out again, one a step, and give the selection back.
    ASSERT_TRUE(destination.Undo());
    ASSERT_TRUE(destination.Undo());
    EXPECT_EQ(destination.CountLayers(), 1);
    EXPECT_EQ(destination.GetSelectedLayer(), hero);
}

TEST(InsertLayer, StartsAtTheCurrentFrameBeyondOne)
{
    // Frames 0 and 1 must both leave the timing alone; only a later frame shifts the layer.
    for (const int32_t frame : { 0, 1, 30 }) {
        VornDoc source;
        MeshLayer* arm = LayerWithStyles(source, "Arm", {});
        VornDoc destination;
        auto* group = new GroupLayer;
        destination.AddLayer(group);
        auto* first = new MeshLayer;
        auto* last = new MeshLayer;
        group->AddLayer(first);
        group->AddLayer(last);
        destination.SetSelLayer(first);
        destination.SetCurFrame(frame);
        ASSERT_EQ(InsertLayerFrom(&source, &destination, 0), arm);
        // Inside a group the layer goes right after the current one.
        ASSERT_EQ(group->CountLayers(), 3);
        // Index 1 lies between the two layers already there; a layer merely appended to the group
        // would be at index 2.
        EXPECT_EQ(group->Layer(1), arm);
        if (frame == 30) {
            // Layer time is document time plus the offset, so 30 - 29 = 1: the layer's first frame
            // falls on the current one. The visibility keys are in layer time too, which hides the
            // layer before document frame 30.
            EXPECT_EQ(arm->TimingOffset(), -29);
            EXPECT_FALSE(arm->fVisibility.GetValue(0));
            EXPECT_TRUE(arm->fVisibility.GetValue(1));
        } else {
            EXPECT_EQ(arm->TimingOffset(), 0) << frame;
            EXPECT_EQ(arm->fVisibility.CountKeys(), 1) << frame;
        }
    }
}

TEST(InsertLayer, CancelAndOutOfRangeItemsChangeNothing)
{
    VornDoc source;
    LayerWithStyles(source, "Arm", {});
    VornDoc destination;
    // The source has one layer, so 0 is its only valid item. Both a too large and a negative index
    // must return null and leave the two documents as they were.
    EXPECT_EQ(InsertLayerFrom(&source, &destination, 3), nullptr);
    EXPECT_EQ(InsertLayerFrom(&source, &destination, -1), nullptr);
    EXPECT_EQ(source.CountLayers(), 1);
    EXPECT_EQ(destination.CountLayers(), 0);
    EXPECT_EQ(InsertItemLayer(&source, 1), nullptr);
}

// Global because the recorder is a free function with no object to write to. Each case clears it
// before it runs.
std::vector<std::string> gInsertAlerts;

int32_t RecordInsertAlert(QV_Wnd*, const char* line1, const char* line2, const char*, const char*)
{
    gInsertAlerts.push_back(std::string(line1) + " | " + line2);
    return 0;
}

// An object whose groups would stand deeper than a file may hold beside the current layer stays
// in its own document, the open one untouched, and the person is told why.
TEST(InsertLayer, AnObjectNestingTooDeepStaysWhereItWas)
{
    struct Case {
        int32_t levels; // filled by the object
        bool currentInGroup;
        bool inserted;
    };
    // The limit of 256 counts the groups around the current layer too: 255 levels inside one group
    // make 256 and pass, while 256 inside one group make 257 and are refused.
    const Case cases[] = { { 256, false, true }, { 255, true, true }, { 256, true, false }, { 400, false, false } };
    const auto kept = gLayerAlert;
    gLayerAlert = RecordInsertAlert;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.currentInGroup ? " in a group" : ""));
        gInsertAlerts.clear();
        VornDoc source;
        GroupLayer* object = GroupChain(c.levels, "Rig");
        source.AddLayer(object);
        VornDoc destination;
        auto* group = new GroupLayer;
        destination.AddLayer(group);
        auto* hero = new MeshLayer;
        if (c.currentInGroup)
            group->AddLayer(hero);
        else
            destination.AddLayer(hero);
        destination.SetSelLayer(hero);
        destination.PrepUndo(hero);
        // Cleared after PrepUndo, so that a set flag at the end can only come from the insertion.
        destination.fDirty = false;
        {
            InsertLayerDlog dialog(&source, &destination, nullptr);
            dialog.ExchangeData(false);
            dialog.ExchangeData(true);
        }
        // Inserted means both that the object now has the same parent as the current layer and
        // that the source is empty.
        EXPECT_EQ(object->Parent() == hero->Parent() && source.CountLayers() == 0, c.inserted);
        if (c.inserted) {
            EXPECT_TRUE(gInsertAlerts.empty());
            continue;
        }
        EXPECT_EQ(source.Layer(0), object);
        // The empty group is in the destination in every case, so the hero counts either inside it
        // (1 and 1) or beside it (2 and 0).
        EXPECT_EQ(destination.CountLayers(), c.currentInGroup ? 1 : 2);
        EXPECT_EQ(group->CountLayers(), c.currentInGroup ? 1 : 0);
        EXPECT_FALSE(destination.fDirty);
        // The one level is from PrepUndo above; a refused insertion must not add a step.
        EXPECT_EQ(destination.fUndoLevel, 1);
        ASSERT_EQ(gInsertAlerts.size(), 1u);
        EXPECT_EQ(gInsertAlerts[0], "The object was not inserted. | Groups would nest more than 256 levels deep, and "
                                    "a file holding them would not open again.");
    }
    gLayerAlert = kept;
}

class TrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_FFMPEG();
        const std::string movie = fFolder.Path("clip.mov");
        ASSERT_TRUE(Ffmpeg("-f lavfi -i color=c=gray:s=32x32:r=24:d=1 -c:v png '" + movie + "'"));
        fDoc.SetShape(64, 64);
        fMovie = new ImageLayer;
        fDoc.AddLayer(fMovie);
        ASSERT_TRUE(fMovie->SetSourceImage(movie.c_str()));
        fMovie->LoadMedia(32);
        fPrimary = fMovie->AddTrackingPoint(1, 16, 16);
        fSecondary = fMovie->AddTrackingPoint(1, 20, 16);
        ASSERT_NE(fSecondary, nullptr);
        fTarget = new MeshLayer;
        fDoc.AddLayer(fTarget);
        // The tracking choice names only the movie and its points; the layer that receives the
        // keys is the document's selected one.
        fDoc.SetSelLayer(fTarget);
        // Tracked keys at 1, 5 and 10; the secondary point twice as far away at 10.
        for (const int32_t j : { 0, 1, 5, 10 }) {
            // The primary point's x is 17, 21 and 26 at frames 1, 5 and 10, the secondary's 21, 25
            // and 34, so their distance is 4, 4 and then 8.
            fPrimary->fAnimPos.SetValue(j, QV_Vector2 { 16.0f + float(j), 16 });
            fSecondary->fAnimPos.SetValue(j, QV_Vector2 { 16.0f + float(j) + (j == 10 ? 8.0f : 4.0f), 16 });
        }
    }
    // Members are destroyed in reverse order, so the folder with the clip outlives the document
    // that uses it. The raw pointers below refer to objects handed to or made by that document and
    // are not deleted here.
    MediaFolder fFolder;
    VornDoc fDoc;
    ImageLayer* fMovie = nullptr;
    MeshLayer* fTarget = nullptr;
    TrackingPoint* fPrimary = nullptr;
    TrackingPoint* fSecondary = nullptr;
};

TEST_F(TrackingTest, PrimaryOnlyKeysTheTranslationOncePerTrackedKey)
{
    for (const int32_t offset : { 0, 3 }) {
        // Needed between the passes: the first one's key at frame 5 would otherwise still be there
        // when the second checks that 2 + 3 has none.
        fTarget->fTranslation.Clear();
        fTarget->SetTimingOffset(offset);
        MotionTrackingChoice choice;
        choice.movie = fMovie;
        choice.primary = 0;
        // The same point twice counts as one.
        choice.secondary = 0;
        choice.angle = choice.scale = true;
        ASSERT_TRUE(ApplyMotionTracking(&fDoc, kTrackLayerMode, choice));
        // Keys stand at the tracked frame plus the layer's offset: with offset 3 they are at 4, 8
        // and 13.
        for (const int32_t j : { 1, 5, 10 })
            EXPECT_TRUE(fTarget->fTranslation.HasKey(j + offset)) << j << " " << offset;
        EXPECT_FALSE(fTarget->fTranslation.HasKey(2 + offset));
        // Angle and scale were asked for, but a single point gives neither, so both channels keep
        // just the key they began with.
        EXPECT_EQ(fTarget->fRotationZ.CountKeys(), 1);
        EXPECT_EQ(fTarget->fScale.CountKeys(), 1);
        // The point's path, in the movie layer's units: it moved 4 picture pixels right.
        QV_Vector2 at1 {}, at5 {};
        fMovie->ImageToLayer(QV_Vector2 { 17, 16 }, at1);
        fMovie->ImageToLayer(QV_Vector2 { 21, 16 }, at5);
        EXPECT_NEAR(fTarget->fTranslation.GetValue(5 + offset).x - fTarget->fTranslation.GetValue(1 + offset).x,
            at5.x - at1.x, 1e-5);
        // The layer is placed on the point itself; the check above would also pass for a layer
        // moving parallel to it.
        EXPECT_NEAR(fTarget->fTranslation.GetValue(1 + offset).x, at1.x, 1e-5);
    }
}

TEST_F(TrackingTest, ScaleFollowsTheDistanceBetweenThePoints)
{
    // Three different values show that each axis is multiplied by the ratio of distances, not set
    // to it: 8 / 4 = 2 gives 4, 6 and 8 at frame 10, and 4 / 4 = 1 keeps 2 at frame 5.
    fTarget->fScale.SetValue(0, QV_Vector3 { 2, 3, 4 });
    MotionTrackingChoice choice;
    choice.movie = fMovie;
    choice.primary = 0;
    choice.secondary = 1;
    choice.scale = true;
    ASSERT_TRUE(ApplyMotionTracking(&fDoc, kTrackLayerMode, choice));
    const QV_Vector3 doubled = fTarget->fScale.GetValue(10);
    EXPECT_FLOAT_EQ(doubled.x, 4);
    EXPECT_FLOAT_EQ(doubled.y, 6);
    EXPECT_FLOAT_EQ(doubled.z, 8);
    EXPECT_FLOAT_EQ(fTarget->fScale.GetValue(5).x, 2);
    // No angle was asked for.
    EXPECT_EQ(fTarget->fRotationZ.CountKeys(), 1);
}

TEST_F(TrackingTest, TheDialogListsMovieLayersBesideTheCurrentLayer)
{
    MotionTrackingDlog dialog(&fDoc, nullptr, kTrackLayerMode);
    dialog.ExchangeData(false);
    ASSERT_EQ(dialog.fMovies.fCount, 1);
    const MotionTrackingChoice choice = dialog.Choice();
    EXPECT_EQ(choice.movie, fMovie);
    // The first point is the default primary and -1 stands for no secondary, which leaves the
    // angle and scale boxes disabled, as they need two points.
    EXPECT_EQ(choice.primary, 0);
    EXPECT_EQ(choice.secondary, -1);
    EXPECT_FALSE(dialog.fAngle->IsEnabled());
    EXPECT_FALSE(dialog.fScale->IsEnabled());
    // Without a primary point layer mode does nothing.
    MotionTrackingChoice none;
    none.movie = fMovie;
    EXPECT_FALSE(ApplyMotionTracking(&fDoc, kTrackLayerMode, none));
    // The movie has points 0 and 1 only, so an index past the end is refused just like a primary
    // that was not chosen.
    none.primary = 7;
    EXPECT_FALSE(ApplyMotionTracking(&fDoc, kTrackLayerMode, none));
}

} // namespace
