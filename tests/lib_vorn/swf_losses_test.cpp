// What an SWF movie cannot carry of a layer is said, for every layer kind and every layer
// setting: a kind or a setting added later fails here until its fate is decided.
#include "swf_losses.h"

#include "animchannel.h"
#include "composite_modes.h"
#include "group_masks.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "masking_modes.h"
#include "meshlayer.h"
#include "qv_baseimage.h"
#include "render_job.h"
#include "render_settings.h"
#include "swf.h"
#include "vorndoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Draws the document's first frame into an SWF movie through the render job, as an export
// does; what the movie says it lost.
std::vector<std::string> ExportedLosses(VornDoc& doc)
{
    QV_BaseImage image;
    EXPECT_EQ(image.Allocate(doc.Width(), doc.Height(), 32), 0);
    SWFMovie movie = newSWFMovie();
    SWFMovie_setDimension(movie, float(doc.Width()), float(doc.Height()));
    RenderSettings settings;
    settings.SetDefaults();
    settings.fDoc = &doc;
    settings.fImage = &image;
    settings.fStartFrame = 1;
    settings.fEndFrame = 1;
    settings.fSWFMovie = movie;
    {
        RenderJob job;
        job.fSettings = &settings;
        job.fFrame = 1;
        for (int32_t steps = 0; steps < 1000 && job.RenderFrame(); steps++) {
        }
        EXPECT_EQ(job.LastStatus(), 0);
    }
    std::vector<std::string> lost;
    for (int i = 0; i < SWFMovie_countLeftOut(movie); i++)
        lost.push_back(SWFMovie_leftOut(movie, i));
    destroySWFMovie(movie);
    return lost;
}

// Every layer channel is either carried by the movie or part of one setting that it says lost.
TEST(SwfLossesTest, EveryLayerChannelHasOneFate)
{
    MeshLayer layer;
    AnimChannel* channels[VornLayer::kLayerChannelCount];
    const int32_t count = layer.LayerChannels(channels);
    std::map<AnimChannel*, int> settingsOf;
    for (const SwfLayerSetting& setting : SwfLayerSettings()) {
        std::vector<AnimChannel*> own;
        setting.channels(layer, own);
        for (AnimChannel* channel : own)
            settingsOf[channel]++;
        EXPECT_EQ(setting.lost == nullptr, setting.shows == nullptr) << (setting.lost ? setting.lost : "carried");
    }
    for (int32_t i = 0; i < count; i++)
        EXPECT_EQ(settingsOf[channels[i]], 1) << "layer channel " << i << " needs one SWF fate";
    EXPECT_EQ(settingsOf.size(), size_t(count));
}

// Each setting the movie loses is said, by its name and the layer's, when switched on alone, and
// nothing is said of a plain layer.
TEST(SwfLossesTest, EachLostSettingIsSaidAlone)
{
    const std::map<std::string, std::function<void(VornLayer&, VornDoc&)>> switchOn = {
        { "blur", [](VornLayer& l, VornDoc&) { l.fBlur.SetValue(0, 0.02f); } },
        { "depth-of-field blur",
            [](VornLayer&, VornDoc& d) {
                d.fDepthOfField = true;
                d.fFocusDistance = 1000;
                d.fFocusRange = 1;
                d.fMaxBlur = 0.05f;
            } },
        { "auto shading", [](VornLayer& l, VornDoc&) { l.fAmbientOcclusion.SetValue(0, 0.02f); } },
        { "shadow", [](VornLayer& l, VornDoc&) { l.fLayerShadow.SetValue(0, true); } },
        { "shading", [](VornLayer& l, VornDoc&) { l.fLayerShading.SetValue(0, true); } },
        { "motion blur", [](VornLayer& l, VornDoc&) { l.fMotionBlur.SetValue(0, true); } },
        { "blend mode", [](VornLayer& l, VornDoc&) { l.SetBlendingMode(BM_MULTIPLY); } },
        { "HSV modifier image", [](VornLayer& l, VornDoc&) { l.SetHsvImage("tint.png"); } },
    };
    {
        VornDoc doc;
        auto* plain = new MeshLayer;
        doc.AddLayer(plain);
        EXPECT_EQ(Joined(SwfLosses(*plain, &doc)), "");
    }
    for (const SwfLayerSetting& setting : SwfLayerSettings()) {
        if (!setting.lost)
            continue;
        SCOPED_TRACE(setting.lost);
        const auto found = switchOn.find(setting.lost);
        ASSERT_NE(found, switchOn.end()) << "no way to switch on " << setting.lost;
        VornDoc doc;
        auto* layer = new MeshLayer;
        layer->SetName("Square");
        doc.AddLayer(layer);
        found->second(*layer, doc);
        layer->SetCurFrame(1);
        std::string said = std::string("the ") + setting.lost;
        if (said == "the blend mode")
            said += " (Multiply)";
        EXPECT_EQ(Joined(SwfLosses(*layer, &doc)), said + " of the layer \"Square\"\n");
    }
}

