// The particle layer in the editor view and in final renders: every particle draws its template
// at its own place and template frame.

#include <cmath>
#include <new>

#include "bonelayer.h"
#include "composite_modes.h"
#include "layer_effects.h"
#include "meshlayer_draw_colors.h"
#include "particle_work.h"
#include "particlelayer.h"
#include "pushed_transform.h"
#include "raster_alpha.h"
#include "render_settings.h"
#include "sublayer_render.h"
#include "swf_losses.h"
#include "vorndoc.h"
#include "xgraphics.h"

// The angle is measured from the template's +y axis: a velocity of (0, 1) gives 0 and (1, 0) gives
// minus a quarter turn, so a template drawn pointing up faces the way its particle moves. A
// particle without a template has no origin shift.
QV_Matrix ParticleLayer::Placement(const ParticleState& p) const
{
    const float angle = fOrient ? std::atan2(-p.fVelocity.x, p.fVelocity.y) : 0.0f;
    const QV_Vector2 o = p.fTemplate ? p.fTemplate->Origin() : QV_Vector2();
    // Composing puts each new transform in front: the origin shift applies first.
    QV_Matrix m;
    m.Translate(p.fPos.x, p.fPos.y, p.fPos.z);
    m.Rotate(Z_AXIS, angle);
    m.Translate(-o.x, -o.y, 0.0f);
    return m;
}

// Brings the shared template to this particle's frame just before it is drawn or rendered. The
// template holds one state at a time, so the result stands only until the next particle showing
// the same template is evaluated. The caller must have checked that fTemplate is set.
void ParticleLayer::EvaluateTemplate(ParticleState& p, int32_t startFrame)
{
    VornLayer* layer = p.fTemplate;
    M_Skeleton* skeleton = nullptr;
    if (layer->IsBoneType())
        skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
    // The template stands one frame before the particle's and takes the particle's own dynamics,
    // so that the step to the particle's frame is a single forward step from its own state.
    if (skeleton && p.fTemplateFrame > 0) {
        layer->SetCurFrame(p.fTemplateFrame - 1);
        // With startFrame 1, template frame 1 steps from 0 to 1 without the saved state, while
        // frame 2 goes to 1, restores, and then steps to 2. Restoring before the move to the
        // earlier frame would let that move change the restored state.
        if (p.fTemplateFrame > startFrame)
            skeleton->RestoreDynamicsState(p.fDynamics.get());
    }
    // Set before the final frame change, so that the template already has this particle's place
    // when it takes the step.
    layer->fParticleMatrix = Placement(p);
    layer->SetCurFrame(p.fTemplateFrame);
    if (!skeleton)
        return;
    if (!p.fDynamics)
        p.fDynamics.reset(new (std::nothrow) QV_MemStream);
    // Saved after the step, so that the particle's next evaluation continues from here whatever
    // other particles do with the skeleton in between.
    skeleton->SaveDynamicsState(p.fDynamics.get());
}

bool ParticleLayer::ParticleDrawn(const ParticleState& p, bool atFrameZero, bool previewOnly, int32_t mode,
    VornLayer* currentLayer)
{
    // At document frame 0 particles that are not active show too; at other frames only active ones
    // do.
    if (!p.fTemplate || (!p.fActive && !atFrameZero) || (previewOnly && !p.fPreview))
        return false;
    // Visibility is read at the particle's own template frame, so particles sharing one template
    // can differ in whether they show.
    return ShownInPass(p.fTemplate, mode, p.fTemplate == currentLayer)
        && p.fTemplate->fVisibility.GetValue(p.fTemplateFrame);
}

// Pushes nothing itself despite its name: the inverse is multiplied into the current transform,
// and the caller's PushedTransform has to take it off again. Graphics may be null, as RenderItem
// also passes the settings' preview graphics.
void ParticleLayer::PushFreeFloating(XGraphics* graphics, VornDoc* doc)
{
    if (!graphics || !fFreeFloating)
        return;
    QV_Matrix inverse;
    GetFullTransform(DocumentFrame(), inverse, doc);
    inverse.Invert();
    graphics->ApplyMatrix(inverse);
}

