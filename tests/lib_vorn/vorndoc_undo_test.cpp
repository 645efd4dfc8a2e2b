// The undo history: its 32 levels, redo, the round trip, values a record leaves out and action
// editing across an undo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channelinfo.h"
#include "grouplayer.h"
#include "layerfactory.h"
#include "m_point.h"
#include "meshlayer.h"
#include "mesh_test_support.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

MeshLayer* AddVector(VornDoc& doc)
{
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    return layer;
}

} // namespace

TEST(Undo, ThirtyThreeLevelsKeepThirtyTwo)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    for (int32_t i = 0; i < 33; i++) {
        layer->fExtraLines = i;
        doc.PrepUndo(layer);
    }
    EXPECT_EQ(doc.fUndoLevel, 32);
    layer->fExtraLines = 100;
    for (int32_t i = 0; i < 32; i++)
        doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_EQ(layer->fExtraLines, 1);
    doc.Undo();
    EXPECT_EQ(layer->fExtraLines, 1);
}

TEST(Undo, UndoAndRedoRoundTrip)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    AddCurve(layer->fMesh, { { 0, 0 }, { 1, 0 } });
    doc.fCameraZoom.SetValue(0, 1);
    doc.PrepUndo(layer);
    AddCurve(layer->fMesh, { { 2, 2 }, { 3, 3 }, { 4, 4 } });
    layer->fNoisyShapes = true;
    doc.fCameraZoom.SetValue(0, 3);

    doc.Undo();
    EXPECT_EQ(layer->fMesh.fNumPoints, 2);
    EXPECT_FALSE(layer->fNoisyShapes);
    EXPECT_FLOAT_EQ(doc.fCameraZoom.GetValue(0), 1);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.GetSelectedLayer(), layer);
    EXPECT_TRUE(doc.CanRedo());

    doc.Redo();
    EXPECT_EQ(layer->fMesh.fNumPoints, 5);
    EXPECT_TRUE(layer->fNoisyShapes);
    EXPECT_FLOAT_EQ(doc.fCameraZoom.GetValue(0), 3);
    EXPECT_FALSE(doc.CanRedo());

    doc.Undo();
    EXPECT_EQ(layer->fMesh.fNumPoints, 2);
}

// Every channel the timeline keys (the All Channels row reaches them all) comes back, also the
// effect channels a file leaves out while they hold their default.
TEST(Undo, EveryChannelOfTheLayerComesBack)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    AddCurve(layer->fMesh, { { 0, 0 }, { 1, 0 } });
    auto each = [&](auto visit) {
        for (int32_t row = 0; row < layer->CountChannels(); row++) {
            ChannelInfo info;
            layer->GetChannelInfo(row, info);
            for (int32_t sub = 0; sub < info.fSubChannels; sub++) {
                if (AnimChannel* channel = layer->GetChannel(row, sub, &doc))
                    visit(row, sub, channel);
            }
        }
    };
    doc.PrepUndo(layer);
    each([](int32_t, int32_t, AnimChannel* channel) { channel->AddKey(30); });
    doc.Undo();
    each([](int32_t row, int32_t sub, AnimChannel* channel) {
        EXPECT_FALSE(channel->HasKey(30)) << "row " << row << ", sub-channel " << sub;
    });
    doc.Redo();
    each([](int32_t row, int32_t sub, AnimChannel* channel) {
        EXPECT_TRUE(channel->HasKey(30)) << "row " << row << ", sub-channel " << sub;
    });
}

