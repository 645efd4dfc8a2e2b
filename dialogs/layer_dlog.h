#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dialog_ids.h"
#include "qv_base_widget.h"
#include "qv_color.h"
#include "qv_dialog.h"
#include "qv_path.h"

class AudioLayer;
class LayerDlog;
class ParticleLayer;
class QV_AngleWidget;
class QV_Box;
class QV_Button;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_DynamicText;
class QV_LayoutView;
class QV_PopupMenu;
class QV_RadioButton;
class QV_TabView;
class QV_TextControl;
class SwitchLayer;
class VornDoc;
class VornLayer;

// The animated figure of the Vectors page: how the layer's noise settings jitter an outline and
// a fill, redrawn at the document's frame rate.
class NoisePreview : public QV_AnimatedWidget {
public:
    NoisePreview(LayerDlog* dialog, float framesPerSecond);

    void Tick(QV_Graphics* graphics, int32_t frame, float seconds, float fps) override;
    void DrawWidget(QV_Graphics* graphics) override;
    // The figure into a raster of any size: the widget draws it, tests look at it.
    void DrawFigure(QV_PixelBuffer* raster);

    LayerDlog* fDialog;
    int32_t fCounter;
};

// Layer Settings: every option of one layer on four common pages and the pages of its kind.
// Nothing touches the layer before OK; OK writes everything as one undo level.
class LayerDlog : public QV_Dialog {
public:
    // Tab indices of the common pages; the Note page of a note layer is the fifth tab.
    static constexpr int32_t kNoteTab = 4;

    LayerDlog(QV_Wnd* owner, VornDoc* document, VornLayer* layer);

    void HandleMessage(QV_Message* message) override;
    void ExchangeData(bool apply) override;
    bool OnValidate() override;

    QV_LayoutView* BuildGeneralPage();
    QV_LayoutView* BuildShadowsPage();
    QV_LayoutView* BuildMotionBlurPage();
    QV_LayoutView* BuildMaskingPage();
    QV_LayoutView* BuildVectorsPage();
    QV_LayoutView* BuildDepthSortPage();
    QV_LayoutView* BuildBonesPage();
    QV_LayoutView* BuildImagePage();
    QV_LayoutView* BuildSwitchPage();
    QV_LayoutView* BuildParticlesPage();
    QV_LayoutView* BuildNotePage();
    QV_LayoutView* Build3DPage();
    QV_LayoutView* BuildAudioPage();

    // Replaces the switch layer's keys over the sound's length by its loudness: the quietest
    // bucket shows the first mouth shape (or sub-layer), the loudest the last.
    void GenerateLipSyncKeys(AudioLayer* audio, SwitchLayer* target);

    // What the user is asked or told; tests answer in their place.
    virtual int32_t ShowAlert(const char* text);
    virtual void ChooseFile(const char* title, int32_t message, const char* description, const char* patterns);

    // Called once the dialog is loaded, before its window shows (tests drive it from there).
    static void (*sOpenedHook)(LayerDlog* dialog);

    VornDoc* fDocument;
    VornLayer* fLayer;
    int32_t fType;
    QV_TabView* fTabs;
    QV_LayoutView* fGeneralPage;
    QV_LayoutView* fShadowsPage;
    QV_LayoutView* fMotionBlurPage;
    QV_LayoutView* fMaskingPage;
    QV_LayoutView* fVectorsPage;
    QV_LayoutView* fDepthSortPage;
    QV_LayoutView* fBonesPage;
    QV_LayoutView* fImagePage;
    QV_LayoutView* fSwitchPage;
    QV_LayoutView* fParticlesPage;
    QV_LayoutView* fNotePage;
    QV_LayoutView* f3DPage;
    QV_LayoutView* fAudioPage;
    QV_Button* fOK;
    QV_Button* fCancel;

