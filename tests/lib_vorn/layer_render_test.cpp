/*
 * Renders small rectangles through a layer's effect passes and reads single pixels back to see
 * where each effect lands and how strong it is. Apart from the last test, which asks a bare
 * document, each test builds a bench, gives a layer to its document, sets effect channels and then
 * runs all or part of the job's order: BeginRender, the items, FinishRender, composite.
 * BeginRender's answer matters as much as the pixels, since it decides whether the items go into a
 * layer image or straight into the output. Effect lengths are fractions of the frame height, so
 * the expected positions follow from the bench's size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../core/scratch_folder.h"
#include "grouplayer.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "layer_effects.h"
#include "layer_render_support.h"
#include "meshlayer.h"
#include "qv_psdwriter.h"

namespace {

// An effect length times 480 gives pixels: an offset of 0.1 is 48 pixels. Changing the frame size
// moves nearly all the positions expected below.
constexpr int32_t kFrame = 480;
// Must equal the default margin of RenderBench, which the benches of kFrame size rely on; it turns
// buffer coordinates into frame coordinates.
constexpr int32_t kMargin = 64;

// A layer owned by the bench's document, at the document's frame.
RectLayer* AddRect(RenderBench& bench, int32_t left, int32_t top, int32_t right, int32_t bottom,
    rgb_color color = { 255, 255, 255, 255 })
{
    RectLayer* layer = new RectLayer(left, top, right, bottom, color);
    bench.doc.AddLayer(layer);
    return layer;
}

// A writer that is never opened: the passes only look at whether there is one.
QV_PSDWriter& LayeredWriter()
{
    // Static, so that the address stored in a bench's settings stays valid however long that bench
    // lives. The tests share the one writer, so none of them may change it.
    static QV_PSDWriter writer;
    return writer;
}

// BeginRender, the item into the layer image and FinishRender, without the composite: the layer
// image as the job finds it before compositing.
void RenderIntoLayerImage(RenderBench& bench, VornLayer* layer)
{
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
    // Without a layer image there is nothing to draw the item into.
    ASSERT_TRUE(bench.Begin(layer));
    layer->RenderItem(
        &bench.doc, &bench.graphics, &bench.layerImage.buffer, &bench.scratch.buffer, 0, &bench.settings);
    // The opacity reaches the pixels here, after the item is drawn; reading the layer image before
    // this call would show the item's own alpha.
    layer->FinishRender(&bench.doc, &bench.graphics, &bench.buffer.buffer, &bench.layerImage,
        &bench.scratch.buffer, &bench.settings);
}

} // namespace

TEST(LayerRender, WithLayerEffectsOffOpacityAndBlendModeAreIgnored)
{
    // The same layer is rendered under both settings, so the effects switch alone explains the
    // difference.
    for (const bool effects : { false, true }) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        RenderBench bench(kFrame, kFrame);
        bench.settings.fLayerEffects = effects;
        RectLayer* layer = AddRect(bench, 100, 100, 120, 120, { 200, 100, 50, 255 });
        layer->fAlpha.value = 0.5f;
        layer->fBlendingMode = BM_DIFFERENCE;
        // With effects off BeginRender answers false although two settings ask for an image, and
        // the item goes straight into the output.
        EXPECT_EQ(bench.Render(layer), effects);
        const uint8_t* p = bench.Pixel(110, 110);
        if (effects) {
            // Difference against transparent black keeps the colour; the opacity halves the alpha
            // and the composite weighs the colour by it.
            EXPECT_EQ(p[kAlpha], 128);
            // The output is premultiplied: 200 * 128 / 255 is about 100.
            EXPECT_NEAR(p[kRed], 100, 1);
        } else {
            // Neither setting leaves a trace: a halved alpha or a difference composite would
            // change these values.
            EXPECT_EQ(p[kAlpha], 255);
            EXPECT_EQ(p[kRed], 200);
            EXPECT_EQ(p[kGreen], 100);
        }
    }
}

TEST(LayerRender, OnlyLayersWithSomethingToApplyGetALayerImage)
{
    // The rows' lambdas capture nothing, as a plain function pointer requires; that is why the
    // writer comes from a function and not from a local variable.
    struct Case {
        const char* name;
        void (*set)(VornLayer*, RenderSettings&);
        bool expected;
    } cases[] = {
        { "plain", [](VornLayer*, RenderSettings&) {}, false },
        { "opacity 0.999", [](VornLayer* l, RenderSettings&) { l->fAlpha.value = 0.999f; }, true },
        { "opacity above 1", [](VornLayer* l, RenderSettings&) { l->fAlpha.value = 1.5f; }, false },
        { "blur", [](VornLayer* l, RenderSettings&) { l->fBlur.value = 0.01f; }, true },
        { "auto shading", [](VornLayer* l, RenderSettings&) { l->fAmbientOcclusion.value = 0.01f; }, true },
        { "shadow", [](VornLayer* l, RenderSettings&) { l->fLayerShadow.value = true; }, true },
        { "shading", [](VornLayer* l, RenderSettings&) { l->fLayerShading.value = true; }, true },
        { "blend mode", [](VornLayer* l, RenderSettings&) { l->fBlendingMode = BM_SCREEN; }, true },
        { "layered file", [](VornLayer*, RenderSettings& s) { s.fPSDWriter = &LayeredWriter(); }, true },
    };
    // Each row changes one thing on a plain layer, so the answer comes from that thing alone.
    // Opacity is judged by its float value: 0.999 asks for an image although it ends as alpha 255,
    // while 1.5 counts as fully opaque.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a margin of 8 the raster is 64 + 16 = 80 wide and 48 + 16 = 64 high, the size
        // expected of the layer image below.
        RenderBench bench(64, 48, 8);
        RectLayer* layer = AddRect(bench, 0, 0, 4, 4);
        c.set(layer, bench.settings);
        const bool own = bench.Begin(layer);
        EXPECT_EQ(own, c.expected);
        if (own) {
            // Allocated at the graphics raster's size and transparent.
            EXPECT_EQ(bench.layerImage.Width(), 80);
            EXPECT_EQ(bench.layerImage.Height(), 64);
            EXPECT_EQ(RasterPixel(bench.layerImage.buffer, 40, 30)[kAlpha], 0);
        }
        bench.settings.fPSDWriter = nullptr;
    }

    // A group asks for an image only for its group mask.
    RenderBench bench(64, 48, 8);
    GroupLayer* group = new GroupLayer;
    bench.doc.AddLayer(group);
    auto begin = [&] {
        // Freed first, so that neither answer can depend on an image left by the call before.
        bench.layerImage.Free();
        return bench.Begin(group);
    };
    EXPECT_FALSE(begin());
    group->SetGroupMask(GROUP_MASK_HIDE_ALL);
    EXPECT_TRUE(begin());
}

TEST(LayerRender, AnOpacityThatRoundsToOpaqueLeavesTheAlpha)
{
    RenderBench bench(kFrame, kFrame);
    RectLayer* layer = AddRect(bench, 100, 100, 120, 120);
    // 0.999 * 255 is 254.7, which rounds to 255: the layer takes the way through a layer image and
    // still has to come out opaque.
    layer->fAlpha.value = 0.999f;
    EXPECT_TRUE(bench.Render(layer));
    EXPECT_EQ(bench.Pixel(110, 110)[kAlpha], 255);
}

TEST(LayerRender, ALayerImageThatCannotBeAllocatedRendersStraightIntoTheOutput)
{
    RenderBench bench(64, 48, 8);
    bench.settings.fAntialias = false;
    RectLayer* layer = AddRect(bench, 0, 0, 4, 4);
    // The channels are keyed at frame 0 instead of being written through their current value, as
    // in the other tests that move the document's frame afterwards.
    layer->fAlpha.SetValue(0, 0.5f);
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 2);
    bench.doc.SetCurFrame(5);
    // A raster too large for any image: the layer image and every motion-blur sample fail.
    XGraphics huge;
    // Only the stated size becomes huge; the pixels are still those of the bench's small buffer.
    // The allocation therefore has to fail before anything is drawn at that size. At 4 bytes a
    // pixel, 40000 x 40000 would take 6.4 GB.
    huge.fTarget = bench.buffer.buffer;
    huge.fTarget.width = 40000;
    huge.fTarget.height = 40000;
    EXPECT_FALSE(layer->BeginRender(
        &bench.doc, &huge, &bench.buffer.buffer, &bench.scratch.buffer, &bench.layerImage, &bench.settings));
    // The samples give up before their item is rendered, instead of drawing into an image they did
    // not get.
    EXPECT_TRUE(layer->calls.empty());
    EXPECT_EQ(bench.layerImage.buffer.pixels, nullptr);
    // A failed sample must still put back the frame and the flag, or the layer's own items would
    // be drawn at the sample's frame.
    EXPECT_EQ(bench.doc.CurFrame(), 5);
    EXPECT_FALSE(layer->fInMotionBlurPass);
}

TEST(LayerRender, TheShadowFallsByItsAngleAndOffsetInFrameHeights)
{
    // Angle 0 and offset 0.1 at a 480-pixel frame: 48 pixels to the right, with or without
    // scale compensation (the layer is at scale 1).
    for (const bool compensate : { true, false }) {
        SCOPED_TRACE(compensate ? "scale compensation" : "zoom");
        RenderBench bench(kFrame, kFrame);
        RectLayer* layer = AddRect(bench, 100, 200, 150, 250);
        layer->fScaleCompensation = compensate;
        layer->fLayerShadow.value = true;
        layer->fShadowAngle.value = 0;
        layer->fShadowOffset.value = 0.1f;
        // Blur, expansion and noise are zero so that the shadow is an exact copy of the rectangle
        // with hard edges, which lets the checks below name its first and last columns.
        layer->fShadowBlur.value = 0;
        layer->fShadowExpansion.value = 0;
        layer->fShadowNoiseAmp.value = 0;
        layer->fShadowColor.value = rgb_color { 255, 0, 0, 255 };
        EXPECT_TRUE(bench.Render(layer));
        // The layer covers x 100..149 and its shadow 148..197. Column 149 belongs to both, and
        // white there shows that the shadow lies underneath; the red shadow has no blue.
        EXPECT_EQ(bench.Pixel(149, 225)[kBlue], 255) << "the layer stands on its shadow";
        // 150 is the first column past the layer, 197 the last of the shadow (149 + 48).
        for (const int32_t x : { 150, 197 }) {
            const uint8_t* p = bench.Pixel(x, 225);
            EXPECT_EQ(p[kRed], 255) << x;
            EXPECT_EQ(p[kBlue], 0) << x;
            EXPECT_EQ(p[kAlpha], 255) << x;
        }
        // One column past the shadow and one before the layer: the shadow is moved, not stretched
        // or spread.
        EXPECT_EQ(bench.Pixel(198, 225)[kAlpha], 0);
        EXPECT_EQ(bench.Pixel(99, 225)[kAlpha], 0);
    }
}

TEST(LayerRender, ASeeThroughColouredShadowKeepsItsColour)
{
    RenderBench bench(kFrame, kFrame);
    RectLayer* layer = AddRect(bench, 100, 200, 150, 250);
    layer->fLayerShadow.value = true;
    // A quarter turn points up, towards smaller y. With 0.2 * 480 = 96 pixels the shadow covers y
    // 104..153, clear of the layer at 200..249, so row 120 shows the shadow alone.
    layer->fShadowAngle.value = float(M_PI / 2);
    layer->fShadowOffset.value = 0.2f;
    layer->fShadowBlur.value = 0;
    layer->fShadowExpansion.value = 0;
    layer->fShadowNoiseAmp.value = 0;
    layer->fShadowColor.value = rgb_color { 100, 40, 0, 128 };
    RenderIntoLayerImage(bench, layer);
    // 96 pixels up, in the straight-alpha layer image the pass leaves.
    const uint8_t* p = RasterPixel(bench.layerImage.buffer, 125, 120);
    EXPECT_EQ(p[kAlpha], 128);
    // Straight alpha keeps the full 100. A colour left premultiplied would be about 50 (100 * 128
    // / 255), far outside the tolerance.
    EXPECT_NEAR(p[kRed], 100, 2);
    EXPECT_NEAR(p[kGreen], 40, 2);
}

TEST(LayerRender, ShadingContractionBelowHalfAPixelDoesNothing)
{
    // The shading copy is shifted 10 pixels left (angle 0 points the light from the right) over
    // a layer at x 100..149: it covers 100..139, or 100..144 when dilated by 5 pixels.
    struct Case {
        float contraction;
        int32_t shadedUpTo;
    } cases[] = { { -0.01f, 144 }, { 0.001f, 139 }, { 0, 139 }, { 0.01f, 134 } };
    // The contraction is rounded to whole pixels: 0.01 * 480 = 4.8 becomes 5 and moves the edge
    // from 139 to 134, while 0.001 * 480 = 0.48 becomes 0 and leaves it. A negative value dilates,
    // hence 144.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contraction);
        RenderBench bench(kFrame, kFrame);
        RectLayer* layer = AddRect(bench, 100, 200, 150, 250);
        layer->fLayerShading.value = true;
        layer->fShadingAngle.value = 0;
        // 0.02 * 480 = 9.6, rounded to the 10 pixels of the shift.
        layer->fShadingOffset.value = 0.02f;
        layer->fShadingBlur.value = 0;
        layer->fShadingContraction.value = c.contraction;
        layer->fShadingNoiseAmp.value = 0;
        layer->fShadingColor.value = rgb_color { 0, 0, 255, 255 };
        EXPECT_TRUE(bench.Render(layer));
        // Blue shading over a white layer: red is 0 where the shading covers and 255 in the very
        // next column, so the edge is pinned to one pixel. The shifted copy also reaches x 95,
        // outside the layer, where nothing may appear.
        EXPECT_EQ(bench.Pixel(c.shadedUpTo, 225)[kRed], 0);
        EXPECT_EQ(bench.Pixel(c.shadedUpTo + 1, 225)[kRed], 255);
        // Only where the layer already is.
        EXPECT_EQ(bench.Pixel(95, 225)[kAlpha], 0);
    }
}

TEST(LayerRender, DepthOfFieldBlurGrowsOutsideTheFocusRange)
{
    RenderBench bench(64, 48, 8);
    VornDoc& doc = bench.doc;
    doc.fDepthOfField = true;
    // A focus at 10 with a range of 4 keeps distances 8 to 12 sharp, both ends included.
    ASSERT_TRUE(doc.SetFocus(10, 4));
    // This is B in the rows below. Distance 5 gives 0.2 * 0.375 = 0.075 and 15 gives 0.2 * 3 / 48
    // = 0.0125; from 60 on the blur stays at 0.2, so 500 gives no more.
    doc.fMaxBlur = 0.2f;
    // With the camera at the origin, a layer at z = -distance stands that far in front of it.
    doc.fCameraTrack.SetValue(0, QV_Vector3 { 0, 0, 0 });
    doc.SetCurFrame(0);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);

    struct Case {
        float distance;
        float expected;
    } cases[] = {
        { 5, 0.2f * 0.375f }, // B (1 - 5/8)
        { 8, 0 },
        { 10, 0 },
        { 12, 0 },
        { 15, 0.2f * 3 / 48 }, // B (15 - 12) / 48
        { 60, 0.2f },
        { 500, 0.2f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        layer->fTranslation.SetValue(0, QV_Vector3 { 0, 0, -c.distance });
        layer->SetCurFrame(0);
        EXPECT_NEAR(DepthOfFieldAmount(layer, &doc), c.expected, 1e-5f);
        bench.layerImage.Free();
        // Depth blur is the one effect this layer has, so it gets a layer image exactly when the
        // amount is above zero. The image of the row before was freed first.
        EXPECT_EQ(bench.Begin(layer), c.expected > 0);
    }

    // Back to distance 5, where the amount is 0.075, so that each zero below comes from the switch
    // being tested. Each switch is put back before the next one is set.
    layer->fTranslation.SetValue(0, QV_Vector3 { 0, 0, -5 });
    layer->SetCurFrame(0);
    layer->fImmuneToDof = true;
    EXPECT_EQ(DepthOfFieldAmount(layer, &doc), 0);
    layer->fImmuneToDof = false;
    layer->fImmuneToCamera = true;
    EXPECT_EQ(DepthOfFieldAmount(layer, &doc), 0);
    layer->fImmuneToCamera = false;
    doc.fDepthOfField = false;
    EXPECT_EQ(DepthOfFieldAmount(layer, &doc), 0);
    doc.fDepthOfField = true;
    // Only vector, image and 3D layers are blurred by depth.
    RectLayer* base = AddRect(bench, 0, 0, 1, 1);
    // The same distance of 5 with depth of field on again: the zero comes from the layer's class,
    // which derives straight from VornLayer.
    base->fTranslation.SetValue(0, QV_Vector3 { 0, 0, -5 });
    base->SetCurFrame(0);
    EXPECT_EQ(DepthOfFieldAmount(base, &doc), 0);
}

TEST(LayerRender, MotionBlurSamplesEarlierFramesAndReturnsToTheFrame)
{
    struct Case {
        const char* name;
        int32_t timingOffset;
        bool renderOnly;
    } cases[] = { { "plain", 0, false }, { "timing offset", 3, false }, { "render only", 0, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderBench bench(kFrame, kFrame);
        RectLayer* layer = AddRect(bench, 100, 100, 104, 104);
        // Ten pixels a frame is more than the rectangle's width of 4, so neighbouring samples
        // never overlap and each alpha can be read alone.
        layer->step = 10;
        layer->SetTimingOffset(c.timingOffset);
        layer->SetRenderOnly(c.renderOnly);
        layer->fMotionBlur.SetValue(0, true);
        layer->fMotionBlurFrames.SetValue(0, 2);
        layer->fMotionBlurSkip.SetValue(0, 1);
        layer->fMotionBlurRadius.SetValue(0, 0);
        layer->fMotionBlurAlphaStart.SetValue(0, 0.8f);
        layer->fMotionBlurAlphaEnd.SetValue(0, 0.2f);
        bench.doc.SetCurFrame(10);
        // Taken before the render to compare with afterwards. With a timing offset the layer's
        // frame is not the document's, so both have to be restored separately.
        const int32_t layerFrame = layer->LayerFrameOf(10);

        // Motion blur alone asks for no layer image: the samples go into the output within
        // BeginRender. Two calls, at frames 10 - 2 and 10 - 1, are the samples; the layer's own
        // item is the caller's to render and is not among them.
        EXPECT_FALSE(bench.Begin(layer));
        ASSERT_EQ(layer->calls.size(), 2u);
        EXPECT_EQ(layer->calls[0].docFrame, 8);
        EXPECT_EQ(layer->calls[0].layerFrame, layer->LayerFrameOf(8));
        EXPECT_EQ(layer->calls[1].docFrame, 9);
        EXPECT_EQ(layer->calls[1].layerFrame, layer->LayerFrameOf(9));
        // Oldest sample faintest, each drawn where the layer stood at its frame.
        const int32_t x8 = 100 + 10 * layer->LayerFrameOf(8), x9 = 100 + 10 * layer->LayerFrameOf(9);
        // The start alpha belongs to the newest sample and the end alpha to the oldest: 0.2 * 255
        // = 51 at frame 8, 0.8 * 255 = 204 at frame 9.
        EXPECT_EQ(bench.Pixel(x8 + 1, 101)[kAlpha], 51);
        EXPECT_EQ(bench.Pixel(x9 + 1, 101)[kAlpha], 204);

        EXPECT_EQ(bench.doc.CurFrame(), 10);
        EXPECT_EQ(layer->CurFrame(), layerFrame);
        EXPECT_FALSE(layer->fInMotionBlurPass);
        // The job takes no layer image after an answer of false, so the samples may leave none
        // behind.
        EXPECT_EQ(bench.layerImage.buffer.pixels, nullptr);
    }
}

TEST(LayerRender, MotionBlurSamplesLandInAFrameSizedOutputWithoutTheMargin)
{
    RenderBench bench(kFrame, kFrame);
    // An output of exactly the frame's size, while the graphics context still draws into a raster
    // with the margin around it.
    QV_BaseImage frame;
    ASSERT_EQ(frame.Allocate(kFrame, kFrame, 32), 0);
    RenderBench::Clear(frame.buffer);
    RectLayer* layer = AddRect(bench, 100, 100, 104, 104);
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 1);
    layer->fMotionBlurSkip.SetValue(0, 1);
    layer->fMotionBlurAlphaStart.SetValue(0, 1);
    layer->fMotionBlurRadius.SetValue(0, 0);
    bench.doc.SetCurFrame(5);
    // Called directly, because the bench's Begin would pass its own buffer with the margin as the
    // output.
    layer->BeginRender(&bench.doc, &bench.graphics, &frame.buffer, &bench.scratch.buffer, &bench.layerImage,
        &bench.settings);
    // The rectangle's left edge at 100 in the raster is at 100 - 64 = 36 in the frame, and 35 is
    // still empty. The single sample uses the start alpha of 1, hence 255.
    EXPECT_EQ(RasterPixel(frame.buffer, 100 - kMargin, 100 - kMargin)[kAlpha], 255);
    EXPECT_EQ(RasterPixel(frame.buffer, 99 - kMargin, 100 - kMargin)[kAlpha], 0);
}

TEST(LayerRender, MotionBlurAtTheFirstFrameSkipsEverySample)
{
    RenderBench bench(64, 48, 8);
    RectLayer* layer = AddRect(bench, 0, 0, 4, 4);
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 3);
    layer->fMotionBlurSkip.SetValue(0, 1);
    bench.doc.SetCurFrame(1);
    // Three samples back from frame 1 would stand at 0, -1 and -2. None is drawn, frame 0
    // included, and the document stays where it was.
    EXPECT_FALSE(bench.Begin(layer));
    EXPECT_TRUE(layer->calls.empty());
    EXPECT_EQ(bench.doc.CurFrame(), 1);

    // Frame 3 with skip 1: only the samples at 1 and 2 remain (t = 0 is left out).
    bench.doc.SetCurFrame(3);
    bench.Begin(layer);
    ASSERT_EQ(layer->calls.size(), 2u);
    EXPECT_EQ(layer->calls[0].docFrame, 1);
    EXPECT_EQ(layer->calls[1].docFrame, 2);
}

TEST(LayerRender, EffectValuesFarOutOfRangeStayHarmless)
{
    // Documents may hold any float in the effect channels.
    RenderBench bench(64, 48, 8);
    RectLayer* layer = AddRect(bench, 10, 10, 20, 20);
    layer->fLayerShadow.SetValue(0, true);
    // A float such as 1e30 has no int32_t value, and converting it is undefined in C++, so the
    // passes have to limit lengths before they turn them into pixels. Both signs are tried, as
    // expansion and contraction work either way.
    layer->fShadowOffset.SetValue(0, 1e30f);
    layer->fShadowExpansion.SetValue(0, -1e30f);
    layer->fShadowBlur.SetValue(0, 1e30f);
    layer->fLayerShading.SetValue(0, true);
    layer->fShadingContraction.SetValue(0, -1e30f);
    // NaN compares false with everything, so a limit built from plain comparisons can let it
    // through; it needs a case of its own.
    layer->fShadingOffset.SetValue(0, std::nanf(""));
    layer->fBlur.SetValue(0, 1e30f);
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 1e9f);
    layer->fMotionBlurSkip.SetValue(0, 1);
    layer->fMotionBlurRadius.SetValue(0, 1e30f);
    bench.doc.SetCurFrame(3);
    // The pixels are not compared, since no sensible picture is defined for such values. What
    // counts is that the passes finish, render the expected items and restore the frame.
    EXPECT_TRUE(bench.Render(layer));
    // Only the samples at frames 1 and 2 exist, then the layer's own item.
    EXPECT_EQ(layer->calls.size(), 3u);
    EXPECT_EQ(bench.doc.CurFrame(), 3);
}

TEST(LayerRender, AHugeFrameCountWithoutSkipRendersOnlyTheNewestSamples)
{
    // A skip of 0 puts every sample at the current frame: nothing bounds them by the document.
    RenderBench bench(64, 48, 8);
    RectLayer* layer = AddRect(bench, 10, 10, 20, 20);
    layer->fMotionBlur.SetValue(0, true);
    layer->fMotionBlurFrames.SetValue(0, 1e9f);
    layer->fMotionBlurSkip.SetValue(0, 0);
    layer->fMotionBlurRadius.SetValue(0, 0);
    bench.doc.SetCurFrame(3);
    bench.Begin(layer);
    // The limit is a count of the pass's own, 256 samples. With a skip of 1, as in the test
    // before, the start of the document already ends the series.
    EXPECT_EQ(layer->calls.size(), 256u);
    EXPECT_EQ(bench.doc.CurFrame(), 3);
}

TEST(LayerRender, ATopLevelLayerInALayeredFileKeepsItsAlpha)
{
    for (const bool nested : { false, true }) {
        SCOPED_TRACE(nested ? "sub-layer" : "top level");
        RenderBench bench(kFrame, kFrame);
        bench.settings.fPSDWriter = &LayeredWriter();
        // Made here and not through AddRect, which would put the layer at the document's top level
        // in both cases.
        RectLayer* layer = new RectLayer(100, 100, 120, 120);
        GroupLayer* group = nullptr;
        if (nested) {
            group = new GroupLayer;
            bench.doc.AddLayer(group);
            group->AddLayer(layer);
        } else {
            bench.doc.AddLayer(layer);
        }
        layer->fAlpha.value = 0.5f;
        RenderIntoLayerImage(bench, layer);
        // For a layered file a top-level layer's opacity is left out of its pixels, which stay at
        // 255. A sub-layer's is applied as usual: 0.5 * 255 = 127.5, rounded to 128.
        EXPECT_EQ(RasterPixel(bench.layerImage.buffer, 110, 110)[kAlpha], nested ? 128 : 255);
    }
}

TEST(LayerRender, BlurSpreadsByFrameHeights)
{
    RenderBench bench(kFrame, kFrame);
    RectLayer* layer = AddRect(bench, 100, 100, 140, 140);
    // 0.05 * 480 is 24 pixels. The centre lies 20 pixels inside the border and must still be
    // opaque, while x 40 is 60 pixels outside it and must stay empty.
    layer->fBlur.value = 0.05f;
    EXPECT_TRUE(bench.Render(layer));
    // Soft edges on both sides of the border, nothing far away.
    EXPECT_GT(bench.Pixel(98, 120)[kAlpha], 0);
    EXPECT_LT(bench.Pixel(101, 120)[kAlpha], 255);
    EXPECT_EQ(bench.Pixel(120, 120)[kAlpha], 255);
    EXPECT_EQ(bench.Pixel(40, 120)[kAlpha], 0);
}

TEST(LayerRender, AutoShadingDarkensNearTheEdgesOnly)
{
    RenderBench bench(kFrame, kFrame);
    RectLayer* layer = AddRect(bench, 100, 100, 200, 200);
    // 0.02 * 480 is just under 10 pixels: column 101 lies within that reach of the border, the
    // middle 50 pixels away from it. The shading changes colour alone, so the alpha at the edge
    // stays 255.
    layer->fAmbientOcclusion.value = 0.02f;
    EXPECT_TRUE(bench.Render(layer));
    const uint8_t* edge = bench.Pixel(101, 150);
    const uint8_t* middle = bench.Pixel(150, 150);
    EXPECT_LT(edge[kRed], 200);
    EXPECT_EQ(edge[kRed], edge[kBlue]) << "grey";
    EXPECT_EQ(edge[kAlpha], 255);
    EXPECT_EQ(middle[kRed], 255);
}

TEST(LayerRender, TheHsvImageShiftsColoursAndAMissingOneChangesNothing)
{
    // A folder of its own: runs of the suite side by side must not share the picture.
    const ScratchFolder folder;
    const std::string path = folder.File("layer_render_hsv_test.png");
    {
        // Hue and saturation unchanged, lightness down by 64.
        QV_BaseImage modulation;
        // All four pixels are alike, so the result does not depend on how the picture is fitted to
        // the frame.
        ASSERT_EQ(modulation.Allocate(2, 2, 32), 0);
        for (int32_t y = 0; y < 2; y++) {
            for (int32_t x = 0; x < 2; x++) {
                uint8_t* p = RasterPixel(modulation.buffer, x, y);
                p[kRed] = 128;
                p[kGreen] = 128;
                p[kBlue] = 64;
                p[kAlpha] = 255;
            }
        }
        // The writer is picked by its index among the registered formats, so the registry has to
        // be set up before saving.
        ImageFormatRegistry::Init();
        ASSERT_EQ(SaveImageFile(modulation, path.c_str(), PngWriterIndex), 0);
    }
    // A name without a folder is looked up beside the document, not in the working folder.
    const struct {
        const char* name;
        std::string hsv;
        bool present;
    } cases[] = { { "image", path, true }, { "beside the document", "layer_render_hsv_test.png", true },
        { "missing image", "/nonexistent/hsv.png", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool present = c.present;
        RenderBench bench(kFrame, kFrame);
        // The document itself need not exist on disk; its path supplies the folder in which the
        // bare name is looked up.
        bench.doc.SetPath(folder.File("scene.celv").c_str());
        RectLayer* layer = AddRect(bench, 100, 100, 120, 120, { 255, 255, 255, 255 });
        // Setting the name succeeds even for a missing picture. That it is missing shows at the
        // render, where the layer is then treated as if it had no HSV image and gets no layer
        // image.
        ASSERT_TRUE(layer->SetHsvImage(c.hsv.c_str()));
        EXPECT_EQ(bench.Render(layer), present);
        const uint8_t* p = bench.Pixel(110, 110);
        if (present) {
            EXPECT_LT(p[kRed], 255);
            // White has no saturation, so lowering its lightness gives a grey with equal channels.
            EXPECT_EQ(p[kRed], p[kGreen]);
        } else {
            EXPECT_EQ(p[kRed], 255);
        }
        EXPECT_EQ(p[kAlpha], 255);
    }
    std::remove(path.c_str());
}

TEST(LayerRender, FlatAndStaticLayersHaveNoTiltShearOrTiltedCamera)
{
    // The setter gets the document, the parent group and the layer, because a tilt in any of the
    // three can make the layer other than flat.
    struct Case {
        const char* name;
        void (*set)(VornDoc&, GroupLayer&, VornLayer&);
        bool expected;
    } cases[] = {
        { "plain", [](VornDoc&, GroupLayer&, VornLayer&) {}, true },
        { "turned about z", [](VornDoc&, GroupLayer&, VornLayer& l) { l.fRotationZ.SetValue(5, 1.0f); },
            true },
        { "rotation x at 0", [](VornDoc&, GroupLayer&, VornLayer& l) { l.fRotationX.SetValue(0, 0.1f); },
            false },
        { "rotation y keyed", [](VornDoc&, GroupLayer&, VornLayer& l) { l.fRotationY.SetValue(7, 0.0f); },
            false },
        { "shear",
            [](VornDoc&, GroupLayer&, VornLayer& l) {
                l.fShear.SetValue(0, QV_Vector3 { 0, 0, 0.5f });
            },
            false },
        { "tilted parent", [](VornDoc&, GroupLayer& g, VornLayer&) { g.fRotationX.SetValue(0, 0.2f); },
            false },
        { "camera pan in 3D",
            [](VornDoc& d, GroupLayer&, VornLayer&) {
                // A camera pan counts only while the document allows 3D; the next row sets the
                // same pan without it and stays flat.
                d.fAllow3D = true;
                d.fCameraPanTilt.SetValue(0, QV_Vector2 { 0.1f, 0 });
            },
            false },
        { "camera pan without 3D",
            [](VornDoc& d, GroupLayer&, VornLayer&) {
                d.fAllow3D = false;
                d.fCameraPanTilt.SetValue(0, QV_Vector2 { 0.1f, 0 });
            },
            true },
    };
    // A key is enough to fail: rotation y is keyed with the value 0 at frame 7 and the answer is
    // still false. A turn about z stays in the plane and is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornDoc doc;
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        VornLayer* layer = new VornLayer;
        // The layer sits inside a group so that a tilt of the parent can reach it.
        group->AddLayer(layer);
        c.set(doc, *group, *layer);
        EXPECT_EQ(layer->IsFlatAndStatic(), c.expected);
    }
}
