// What Layer Settings shows of its layer, how it checks and links its widgets, the file
// choosers, and what OK writes back (one undo level, keys only where something changed).
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "audio_limits.h"
#include "audiolayer.h"
#include "bonelayer.h"
#include "command_ids.h"
#include "dialog_ids.h"
#include "effect_limits.h"
#include "field_ranges.h"
#include "file_kinds.h"
#include "grouplayer.h"
#include "image_format_registry.h"
#include "imagelayer.h"
#include "layer_dlog.h"
#include "layer_script_trust.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "qv_angle_widget.h"
#include "qv_app.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_dynamic_text.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_sound_clip.h"
#include "qv_tab_view.h"
#include "qv_text_control.h"
#include "switchlayer.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "widget_rounding.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Turns a value held as a fraction into the whole number a field shows. With the document height a
// length becomes pixels, so 0.05 at height 720 gives 36; with 100 an opacity becomes a percentage,
// so 0.5 gives 50. The store methods divide by the same factor to get back.
int32_t Pixels(float value, float height)
{
    return RoundHalfAway(double(value) * height);
}

// Angles are held in radians but compared in whole degrees, so a difference too small to change
// the rounded degree does not count as an edit. Pi / 4 gives 45.
int32_t WholeDegrees(float radians)
{
    return RoundHalfAway(double(radians) * 180.0 / kPi);
}

// Alpha takes part in the comparison, so a change of transparency alone counts as a new color.
bool SameColor(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Out of range: the nearest allowed value goes into the field and the check fails.
bool ClampField(QV_TextControl* field, int32_t lo, int32_t hi)
{
    // A null field passes, so callers need not ask first whether the field was built.
    if (!field)
        return true;
    const int32_t value = field->IntValue();
    if (value >= lo && value <= hi)
        return true;
    // The corrected number stays in the field for the user to see while the check still fails: 300
    // typed where 0 to 256 is allowed becomes 256 and returns false.
    field->SetValue(std::clamp(value, lo, hi));
    return false;
}

// A button that was not built counts as not checked.
bool Checked(QV_RadioButton* radio)
{
    return radio && radio->Value();
}

void Enable(QV_View* view, bool on)
{
    if (view)
        view->Enable(on);
}

// The masking modes in the order of the dialog's radio buttons; 3 is never offered.
constexpr int32_t kMaskModes[6] = { MM_MASKED, MM_NOTMASKED, MM_ADD_MASK, MM_ADD_MASK_INVIS, MM_SUB_MASK_INVIS,
    MM_CLEAR_ADD_MASK };

} // namespace

// ---- Loading ----

void LayerDlog::ExchangeData(bool apply)
{
    if (!fLayer || !fDocument)
        return;
    // The same function serves both directions: without apply the layer fills the widgets, with
    // apply the widgets are written to the layer.
    if (!apply) {
        // LoadKindPages has to stay last. It ends by recording the texts of the number fields, and
        // that record also covers fields filled by LoadGeneral and LoadEffects. A field filled
        // afterwards would look edited to Edited().
        LoadGeneral();
        LoadEffects();
        LoadKindPages();
        QV_TextControl* focus = fName;
        // A note layer opens on its Note page with the text selected; other kinds start with the
        // layer name selected.
        if (fType == LT_NOTE && fNoteText) {
            fTabs->SelectTab(kNoteTab);
            focus = fNoteText;
        }
        focus->SelectAll();
        SetFocus(focus);
        fInitialFocus = focus;
        // The hook runs after the fields, the tab and the focus are set, so whoever drives the
        // dialog from it finds it fully loaded.
        if (sOpenedHook)
            sOpenedHook(this);
        return;
    }

    // OK with nothing edited leaves no undo step and no modified mark.
    const VornDoc::EditMark mark = fDocument->MarkEdit();
    // The undo step is opened before the first setter below, so that it comes ahead of the changes
    // it must take back. When joining the step that made the layer, no step is opened and the
    // changes belong to that earlier one.
    if (!fJoinsMakingStep)
        fDocument->PrepUndo(fLayer);
    const int32_t F = fLayer->CurFrame();
    // An immune layer keeps its place in a depth sort: a change of it is the one setting here
    // that moves the layer among the others.
    const bool immuneBefore = fLayer->IsImmuneToCamera();
    fLayer->SetName(fName->Value());
    fLayer->SetRenderOnly(fHideInEditView->Value());
    fLayer->SetEditOnly(fDontRender->Value());
    // Switching the animation off bakes the effects at this frame: only a switch does, never an
    // OK that left the box as it was.
    if (fAnimatedEffects->Value() != fLayer->HasAnimatedLayerEffects())
        fLayer->SetAnimatedLayerEffects(fAnimatedEffects->Value());
    // E is the frame at which the effect channels are keyed: the current frame when the effects
    // are animated, otherwise frame 0. It must be worked out after the animation switch above,
    // because it asks the layer for its new state. At frame 48 with the box off, a changed blur
    // goes to frame 0, while a changed visibility still goes to frame 48.
    const int32_t E = fLayer->HasAnimatedLayerEffects() ? F : 0;
    StoreGeneral(F, E);
    StoreEffects(E);
    StoreKindPages(F);

    // The values just keyed show at once on this layer (and its sub-layers); the other layers are
    // where they were, at the frame they were at, and walking thousands of them for one layer's
    // change would make every OK as slow as the largest document.
    fLayer->SetCurFrame(fDocument->CurFrame());
    // The comparison uses the value taken before StoreGeneral wrote the camera box, so an
    // unchanged box costs no sort of the document.
    if (fLayer->IsImmuneToCamera() != immuneBefore)
        fDocument->FullDepthSort();
    fDocument->SetDirty();
    // What the dialog sets is the layer's own (its sub-layers' order and keys among it): the
    // other layers draw as they did, and a canvas of thousands keeps its picture of those below.
    if (!fDocument->DropUnchangedStep(mark))
        fDocument->NoteRestack(mark.changes, { fLayer });
    // The views redraw and the panels (layer names, icons, audio tracks) follow.
    if (fWindow)
        fWindow->PostMessage(MSG_REDRAW_VIEWS);
    if (fOwnerWindow)
        fOwnerWindow->PostMessage(MSG_DOCUMENT_CHANGED);
}