// Finds the direct sub-layer that is currentLayer or holds it at some depth. The result is null
// when currentLayer is null or lies outside this layer.
VornLayer* ParticleLayer::EditedSubLayer(VornLayer* currentLayer)
{
    for (int32_t i = 0; currentLayer && i < fLayers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        if (layer == currentLayer || layer->ContainsLayer(currentLayer))
            return layer;
    }
    return nullptr;
}

void ParticleLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame)
{
    if (!graphics)
        return;
    const ParticleWork::OutermostDraw outermost(this);
    UpdateToDocFrame(doc);
    if (doc)
        fFps = doc->Fps();
    // drawMode is the caller's variable: it may change below for the templates' sake and is put
    // back at the end.
    const int32_t incoming = drawMode;
    if (drawMode == DRAW_ONION_CURRENT && currentLayer == this)
        drawMode = DRAW_ONION;
    RunLayerScript();
    if (drawMode == DRAW_SWF)
        SaySwfLosses(*this, doc, graphics);
    PushedTransform layerTransform(graphics);
    QV_Matrix transform;
    GetLayerTransform(DocumentFrame(), transform, doc);
    graphics->ApplyMatrix(transform);

    if (drawMode == DRAW_EDIT) {
        DrawEditPass(doc, graphics, scratch, drawMode, currentLayer, settings, frame, false);
    } else if (VornLayer* edited = EditedSubLayer(currentLayer)) {
        // A template being edited shows alone and unplaced.
        edited->SetCurFrame(DocumentFrame());
        // Clears the placement that the last particle evaluated with this template left behind.
        edited->fParticleMatrix.Identity();
        DrawSubLayer(edited, doc, graphics, scratch, drawMode, currentLayer, settings, frame);
    } else if (!ParticleWork::Nested() || ParticleWork::Take(fNumParticles + ParticleWork::LevelCost(this))) {
        PushFreeFloating(graphics, doc);
        // Drawing swings each particle's own template dynamics: a later seeding must start anew.
        fSeedFresh = false;
        const bool atFrameZero = DocumentFrame() == 0;
        // Stacking follows the order of the array, as each particle is drawn over the ones before
        // it.
        for (int32_t i = 0; i < fNumParticles; i++) {
            ParticleState& p = fParticles[i];
            if (!ParticleDrawn(p, atFrameZero, true, drawMode, currentLayer))
                continue;
            // Asked before InTemplate is made, so the particles of an outermost layer are free and
            // only nested ones pay. At 256 steps each, an undivided budget of 20,000,000 covers at
            // most 78,125 nested drawings. A refusal means the budget is spent, so the loop ends.
            if (!ParticleWork::Take(ParticleWork::kDrawCost))
                break;
            const ParticleWork::InTemplate inside;
            PushedTransform placed(graphics);
            if (fFreeFloating)
                graphics->ApplyMatrix(p.fEmitterTransform);
            // Comes after the emitter transform, so the particle's position is taken in the space
            // of the emitter as it stood for that particle.
            graphics->ApplyMatrix(Placement(p));
            EvaluateTemplate(p, doc ? doc->StartFrame() : 1);
            p.fTemplate->Draw(doc, graphics, scratch, drawMode, currentLayer, settings, frame);
        }
    }

    layerTransform.Restore();
    drawMode = incoming;
}

void ParticleLayer::DrawEditOverlays(VornDoc* doc, XGraphics* graphics)
{
    const float hx = fSourceShape.x * 0.5f;
    const float hy = fSourceShape.y * 0.5f;
    // Four cubic quarters, each a mirror image of the one before it.
    static const float kSigns[4][2] = { { 1, 1 }, { -1, 1 }, { -1, -1 }, { 1, -1 } };
    graphics->SetColorStruct(EditorColObj());
    for (const auto& sign : kSigns) {
        const float sx = sign[0] * hx, sy = sign[1] * hy;
        // Each quarter runs from the ellipse's side to its top or bottom. The factor 9/16 = 0.5625
        // is close to the 0.5523 commonly used to approximate a circle with cubics; a width of 0.1
        // puts the inner control point at 0.028125.
        const QV_Vector2 quarter[4] = { { -sx, 0.0f }, { -sx, sy * 9.0f / 16.0f }, { -sx * 9.0f / 16.0f, sy },
            { 0.0f, sy } };
        graphics->DrawCurve(quarter);
    }
    const bool smoothing = graphics->fSmoothing;
    GroupLayer::DrawEditOverlays(doc, graphics);
    graphics->SetSmoothing(smoothing);
}