// A record leaves these out while they are empty or off, so an undo must not read the missing
// line as "keep what the layer has now". Every kind has its own reader: each is checked.
TEST(Undo, ValuesARecordLeavesOutGoBackToTheirDefaults)
{
    for (int32_t type = LT_VECTOR; type <= LT_AUDIO; type++) {
        SCOPED_TRACE(type);
        VornDoc doc;
        VornLayer* layer = LayerFactory(type);
        ASSERT_NE(layer, nullptr);
        doc.AddLayer(layer);
        GroupLayer* group = layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
        const bool groupValues = type == LT_GROUP || type == LT_BONE;
        doc.PrepUndo(layer);
        ASSERT_TRUE(layer->SetHsvImage("/art/tint.png"));
        ASSERT_TRUE(layer->SetLayerScript("/scripts/bob.lua"));
        layer->ActivatePose("Wave", true);
        layer->ActivatePose(nullptr, false);
        if (groupValues)
            group->EnableLayerOrdering(true);

        doc.Undo();
        EXPECT_TRUE(layer->HsvImage().IsEmpty());
        EXPECT_TRUE(layer->fLayerScript.IsEmpty());
        EXPECT_FALSE(layer->HasPose("Wave"));
        if (groupValues) {
            EXPECT_FALSE(group->IsLayerOrderingEnabled());
        }

        doc.Redo();
        EXPECT_STREQ(layer->HsvImage().CString(), "/art/tint.png");
        EXPECT_STREQ(layer->fLayerScript.CString(), "/scripts/bob.lua");
        EXPECT_TRUE(layer->HasPose("Wave"));
        if (groupValues) {
            EXPECT_TRUE(group->IsLayerOrderingEnabled());
        }
    }
}

// Keys of every interpolation on the points' positions and widths and on the curvatures come
// back as they were, while new keys would take another mode.
TEST(Undo, KeysOfEveryInterpolationComeBackAsTheyWere)
{
    PrefOverride prefs({ { "DefaultInterp", INTERP_STEP } });
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    M_Mesh& mesh = layer->fMesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 2, 1 } });
    for (int32_t mode = INTERP_LINEAR; mode <= INTERP_EASE_OUT; mode++) {
        const int32_t frame = 1 + mode;
        const float val1 = 0.25f * float(mode), val2 = 1.0f / float(3 + mode);
        for (int32_t p = 0; p < mesh.fNumPoints; p++) {
            M_Point* point = mesh.fPoints[p];
            point->SetPos({ float(mode), float(p) }, frame);
            point->fAnimPos.SetKeyInterp(frame, mode, val1, val2);
            point->fWidth.SetValue(frame, float(2 + mode));
            point->fWidth.SetKeyInterp(frame, (mode + 1) % (INTERP_EASE_OUT + 1), val2, val1);
        }
        mesh.fCurves[0]->SetCurvature(1, 0.1f * float(mode), frame);
        mesh.fCurves[0]->fCurvature[1]->SetKeyInterp(frame, mode, val1, val2);
    }
    const std::string before = MeshRecord(mesh);
    doc.PrepUndo(layer);
    for (int32_t p = 0; p < mesh.fNumPoints; p++)
        mesh.fPoints[p]->fAnimPos.DeleteKey(4);
    mesh.fPoints[0]->SetPos({ 9, 9 }, 0);
    const std::string after = MeshRecord(mesh);
    ASSERT_NE(after, before);

    doc.Undo();
    EXPECT_EQ(MeshRecord(mesh), before);
    doc.Redo();
    EXPECT_EQ(MeshRecord(mesh), after);
}

TEST(Undo, ANewLevelDropsTheRedoLevels)
{
    VornDoc doc;
    MeshLayer* a = AddVector(doc);
    MeshLayer* b = AddVector(doc);
    doc.PrepUndo(a);
    doc.Undo();
    EXPECT_TRUE(doc.CanRedo());
    doc.PrepUndo(b);
    EXPECT_FALSE(doc.CanRedo());

    doc.PrepUndo(nullptr);
    EXPECT_EQ(doc.fUndoLevel, 0);
    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0);
}

TEST(Undo, ActionEditingSurvivesUndo)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    layer->ActivatePose("Wave", true);
    layer->fRotationZ.SetValue(3, 1.5f);
    doc.PrepUndo(layer);
    layer->fNoisyLines = true;
    doc.Undo();
    EXPECT_FALSE(layer->fNoisyLines);
    EXPECT_STREQ(layer->CurrentPose().CString(), "Wave");
    EXPECT_NE(layer->fRotationZ.fActiveAction, nullptr);
}