// Shows the layer as it is at its current frame. The fLoad members keep the rounded and clamped
// numbers put into the fields, not the raw channel values; StoreGeneral compares against them to
// tell what the user changed.
void LayerDlog::LoadGeneral()
{
    const int32_t F = fLayer->CurFrame();
    const float H = float(fDocument->Height());
    fName->SetValue(fLayer->Name().CString());
    fHideInEditView->SetValue(fLayer->IsRenderOnly());
    fDontRender->SetValue(fLayer->IsEditOnly());
    fAnimatedEffects->SetValue(fLayer->HasAnimatedLayerEffects());
    fLoadVisible = fLayer->fVisibility.GetValue(F);
    // Blur is held as a fraction of the document height. The clamp also applies to the remembered
    // value: a blur of 0.5 at height 1080 is 540 pixels, shows as 256, and counts as unchanged as
    // long as the field still says 256.
    fLoadBlur = std::clamp(Pixels(fLayer->fBlur.GetValue(F), H), 0, 256);
    fLoadOpacity = std::clamp(Pixels(fLayer->fAlpha.GetValue(F), 100.0f), 0, 100);
    fLoadAutoShading = std::clamp(Pixels(fLayer->fAmbientOcclusion.GetValue(F), H), 0, 256);
    fLoadFlipH = fLayer->fFlipH.GetValue(F);
    fLoadFlipV = fLayer->fFlipV.GetValue(F);
    fVisible->SetValue(fLoadVisible);
    fBlur->SetValue(fLoadBlur);
    fOpacity->SetValue(fLoadOpacity);
    fAutoShading->SetValue(fLoadAutoShading);
    fFlipH->SetValue(fLoadFlipH);
    fFlipV->SetValue(fLoadFlipV);
    fRotateToFollow->SetValue(fLayer->DoesRotateToFollow());
    fFaceCamera->SetValue(fLayer->DoesFaceCamera());
    fScaleCompensation->SetValue(fLayer->HasScaleCompensation());
    fCameraImmune->SetValue(fLayer->IsImmuneToCamera());
    // A sub-layer moves with its group, which alone can be kept off the camera.
    fCameraImmune->Enable(fLayer->Parent() == nullptr);
    fDofImmune->SetValue(fLayer->IsImmuneToDof());
    fHsvPath = fLayer->HsvImage();
    // There is no separate flag for the image or the script: a path that is not empty is what
    // ticks the box, and StoreGeneral writes an empty path for a box that is off.
    fHsvImage->SetValue(!fHsvPath.IsEmpty());
    fScriptPath = fLayer->fLayerScript;
    fScript->SetValue(!fScriptPath.IsEmpty());
    // Needs both the script path and the state of its box, so it comes after the two are set.
    ShowScriptFile();
    if (QV_Menu* menu = fBlendMode->Menu()) {
        // The menu marks the mode by a checked item whose id is LD_BLEND_FIRST plus the mode;
        // StoreGeneral subtracts the same base. The others are unchecked first because the store
        // side takes the first checked item it finds.
        menu->UncheckAll();
        menu->SetChecked(LD_BLEND_FIRST + fLayer->BlendingMode(), true);
    }
    fBlendMode->Draw();
}

// Loads the shadow, shading, motion blur and masking pages at the layer's current frame. For the
// first three it remembers each shown value, since StoreEffects writes a whole group as soon as
// one of its values differs.
void LayerDlog::LoadEffects()
{
    const int32_t F = fLayer->CurFrame();
    const float H = float(fDocument->Height());
    VornLayer* l = fLayer;

    fLoadShadowOn = l->fLayerShadow.GetValue(F);
    fShadowOn->SetValue(fLoadShadowOn);
    fShadowAngle->SetValue(l->fShadowAngle.GetValue(F));
    // The remembered angle is read back from the widget, not from the channel, because
    // StoreEffects also reads the widget. Whatever the widget does to the angle is then on both
    // sides of the comparison.
    fLoadShadowAngle = WholeDegrees(fShadowAngle->Value());
    // The offset is shown without a clamp, unlike blur and expansion below. A value past the range
    // of OnValidate therefore appears in full and passes as long as it is not edited.
    fLoadShadowOffset = Pixels(l->fShadowOffset.GetValue(F), H);
    fLoadShadowBlur = Pixels(l->fShadowBlur.GetValue(F), H);
    fLoadShadowExpansion = Pixels(l->fShadowExpansion.GetValue(F), H);
    // What the fields show is what counts as left alone: a value beyond them stays in the layer
    // unless the group is edited.
    fLoadShadowBlur = std::clamp(fLoadShadowBlur, 0, 256);
    fLoadShadowExpansion = std::clamp(fLoadShadowExpansion, 0, 30);
    fShadowOffset->SetValue(fLoadShadowOffset);
    fShadowBlur->SetValue(fLoadShadowBlur);
    fShadowExpansion->SetValue(fLoadShadowExpansion);
    fLoadShadowColor = l->fShadowColor.GetValue(F).AsColorStruct();
    fShadowColor->SetValue(fLoadShadowColor);
    // Posting the message of the box lets HandleMessage enable or disable the fields that depend
    // on it, so the rule for this stands in one place.
    PostMessage(LD_SHADOW_ON);

    // Shading follows the same pattern as the shadow, with contraction in the place of expansion.
    fLoadShadingOn = l->fLayerShading.GetValue(F);
    fShadingOn->SetValue(fLoadShadingOn);
    fShadingAngle->SetValue(l->fShadingAngle.GetValue(F));
    fLoadShadingAngle = WholeDegrees(fShadingAngle->Value());
    fLoadShadingOffset = Pixels(l->fShadingOffset.GetValue(F), H);
    fLoadShadingBlur = Pixels(l->fShadingBlur.GetValue(F), H);
    fLoadShadingContraction = Pixels(l->fShadingContraction.GetValue(F), H);
    fLoadShadingBlur = std::clamp(fLoadShadingBlur, 0, 256);
    fLoadShadingContraction = std::clamp(fLoadShadingContraction, 0, 30);
    fShadingOffset->SetValue(fLoadShadingOffset);
    fShadingBlur->SetValue(fLoadShadingBlur);
    fShadingContraction->SetValue(fLoadShadingContraction);
    fLoadShadingColor = l->fShadingColor.GetValue(F).AsColorStruct();
    fShadingColor->SetValue(fLoadShadingColor);
    PostMessage(LD_SHADING_ON);

    fLoadMotionBlurOn = l->fMotionBlur.GetValue(F);
    // Frames and skip are plain counts and are just rounded. The two alphas are fractions shown as
    // percentages, and the radius is a fraction of the document height shown in pixels.
    fLoadMotionBlurFrames = RoundHalfAway(l->fMotionBlurFrames.GetValue(F));
    fLoadMotionBlurSkip = RoundHalfAway(l->fMotionBlurSkip.GetValue(F));
    fLoadMotionBlurAlphaStart = Pixels(l->fMotionBlurAlphaStart.GetValue(F), 100.0f);
    fLoadMotionBlurAlphaEnd = Pixels(l->fMotionBlurAlphaEnd.GetValue(F), 100.0f);
    fLoadMotionBlurRadius = Pixels(l->fMotionBlurRadius.GetValue(F), H);
    fMotionBlurOn->SetValue(fLoadMotionBlurOn);
    fMotionBlurFrames->SetValue(fLoadMotionBlurFrames);
    fMotionBlurSkip->SetValue(fLoadMotionBlurSkip);
    fMotionBlurAlphaStart->SetValue(fLoadMotionBlurAlphaStart);
    fMotionBlurAlphaEnd->SetValue(fLoadMotionBlurAlphaEnd);
    fMotionBlurRadius->SetValue(fLoadMotionBlurRadius);
    PostMessage(LD_MOTION_BLUR_ON);

    // The group mask buttons being there is what tells that the layer is a group, and the cast
    // relies on it.
    if (fNoGroupMask) {
        const int32_t mask = static_cast<GroupLayer*>(l)->GetGroupMask();
        (mask == GROUP_MASK_SHOW_ALL ? fRevealAll : mask == GROUP_MASK_HIDE_ALL ? fHideAll : fNoGroupMask)
            ->SetValue(true);
    }
    // Index 0 is the fallback, so the search starts at 1: a mode missing from kMaskModes shows as
    // the first button. The index is remembered so that StoreEffects can tell a button the user
    // moved from one that merely stood in for such a mode.
    int32_t shown = 0;
    for (int32_t i = 1; i < 6; i++) {
        if (kMaskModes[i] == l->MaskingMode())
            shown = i;
    }
    fMaskModes[shown]->SetValue(true);
    fLoadMaskRadio = shown;
    if (fExcludeStrokes)
        fExcludeStrokes->SetValue(static_cast<MeshLayer*>(l)->fExcludeLinesFromMask);
    // Brings the exclude strokes box in line with the masking button just set.
    PostMessage(LD_MASKING);
}