// The whole layer is one item whatever its particle count, which is why RenderItem ignores its
// item index.
int32_t ParticleLayer::CountRenderItems()
{
    return 1;
}

void ParticleLayer::RenderParticle(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target,
    QV_PixelBuffer* scratch, ParticleState& p, RenderSettings* settings)
{
    VornLayer* layer = p.fTemplate;
    EvaluateTemplate(p, 1);
    QV_BaseImage image;
    // When the template gets an image of its own, its items render into that and are composited
    // onto the target at the end; otherwise they go straight to the target.
    const bool ownImage = layer->BeginRender(doc, graphics, target, scratch, &image, settings);
    const bool useImage = image.buffer.pixels != nullptr;
    QV_PixelBuffer* const itemTarget = useImage ? &image.buffer : target;

    QV_Matrix placement;
    if (fFreeFloating)
        placement = p.fEmitterTransform;
    placement.Multiply(Placement(p));
    XGraphics* const preview = settings->fPreviewGraphics;
    // The preview is detached while items render into the separate image, and is put back before
    // the early return below, so both paths leave the settings as they found them.
    if (useImage)
        settings->fPreviewGraphics = nullptr;
    {
        PushedTransform pushed(graphics, placement);
        PushedTransform previewPushed(useImage ? nullptr : preview, placement);
        RenderAllItems(layer, doc, graphics, itemTarget, scratch, settings);
    }
    settings->fPreviewGraphics = preview;
    if (!useImage)
        return;
    FinishSubLayer(layer, ownImage, doc, graphics, target, image, scratch, settings);
    CompositeSubLayer(layer, image, target, settings);
}

void ParticleLayer::RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer* scratch,
    int32_t, RenderSettings* settings)
{
    const ParticleWork::OutermostDraw outermost(this);
    UpdateToDocFrame(doc);
    if (doc)
        fFps = doc->Fps();
    if (!target || !settings)
        return;
    // A nested layer pays for looking through its particles before any is rendered: 100 particles
    // take 100 steps plus the level cost. If that does not fit, nothing is rendered.
    if (ParticleWork::Nested() && !ParticleWork::Take(fNumParticles + ParticleWork::LevelCost(this)))
        return;
    QV_Matrix transform;
    GetLayerTransform(DocumentFrame(), transform, doc);
    PushedTransform pushed(graphics, transform);
    PushedTransform previewPushed(settings->fPreviewGraphics, transform);
    // Must follow the pushes above: they restore both graphics on return, including the inverse
    // applied here.
    PushFreeFloating(graphics, doc);
    PushFreeFloating(settings->fPreviewGraphics, doc);
    fSeedFresh = false;
    for (int32_t i = 0; i < fNumParticles; i++) {
        ParticleState& p = fParticles[i];
        // Unlike Draw, particles that are not active are left out even at frame 0, and the preview
        // subset applies only when the settings ask for reduced particles.
        if (!p.fTemplate || !p.fActive || (settings->fReducedParticles && !p.fPreview))
            continue;
        VornLayer* layer = p.fTemplate;
        // Hidden templates are passed over before the budget is asked, so they cost no drawing
        // steps.
        if (!layer->fVisible || LeftOutOfOutput(layer) || !layer->fVisibility.GetValue(p.fTemplateFrame))
            continue;
        if (!ParticleWork::Take(ParticleWork::kDrawCost))
            break;
        const ParticleWork::InTemplate inside;
        RenderParticle(doc, graphics, target, scratch, p, settings);
    }
}
