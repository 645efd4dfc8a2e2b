#include "export_run.h"

#include <string>

#include <algorithm>
#include <cstdio>

#include "codec_dialog_hook.h"
#include "export_formats.h"
#include "grouplayer.h"
#include "image_format_registry.h"
#include "model_prefs.h"
#include "particlelayer.h"
#include "qv_baseimage.h"
#include "qv_pixelbuffer.h"
#include "qv_psdwriter.h"
#include "qv_raster3d.h"
#include "raster_fill.h"
#include "render_job.h"
#include "swf.h"
#include "swf_losses.h"
#include "vorn_app.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "xgraphics.h"

namespace {

constexpr int kSwfCompressionLevel = 6;

// "The SWF movie left out A; B." for what the movie's layers lost in it; empty when nothing.
QV_String SwfLeftOutText(SWFMovie movie)
{
    QV_String text;
    const int count = SWFMovie_countLeftOut(movie);
    for (int i = 0; i < count; i++) {
        text.Append(i == 0 ? "The SWF movie left out " : "; ");
        text.Append(SWFMovie_leftOut(movie, i));
    }
    if (count > 0)
        text.Append(".");
    return text;
}

// What numbered pictures or layered files show otherwise than the movie: the formats whose
// pictures keep their transparency are written on a transparent background, not on the
// document's background colour. Empty when the pictures show the colour.
QV_String PictureDifferenceText(const RenderSettings& settings)
{
    const char* files = settings.fFormat == PngWriterIndex ? "PNG pictures"
        : settings.fFormat == kRenderFormatPSD             ? "PSD files"
                                                           : nullptr;
    if (!files || !settings.fNoPremultiply)
        return "";
    QV_String text = "The ";
    text.Append(files);
    text.Append(" keep their transparency: where no layer covers the frame they are transparent, not the "
                "document's background colour.");
    return text;
}

} // namespace

ExportRun::ExportRun(VornDoc* document, const RenderSettings& settings, QV_BaseImage* frame)
    : fDocument(document)
    , fFrame(frame)
    , fLastFrame(-1)
    , fRate(0)
    , fFrameCount(0)
    , fPrepared(false)
    , fFinished(false)
{
    CopyRenderSettings(fSettings, settings);
    fSettings.fDoc = document;
    fSettings.fImage = frame;
    fSettings.fMovieWriters = nullptr;
    fSettings.fSWFMovie = nullptr;
    fSettings.fPSDWriter = nullptr;
    fSettings.fPreviewGraphics = nullptr;
    fSettings.fRaster3D = nullptr;
    // Every export renders on as many threads as the machine and its memory allow.
    fSettings.fWorkers = 0;
    fScratch = std::make_unique<QV_BaseImage>();
    fSettings.fSupersampleImage = fScratch.get();
    fRate = document ? document->Fps() : 0;
    fFrameCount = fSettings.fEndFrame - fSettings.fStartFrame + 1;
    if (fSettings.fHalfFrameRate) {
        fRate *= 0.5f;
        fFrameCount /= 2;
        // The job steps two frames at a time; ending it at the last frame the movie counts keeps
        // the movie's length equal to the range's.
        if (fFrameCount >= 1)
            fSettings.fEndFrame = fSettings.fStartFrame + 2 * (fFrameCount - 1);
    }
    const ExportKind kind = KindOfFormat(fSettings.fFormat);
    fPrepared = kind == ExportKind::Images || kind == ExportKind::LayeredPSD;
}

ExportRun::~ExportRun()
{
    QV_String ignored;
    Finish(false, ignored);
}

bool ExportRun::AllocateFrame()
{
    if (!fDocument || !fFrame)
        return false;
    if (fSettings.fHalfSize) {
        // A side of one pixel stays one: halved to none, the frame could not be had and the
        // export window stayed empty without a word.
        fDocument->fWidth = std::max(1, fDocument->fWidth / 2);
        fDocument->fHeight = std::max(1, fDocument->fHeight / 2);
    }
    if (fFrame->Allocate(fDocument->Width(), fDocument->Height(), 32) != 0)
        return false;
    FillRaster(fFrame->buffer, fDocument->fBackColor);
    return true;
}