// Fills the pages that belong to the layer's kind. A page pointer that is not null vouches for the
// class of the layer, and each static_cast here depends on that test. A page built for the wrong
// kind of layer would make the cast invalid.
void LayerDlog::LoadKindPages()
{
    const int32_t F = fLayer->CurFrame();
    const float H = float(fDocument->Height());
    if (fVectorsPage) {
        auto* mesh = static_cast<MeshLayer*>(fLayer);
        fNoisyOutlines->SetValue(mesh->fNoisyLines);
        fNoisyFills->SetValue(mesh->fNoisyShapes);
        fAnimatedNoise->SetValue(mesh->fAnimatedNoise);
        fExtraSketchy->SetValue(mesh->fExtraSketchy);
        fNoiseOffset->SetValue(Pixels(mesh->fNoiseAmp, H));
        fNoiseScale->SetValue(Pixels(mesh->fNoiseScale, H));
        // The layer counts the lines beyond the first, the field counts them all: two extra lines
        // show as 3. StoreKindPages takes the one off again.
        fLineCount->SetValue(mesh->fExtraLines + 1);
        PostMessage(LD_NOISY_OUTLINES);
        fGapFilling->SetValue(mesh->fGapFilling);
    }
    if (fDepthSortPage) {
        auto* group = static_cast<GroupLayer*>(fLayer);
        fSortByDepth->SetValue(group->IsDepthSorted());
        fSortByDistance->SetValue(group->IsDistanceSorted());
        fAnimatedOrder->SetValue(group->IsLayerOrderingEnabled());
        PostMessage(LD_DEPTH_SORT);
    }
    if (fBonesPage) {
        // A binding mode other than 1 or 2 leaves both buttons off, and StoreKindPages then leaves
        // the mode as it is.
        const int32_t mode = static_cast<BoneLayer*>(fLayer)->fSkeleton.fBindingMode;
        fFlexibleBinding->SetValue(false);
        fRegionBinding->SetValue(false);
        if (mode == 1)
            fFlexibleBinding->SetValue(true);
        else if (mode == 2)
            fRegionBinding->SetValue(true);
    }
    if (fImagePage) {
        auto* image = static_cast<ImageLayer*>(fLayer);
        // The rate shown is the movie's own, also for one still being opened.
        image->FinishOpening();
        fImagePath = image->SourceImage();
        fAviAlpha->SetValue(image->AviHasAlpha());
        fLoopMovie->SetValue(image->MovieLooping());
        EnableImageOptions();
        // An interpreted rate above zero wins over the movie's own rate, and a layer that is no
        // movie shows 0. With an interpreted rate of -1 and a movie of 24 frames per second the
        // field shows 24.
        const float fps = image->fInterpretedFps > 0 ? image->fInterpretedFps
            : image->IsMovieLayer()                  ? image->fMovieFps
                                                     : 0.0f;
        fMovieFps->SetValue(fps);
        // Image warping has no flag of its own: the box stands for a parent bone value of -3.
        fImageWarp->SetValue(image->LayerParentBone() == -3);
    }
    if (fSwitchPage) {
        fInterpolate->SetValue(static_cast<SwitchLayer*>(fLayer)->InterpMode());
        // The path starts empty, so OK sets switch data only when a file was chosen while this
        // dialog was open.
        fSwitchDataPath = "";
    }
    if (fParticlesPage)
        LoadParticlesPage(static_cast<ParticleLayer*>(fLayer));
    if (fNotePage)
        fNoteText->SetValue(static_cast<NoteLayer*>(fLayer)->fNoteText.CString());
    if (f3DPage) {
        auto* model = static_cast<Mesh3DLayer*>(fLayer);
        fDefaultColor->SetValue(model->fMesh.DefaultColor());
        fEdgeColor->SetValue(model->fMesh.EdgeColor());
        (model->fMesh.Clockwise() ? fClockwise : fCounterClockwise)->SetValue(true);
        fEdgeOffset->SetValue(model->EdgeOffset());
        f3DWarp->SetValue(model->LayerParentBone() == -3);
        fResetZ->SetValue(model->fResetZ);
    }
    if (fAudioPage) {
        auto* audio = static_cast<AudioLayer*>(fLayer);
        fAudioPath = audio->AudioFile();
        fAudioLevel->SetValue(audio->fAudioLevel.value);
        fSpatial->SetValue(audio->SpatialPositioning());
    }
    // Comes after the last field is filled, since Edited() compares against the texts found at
    // this moment.
    RememberShownTexts();
    (void)F;
}

// Records the text of the number fields as shown. The list decides which fields can be recognised
// as left alone; a new field that shows a rounded value has to be added here, or Edited() reports
// it as changed on every OK.
void LayerDlog::RememberShownTexts()
{
    fShownTexts.clear();
    for (QV_TextControl* field : { fNoiseOffset, fNoiseScale, fMovieFps, fSourceWidth, fSourceHeight, fSourceDepth,
             fVelocity, fVelocitySpread, fDamping, fSpread, fRate, fEdgeOffset, fBlur, fAutoShading, fOpacity,
             fShadowOffset, fShadingOffset, fShadowBlur, fShadingBlur, fShadowExpansion, fShadingContraction,
             fMotionBlurFrames, fMotionBlurSkip, fMotionBlurAlphaStart, fMotionBlurAlphaEnd, fMotionBlurRadius,
             fLineCount, fAudioLevel }) {
        // Fields of pages that were not built are null and are left out.
        if (field)
            fShownTexts.emplace_back(field, field->fText);
    }
}

// Compares text, not numbers: changing 5 to 5.0 is an edit, while typing something else and then
// restoring the shown text is not.
bool LayerDlog::Edited(QV_TextControl* field) const
{
    for (const auto& [shown, text] : fShownTexts) {
        if (shown == field)
            return field->fText != text;
    }
    // A field that was not recorded counts as edited, so its content is used and checked.
    return true;
}