// Every layer kind drawn into a movie says what it loses: its effects and blend mode where the
// kind has a picture, or the whole layer where the movie cannot draw the kind at all.
TEST(SwfLossesTest, EveryLayerKindSaysWhatItLoses)
{
    const std::string effects = "the blur, shadow, motion blur and blend mode (Multiply) of the layer \"K\"\n";
    const std::map<int32_t, std::string> expected = {
        { LT_UNKNOWN, effects },
        { LT_VECTOR, effects },
        { LT_IMAGE, effects },
        { LT_GROUP, effects },
        { LT_BONE, effects },
        { LT_SWITCH, effects },
        { LT_PARTICLE, effects },
        { LT_NOTE, "the note layer \"K\" (an SWF movie carries no notes)\n" },
        { LT_3D, "the 3D layer \"K\" (an SWF movie carries no 3D layers)\n" },
        // No picture for the effects to change, and no sound file.
        { LT_AUDIO, "" },
    };
    for (int32_t code = 0; code < LayerCodeLimit(); code++) {
        SCOPED_TRACE(code);
        const auto want = expected.find(code);
        ASSERT_NE(want, expected.end()) << "decide what an SWF movie carries of layer kind " << code;
        VornDoc doc;
        doc.SetShape(64, 48);
        VornLayer* layer = FindLayerKind(code)->make();
        ASSERT_NE(layer, nullptr);
        layer->SetName("K");
        layer->SetEditOnly(false);
        layer->fBlur.SetValue(0, 0.02f);
        layer->fLayerShadow.SetValue(0, true);
        layer->fMotionBlur.SetValue(0, true);
        layer->SetBlendingMode(BM_MULTIPLY);
        doc.AddLayer(layer);
        EXPECT_EQ(Joined(ExportedLosses(doc)), want->second);
    }
}

// A group's mask is said lost only where it changes the picture: a mask that shows everything
// and that no layer takes from changes nothing; a mask-only layer would show in the movie.
TEST(SwfLossesTest, AGroupMaskIsSaidOnlyWhereItChangesThePicture)
{
    struct Case {
        const char* name;
        int32_t mask;
        std::vector<int32_t> modes;
        bool said;
    };
    const Case cases[] = {
        { "shows all, all masked", GROUP_MASK_SHOW_ALL, { MM_MASKED, MM_MASKED }, false },
        { "shows all, adding", GROUP_MASK_SHOW_ALL, { MM_NOTMASKED, MM_ADD_MASK, MM_MASKED }, false },
        { "shows all, taking after the last masked", GROUP_MASK_SHOW_ALL, { MM_MASKED, MM_SUB_MASK }, false },
        { "shows all, taken from", GROUP_MASK_SHOW_ALL, { MM_SUB_MASK, MM_MASKED }, true },
        { "shows all, cleared", GROUP_MASK_SHOW_ALL, { MM_CLEAR_ADD_MASK, MM_MASKED }, true },
        { "shows all, a mask-only layer", GROUP_MASK_SHOW_ALL, { MM_ADD_MASK_INVIS }, true },
        { "hides all, one layer", GROUP_MASK_HIDE_ALL, { MM_MASKED }, false },
        { "hides all, two layers", GROUP_MASK_HIDE_ALL, { MM_MASKED, MM_MASKED }, true },
        { "no mask", GROUP_MASK_NONE, { MM_SUB_MASK_INVIS, MM_MASKED }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornDoc doc;
        auto* group = new GroupLayer;
        group->SetName("G");
        group->fGroupMask = c.mask;
        for (int32_t mode : c.modes) {
            auto* layer = new MeshLayer;
            layer->SetMaskingMode(mode);
            group->AddLayer(layer);
        }
        doc.AddLayer(group);
        EXPECT_EQ(Joined(SwfLosses(*group, &doc)), c.said ? "the mask of the group \"G\" (it plays unmasked)\n" : "");
    }
}

} // namespace