int32_t ExportRun::OpenMovie(void* parentWindow, bool reuseCodecChoice)
{
    QV_PixelBuffer pixels;
    if (!fFrame || fFrame->GetPixelBuffer(pixels) != 0)
        return -1;
    const int32_t kind = MovieKindOfFormat(fSettings.fFormat);
    // The dialog is asked first, so that a cancel can be told from a writer that fails.
    if (!reuseCodecChoice && GetCodecDialogHook()
        && !QV_MovieWriter::ChooseCompression(kind, parentWindow, pixels.width, pixels.height))
        return kExportCodecCancelled;
    const int32_t result = fWriter.Open(
        pixels, fSettings.fPath.CString(), fRate, std::max(fFrameCount, 1), kind, parentWindow, true);
    if (result != 0)
        return result;
    fWriterPair.fAvi = fWriter.fAvi.get();
    fWriterPair.fQt = fWriter.fQt.get();
    fSettings.fMovieWriters = &fWriterPair;
    fPrepared = true;
    return 0;
}

void ExportRun::PreDraw()
{
    QV_PixelBuffer pixels;
    if (!fDocument || !fFrame || fFrame->GetPixelBuffer(pixels) != 0)
        return;
    const int32_t remembered = fDocument->CurFrame();
    fDocument->SetCurFrame(fSettings.fStartFrame);
    {
        ScopedViewQualityFlags quality(kQuickPreviewQualityFlags);
        QV_BaseImage scratch;
        XGraphics graphics;
        if (scratch.Allocate(pixels.width, pixels.height, 32) == 0 && graphics.SetRaster(&scratch.buffer) == 0) {
            FillRaster(scratch.buffer, fDocument->fBackColor);
            graphics.fViewMode = QV_Graphics::kViewCentered;
            graphics.SetAntialiasing(true);
            graphics.SetSmoothing(true);
            graphics.SetBezierTolerance(10.0f);
            graphics.BeginDraw();
            // The layers' own working image, as the canvas gives them.
            QV_BaseImage work;
            QV_PixelBuffer* workPixels = work.Allocate(pixels.width, pixels.height, 32) == 0 ? &work.buffer : nullptr;
            for (int32_t i = 0; i < fDocument->CountLayers(); i++) {
                VornLayer* layer = fDocument->Layer(i);
                int32_t mode = DRAW_QUICK_PREVIEW;
                if (layer)
                    layer->Draw(fDocument, &graphics, workPixels, mode, nullptr, nullptr, nullptr);
            }
            graphics.EndDraw();
        }
    }
    fDocument->SetCurFrame(remembered);
}

void ExportRun::PrepareSWFLayer(VornLayer* layer)
{
    if (!layer)
        return;
    const int32_t type = layer->LayerType();
    if (type == LT_PARTICLE && !fSettings.fReducedParticles) {
        auto* particles = static_cast<ParticleLayer*>(layer);
        int32_t total = 0;
        int32_t preview = 0;
        particles->GetNumParticles(total, preview);
        particles->SetNumParticles(total, total);
        layer->SetCurFrame(0);
    }
    if (IsGroupLayerType(type)) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++)
            PrepareSWFLayer(group->Layer(i));
    }
}

void ExportRun::PrepareSWF()
{
    if (!fDocument || !fFrame)
        return;
    int32_t width = fDocument->Width();
    int32_t height = fDocument->Height();
    std::string clamped;
    if (width > 1024 || height > 1024) {
        // The shapes' coordinates are held within 1638 pixels of the stage's corner, so a larger
        // stage would lose its far side: the frame is scaled down instead, and the person told.
        const int32_t wasWidth = width;
        const int32_t wasHeight = height;
        ClampSwfSize(width, height);
        fDocument->fWidth = width;
        fDocument->fHeight = height;
        if (fFrame->Allocate(width, height, 32) != 0)
            return;
        FillRaster(fFrame->buffer, fDocument->fBackColor);
        clamped = "the frame's size of " + std::to_string(wasWidth) + " x " + std::to_string(wasHeight)
            + " pixels (an SWF movie is at most 1024 pixels on its longer side: this one is "
            + std::to_string(width) + " x " + std::to_string(height) + ")";
    }
    for (int32_t i = 0; i < fDocument->CountLayers(); i++)
        PrepareSWFLayer(fDocument->Layer(i));
    SWFMovie movie = newSWFMovie();
    SWFMovie_setRate(movie, fRate);
    SWFMovie_setDimension(movie, float(fFrame->Width()), float(fFrame->Height()));
    SWFMovie_setNumberOfFrames(movie, fFrameCount);
    SWFMovie_setBackground(movie, fDocument->fBackColor.r, fDocument->fBackColor.g, fDocument->fBackColor.b);
    if (!clamped.empty())
        SWFMovie_noteLeftOut(movie, clamped.c_str());
    const std::string documentLosses = SwfDocumentLosses(*fDocument);
    if (!documentLosses.empty())
        SWFMovie_noteLeftOut(movie, documentLosses.c_str());
    fSettings.fSWFMovie = movie;
    fPrepared = movie != nullptr;
}