// Keeps rounding out of the layer. A width of 0.123456 shows as 0.1235; if the text is untouched,
// 0.123456 goes back and not the shorter number.
float LayerDlog::EditedOr(QV_TextControl* field, float kept) const
{
    return Edited(field) ? field->FloatValue() : kept;
}

void LayerDlog::LoadParticlesPage(ParticleLayer* particles)
{
    int32_t total = 0;
    int32_t preview = 0;
    particles->GetNumParticles(total, preview);
    fParticleCount->SetValue(total);
    fPreviewParticles->SetValue(preview);
    fLifetime->SetValue(particles->Lifetime());
    const QV_Vector3 source = particles->SourceDimensions();
    fSourceWidth->SetValue(source.x);
    fSourceHeight->SetValue(source.y);
    fSourceDepth->SetValue(source.z);
    float direction = 0;
    float spread = 0;
    particles->GetDirection(direction, spread);
    float velocity = 0;
    float velocitySpread = 0;
    particles->GetVelocity(velocity, velocitySpread);
    fVelocity->SetValue(velocity);
    fVelocitySpread->SetValue(velocitySpread);
    fDamping->SetValue(particles->Damping());
    // Whether the particles are on at the start is the activation key at frame 0, whatever the
    // current frame is. StoreKindPages writes the same key.
    fOnAtStart->SetValue(particles->fActivation.GetValue(0));
    fFullSpeedStart->SetValue(particles->FullSpeedStart());
    // Starting at full speed can be chosen only when the particles are on at the start;
    // LD_ON_AT_START keeps this rule when the box changes.
    fFullSpeedStart->Enable(fOnAtStart->Value());
    fOrientParticles->SetValue(particles->Orientation());
    fFreeFloating->SetValue(particles->FreeFloating());
    fEvenlySpaced->SetValue(particles->EvenlySpaced());
    fRandomizePlayback->SetValue(particles->RandomStartTime());
    fDirection->SetValue(direction);
    // The layer holds half the spread in radians, the field shows the full angle in degrees: pi /
    // 6 is shown as 60. StoreKindPages halves and converts it back.
    fSpread->SetValue(float(double(spread) * 2.0 * 180.0 / kPi));
    float angle = 0;
    float rate = 0;
    particles->GetAcceleration(angle, rate);
    fAcceleration->SetValue(angle);
    fRate->SetValue(rate);
}

// ---- Validation ----

// A field left as it opened holds what the layer holds, which is kept as it is even where it lies
// beyond what may be typed: only what was typed is clamped.
bool LayerDlog::ClampEdited(QV_TextControl* field, int32_t lo, int32_t hi) const
{
    // The order of the tests matters: a missing or untouched field passes before ClampField could
    // change it. An offset of 1500 loaded from the layer stays, while a typed 1500 becomes 1024
    // and fails the check.
    return !field || !Edited(field) || ClampField(field, lo, hi);
}

// The checks are joined with &=, which evaluates its right side even after a failure. One attempt
// therefore corrects all the edited fields instead of stopping at the first bad one.
bool LayerDlog::OnValidate()
{
    bool ok = true;
    ok &= ClampEdited(fBlur, 0, 256);
    ok &= ClampEdited(fAutoShading, 0, 256);
    ok &= ClampEdited(fOpacity, 0, 100);
    ok &= ClampEdited(fShadowOffset, 0, 1024);
    ok &= ClampEdited(fShadingOffset, 0, 1024);
    ok &= ClampEdited(fShadowBlur, 0, 256);
    ok &= ClampEdited(fShadingBlur, 0, 256);
    ok &= ClampEdited(fShadowExpansion, 0, 30);
    ok &= ClampEdited(fShadingContraction, 0, 30);
    // Both the frame count and the skip start at 1, so an edited 0 or negative number is raised to
    // 1.
    ok &= ClampEdited(fMotionBlurFrames, 1, int32_t(kMaxMotionBlurFrames));
    ok &= ClampEdited(fMotionBlurSkip, 1, int32_t(kMaxMotionBlurSkip));
    ok &= ClampEdited(fMotionBlurAlphaStart, 0, 100);
    ok &= ClampEdited(fMotionBlurAlphaEnd, 0, 100);
    ok &= ClampEdited(fMotionBlurRadius, 0, 256);
    if (fVectorsPage) {
        // The preview reads these fields on its own timer: it rests while they change.
        const bool running = fNoisePreview->fRunning;
        // The state was noted first, so that the timer restarts only if it was running before.
        fNoisePreview->StopAnimation();
        ok &= ClampEdited(fNoiseOffset, 1, 1024);
        ok &= ClampEdited(fNoiseScale, 1, 1024);
        ok &= ClampEdited(fLineCount, 1, 16);
        if (running)
            fNoisePreview->StartAnimation();
    }
    // The null test is needed here: Edited() returns true for a field it has no record of, and a
    // null pointer would then go on to ValidateFloat.
    if (fEdgeOffset)
        ok &= !Edited(fEdgeOffset) || QV_Dialog::ValidateFloat(fEdgeOffset, 0.0f, 1.0f);
    if (fAudioLevel)
        ok &= !Edited(fAudioLevel) || QV_Dialog::ValidateFloat(fAudioLevel, -1000.0f, float(kMaxAudioLevel));
    return ok;
}

// ---- Storing ----

void LayerDlog::StoreGeneral(int32_t F, int32_t E)
{
    // Visibility and the flips are keyed at the current frame F; blur, opacity and auto shading
    // are effects and are keyed at E. Each gets a key only if it differs from the value remembered
    // by LoadGeneral.
    VornLayer* l = fLayer;
    const float H = float(fDocument->Height());
    if (fVisible->Value() != fLoadVisible)
        l->fVisibility.SetValue(F, fVisible->Value());
    if (fFlipH->Value() != fLoadFlipH)
        l->fFlipH.SetValue(F, fFlipH->Value());
    if (fFlipV->Value() != fLoadFlipV)
        l->fFlipV.SetValue(F, fFlipV->Value());
    // Comparing whole pixels keeps the layer's finer value. A blur of 0.0123 at height 1080 is
    // 13.284 pixels and shows as 13; without this test a plain OK would replace it by 13 / 1080,
    // about 0.0120.
    if (fBlur->IntValue() != fLoadBlur)
        l->fBlur.SetValue(E, float(fBlur->IntValue()) / H);
    if (fOpacity->IntValue() != fLoadOpacity)
        l->fAlpha.SetValue(E, float(fOpacity->IntValue()) / 100.0f);
    if (fAutoShading->IntValue() != fLoadAutoShading)
        l->fAmbientOcclusion.SetValue(E, float(fAutoShading->IntValue()) / H);
    // These settings have no keys, so they are written without a comparison.
    l->SetRotateToFollow(fRotateToFollow->Value());
    l->SetFaceCamera(fFaceCamera->Value());
    l->SetScaleCompensation(fScaleCompensation->Value());
    l->SetImmuneToCamera(fCameraImmune->Value());
    l->SetImmuneToDof(fDofImmune->Value());
    l->SetHsvImage(fHsvImage->Value() ? fHsvPath.CString() : "");
    // A script the user chose here is theirs to run in this document; one the document named
    // before still waits to be allowed.
    const QV_String script = fScript->Value() ? QV_String(fScriptPath.CString()) : QV_String("");
    // Must run before SetLayerScript, because it tells a newly chosen script from the one the
    // layer already had by comparing with the layer's present path.
    if (!script.IsEmpty() && script != l->fLayerScript.CString() && l->fDoc)
        SharedLayerScriptTrust().Allow(l->fDoc->Path().CString(), { script.CString() });
    // A new script, or the same one edited since, is loaded afresh at its next use.
    if (l->SetLayerScript(script.CString())) {
        l->fLayerScriptLoaded = false;
        l->fLayerScriptFunction = "";
    }
    // Without a checked item the layer keeps its mode: no mode is not one a file could hold.
    const int32_t blend = fBlendMode->Menu() ? fBlendMode->Menu()->FirstCheckedMsg() : 0;
    // An id outside the ten blend items, such as the 0 used when there is no menu, changes
    // nothing.
    if (blend >= LD_BLEND_FIRST && blend < LD_BLEND_FIRST + 10)
        l->SetBlendingMode(blend - LD_BLEND_FIRST);
}