// A group's level reads its sub-layers back into the layers the older levels name: they still
// undo, and whatever else names a sub-layer names a live one.
TEST(Undo, RestoringAGroupKeepsItsSubLayersForTheOlderLevels)
{
    VornDoc doc;
    const int32_t kPlain = MeshLayer().fExtraLines;
    GroupLayer* group = new GroupLayer;
    MeshLayer* inner = new MeshLayer;
    group->AddLayer(inner);
    doc.AddLayer(group);
    MeshLayer* other = AddVector(doc);
    doc.PrepUndo(other);
    other->fExtraLines = 1;
    doc.PrepUndo(inner);
    inner->fExtraLines = 2;
    doc.PrepUndo(group);
    group->Expand(true);
    inner->fExtraLines = 3;
    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 2);
    ASSERT_EQ(group->CountLayers(), 1);
    EXPECT_EQ(group->Layer(0), inner);
    EXPECT_EQ(inner->fExtraLines, 2);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    doc.Undo();
    EXPECT_EQ(inner->fExtraLines, kPlain);
    doc.Undo();
    EXPECT_EQ(other->fExtraLines, kPlain);
    EXPECT_EQ(doc.fUndoLevel, 0);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(group->Layer(0), inner);
    EXPECT_EQ(inner->fExtraLines, 3);
    EXPECT_TRUE(group->IsExpanded());
}

// A sub-layer the group's snapshot does not hold goes when the group is restored: only the levels
// that name it go with it, and the editor is told.
TEST(Undo, OnlyTheLevelsOfASubLayerThatWentGoAndTheEditorIsTold)
{
    VornDoc doc;
    const int32_t kPlain = MeshLayer().fExtraLines;
    GroupLayer* group = new GroupLayer;
    MeshLayer* inner = new MeshLayer;
    group->AddLayer(inner);
    doc.AddLayer(group);
    doc.PrepUndo(inner);
    inner->fExtraLines = 1;
    doc.PrepUndo(group);
    MeshLayer* added = new MeshLayer;
    group->AddLayer(added);
    doc.PrepUndo(added);
    added->fExtraLines = 5;
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(group->CountLayers(), 1);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kStepsLost);
    EXPECT_EQ(doc.fUndoLevel, 1);
    // The group's own redo is still there; the level of the layer that went is not.
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(group->CountLayers(), 2);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.Undo());
    EXPECT_EQ(inner->fExtraLines, kPlain);
}

// Restacking clears the history and says so, once there was a step to lose.
TEST(Undo, ForgettingTheHistorySaysSoOnlyWhenThereWasAny)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    doc.ForgetUndo();
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    doc.PrepUndo(layer);
    doc.ForgetUndo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kHistoryCleared);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
}

TEST(Undo, CameraOnlyLevelWithNoSelection)
{
    VornDoc doc;
    doc.fCameraRoll.SetValue(0, 0.5f);
    doc.PrepMultiUndo();
    doc.fCameraRoll.SetValue(0, 2);
    doc.Undo();
    EXPECT_FLOAT_EQ(doc.fCameraRoll.GetValue(0), 0.5f);
    EXPECT_EQ(doc.GetSelectedLayer(), nullptr);
}

TEST(Undo, PointsDrawnWhileAnActionIsEditedKeyTheAction)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    layer->ActivatePose("w", true);
    layer->fMesh.AddLonePoint(QV_Vector2(0.1f, 0.2f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(0.3f, 0.2f), 0);
    // The next edit is prepared, then a point moves at a later frame.
    doc.PrepUndo(layer);
    M_Point* point = layer->fMesh.GetPoint(1);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->fAnimPos.fActiveAction, nullptr);
    point->SetPos(QV_Vector2(0.5f, 0.5f), 12);
    EXPECT_TRUE(point->fAnimPos.fActiveAction->HasKey(12));
    EXPECT_FLOAT_EQ(static_cast<AnimVec2*>(point->fAnimPos.fActiveAction)->GetValue(0).x, 0.3f);
    // The main timeline keeps only its frame-0 place.
    layer->ActivatePose(nullptr, false);
    EXPECT_FALSE(point->fAnimPos.HasKey(12));
    EXPECT_FLOAT_EQ(point->fAnimPos.GetValue(12).x, 0.3f);
}

