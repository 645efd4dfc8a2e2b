/*
 * Checks how a layer behaves apart from its record: defaults, frames, baking of effects, bone
 * numbers, edit overlays and scripts. In the frame tests the document's frame passes down the
 * tree, and each layer adds its own timing offset and those of its ancestors before its channels
 * are evaluated. The script tests put a recording host in place of a real one, so that the order
 * of its calls can be compared and its results chosen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "layer_test_support.h"
#include "layerfactory.h"
#include "vorn_test_support.h"

namespace {

// A document holding a group (timing offset 3) that holds a layer (timing offset 2).
struct NestedLayers {
    NestedLayers()
    {
        doc.AddLayer(group);
        group->AddLayer(sub);
        group->SetTimingOffset(3);
        sub->SetTimingOffset(2);
    }

    VornDoc doc;
    // Both pointers are set before the constructor's body runs, so the body can hand them to the
    // document and the group. Nothing here deletes them afterwards.
    GroupLayer* group = new GroupLayer;
    VornLayer* sub = NewBaseLayer("sub");
};

} // namespace

TEST(VornLayer, NewLayerDefaults)
{
    VornLayer layer;
    EXPECT_EQ(layer.LayerType(), LT_UNKNOWN);
    EXPECT_EQ(layer.fQualityFlags, 0x7FE);
    EXPECT_EQ(layer.fLayerParentBone, -2);
    EXPECT_TRUE(layer.fVisible);
    EXPECT_TRUE(layer.fScaleCompensation);
    EXPECT_EQ(layer.fScale.value.x, 1.0f);
    EXPECT_EQ(layer.fAlpha.value, 1.0f);
    EXPECT_TRUE(layer.fVisibility.value);
    // 5.497787 is seven quarters of pi, or 315 degrees.
    EXPECT_FLOAT_EQ(layer.fShadowAngle.value, 5.497787f);
    EXPECT_FLOAT_EQ(layer.fShadingBlur.value, 0.0666667f);
    EXPECT_EQ(layer.fShadowColor.value.a, 128);
    EXPECT_EQ(layer.fShadingColor.value.r, 0);
    EXPECT_EQ(layer.fMotionBlurFrames.value, 2.0f);
    EXPECT_EQ(layer.fShadowNoiseScale.value, 64.0f);
    // Every channel holds its default as one key at frame 0.
    AnimChannel* channels[VornLayer::kLayerChannelCount];
    ASSERT_EQ(layer.LayerChannels(channels), 34);
    for (AnimChannel* channel : channels) {
        EXPECT_EQ(channel->CountKeys(), 1);
        EXPECT_EQ(channel->GetKeyWhen(0), 0);
    }
    EXPECT_EQ(layer.LayerDuration(), -1);
    // The default keys at frame 0 count as keys, so an untouched layer has a duration of 0 here
    // and not -1.
    EXPECT_EQ(layer.AnimDuration(), 0);
}

TEST(VornLayer, NamesKeepTheirDoubleQuotes)
{
    VornLayer layer;
    layer.SetName("a \"quoted\" name");
    EXPECT_EQ(layer.Name(), "a \"quoted\" name");
    layer.SetName("");
    EXPECT_EQ(layer.Name(), "");
}

TEST(VornLayer, FramesAddTheTimingOffsetsOfTheLayerAndItsAncestors)
{
    NestedLayers tree;
    tree.doc.SetCurFrame(10);
    EXPECT_EQ(tree.sub->TotalTimingOffset(), 5);
    // 10 + 3 + 2 = 15 for the sub-layer, while the group adds only its own offset: 10 + 3 = 13.
    EXPECT_EQ(tree.sub->CurFrame(), 15);
    EXPECT_EQ(tree.sub->fTranslation.GetCurFrame(), 15);
    EXPECT_EQ(tree.group->CurFrame(), 13);

    // Action keys live in the action's own time.
    tree.sub->ActivatePose("walk", true);
    EXPECT_EQ(tree.sub->TotalTimingOffset(), 0);
    // While an action is active a new offset is not taken over, so the layer still answers 2
    // below.
    tree.sub->SetTimingOffset(7);
    EXPECT_EQ(tree.sub->TimingOffset(), 2);
    tree.sub->ActivatePose(nullptr, false);

    // A changed offset keeps the document frame and shifts the layer's own.
    tree.sub->SetTimingOffset(-4);
    // The document is still at 10, so 10 + 3 - 4 = 9.
    EXPECT_EQ(tree.sub->CurFrame(), 9);
}

TEST(VornLayer, UpdateCurFrameReevaluatesAtTheLastDocumentFrame)
{
    VornLayer layer;
    layer.SetTimingOffset(4);
    layer.SetCurFrame(0);
    layer.fAlpha.SetValue(3, 0.25f);
    // The key is added after the layer was put at its frame, so the update has to evaluate again
    // although the frame is the same. Document frame 0 plus offset 4 gives 4, which lies past the
    // last key and holds its 0.25.
    layer.UpdateCurFrame(true);
    EXPECT_EQ(layer.CurFrame(), 4);
    EXPECT_FLOAT_EQ(layer.fAlpha.value, 0.25f);
}

TEST(VornLayer, UpdateToDocFrameLeavesLayersInsideParticleLayersAlone)
{
    VornDoc doc;
    StandInGroupKind* particles = new StandInGroupKind(LT_PARTICLE);
    VornLayer* templateLayer = NewBaseLayer();
    doc.AddLayer(particles);
    particles->AddLayer(templateLayer);
    // Setting the field directly moves the document without telling its layers, which leaves that
    // to the calls under test.
    doc.fCurFrame = 12;
    templateLayer->UpdateToDocFrame(&doc);
    EXPECT_EQ(templateLayer->CurFrame(), 0);
    particles->UpdateToDocFrame(&doc);
    EXPECT_EQ(particles->CurFrame(), 12);
}

TEST(VornLayer, SwitchingEffectAnimationOffBakesTheEffectsAtTheLayerFrame)
{
    VornLayer layer;
    layer.SetAnimatedLayerEffects(true);
    layer.fAlpha.SetValue(0, 1);
    layer.fAlpha.SetValue(20, 0);
    // With the default key at frame 0 this channel has three keys, at 0, 5 and 15, and keeps them
    // all below.
    layer.fShadowNoiseAmp.SetValue(5, 0.5f);
    layer.fShadowNoiseAmp.SetValue(15, 0.1f);
    layer.fVisibility.SetValue(8, false);
    layer.SetCurFrame(10);
    // Read before the switch, because baking replaces the keys this value comes from.
    const float atTen = layer.fAlpha.GetValue(10);

    layer.SetAnimatedLayerEffects(false);
    EXPECT_FALSE(layer.HasAnimatedLayerEffects());
    ASSERT_EQ(layer.fAlpha.CountKeys(), 1);
    EXPECT_EQ(layer.fAlpha.GetKeyWhen(0), 0);
    EXPECT_FLOAT_EQ(layer.fAlpha.GetValue(0), atTen);
    EXPECT_FLOAT_EQ(layer.fAlpha.GetValue(30), atTen);
    // Noise and visibility are not baked.
    EXPECT_EQ(layer.fShadowNoiseAmp.CountKeys(), 3);
    EXPECT_EQ(layer.fVisibility.CountKeys(), 2);
}

TEST(VornLayer, FactoryMakesVectorLayersForUnknownCodes)
{
    for (int32_t type : { 0, 1, 42, -7 }) {
        // The caller owns the layer the factory makes, so each pass deletes its own.
        std::unique_ptr<VornLayer> layer(LayerFactory(type));
        ASSERT_NE(layer, nullptr) << type;
        EXPECT_EQ(layer->LayerType(), LT_VECTOR) << type;
    }
    std::unique_ptr<VornLayer> group(LayerFactory(LT_GROUP));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->LayerType(), LT_GROUP);
    EXPECT_TRUE(group->IsGroupType());
    EXPECT_FALSE(group->IsBoneType());
    EXPECT_FALSE(group->IsAudioType());
}

TEST(VornLayer, DeletingAParentBoneRenumbersTheLayersBone)
{
    StandInGroupKind bones(LT_BONE);
    StandInGroupKind plain(LT_GROUP);
    VornLayer* carried = NewBaseLayer();
    VornLayer* loose = NewBaseLayer();
    bones.AddLayer(carried);
    plain.AddLayer(loose);
    carried->fLayerParentBone = 4;
    loose->fLayerParentBone = 4;
    // Removing bone 2 moves the bones after it down by one, so 4 becomes 3. The loose layer's
    // parent is not a bone layer, so its number stays.
    carried->DeleteParentBone(2);
    loose->DeleteParentBone(2);
    EXPECT_EQ(carried->fLayerParentBone, 3);
    EXPECT_EQ(loose->fLayerParentBone, 4);
    carried->fLayerParentBone = -2;
    // -2 is not the index of a bone, so even removing the first bone must not shift it.
    carried->DeleteParentBone(0);
    EXPECT_EQ(carried->fLayerParentBone, -2);
}

TEST(VornLayer, EditOverlaysFollowTheViewAndLayerFlags)
{
    VornDoc doc;
    GroupLayer* group = new GroupLayer;
    VornLayer* sub = NewBaseLayer();
    doc.AddLayer(group);
    group->AddLayer(sub);
    sub->ShowConstructionCurves(false);
    EXPECT_FALSE(sub->ShowsEditOverlays());
    // The sub-layer is not the current one in any of the cases that follow; its parent is.
    doc.SetSelLayer(group);
    {
        // Fills or outlines shown: only the current layer itself.
        LayerPrefs prefs({ { "QualityFlags", 2 | 8 } });
        EXPECT_FALSE(sub->ShowsEditOverlays());
    }
    {
        // With the 8 gone from the view flags the sub-layer shows its overlays, even though its
        // own construction curves are still switched off.
        LayerPrefs prefs({ { "QualityFlags", 2 } });
        EXPECT_TRUE(sub->ShowsEditOverlays());
    }
    {
        // The view flags come first: with none set, switching on the layer's own curves does not
        // help.
        LayerPrefs prefs({ { "QualityFlags", 0 } });
        sub->ShowConstructionCurves(true);
        EXPECT_FALSE(sub->ShowsEditOverlays());
    }
    // The preferences set in each block end with it, so this runs under the usual view flags
    // again.
    EXPECT_TRUE(sub->ShowsEditOverlays());
}

TEST(VornLayer, LayerScriptsRunThroughTheHostOnceLoaded)
{
    VornDoc doc;
    VornLayer* layer = NewBaseLayer();
    doc.AddLayer(layer);
    layer->SetLayerScript("/scripts/wobble.lua");
    // Without a host nothing happens, and the script is not marked as loaded.
    layer->RunLayerScript();
    EXPECT_FALSE(layer->fLayerScriptLoaded);

    // Constructing the host is enough for layers to find it, so it must not exist before the check
    // above.
    RecordingScriptHost host;
    layer->RunLayerScript();
    layer->RunLayerScript();
    // Kept as a copy, because the layer's script is set and loaded again before the last
    // comparison.
    const std::string bound = layer->fLayerScriptFunction.CString();
    ASSERT_EQ(bound.compare(0, 3, "LS_"), 0);
    // Only the first run loads and binds the script. Both runs then begin, call and collect, which
    // makes 2 + 3 + 3 = 8 entries.
    const std::vector<std::string> expected = { "DoFile /scripts/wobble.lua", "Bind " + bound,
        "Begin " + bound, "Call", "Collect", "Begin " + bound, "Call", "Collect" };
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(host.callDoc, &doc);
    EXPECT_EQ(host.callLayer, layer);

    // Two layers never share a function name, and the name stays when the script is reloaded.
    VornLayer other;
    other.SetLayerScript("/scripts/wobble.lua");
    other.RunLayerScript();
    EXPECT_NE(other.fLayerScriptFunction, layer->fLayerScriptFunction);
    layer->SetLayerScript("/scripts/wobble.lua");
    layer->RunLayerScript();
    EXPECT_EQ(bound, layer->fLayerScriptFunction.CString());
}

TEST(VornLayer, AFailingLayerScriptIsNotRetriedUntilItsPathIsSetAgain)
{
    RecordingScriptHost host;
    host.bindResult = 1;
    VornDoc doc;
    VornLayer* layer = NewBaseLayer();
    doc.AddLayer(layer);
    layer->SetLayerScript("broken.lua");
    layer->RunLayerScript();
    layer->RunLayerScript();
    // The script counts as loaded even though binding failed, and that is what stops a second
    // attempt. The function name stays empty, so there is nothing to call either.
    EXPECT_TRUE(layer->fLayerScriptLoaded);
    EXPECT_TRUE(layer->fLayerScriptFunction.IsEmpty());
    // Loading and binding from the first run, and nothing from the second.
    EXPECT_EQ(host.calls.size(), 2u);

    host.calls.clear();
    host.bindResult = 0;
    layer->SetLayerScript("broken.lua");
    layer->RunLayerScript();
    // Setting the path again clears the loaded mark, so one run makes all five calls: load, bind,
    // begin, call and collect.
    EXPECT_EQ(host.calls.size(), 5u);

    // A call the host stopped (out of time or memory) is not made again at the next redraw.
    host.calls.clear();
    host.callResult = false;
    layer->RunLayerScript();
    layer->RunLayerScript();
    // All three come from the first run: the script is already loaded, and the host still collects
    // after the stopped call. Clearing the function name then keeps the second run silent.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[1], "Call");
    EXPECT_TRUE(layer->fLayerScriptFunction.IsEmpty());
}

TEST(VornLayer, ExtremeTimingOffsetsStayWithinTheFrameRange)
{
    // Offsets come from records as any 32-bit value.
    NestedLayers tree;
    // The fields are written directly, as extreme values would arrive from a record. Two such
    // offsets add up to more than 32 bits can hold, so the sum has to stop at the limit instead of
    // wrapping round to a negative frame.
    tree.group->fTimingOffset = INT32_MAX;
    tree.sub->fTimingOffset = INT32_MAX;
    tree.doc.SetCurFrame(10);
    EXPECT_EQ(tree.sub->TotalTimingOffset(), INT32_MAX);
    EXPECT_EQ(tree.sub->CurFrame(), INT32_MAX);
    tree.sub->fTimingOffset = INT32_MIN;
    tree.group->fTimingOffset = INT32_MIN;
    // The negative document frame pushes the sum further below the lower limit, the mirror of the
    // case above.
    tree.doc.SetCurFrame(-10);
    EXPECT_EQ(tree.sub->CurFrame(), INT32_MIN);
    tree.sub->UpdateCurFrame(true);
    tree.sub->UpdateToDocFrame(&tree.doc);
    QV_Matrix m;
    tree.sub->GetFullTransform(3, m, &tree.doc);
    EXPECT_TRUE(std::isfinite(m.m[0]));
}