void LayerDlog::StoreEffects(int32_t E)
{
    VornLayer* l = fLayer;
    const float H = float(fDocument->Height());
    // Bundles the widgets, the loaded values and the channels of one effect, so that shadow and
    // shading go through the same loop. The extent is the expansion of a shadow and the
    // contraction of a shading.
    struct EffectGroup {
        QV_CheckBox* on;
        QV_AngleWidget* angle;
        QV_TextControl* offset;
        QV_TextControl* blur;
        QV_TextControl* extent;
        QV_ColorSwatch* color;
        bool loadOn;
        int32_t loadAngle, loadOffset, loadBlur, loadExtent;
        rgb_color loadColor;
        AnimBool* onChannel;
        AnimVal *angleChannel, *offsetChannel, *blurChannel, *extentChannel;
        AnimColor* colorChannel;
    };
    // The entries are matched to the members by position, so their order must follow the struct.
    // Two swapped members of the same type would compile and write to the wrong channel.
    const EffectGroup groups[2] = {
        { fShadowOn, fShadowAngle, fShadowOffset, fShadowBlur, fShadowExpansion, fShadowColor, fLoadShadowOn,
            fLoadShadowAngle, fLoadShadowOffset, fLoadShadowBlur, fLoadShadowExpansion, fLoadShadowColor,
            &l->fLayerShadow, &l->fShadowAngle, &l->fShadowOffset, &l->fShadowBlur, &l->fShadowExpansion,
            &l->fShadowColor },
        { fShadingOn, fShadingAngle, fShadingOffset, fShadingBlur, fShadingContraction, fShadingColor, fLoadShadingOn,
            fLoadShadingAngle, fLoadShadingOffset, fLoadShadingBlur, fLoadShadingContraction, fLoadShadingColor,
            &l->fLayerShading, &l->fShadingAngle, &l->fShadingOffset, &l->fShadingBlur, &l->fShadingContraction,
            &l->fShadingColor },
    };
    // A group is keyed as a whole, so that its channels never drift apart in time.
    for (const EffectGroup& g : groups) {
        // Both sides are in the units shown, whole pixels and whole degrees, so rounding at load
        // time does not look like a change.
        const bool changed = g.on->Value() != g.loadOn || WholeDegrees(g.angle->Value()) != g.loadAngle
            || g.offset->IntValue() != g.loadOffset || g.blur->IntValue() != g.loadBlur
            || g.extent->IntValue() != g.loadExtent || !SameColor(g.color->Value(), g.loadColor);
        if (!changed)
            continue;
        // One edit keys the six channels together from what the widgets show. A blur of 540 pixels
        // shown as 256 survives an untouched group, but changing just the color stores 256 / H for
        // the blur as well.
        g.onChannel->SetValue(E, g.on->Value());
        g.angleChannel->SetValue(E, g.angle->Value());
        g.offsetChannel->SetValue(E, float(g.offset->IntValue()) / H);
        g.blurChannel->SetValue(E, float(g.blur->IntValue()) / H);
        g.extentChannel->SetValue(E, float(g.extent->IntValue()) / H);
        g.colorChannel->SetValue(E, g.color->Value());
    }
    // Motion blur is keyed as a whole too: one changed value writes the switch and its five
    // numbers at the same frame.
    const bool motionChanged = fMotionBlurOn->Value() != fLoadMotionBlurOn
        || fMotionBlurFrames->IntValue() != fLoadMotionBlurFrames || fMotionBlurSkip->IntValue() != fLoadMotionBlurSkip
        || fMotionBlurAlphaStart->IntValue() != fLoadMotionBlurAlphaStart
        || fMotionBlurAlphaEnd->IntValue() != fLoadMotionBlurAlphaEnd
        || fMotionBlurRadius->IntValue() != fLoadMotionBlurRadius;
    if (motionChanged) {
        l->fMotionBlur.SetValue(E, fMotionBlurOn->Value());
        l->fMotionBlurFrames.SetValue(E, float(fMotionBlurFrames->IntValue()));
        l->fMotionBlurSkip.SetValue(E, float(fMotionBlurSkip->IntValue()));
        // Percentages go back to fractions, so 75 is stored as 0.75, and the radius returns to a
        // fraction of the document height.
        l->fMotionBlurAlphaStart.SetValue(E, float(fMotionBlurAlphaStart->IntValue()) / 100.0f);
        l->fMotionBlurAlphaEnd.SetValue(E, float(fMotionBlurAlphaEnd->IntValue()) / 100.0f);
        l->fMotionBlurRadius.SetValue(E, float(fMotionBlurRadius->IntValue()) / H);
    }

    if (fNoGroupMask) {
        // With neither of the two other buttons checked the group has no mask, so an empty
        // selection counts as none.
        const int32_t mask = Checked(fRevealAll) ? GROUP_MASK_SHOW_ALL
            : Checked(fHideAll)                  ? GROUP_MASK_HIDE_ALL
                                                 : GROUP_MASK_NONE;
        static_cast<GroupLayer*>(l)->SetGroupMask(mask);
    }
    int32_t mode = MM_MASKED;
    // The first checked button decides, and its index picks the mode from kMaskModes. If none is
    // checked the mode stays MM_MASKED.
    for (int32_t i = 0; i < 6; i++) {
        if (Checked(fMaskModes[i])) {
            mode = kMaskModes[i];
            break;
        }
    }
    // A mode no button offers shows as the first; left there, the layer keeps its own where a
    // file may hold it.
    if (!Checked(fMaskModes[fLoadMaskRadio]) || !IsInRange(RangedField::kMaskingMode, l->MaskingMode()))
        l->SetMaskingMode(mode);
    if (fExcludeStrokes)
        static_cast<MeshLayer*>(l)->fExcludeLinesFromMask = fExcludeStrokes->Value();
}