// An import is a step of its own: undone, it takes the added layer out and gives back the
// selection; the step before it then undoes the drawing made before the import; redo puts both
// back in order. Into a group the group's own step takes the layer out.
TEST(Undo, AnAddedLayerIsOneStepAtTheTopAndInAGroup)
{
    for (const bool intoGroup : { false, true }) {
        SCOPED_TRACE(intoGroup ? "into a group" : "at the top level");
        VornDoc doc;
        MeshLayer* drawn = AddVector(doc);
        GroupLayer* group = nullptr;
        if (intoGroup) {
            doc.RemoveLayer(drawn);
            group = new GroupLayer;
            doc.AddLayer(group);
            group->AddLayer(drawn);
        }
        doc.SetSelLayer(drawn);
        doc.PrepUndo(drawn);
        AddCurve(drawn->fMesh, { { 0, 0 }, { 1, 0 } });

        auto* imported = new MeshLayer;
        doc.PrepAddUndo(group);
        if (group)
            group->InsertLayer(imported, drawn, true);
        else
            doc.InsertLayer(imported, drawn, true);
        doc.SetSelLayer(imported);
        const auto holds = [&] {
            if (group)
                return group->fLayers.Contains(imported);
            return doc.fLayers.Contains(imported);
        };
        ASSERT_TRUE(holds());

        ASSERT_TRUE(doc.Undo());
        if (intoGroup)
            EXPECT_EQ(group->CountLayers(), 1) << "the import stayed";
        else
            EXPECT_FALSE(holds()) << "the import stayed";
        EXPECT_EQ(drawn->fMesh.fNumPoints, 2) << "the drawing went with the import";
        if (!intoGroup) {
            EXPECT_EQ(doc.GetSelectedLayer(), drawn);
            EXPECT_EQ(doc.fDepthLayers.fCount, 1);
        }
        ASSERT_TRUE(doc.Undo());
        VornLayer* stillDrawn = intoGroup ? group->Layer(0) : drawn;
        EXPECT_EQ(static_cast<MeshLayer*>(stillDrawn)->fMesh.fNumPoints, 0);

        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(static_cast<MeshLayer*>(stillDrawn)->fMesh.fNumPoints, 2);
        ASSERT_TRUE(doc.CanRedo());
        ASSERT_TRUE(doc.Redo());
        if (intoGroup) {
            EXPECT_EQ(group->CountLayers(), 2);
        } else {
            EXPECT_TRUE(holds());
            EXPECT_EQ(doc.GetSelectedLayer(), imported);
            EXPECT_EQ(doc.fDepthLayers.fCount, 2);
        }
        EXPECT_FALSE(doc.CanRedo());
        // Undone again and left for a new edit: the layer the history held goes (the sanitizer
        // build sees it freed once).
        ASSERT_TRUE(doc.Undo());
        doc.PrepUndo(stillDrawn);
        EXPECT_FALSE(doc.CanRedo());
    }
}

// Steps adding layers among the 32 levels: the oldest go as others do, an undone import held by
// the history goes with the document, and three imports undone and redone come back in order.
TEST(Undo, AddedLayersKeepTheirOrderThroughTheLevels)
{
    VornDoc doc;
    MeshLayer* base = AddVector(doc);
    doc.SetSelLayer(base);
    std::vector<MeshLayer*> added;
    for (int32_t i = 0; i < 35; i++) {
        auto* layer = new MeshLayer;
        doc.PrepAddUndo(nullptr);
        doc.InsertLayer(layer, doc.GetSelectedLayer(), true);
        doc.SetSelLayer(layer);
        added.push_back(layer);
    }
    EXPECT_EQ(doc.fUndoLevel, 32);
    EXPECT_EQ(doc.CountLayers(), 36);
    for (int32_t i = 0; i < 3; i++)
        ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.CountLayers(), 33);
    EXPECT_EQ(doc.GetSelectedLayer(), added[31]);
    for (int32_t i = 0; i < 2; i++)
        ASSERT_TRUE(doc.Redo());
    ASSERT_EQ(doc.CountLayers(), 35);
    for (int32_t i = 0; i < 35; i++)
        EXPECT_EQ(doc.Layer(i), i == 0 ? static_cast<VornLayer*>(base) : added[size_t(i) - 1]) << i;
    // The last import is still out when the document goes.
}

