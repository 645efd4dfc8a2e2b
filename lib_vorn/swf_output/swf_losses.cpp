/*
 * Turns a layer's present state into phrases saying what an SWF movie leaves out of it. SwfLosses
 * picks the checks by layer type: some types end with their own phrases, the others add those
 * first and then go through the kSettings table for what layers have in common. Channel values are
 * read as they stand, so the layer has to be at the wanted frame beforehand. SaySwfLosses hands
 * the phrases to the movie one by one.
 */
#include "swf_losses.h"

#include <cmath>
#include <iterator>

#include "audiolayer.h"
#include "composite_modes.h"
#include "draw_modes.h"
#include "file_kinds.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layer_effects.h"
#include "layer_kinds.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "shape_render_style.h"
#include "swf.h"
#include "swf_gradient_reader.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// Tolerance for float amounts: a blur this small, or a sound level this close to 1, counts as no
// change.
constexpr float kTiny = 1e-6f;

using Channels = std::vector<AnimChannel*>;

// Leaves the list untouched, while the other rows of the table assign a new one, so a caller
// reusing one vector has to empty it between settings.
void NoChannels(VornLayer&, Channels&) { }

bool BlurShows(VornLayer& l, VornDoc*)
{
    return l.fBlur.value > kTiny;
}

// The amount is worked out from the layer and the document together, and the table row lists no
// channels for it.
bool DepthOfFieldShows(VornLayer& l, VornDoc* doc)
{
    return DepthOfFieldAmount(&l, doc) > kTiny;
}

bool AutoShadingShows(VornLayer& l, VornDoc*)
{
    return l.fAmbientOcclusion.value >= kTiny;
}

// The switch alone decides: a shadow switched on with no offset and no blur is still reported.
bool ShadowShows(VornLayer& l, VornDoc*)
{
    return l.fLayerShadow.value;
}

bool ShadingShows(VornLayer& l, VornDoc*)
{
    return l.fLayerShading.value;
}

// Takes both the switch and a frame count that RoundEffect brings to at least 1; switched on with
// 0 frames it reports nothing.
bool MotionBlurShows(VornLayer& l, VornDoc*)
{
    return l.fMotionBlur.value && RoundEffect(l.fMotionBlurFrames.value) >= 1;
}

bool BlendModeShows(VornLayer& l, VornDoc*)
{
    return l.BlendingMode() != BM_NORMAL;
}

bool HsvImageShows(VornLayer& l, VornDoc*)
{
    return !l.HsvImage().IsEmpty();
}

// The placement channels become the movie's own placement (a clip's display item, or shapes
// drawn again in every frame), the visibility and the opacity its items and colours.
constexpr SwfLayerSetting kSettings[] = {
    { nullptr, nullptr,
        [](VornLayer& l, Channels& c) {
            c = { &l.fTranslation, &l.fScale, &l.fRotationX, &l.fRotationY, &l.fRotationZ, &l.fFlipH, &l.fFlipV,
                &l.fShear };
        } },
    { nullptr, nullptr, [](VornLayer& l, Channels& c) { c = { &l.fVisibility, &l.fAlpha }; } },
    { "blur", BlurShows, [](VornLayer& l, Channels& c) { c = { &l.fBlur }; } },
    { "depth-of-field blur", DepthOfFieldShows, NoChannels },
    { "auto shading", AutoShadingShows, [](VornLayer& l, Channels& c) { c = { &l.fAmbientOcclusion }; } },
    { "shadow", ShadowShows,
        [](VornLayer& l, Channels& c) {
            c = { &l.fLayerShadow, &l.fShadowAngle, &l.fShadowOffset, &l.fShadowBlur, &l.fShadowExpansion,
                &l.fShadowColor, &l.fShadowNoiseAmp, &l.fShadowNoiseScale };
        } },
    { "shading", ShadingShows,
        [](VornLayer& l, Channels& c) {
            c = { &l.fLayerShading, &l.fShadingAngle, &l.fShadingOffset, &l.fShadingBlur, &l.fShadingContraction,
                &l.fShadingColor, &l.fShadingNoiseAmp, &l.fShadingNoiseScale };
        } },
    { "motion blur", MotionBlurShows,
        [](VornLayer& l, Channels& c) {
            c = { &l.fMotionBlur, &l.fMotionBlurFrames, &l.fMotionBlurSkip, &l.fMotionBlurAlphaStart,
                &l.fMotionBlurAlphaEnd, &l.fMotionBlurRadius };
        } },
    { "blend mode", BlendModeShows, NoChannels },
    { "HSV modifier image", HsvImageShows, NoChannels },
};