// Writes the pages of the layer's kind. As in LoadKindPages, the page pointers are what make the
// casts valid. F is needed just for the audio level; the other settings here are unkeyed, keyed at
// frame 0, or get their frames from the sound.
void LayerDlog::StoreKindPages(int32_t F)
{
    const float H = float(fDocument->Height());
    if (fVectorsPage) {
        auto* mesh = static_cast<MeshLayer*>(fLayer);
        mesh->fNoisyLines = fNoisyOutlines->Value();
        mesh->fNoisyShapes = fNoisyFills->Value();
        mesh->fAnimatedNoise = fAnimatedNoise->Value();
        mesh->fExtraSketchy = fExtraSketchy->Value();
        // The field shows whole pixels, so an untouched one must not be written back: it would
        // replace the layer's exact fraction by the rounded one. The same holds for the scale.
        if (Edited(fNoiseOffset))
            mesh->fNoiseAmp = float(fNoiseOffset->IntValue()) / H;
        if (Edited(fNoiseScale))
            mesh->fNoiseScale = float(fNoiseScale->IntValue()) / H;
        if (Edited(fLineCount))
            mesh->fExtraLines = fLineCount->IntValue() - 1;
        mesh->fGapFilling = fGapFilling->Value();
        // The preview is stopped here and, unlike in OnValidate, not started again.
        fNoisePreview->StopAnimation();
    }
    if (fDepthSortPage) {
        auto* group = static_cast<GroupLayer*>(fLayer);
        // Has to be worked out before the assignments below overwrite the old settings it compares
        // with.
        const bool resort = group->fDepthSort != fSortByDepth->Value()
            || group->fDistanceSort != fSortByDistance->Value()
            || group->fAnimatedLayerOrder != fAnimatedOrder->Value();
        group->fDepthSort = fSortByDepth->Value();
        group->fDistanceSort = fSortByDistance->Value();
        // Switching the order's animation off clears its keys; a box left as it was keeps them.
        if (group->fAnimatedLayerOrder && !fAnimatedOrder->Value())
            group->fLayerOrdering.Clear();
        group->fAnimatedLayerOrder = fAnimatedOrder->Value();
        // The sub-layers take their new order at once; boxes left as they were keep the order
        // they have, without a walk of every sub-layer.
        if (resort)
            group->FullDepthSort(fDocument);
    }
    if (fBonesPage) {
        // A reference into the skeleton, so that with neither button checked nothing is assigned
        // and a mode these buttons do not offer is kept.
        int32_t& mode = static_cast<BoneLayer*>(fLayer)->fSkeleton.fBindingMode;
        if (fFlexibleBinding->Value())
            mode = 1;
        else if (fRegionBinding->Value())
            mode = 2;
    }
    if (fImagePage)
        StoreImage();
    if (fSwitchPage) {
        auto* switcher = static_cast<SwitchLayer*>(fLayer);
        // The checked item decides between three outcomes: load the chosen data file, generate
        // keys from a sound, or leave the keys alone.
        const int32_t chosen = fLipSync->Menu() ? fLipSync->Menu()->FirstCheckedMsg() : 0;
        if (chosen == LD_SWITCH_DATA && !fSwitchDataPath.IsEmpty()) {
            // The item alone is not enough: without a chosen path the layer keeps its present
            // data.
            switcher->SetSourceFile(fSwitchDataPath.CString());
        } else if (chosen >= LD_LIPSYNC_FIRST && chosen <= LD_LIPSYNC_LAST) {
            QV_ArrayList audio;
            fDocument->CollectAudioLayers(audio, nullptr);
            // The distance of the id from LD_LIPSYNC_FIRST is the position in the list of audio
            // layers gathered just above. An index past the end of the list generates nothing.
            const int32_t index = chosen - LD_LIPSYNC_FIRST;
            if (index < audio.fCount)
                GenerateLipSyncKeys(static_cast<AudioLayer*>(audio.fItems[index]), switcher);
        }
        switcher->SetInterpMode(fInterpolate->Value());
        switcher->SetCurFrame(fDocument->CurFrame());
    }
    if (fParticlesPage) {
        auto* particles = static_cast<ParticleLayer*>(fLayer);
        const int32_t count = fParticleCount->IntValue();
        // The preview can't have more particles than the total: a total of 100 with a preview of
        // 250 stores 100 for both.
        particles->SetNumParticles(count, std::min(fPreviewParticles->IntValue(), count));
        particles->SetLifetime(fLifetime->IntValue());
        // The layer takes the three dimensions in one call, so the present ones are read first and
        // stand in for the fields that were not edited. Velocity, direction and acceleration are
        // handled the same way.
        const QV_Vector3 source = particles->SourceDimensions();
        particles->SetSourceDimensions(QV_Vector3 { EditedOr(fSourceWidth, source.x),
            EditedOr(fSourceHeight, source.y), EditedOr(fSourceDepth, source.z) });
        float velocity = 0;
        float velocitySpread = 0;
        particles->GetVelocity(velocity, velocitySpread);
        particles->SetVelocity(EditedOr(fVelocity, velocity), EditedOr(fVelocitySpread, velocitySpread));
        particles->SetDamping(EditedOr(fDamping, particles->Damping()));
        particles->fActivation.SetValue(0, fOnAtStart->Value());
        particles->SetFullSpeedStart(fFullSpeedStart->Value());
        particles->SetOrientation(fOrientParticles->Value());
        particles->SetFreeFloating(fFreeFloating->Value());
        particles->SetEvenlySpaced(fEvenlySpaced->Value());
        particles->SetRandomStartTime(fRandomizePlayback->Value());
        float direction = 0;
        float spread = 0;
        particles->GetDirection(direction, spread);
        // Undoes the conversion of LoadParticlesPage: 60 degrees become 30, about 0.5236 radians.
        // An untouched field leaves the value just read from the layer.
        if (Edited(fSpread))
            spread = float(double(fSpread->FloatValue()) / 2.0 * kPi / 180.0);
        particles->SetDirection(fDirection->Value(), spread);
        float angle = 0;
        float rate = 0;
        particles->GetAcceleration(angle, rate);
        particles->SetAcceleration(fAcceleration->Value(), EditedOr(fRate, rate));
        // Called once after the setters above, so that it works on the complete set of values. A
        // new particle setting has to be stored before it.
        particles->FinalizeSettings();
    }
    if (fNotePage)
        static_cast<NoteLayer*>(fLayer)->SetNoteText(fNoteText->Value());
    if (f3DPage) {
        auto* model = static_cast<Mesh3DLayer*>(fLayer);
        model->fMesh.SetDefaultColor(fDefaultColor->Value());
        model->fMesh.SetEdgeColor(fEdgeColor->Value());
        model->fMesh.SetClockwise(fClockwise->Value());
        model->SetEdgeOffset(EditedOr(fEdgeOffset, model->EdgeOffset()));
        // Unticking resets the parent bone to -1 only where it was -3. A layer with any other
        // parent bone value keeps it.
        if (f3DWarp->Value())
            model->SetLayerParentBone(-3);
        else if (model->LayerParentBone() == -3)
            model->SetLayerParentBone(-1);
        model->fResetZ = fResetZ->Value();
    }
    if (fAudioPage)
        StoreAudio(F);
}