    // General.
    QV_TextControl* fName;
    QV_CheckBox* fHideInEditView;
    QV_CheckBox* fDontRender;
    QV_CheckBox* fAnimatedEffects;
    QV_CheckBox* fVisible;
    QV_TextControl* fBlur;
    QV_TextControl* fOpacity;
    QV_TextControl* fAutoShading;
    QV_CheckBox* fFlipH;
    QV_CheckBox* fFlipV;
    QV_CheckBox* fRotateToFollow;
    QV_CheckBox* fFaceCamera;
    QV_CheckBox* fHsvImage;
    QV_CheckBox* fScript;
    // The name of the script file, beside the box that runs it.
    QV_DynamicText* fScriptFile;
    QV_CheckBox* fScaleCompensation;
    QV_CheckBox* fCameraImmune;
    QV_CheckBox* fDofImmune;
    QV_PopupMenu* fBlendMode;
    // Shadows.
    QV_CheckBox* fShadowOn;
    QV_TextControl* fShadowOffset;
    QV_TextControl* fShadowBlur;
    QV_TextControl* fShadowExpansion;
    QV_ColorSwatch* fShadowColor;
    QV_AngleWidget* fShadowAngle;
    QV_CheckBox* fShadingOn;
    QV_TextControl* fShadingOffset;
    QV_TextControl* fShadingBlur;
    QV_TextControl* fShadingContraction;
    QV_ColorSwatch* fShadingColor;
    QV_AngleWidget* fShadingAngle;
    // Motion Blur.
    QV_CheckBox* fMotionBlurOn;
    QV_TextControl* fMotionBlurFrames;
    QV_TextControl* fMotionBlurSkip;
    QV_TextControl* fMotionBlurAlphaStart;
    QV_TextControl* fMotionBlurAlphaEnd;
    QV_TextControl* fMotionBlurRadius;
    // Masking.
    QV_RadioButton* fNoGroupMask;
    QV_RadioButton* fRevealAll;
    QV_RadioButton* fHideAll;
    QV_RadioButton* fMaskModes[6];
    QV_CheckBox* fExcludeStrokes;
    // Vectors.
    QV_CheckBox* fNoisyOutlines;
    QV_CheckBox* fNoisyFills;
    QV_CheckBox* fAnimatedNoise;
    QV_CheckBox* fExtraSketchy;
    QV_TextControl* fNoiseOffset;
    QV_TextControl* fNoiseScale;
    QV_TextControl* fLineCount;
    NoisePreview* fNoisePreview;
    QV_CheckBox* fGapFilling;
    // Depth Sort.
    QV_CheckBox* fSortByDepth;
    QV_CheckBox* fSortByDistance;
    QV_CheckBox* fAnimatedOrder;
    // Bones.
    QV_RadioButton* fFlexibleBinding;
    QV_RadioButton* fRegionBinding;
    // Image.
    QV_Button* fSourceImage;
    QV_CheckBox* fAviAlpha;
    QV_CheckBox* fLoopMovie;
    QV_TextControl* fMovieFps;
    QV_CheckBox* fImageWarp;
    // Switch.
    QV_PopupMenu* fLipSync;
    QV_CheckBox* fInterpolate;
    // Particles.
    QV_TextControl* fParticleCount;
    QV_TextControl* fPreviewParticles;
    QV_TextControl* fLifetime;
    QV_TextControl* fSourceWidth;
    QV_TextControl* fSourceHeight;
    QV_TextControl* fSourceDepth;
    QV_TextControl* fVelocity;
    QV_TextControl* fVelocitySpread;
    QV_TextControl* fDamping;
    QV_CheckBox* fOnAtStart;
    QV_CheckBox* fFullSpeedStart;
    QV_CheckBox* fOrientParticles;
    QV_CheckBox* fFreeFloating;
    QV_CheckBox* fEvenlySpaced;
    QV_CheckBox* fRandomizePlayback;
    QV_AngleWidget* fDirection;
    QV_TextControl* fSpread;
    QV_AngleWidget* fAcceleration;
    QV_TextControl* fRate;
    // Note.
    QV_TextControl* fNoteText;
    // 3D Options.
    QV_ColorSwatch* fDefaultColor;
    QV_ColorSwatch* fEdgeColor;
    QV_RadioButton* fClockwise;
    QV_RadioButton* fCounterClockwise;
    QV_TextControl* fEdgeOffset;
    QV_CheckBox* f3DWarp;
    QV_CheckBox* fResetZ;
    // Audio.
    QV_Button* fSourceAudio;
    QV_TextControl* fAudioLevel;
    QV_CheckBox* fSpatial;

    // What was shown at load time; the layer is keyed only where the user changed something.
    bool fLoadVisible;
    int32_t fLoadBlur;
    int32_t fLoadOpacity;
    int32_t fLoadAutoShading;
    bool fLoadFlipH;
    bool fLoadFlipV;
    bool fLoadShadowOn;
    int32_t fLoadShadowAngle;
    int32_t fLoadShadowOffset;
    int32_t fLoadShadowBlur;
    int32_t fLoadShadowExpansion;
    rgb_color fLoadShadowColor;
    bool fLoadShadingOn;
    int32_t fLoadShadingAngle;
    int32_t fLoadShadingOffset;
    int32_t fLoadShadingBlur;
    int32_t fLoadShadingContraction;
    rgb_color fLoadShadingColor;
    bool fLoadMotionBlurOn;
    int32_t fLoadMotionBlurFrames;
    int32_t fLoadMotionBlurSkip;
    int32_t fLoadMotionBlurAlphaStart;
    int32_t fLoadMotionBlurAlphaEnd;
    int32_t fLoadMotionBlurRadius;
    // What OK stores joins the step that made the layer (whose undo takes the layer out), so
    // that it keeps no step of its own.
    bool fJoinsMakingStep = false;
    // The masking button the layer's mode showed as.
    int32_t fLoadMaskRadio = 0;

    QV_Path fHsvPath;
    QV_Path fScriptPath;
    QV_Path fImagePath;
    QV_Path fSwitchDataPath;
    QV_Path fAudioPath;

    // The texts the number fields showed when loaded. They show the layer's values
    // rounded (whole pixels, four decimals): a field left as shown keeps the layer's own value.
    std::vector<std::pair<QV_TextControl*, QV_String>> fShownTexts;

private:
    void RememberShownTexts();
    bool Edited(QV_TextControl* field) const;
    bool ClampEdited(QV_TextControl* field, int32_t lo, int32_t hi) const;
    // The field's value when it was edited, otherwise the value kept.
    float EditedOr(QV_TextControl* field, float kept) const;
    void LoadGeneral();
    void LoadEffects();
    void LoadKindPages();
    void LoadParticlesPage(ParticleLayer* particles);
    void StoreGeneral(int32_t F, int32_t E);
    void StoreEffects(int32_t E);
    void StoreKindPages(int32_t F);
    void StoreImage();
    void StoreAudio(int32_t F);
    void EnableImageOptions();
    void UpdateNoiseWidgets();
    // The steps of HandleMessage for a file chosen (path) or to be chosen (null): the HSV
    // image or the layer script, the layer's picture or movie, the switch data.
    void OptionalFileChosen(bool hsv, const QV_String* path);
    void ShowScriptFile();
    void SourceImageChosen(const QV_String* path);
    void SwitchDataChosen(const QV_String* path);
};

// Runs Layer Settings modally on the layer of the document; true when OK stored the settings.
// With newLayer (the layer made by the step right before) what OK stores joins that step.
bool RunLayerSettings(QV_Wnd* owner, VornDoc* document, VornLayer* layer, bool newLayer = false);