// Indexed by the blend mode's number, so the order has to follow the BM_ constants; a number past
// the end reads as "Normal".
const char* const kBlendModeNames[] = { "Normal", "Multiply", "Screen", "Overlay", "Add", "Difference", "Hue",
    "Saturation", "Color", "Luminosity" };

std::string Quoted(const VornLayer& layer)
{
    return std::string("\"") + layer.Name().CString() + "\"";
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items)
{
    // With three items, i = 1 puts ", " in front and i = 2, where i + 1 equals the size, puts "
    // and ".
    std::string text;
    for (size_t i = 0; i < items.size(); i++) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

void AddOnce(std::vector<std::string>& items, const std::string& item)
{
    for (const std::string& known : items)
        if (known == item)
            return;
    items.push_back(item);
}

// The settings every kind shares, in one text: "the blur and shadow of the layer "A"".
void SettingLosses(VornLayer& layer, VornDoc* doc, std::vector<std::string>& out)
{
    std::vector<std::string> lost;
    for (const SwfLayerSetting& setting : kSettings) {
        // The test of lost has to come first: the carried rows have a null shows as well, and
        // calling it would crash.
        if (!setting.lost || !setting.shows(layer, doc))
            continue;
        std::string what = setting.lost;
        // The row is recognised by its function, not by its text; mode 1 turns the text into
        // "blend mode (Multiply)".
        if (setting.shows == BlendModeShows)
            what += std::string(" (") + SwfBlendModeName(layer.BlendingMode()) + ")";
        lost.push_back(what);
    }
    if (!lost.empty())
        out.push_back("the " + Listed(lost) + " of the layer " + Quoted(layer));
}

// Falls back to the word "effect" both when no namer is set and when the namer has no name to
// give.
const char* EffectName(M_ShapeStyle* effect)
{
    const SwfEffectNamer namer = GetSwfEffectNamer();
    const char* name = namer ? namer(effect) : nullptr;
    return name ? name : "effect";
}

// Shape effects other than the one carried gradient, line brushes and gradient stops past the
// format's count. A layer made into a clip was judged in the frame that built the clip.
void ShapeLosses(MeshLayer& layer, VornDoc* doc, std::vector<std::string>& out)
{
    if (layer.fSWFClip || !doc)
        return;
    // Gradients are read in the layer's shifted time: document frame 10 with a total offset of 5
    // reads frame 15.
    const int32_t frame = doc->CurFrame() + layer.TotalTimingOffset();
    const int32_t shapes = layer.fMesh.GetNumShapes();
    std::vector<std::string> effects;
    int32_t withEffects = 0;
    int32_t withBrushes = 0;
    int32_t cutGradients = 0;
    for (int32_t i = 0; i < shapes; i++) {
        M_Shape* shape = layer.fMesh.GetShape(i);
        if (!shape)
            continue;
        // Starts uninitialised; its count may be read only when SwfCarriedGradient returns an
        // effect, since a reader has accepted it then.
        SwfGradientEffect gradient;
        M_ShapeStyle* const carried = SwfCarriedGradient(shape, frame, gradient);
        if (carried && gradient.fCount > SWFGRADIENT_MAX_ENTRIES)
            cutGradients++;
        M_Style* styles[3];
        const int32_t count = ShapeEffectStyles(shape, styles);
        bool lost = false;
        for (int32_t s = 0; s < count; s++) {
            for (M_ShapeStyle* effect : styles[s]->fEffects) {
                // The carried gradient is left out by its address, so a second gradient on the
                // same shape still counts as lost.
                if (!effect || effect == carried)
                    continue;
                lost = true;
                AddOnce(effects, EffectName(effect));
            }
        }
        // Counts shapes, not effects: a shape losing three effects adds 1 here, while its effect
        // names go to the list shared by the layer.
        withEffects += lost ? 1 : 0;
        ShapeRenderStyle style;
        ResolveShapeRenderStyle(shape, style);
        withBrushes += style.HasBrush() && shape->fHasOutline ? 1 : 0;
    }
    // "2 of the 4 shapes of the layer "A"", "all 4 shapes ...", "the shape ...".
    const auto ofShapes = [&](int32_t some) {
        const std::string which = some < shapes ? std::to_string(some) + " of the " + std::to_string(shapes) + " shapes"
            : shapes == 1                       ? std::string("the shape")
                                                : "all " + std::to_string(shapes) + " shapes";
        return which + " of the layer " + Quoted(layer);
    };
    // The wording follows the number of different names: three shapes that each lose a "Halo" give
    // one name and so the singular.
    if (withEffects > 0)
        out.push_back(std::string(effects.size() == 1 ? "the shape effect " : "the shape effects ") + Listed(effects)
            + " of " + ofShapes(withEffects));
    if (withBrushes > 0)
        out.push_back("the line brushes of " + ofShapes(withBrushes));
    if (cutGradients > 0)
        out.push_back("the gradient stops past the " + std::to_string(SWFGRADIENT_MAX_ENTRIES) + "th of "
            + ofShapes(cutGradients));
}

// True when the layer is lost whole.
bool ImageLosses(ImageLayer& layer, std::vector<std::string>& out)
{
    const std::string name = "the image layer " + Quoted(layer);
    if (!layer.IsFlatAndStatic()) {
        out.push_back(name + " (turned in depth, sheared or warped by bones, which an SWF movie cannot show)");
        return true;
    }
    if (layer.IsMovieLayer()) {
        out.push_back("the movie of " + name + " (an SWF movie carries still JPEG and PNG pictures only"
            + (layer.Sound() ? ", and no movie's sound)" : ")"));
        // The layer itself is still drawn, so false lets SwfLosses go on to the shared settings;
        // the picture check below does the same.
        return false;
    }
    const QV_String type = MimeTypeOf(layer.SourceImage());
    if (!layer.SourceImage().IsEmpty() && !(type == "image/jpeg") && !(type == "image/png"))
        out.push_back("the picture of " + name + " (an SWF movie carries JPEG and PNG pictures only)");
    return false;
}

// What the stream of an MP3 file leaves out of the sound as the document mixes it.
void SoundLosses(AudioLayer& layer, std::vector<std::string>& out)
{
    if (layer.AudioFile().IsEmpty())
        return;
    const std::string sound = "the sound of the audio layer " + Quoted(layer);
    if (!(MimeTypeOf(layer.AudioFile()) == "audio/mpeg")) {
        out.push_back(sound + " (an SWF movie carries MP3 sound only)");
        return;
    }
    std::vector<std::string> lost;
    // A single key at level 1 is neutral. With one key the value at frame 0 stands for the whole
    // sound; two or more keys count as a changing level whatever they hold.
    if (layer.fAudioLevel.CountKeys() > 1 || std::fabs(layer.fAudioLevel.GetValue(0) - 1) > kTiny)
        lost.push_back("level");
    if (layer.fJumpToFrame.CountKeys() > 1)
        lost.push_back("jumps");
    if (layer.SpatialPositioning())
        lost.push_back("stereo position");
    if (!lost.empty())
        out.push_back("the " + Listed(lost) + " of " + sound + " (the movie plays its MP3 file as it is)");
}

// Masking modes that hide the layer itself: the movie, drawing every sub-layer, would show it.
bool HiddenByMode(int32_t mode)
{
    return mode == MM_ADD_MASK_INVIS || mode == MM_SUB_MASK_INVIS;
}

// Whether the group's mask changes its picture: a mask-only layer, or a masked layer drawn where
// the mask no longer covers everything. Showing everything with no layer that takes from the
// mask, it changes nothing.
bool MaskChangesPicture(GroupLayer& group)
{
    const int32_t mask = group.RenderGroupMask();
    if (mask == GROUP_MASK_NONE)
        return false;
    // Stays true while nothing has been taken from the mask, going from the bottom layer up. Under
    // GROUP_MASK_SHOW_ALL, an MM_SUB_MASK layer followed by an MM_MASKED one clears it and then
    // returns true; in the opposite order the masked layer is met while the mask is whole, and the
    // result is false.
    bool whole = mask == GROUP_MASK_SHOW_ALL;
    for (int32_t i = 0; i < group.fDepthLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(group.fDepthLayers.fItems[i]);
        if (!layer || !RenderedNow(layer))
            continue;
        // A hide-all group whose one layer is masked gives false: that layer is turned into
        // MM_ADD_MASK below and matches neither test.
        int32_t mode = layer->RenderMaskingMode();
        // Hiding everything, the bottom masked layer defines the visible area.
        if (i == 0 && mask == GROUP_MASK_HIDE_ALL && mode == MM_MASKED)
            mode = MM_ADD_MASK;
        if (HiddenByMode(mode) || (mode == MM_MASKED && !whole))
            return true;
        if (mode == MM_SUB_MASK || mode == MM_SUB_MASK_INVIS || mode == MM_CLEAR_ADD_MASK)
            whole = false;
    }
    return false;
}

} // namespace