// Settles which picture or movie the layer uses before storing the movie options, since the rate
// is stored only if the layer is then a movie.
void LayerDlog::StoreImage()
{
    auto* image = static_cast<ImageLayer*>(fLayer);
    if (MediaTypeOf(fImagePath) == "video") {
        // One movie plays in a document: any other layer holding one refuses a second.
        QV_ArrayList movies;
        fDocument->CollectMovieLayers(movies, nullptr);
        bool another = false;
        // The layer itself is left out of the count, so one that already holds the movie can keep
        // it or exchange it for another.
        for (int32_t i = 0; i < movies.fCount; i++)
            another |= movies.fItems[i] != fLayer;
        if (another) {
            ShowAlert(Localize("/Windows/Main/MaxVideoLayers=No more than one video layer is allowed."));
            // Going back to the present source makes the comparison below find no change, while
            // the other settings of the page are still stored.
            fImagePath = image->SourceImage();
        }
    }
    if (!(fImagePath == image->SourceImage()))
        image->SetSourceImage(fImagePath.CString());
    image->SetAviAlpha(fAviAlpha->Value());
    image->SetMovieLooping(fLoopMovie->Value());
    // Asked after the source was set, so the answer is about the new file. An emptied field is
    // stored as -1, which LoadKindPages reads as using the movie's own rate.
    if (image->IsMovieLayer() && Edited(fMovieFps))
        image->fInterpretedFps = *fMovieFps->Value() ? image->KeptMovieFps(fMovieFps->FloatValue()) : -1.0f;
    if (fImageWarp->Value())
        image->SetLayerParentBone(-3);
    else if (image->LayerParentBone() == -3)
        image->SetLayerParentBone(-1);
}

void LayerDlog::StoreAudio(int32_t F)
{
    auto* audio = static_cast<AudioLayer*>(fLayer);
    if (MediaTypeOf(fAudioPath) == "audio") {
        QV_ArrayList sounds;
        fDocument->CollectAudioLayers(sounds, nullptr);
        if (sounds.fCount > 2) {
            ShowAlert(Localize("/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed."));
            // The path returns to the layer's present file, so no new sound is set, but the level
            // and the spatial setting below are still stored.
            fAudioPath = audio->AudioFile();
        }
    }
    if (!(fAudioPath == audio->AudioFile()))
        audio->SetAudioFile(fAudioPath.CString());
    const float level = fAudioLevel->FloatValue();
    // The field shows four decimals, so an untouched level can differ from the layer's by up to
    // about 0.00005. The tolerance of 0.001 keeps that from adding a key at F.
    if (std::fabs(level - audio->fAudioLevel.value) > 0.001f)
        audio->fAudioLevel.SetValue(F, level);
    audio->SetSpatialPositioning(fSpatial->Value());
}

// ---- Lip-sync ----

void LayerDlog::GenerateLipSyncKeys(AudioLayer* audio, SwitchLayer* target)
{
    // A missing sound or target, or a frame rate that is not positive, ends the method before any
    // key is touched. The rate is also the divisor for the step below.
    QV_SoundClip* clip = audio ? audio->Sound() : nullptr;
    if (!clip || !target || !fDocument || fDocument->Fps() <= 0)
        return;
    // One frame in seconds. The sound is measured in pieces of this length, one per frame: at 24
    // frames per second a 2 second sound has about 48.
    const float step = 1.0f / fDocument->Fps();
    const float duration = clip->Duration();
    const int32_t audioOffset = audio->TotalTimingOffset();
    const int32_t first = target->TotalTimingOffset() - audioOffset + 1;
    int32_t n = 0;
    for (float t = 0; t < duration; t += step, n++)
        target->SwitchValues()->DeleteKey(first + n);

    const int32_t count = target->CountLayers();
    // With fewer than two sub-layers there is nothing to choose between, so no keys are made after
    // the deletion above.
    if (count <= 1)
        return;
    const bool phonemes = target->HasPhonemeLayers();
    // The limits start the wrong way round, so that the first amplitude between 0 and 1 sets both.
    // This first pass finds the range of the whole sound, which the second pass needs before it
    // can place a single frame.
    float lo = 1.0f;
    float hi = 0.0f;
    for (float t = 0; t < duration; t += step) {
        const float a = clip->GetRMSAmplitude(t, step);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    // Ordered from the quietest step to the loudest, because the index is computed from the
    // loudness. These names are used only when the target has phoneme layers.
    static const char* const kMouths[5] = { "rest", "etc", "E", "L", "AI" };
    int32_t previous = -1;
    int32_t frame = 1 - audioOffset;
    for (float t = 0; t < duration; t += step, frame++) {
        const float a = clip->GetRMSAmplitude(t, step);
        // Stretches the sound's own range to 0 to 1, so a quiet recording still uses all the
        // shapes. A sound of constant loudness has no range; it gets 0, which avoids a division by
        // zero and shows the first shape throughout.
        const float level = hi > lo ? (a - lo) / (hi - lo) : 0.0f;
        const int32_t top = phonemes ? 4 : count - 1;
        // With lo 0.1, hi 0.5 and an amplitude of 0.3 the level is 0.5. For phonemes top is 4,
        // which gives step 2, the mouth "E"; with three sub-layers top is 2, which gives the
        // second one.
        const int32_t d = std::clamp(RoundHalfAway(double(level) * top), 0, top);
        // A key is set only where the shape changes. Since previous starts at -1, the first frame
        // gets one. The frame number advances in the loop header, so skipped frames are still
        // counted.
        if (d == previous)
            continue;
        previous = d;
        // The switch value is a name, not an index: either a mouth name or the name of the
        // sub-layer at that step.
        target->SetValue(frame, phonemes ? kMouths[d] : target->Layer(d)->Name().CString());
    }
}

// ---- Messages ----

void LayerDlog::EnableImageOptions()
{
    // Works from the chosen path, not from the layer, so the path must be set before the call.
    // Looping and the rate apply to any video, the alpha option to AVI files alone.
    const bool video = MediaTypeOf(fImagePath) == "video";
    fAviAlpha->Enable(MimeTypeOf(fImagePath) == "video/x-msvideo");
    fLoopMovie->Enable(video);
    fMovieFps->Enable(video);
}

void LayerDlog::UpdateNoiseWidgets()
{
    // The noise amount, scale and animation matter if either outlines or fills are noisy. The line
    // count and the sketchy look concern outlines only, so noisy fills do not enable them.
    const bool outlines = fNoisyOutlines->Value();
    const bool noisy = outlines || fNoisyFills->Value();
    fAnimatedNoise->Enable(noisy);
    fNoiseOffset->Enable(noisy);
    fNoiseScale->Enable(noisy);
    fLineCount->Enable(outlines);
    fExtraSketchy->Enable(outlines);
}

void LayerDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    QV_String path;
    // For the file items the same id means two things: without a path the user asks for a file,
    // with a path the file has been chosen. The ChooseFile calls therefore pass the id of the case
    // they are made from.
    const bool hasPath = message && message->FindString("path", path);
    switch (what) {
    case LD_HSV_IMAGE:
    case LD_SCRIPT:
        OptionalFileChosen(what == LD_HSV_IMAGE, hasPath ? &path : nullptr);
        return;
    case LD_SHADOW_ON: {
        const bool on = fShadowOn->Value();
        for (QV_View* view : std::initializer_list<QV_View*> { fShadowAngle, fShadowOffset, fShadowBlur, fShadowExpansion,
                 fShadowColor })
            Enable(view, on);
        return;
    }
    case LD_SHADING_ON: {
        const bool on = fShadingOn->Value();
        for (QV_View* view : std::initializer_list<QV_View*> { fShadingAngle, fShadingOffset, fShadingBlur,
                 fShadingContraction, fShadingColor })
            Enable(view, on);
        return;
    }
    case LD_MOTION_BLUR_ON: {
        const bool on = fMotionBlurOn->Value();
        for (QV_View* view : std::initializer_list<QV_View*> { fMotionBlurFrames, fMotionBlurSkip,
                 fMotionBlurAlphaStart, fMotionBlurAlphaEnd, fMotionBlurRadius })
            Enable(view, on);
        return;
    }
    case LD_MASKING:
        // The three buttons are the modes MM_ADD_MASK, MM_ADD_MASK_INVIS and MM_CLEAR_ADD_MASK.
        // The indices follow the order of kMaskModes and must change with it.
        if (fExcludeStrokes)
            fExcludeStrokes->Enable(Checked(fMaskModes[2]) || Checked(fMaskModes[3]) || Checked(fMaskModes[5]));
        return;
    case LD_NOISY_OUTLINES:
    case LD_NOISY_FILLS:
    case LD_ANIMATED_NOISE:
    case LD_EXTRA_SKETCHY:
        if (fNoisyOutlines)
            UpdateNoiseWidgets();
        return;
    case LD_DEPTH_SORT:
        if (fSortByDepth) {
            // Sorting by distance is a refinement of the depth sort, so it needs that box on; the
            // animated order can be chosen only while it is off.
            fSortByDistance->Enable(fSortByDepth->Value());
            fAnimatedOrder->Enable(!fSortByDepth->Value());
        }
        return;
    case LD_SOURCE_IMAGE:
        SourceImageChosen(hasPath ? &path : nullptr);
        return;
    case LD_SWITCH_DATA:
        SwitchDataChosen(hasPath ? &path : nullptr);
        return;
    case LD_LIPSYNC_NONE:
        // Going back to no lip-sync also forgets a data file chosen earlier in the dialog.
        fSwitchDataPath = "";
        return;
    case LD_ON_AT_START:
        if (fOnAtStart)
            fFullSpeedStart->Enable(fOnAtStart->Value());
        return;
    case LD_SOURCE_AUDIO:
        if (!fAudioPage)
            return;
        if (hasPath)
            fAudioPath = path;
        else
            ChooseFile(Localize("/Dialogs/LayerSettings/SelectAudioFile=Select Audio File"), LD_SOURCE_AUDIO,
                "Audio Files", "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b");
        return;
    default:
        break;
    }
    // The choice lists keep their checked item themselves; nothing else happens until OK.
    if ((what >= LD_BLEND_FIRST && what < LD_BLEND_FIRST + 10) || (what >= LD_LIPSYNC_FIRST && what <= LD_LIPSYNC_LAST))
        return;
    // Whatever was not handled above goes to the base dialog.
    QV_Dialog::HandleMessage(message);
}