// The drawing import's own step: the layer the reading filled comes in as one step.
TEST(Undo, ADrawingImportIsOneStep)
{
    VornDoc doc;
    MeshLayer* drawn = AddVector(doc);
    doc.SetSelLayer(drawn);
    MeshLayer* drawing = doc.NewDrawingLayer("/tmp/shape.eps");
    ASSERT_NE(drawing, nullptr);
    AddCurve(drawing->fMesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } });
    ASSERT_TRUE(doc.AddDrawingLayer(drawing));
    EXPECT_EQ(doc.CountLayers(), 2);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.CountLayers(), 1);
    EXPECT_EQ(doc.GetSelectedLayer(), drawn);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Layer(1), drawing);
}

// An edit that kept a step and changed nothing lets it go and puts the modified mark back; one
// that changed something, or a step kept before the edit began, stays.
TEST(Undo, AStepThatGivesBackNothingGoes)
{
    VornDoc doc;
    MeshLayer* layer = AddVector(doc);
    AddCurve(layer->fMesh, { { 0, 0 }, { 1, 0 } });
    doc.fDirty = false;

    VornDoc::EditMark steps = doc.MarkEdit();
    doc.PrepUndo(layer);
    doc.SetDirty();
    EXPECT_TRUE(doc.DropUnchangedStep(steps));
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FALSE(doc.fDirty);

    // The camera is part of every step.
    steps = doc.MarkEdit();
    doc.PrepUndo(layer);
    doc.fCameraZoom.SetValue(0, 2);
    EXPECT_FALSE(doc.DropUnchangedStep(steps));
    EXPECT_EQ(doc.fUndoLevel, 1);

    // An earlier step whose change was put back by hand is no step of this edit.
    doc.PrepUndo(layer);
    layer->fExtraLines = 7;
    layer->fExtraLines = 0;
    doc.fCameraZoom.SetValue(0, 1);
    doc.fCameraZoom.SetValue(0, 2);
    steps = doc.MarkEdit();
    EXPECT_FALSE(doc.DropUnchangedStep(steps));
    EXPECT_EQ(doc.fUndoLevel, 2);

    // Two steps in one edit: neither is taken away.
    steps = doc.MarkEdit();
    doc.PrepUndo(layer);
    doc.PrepUndo(layer);
    EXPECT_FALSE(doc.DropUnchangedStep(steps));
    EXPECT_EQ(doc.fUndoLevel, 4);

    // A point moved and put back is no change either, and the redo level stays to be redone.
    ASSERT_TRUE(doc.Undo());
    doc.SetDirty();
    steps = doc.MarkEdit();
    doc.PrepUndo(layer);
    M_Point* point = layer->fMesh.GetPoint(1);
    const QV_Vector2 was = point->fAnimPos.GetValue(0);
    point->SetPos(QV_Vector2 { 5, 5 }, 0);
    point->SetPos(was, 0);
    EXPECT_TRUE(doc.DropUnchangedStep(steps));
    EXPECT_EQ(doc.fUndoLevel, 3);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_TRUE(doc.CanRedo());
    EXPECT_TRUE(doc.Redo());
    EXPECT_EQ(doc.fUndoLevel, 4);
}