std::span<const SwfLayerSetting> SwfLayerSettings()
{
    return kSettings;
}

const char* SwfBlendModeName(int32_t mode)
{
    return mode >= 0 && mode < int32_t(std::size(kBlendModeNames)) ? kBlendModeNames[mode] : kBlendModeNames[0];
}

M_ShapeStyle* SwfCarriedGradient(M_Shape* shape, int32_t frame, SwfGradientEffect& out)
{
    SwfGradientReader reader = GetSwfGradientReader();
    if (!reader || !shape)
        return nullptr;
    for (int32_t slot = 0; slot < 2; slot++) {
        M_ShapeStyle* effect = shape->fMyStyle.fEffects[slot];
        // The first effect the reader accepts settles the matter: if its type is neither 0 nor 1
        // the result is null and the second slot is not tried. The reader may have written to out
        // by then, so out counts only with a non-null result.
        if (effect && reader(effect, frame, out))
            return out.fType == 0 || out.fType == 1 ? effect : nullptr;
    }
    return nullptr;
}

std::vector<std::string> SwfLosses(VornLayer& layer, VornDoc* doc)
{
    std::vector<std::string> out;
    // Every kind the movie draws nothing of is lost whole: the settings need no words then.
    switch (layer.LayerType()) {
    case LT_VECTOR:
        ShapeLosses(static_cast<MeshLayer&>(layer), doc, out);
        break;
    case LT_IMAGE:
        if (ImageLosses(static_cast<ImageLayer&>(layer), out))
            return out;
        break;
    case LT_GROUP:
    case LT_BONE:
        if (MaskChangesPicture(static_cast<GroupLayer&>(layer)))
            out.push_back("the mask of the group " + Quoted(layer) + " (it plays unmasked)");
        break;
    // Nothing of their own is checked for these two, but they go on to the shared settings.
    case LT_SWITCH:
    case LT_PARTICLE:
        break;
    case LT_AUDIO:
        // A sound has no picture for the settings to change.
        SoundLosses(static_cast<AudioLayer&>(layer), out);
        return out;
    case LT_NOTE:
        out.push_back("the note layer " + Quoted(layer) + " (an SWF movie carries no notes)");
        return out;
    case LT_3D:
        out.push_back("the 3D layer " + Quoted(layer) + " (an SWF movie carries no 3D layers)");
        return out;
    default:
        out.push_back("the layer " + Quoted(layer) + " (an SWF movie has no way to show its kind)");
        return out;
    }
    SettingLosses(layer, doc, out);
    return out;
}

std::string SwfDocumentLosses(const VornDoc& doc)
{
    std::vector<std::string> lost;
    if (doc.fNoiseGrain > 0)
        lost.push_back("noise grain");
    // The separation counts only while 3D is allowed; a value left set with 3D off is not
    // reported.
    if (doc.fAllow3D && doc.fStereoSeparation > 0)
        lost.push_back("red and cyan stereo picture");
    return lost.empty() ? std::string() : "the " + Listed(lost) + " of the document";
}

void SaySwfLosses(VornLayer& layer, VornDoc* doc, XGraphics* graphics)
{
    if (!graphics || !graphics->fSWFTarget)
        return;
    // The texts live only as long as this loop, so the pointer passed on is not valid afterwards.
    for (const std::string& what : SwfLosses(layer, doc))
        SWFMovie_noteLeftOut(graphics->fSWFTarget, what.c_str());
}