void LayerDlog::ShowScriptFile()
{
    // Shows the file name without its folder, and nothing while the box is off.
    fScriptFile->SetValue(fScript->Value() ? fScriptPath.FileName().CString() : "");
}

void LayerDlog::OptionalFileChosen(bool hsv, const QV_String* path)
{
    // The HSV image and the script follow the same steps, so the path and the box are picked once
    // and the rest works on either.
    QV_Path& chosen = hsv ? fHsvPath : fScriptPath;
    QV_CheckBox* box = hsv ? fHsvImage : fScript;
    if (path) {
        chosen = *path;
        // An image is recognised by its media type, a script by the extension lua. A file of the
        // wrong kind clears the path and unticks the box, so the two never disagree.
        const bool fits = hsv ? MediaTypeOf(chosen) == "image" : chosen.Extension() == "lua";
        if (!fits)
            chosen = "";
        box->SetValue(fits);
    } else if (!box->Value()) {
        // Without a path and with the box now off, the user has just unticked it, and the path is
        // forgotten.
        chosen = "";
    } else {
        // The box stays off unless a file of the right kind is chosen.
        box->SetValue(false);
        if (hsv) {
            ChooseFile(Localize("/Dialogs/LayerSettings/SelectHSVImage=Select Image"), LD_HSV_IMAGE,
                "Image Files", ImageOpenFilter.CString());
        } else {
            ChooseFile(Localize("/Dialogs/LayerSettings/SelectLuaScript=Select Lua Script"), LD_SCRIPT,
                "Lua Files", "*.lua");
        }
    }
    // Comes after each outcome above, since the path or the box may have changed.
    if (!hsv)
        ShowScriptFile();
}

void LayerDlog::SourceImageChosen(const QV_String* path)
{
    if (!fImagePage)
        return;
    if (path) {
        fImagePath = *path;
        // The options of the previous file do not carry over: they are enabled for the new type
        // and reset. The emptied rate makes a new movie run at its own speed, as StoreImage turns
        // an empty field into -1.
        EnableImageOptions();
        fAviAlpha->SetValue(false);
        fLoopMovie->SetValue(false);
        fMovieFps->SetValue("");
    } else {
        // A layer's source may be a movie too, so the movie patterns are added to the image
        // filter; the HSV image chooser uses the filter without them.
        const QV_String patterns = ImageOpenFilter + ";*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";
        ChooseFile(Localize("/Dialogs/LayerSettings/SelectLayerImage=Select Image"), LD_SOURCE_IMAGE,
            "Image Files", patterns.CString());
    }
}

void LayerDlog::SwitchDataChosen(const QV_String* path)
{
    if (!fLipSync || !fLipSync->Menu())
        return;
    fLipSync->Menu()->UncheckAll();
    if (path) {
        fSwitchDataPath = *path;
        fLipSync->Menu()->SetChecked(LD_SWITCH_DATA, true);
        fLipSync->Draw();
    } else {
        // The list returns to no lip-sync until a file arrives with its own message. If the
        // chooser is cancelled, OK then sets no data file, even if an earlier path is still
        // remembered.
        fLipSync->Menu()->SetChecked(LD_LIPSYNC_NONE, true);
        fLipSync->Draw();
        ChooseFile(Localize("/Dialogs/LayerSettings/SelectSwitchData=Select Data"), LD_SWITCH_DATA,
            "Switch Data Files", "*.dat;*.txt");
    }
}