// A click that changes nothing throws away no redo history, even the steps that hold layers the
// undo took out, and leaves the mark the running copy goes by as it was; an edit that changes
// something lets the redo steps go, and their layers with them.
TEST(Undo, AStepThatGivesBackNothingKeepsTheRedoHistory)
{
    VornDoc doc;
    MeshLayer* kept = AddVector(doc);
    doc.PrepAddUndo(nullptr);
    MeshLayer* added = AddVector(doc);
    doc.SetDirty();
    doc.PrepUndo(kept);
    kept->fExtraLines = 7;
    doc.SetDirty();
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_EQ(doc.CountLayers(), 1);

    const uint64_t mark = doc.Changes();
    VornDoc::EditMark steps = doc.MarkEdit();
    doc.PrepUndo(kept);
    const int32_t lines = kept->fExtraLines;
    kept->fExtraLines = 3;
    kept->fExtraLines = lines;
    doc.SetDirty();
    EXPECT_TRUE(doc.DropUnchangedStep(steps));
    EXPECT_EQ(doc.Changes(), mark);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(doc.Layer(1), added);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(kept->fExtraLines, 7);
    EXPECT_FALSE(doc.CanRedo());

    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    steps = doc.MarkEdit();
    doc.PrepUndo(kept);
    kept->fExtraLines = 9;
    doc.SetDirty();
    EXPECT_FALSE(doc.DropUnchangedStep(steps));
    EXPECT_NE(doc.Changes(), mark);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.CountLayers(), 1);

    // Nor does a full history lose its oldest step to it.
    VornDoc full;
    MeshLayer* layer = AddVector(full);
    for (int32_t i = 0; i < 32; i++) {
        layer->fExtraLines = i % 12;
        full.PrepUndo(layer);
    }
    layer->fExtraLines = 12;
    steps = full.MarkEdit();
    full.PrepUndo(layer);
    EXPECT_TRUE(full.DropUnchangedStep(steps));
    ASSERT_EQ(full.fUndoLevel, 32);
    for (int32_t i = 0; i < 32; i++)
        ASSERT_TRUE(full.Undo());
    EXPECT_EQ(layer->fExtraLines, 0);
    for (int32_t i = 0; i < 32; i++)
        ASSERT_TRUE(full.Redo());
    EXPECT_EQ(layer->fExtraLines, 12);
}

// A step that put several layers into groups, undone and redone, leaves every drawing order as
// a sort of the tree as it then stands gives: the plain group's list is its sub-layers, the
// depth-sorted group's runs far to near, and the document's holds its own layers only.
TEST(Undo, AStepMovingManyLayersLeavesEveryDrawingOrderSorted)
{
    VornDoc doc;
    auto* plain = new GroupLayer;
    auto* sorted = new GroupLayer;
    doc.AddLayer(plain);
    doc.AddLayer(sorted);
    sorted->SetDepthSorted(true);
    std::vector<MeshLayer*> layers;
    for (int32_t i = 0; i < 6; i++) {
        layers.push_back(AddVector(doc));
        layers.back()->fTranslation.SetValue(0, QV_Vector3 { 0, 0, float(i % 3) });
    }
    doc.SetSelLayer(layers[0]);
    ASSERT_TRUE(doc.PrepPlaceUndo(layers[0]));
    for (size_t i = 1; i < layers.size(); i++)
        ASSERT_TRUE(doc.AddPlaceUndo(layers[i]));
    for (size_t i = 0; i < layers.size(); i++) {
        doc.RemoveLayer(layers[i]);
        (i % 2 ? sorted : plain)->AddLayer(layers[i]);
    }
    const auto drawingOrder = [](const QV_ArrayList& list) {
        return std::vector<void*>(list.fItems, list.fItems + list.fCount);
    };
    const std::vector<void*> plainMoved = drawingOrder(plain->fDepthLayers);
    const std::vector<void*> sortedMoved = drawingOrder(sorted->fDepthLayers);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(plain->CountLayers(), 0);
    EXPECT_EQ(sorted->CountLayers(), 0);
    EXPECT_EQ(drawingOrder(doc.fDepthLayers), drawingOrder(doc.fLayers));
    EXPECT_EQ(doc.fDepthLayers.fCount, 8);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(drawingOrder(plain->fDepthLayers), plainMoved);
    EXPECT_EQ(drawingOrder(plain->fDepthLayers), drawingOrder(plain->fLayers));
    EXPECT_EQ(drawingOrder(sorted->fDepthLayers), sortedMoved);
    EXPECT_EQ(drawingOrder(doc.fDepthLayers), drawingOrder(doc.fLayers));
    // The sorts are no longer held: a layer added after the redo is in the drawing order at once.
    MeshLayer* later = AddVector(doc);
    EXPECT_EQ(doc.fDepthLayers.fItems[doc.fDepthLayers.fCount - 1], later);
    auto* joined = new MeshLayer;
    plain->AddLayer(joined);
    EXPECT_EQ(plain->fDepthLayers.fItems[plain->fDepthLayers.fCount - 1], joined);
}
