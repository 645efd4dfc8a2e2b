/*
 * Sets up, copies and deletes the record of options that a render run reads. The constructor goes
 * through SetDefaults, so a new record and a reset one start alike. The pointers are plain links:
 * neither a reset, a copy nor the destructor releases what they point to.
 */
#include "render_settings.h"

RenderSettings::RenderSettings()
{
    SetDefaults();
}

RenderSettings::~RenderSettings() = default;

// Overwrites the pointers without deleting anything, so their owners must still hold the objects.
// A field added to the class needs a line here and another in CopyRenderSettings, or it starts
// undefined and is lost in copies.
void RenderSettings::SetDefaults()
{
    fDoc = nullptr;
    fImage = nullptr;
    fPreviewGraphics = nullptr;
    fSupersampleImage = nullptr;
    fRaster3D = nullptr;
    fQuickPreview = false;
    fAntialias = true;
    fShapeEffects = true;
    fLayerEffects = true;
    fVariableLineWidths = false;
    fHalfSize = false;
    fHalfFrameRate = false;
    fReducedParticles = false;
    fExtraSmooth = false;
    fNTSCSafe = false;
    fNoPremultiply = false;
    fNoFills = false;
    fRenderingMask = false;
    fStartFrame = 0;
    fEndFrame = 0;
    fPath = "";
    fFormat = 0;
    fMargin = 0;
    fPSDWriter = nullptr;
    fMovieWriters = nullptr;
    fSWFMovie = nullptr;
    fWorkers = 1;
}

void CopyRenderSettings(RenderSettings& to, const RenderSettings& from)
{
    if (&to == &from)
        return;
    // From here on both records point at the same document, images and writers; deleting one of
    // these through either record leaves the other dangling.
    to.fDoc = from.fDoc;
    to.fImage = from.fImage;
    to.fPreviewGraphics = from.fPreviewGraphics;
    to.fSupersampleImage = from.fSupersampleImage;
    to.fRaster3D = from.fRaster3D;
    to.fQuickPreview = from.fQuickPreview;
    to.fAntialias = from.fAntialias;
    to.fShapeEffects = from.fShapeEffects;
    to.fLayerEffects = from.fLayerEffects;
    to.fVariableLineWidths = from.fVariableLineWidths;
    to.fHalfSize = from.fHalfSize;
    to.fHalfFrameRate = from.fHalfFrameRate;
    to.fReducedParticles = from.fReducedParticles;
    to.fExtraSmooth = from.fExtraSmooth;
    to.fNTSCSafe = from.fNTSCSafe;
    to.fNoPremultiply = from.fNoPremultiply;
    to.fNoFills = from.fNoFills;
    to.fRenderingMask = from.fRenderingMask;
    to.fStartFrame = from.fStartFrame;
    to.fEndFrame = from.fEndFrame;
    to.fPath = from.fPath;
    to.fFormat = from.fFormat;
    to.fMargin = from.fMargin;
    to.fPSDWriter = from.fPSDWriter;
    to.fMovieWriters = from.fMovieWriters;
    to.fSWFMovie = from.fSWFMovie;
    to.fWorkers = from.fWorkers;
}

void DeleteRenderSettings(RenderSettings* settings)
{
    delete settings;
}