void ExportRun::StartJob()
{
    fJob = std::make_unique<RenderJob>();
    fJob->fSettings = &fSettings;
    fJob->fNeedsSetup = true;
    fJob->fFrame = fSettings.fStartFrame;
}

bool ExportRun::Step()
{
    if (fFinished || !fPrepared)
        return false;
    if (!fJob)
        StartJob();
    return fJob->RenderFrame();
}

bool ExportRun::Failed() const
{
    return fJob && fJob->LastStatus() != 0;
}

QV_String ExportRun::FailureText() const
{
    if (!fJob)
        return "";
    QV_String text = fJob->LastError();
    if (text.IsEmpty()) {
        text = "Render error ";
        text.AppendInt(fJob->LastStatus());
    }
    return text;
}

float ExportRun::Progress() const
{
    if (!fDocument)
        return 0;
    const int32_t span = fSettings.fEndFrame - fSettings.fStartFrame + 1;
    if (span <= 0)
        return 0;
    // The frame being written, not the document's: render threads run ahead on their own copies.
    return std::clamp(float(OutputFrame() - fSettings.fStartFrame) / float(span), 0.0f, 1.0f);
}

QV_String ExportRun::WorkerNote() const
{
    return fJob ? fJob->WorkerNote() : QV_String();
}

int32_t ExportRun::OutputFrame() const
{
    return fJob ? fJob->fFrame : fSettings.fStartFrame;
}

void ExportRun::Abandon()
{
    if (fFinished)
        return;
    fFinished = true;
    // Gone before the job ends, which would otherwise complete the layered file.
    delete fSettings.fPSDWriter;
    fSettings.fPSDWriter = nullptr;
    fJob.reset();
    fWriter.Abandon();
    fSettings.fMovieWriters = nullptr;
    if (fSettings.fSWFMovie) {
        destroySWFMovie(fSettings.fSWFMovie);
        fSettings.fSWFMovie = nullptr;
    }
    delete fSettings.fRaster3D;
    fSettings.fRaster3D = nullptr;
}

bool ExportRun::Finish(bool withSound, QV_String& reason)
{
    if (fFinished)
        return true;
    fFinished = true;
    // Ending the job first closes an open layered file and gives back the camera.
    const bool rendered = fJob != nullptr;
    fJob.reset();
    bool ok = true;
    if (fSettings.fMovieWriters) {
        QV_String sound;
        // Why the document's sound is not in the movie: the movie is still completed, but never
        // said done without it.
        QV_String soundLost;
        if (withSound && fDocument && fDocument->StartFrame() == fSettings.fStartFrame)
            sound = MixAudioToTempFile(fDocument, fSettings.fStartFrame, fSettings.fEndFrame, &soundLost);
        if (!sound.IsEmpty() && !fWriter.AddSoundtrack(sound.CString(), &soundLost) && soundLost.IsEmpty())
            soundLost = "the movie did not take it";
        if (!fWriter.Close()) {
            ok = false;
            reason = "The movie could not be completed";
            const QV_String why = fWriter.Failure();
            if (!why.IsEmpty()) {
                reason.Append(": ");
                reason.Append(why);
            }
            reason.Append(".");
        } else if (!soundLost.IsEmpty()) {
            ok = false;
            reason = "The movie was written without its sound, which could not be added: ";
            reason.Append(soundLost);
            reason.Append(".");
        }
        if (!sound.IsEmpty())
            std::remove(sound.CString());
        fSettings.fMovieWriters = nullptr;
    }
    if (fSettings.fSWFMovie) {
        // Level 6: half the compression time of level 9 for a file about 0.3 % larger
        // (bench/swf's BM_SaveSwfAtLevel).
        if (SWFMovie_save(fSettings.fSWFMovie, fSettings.fPath.CString(), kSwfCompressionLevel) < 0) {
            ok = false;
            reason = "The SWF file could not be written: ";
            reason.Append(SWFMovie_error(fSettings.fSWFMovie));
        } else {
            fLeftOut = SwfLeftOutText(fSettings.fSWFMovie);
        }
        destroySWFMovie(fSettings.fSWFMovie);
        fSettings.fSWFMovie = nullptr;
    } else if (rendered) {
        fLeftOut = PictureDifferenceText(fSettings);
    }
    delete fSettings.fRaster3D;
    fSettings.fRaster3D = nullptr;
    return ok;
}
