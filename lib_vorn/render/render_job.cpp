// The frame steps of the render job: frame set-up, frame end and the run's lifecycle.

#include "render_job.h"
#include "swf.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "blend_tables.h"
#include "colour_filters.h"
#include "console_sink.h"
#include "frame_producer.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "layer_effects.h"
#include "particle_work.h"
#include "qv_avi_writer.h"
#include "qv_psdwriter.h"
#include "qv_qt_movie_writer.h"
#include "qv_random.h"
#include "qv_raster3d.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "raster_fill.h"
#include "render_settings.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "xgraphics.h"

namespace {

constexpr int32_t kEffectsMargin = 64;
constexpr int32_t kExtraSmoothMargin = 256;
constexpr int32_t kPlainMargin = 2;
constexpr float kPreviewBezierTolerance = 5;
constexpr float kRenderBezierTolerance = 2;
constexpr rgb_color kTransparent { 0, 0, 0, 0 };
// How long one step waits for the next frame of the render threads: short enough that a stop
// request between steps is seen at once.
constexpr int32_t kProducedFrameWaitMs = 25;

uint32_t ClockSeed()
{
    return static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

RenderJob::RenderJob()
    : fSettings(nullptr)
    , fGraphics(new XGraphics())
    , fNeedsSetup(true)
    , fUsesLayerImage(false)
    , fStereoUndecided(true)
    , fLayerIndex(0)
    , fItemIndex(0)
    , fFrame(0)
    , fStereoPass(-1)
    , fCameraHadKey(false)
    , fSavedCamera { 0, 0, 0 }
    , fStereoAxis { 0, 0, 0 }
    , fQuickPass(false)
    , fPreviewIntoBuffer(false)
    , fCameraShifted(false)
    , fRunOver(false)
    , fImageFilesStarted(0)
    , fErrorStatus(0)
    , fSeededThread(std::this_thread::get_id())
    , fSeed(ClockSeed())
    , fWorkersUndecided(true)
    , fDocumentEntered(false)
{
    BuildBlendTables();
    QV_SRand(fSeed);
}

RenderJob::~RenderJob()
{
    if (!fRunOver && fSettings)
        EndRun();
    delete fGraphics;
}

bool RenderJob::Fail(int32_t status, const char* text, const char* subject, const char* reason)
{
    // The files of earlier frames still being written may have failed before this.
    SettleImageFile();
    if (fErrorStatus == 0) {
        fErrorStatus = status;
        fErrorText = text;
        if (subject && *subject) {
            fErrorText.Append(" \"");
            fErrorText.Append(subject);
            fErrorText.Append("\"");
        }
        if (reason && *reason) {
            fErrorText.Append(": ");
            fErrorText.Append(reason);
        }
    }
    EndRun();
    return false;
}

void RenderJob::NoteImageWriteFailure(int32_t status, const char* path, const QV_String& reason)
{
    if (fErrorStatus != 0)
        return;
    fErrorStatus = status;
    fErrorText = status == kImageFileNoCodec ? "No image writer for the format of" : "Cannot write the image file";
    fErrorText.Append(" \"");
    fErrorText.Append(path);
    fErrorText.Append("\"");
    if (!reason.IsEmpty()) {
        fErrorText.Append(": ");
        fErrorText.Append(reason);
    }
}

bool RenderJob::SettleImageFile()
{
    QV_String path;
    QV_String reason;
    const int32_t status = fImageWriter.Finish(path, &reason);
    if (status == 0)
        return true;
    NoteImageWriteFailure(status, path.CString(), reason);
    return false;
}

bool RenderJob::CollectImageFile()
{
    if (SettleImageFile())
        return true;
    EndRun();
    return false;
}

void RenderJob::EndRun()
{
    fRunOver = true;
    ParticleWork::EndFrame();
    // A run stopped or ended still finishes the files under way, and reports the first that
    // failed; their frames' pixels go back to the render threads before these end.
    SettleImageFile();
    fProducer.reset();
    delete fSettings->fPreviewGraphics;
    fSettings->fPreviewGraphics = nullptr;
    if (fSettings->fPSDWriter) {
        const int32_t status = fSettings->fPSDWriter->Finish();
        if (status != 0 && fErrorStatus == 0) {
            fErrorStatus = status;
            fErrorText = "Cannot write the PSD file";
            if (!fSettings->fPSDWriter->Failure().empty()) {
                fErrorText.Append(": ");
                fErrorText.Append(fSettings->fPSDWriter->Failure().c_str());
            }
        }
        delete fSettings->fPSDWriter;
        fSettings->fPSDWriter = nullptr;
    }
    if (fCameraShifted)
        RestoreCamera();
}

bool RenderJob::OutputRaster(QV_PixelBuffer& out) const
{
    return fSettings->fImage && fSettings->fImage->GetPixelBuffer(out) == 0;
}

bool RenderJob::RenderFrame()
{
    if (!fSettings || fRunOver)
        return false;
    const LayerScriptFrameScope scriptFrame(fScriptFrame);
    if (fSeededThread != std::this_thread::get_id())
        SeedFrame();
    // A numbered file that failed while this frame rendered ends the run now.
    if (fImageWriter.Failed())
        return CollectImageFile();
    VornDoc* doc = fSettings->fDoc;
    QV_PixelBuffer output;
    if (!doc || !OutputRaster(output))
        return Fail(kRenderJobNoInput, "Nothing to render: no document or no output image", nullptr);

    if (fStereoUndecided) {
        fStereoUndecided = false;
        const bool stereo = !fSettings->fSWFMovie && doc->fAllow3D && doc->fStereoSeparation > 0
            && fSettings->fFormat != kRenderFormatPSD;
        fStereoPass = stereo ? 0 : -1;
        fQuickPass = fSettings->fQuickPreview && fSettings->fFormat != kRenderFormatPSD;
    }
    if (fWorkersUndecided)
        DecideWorkers();
    if (fProducer)
        return WriteProducedFrame();
    if (fNeedsSetup && !SetUpFrame())
        return false;
    if (RenderNextLayer())
        return true;
    return FinishFrame();
}

bool RenderJob::SetUpFrame()
{
    RenderSettings& s = *fSettings;
    VornDoc* doc = s.fDoc;
    fNeedsSetup = false;
    // Also when the document already stands at the frame and no frame change starts it.
    fScriptFrame.Start();
    if (s.fFormat == PngWriterIndex || s.fFormat == kRenderFormatPSD)
        s.fNoPremultiply = true;

    QV_PixelBuffer output;
    OutputRaster(output);
    FillRaster(output, s.fNoPremultiply ? kTransparent : doc->fBackColor);
    if (s.fRaster3D)
        s.fRaster3D->ClearDepth();

    // The document only moves forward, one frame at a time, so that stateful layers (particles,
    // dynamics) see every frame on the way; each step draws from its own frame's sequence, so a
    // render thread that passes over a frame another renders leaves the same state behind.
    const int32_t frameToRender = fFrame;
    // A document standing past the frame (a copy of the open document, left where the editor
    // stood) starts again at frame 0, as one read from its file stands: drawn where it stands,
    // its layers would show the values their scripts set for that later frame, or none. A frame
    // before 0 is where the document's frames begin, so it starts there.
    if (doc->CurFrame() > frameToRender) {
        fFrame = std::min(0, frameToRender);
        SeedFrame();
        doc->SetCurFrame(fFrame);
    } else if (!fDocumentEntered && doc->CurFrame() == frameToRender) {
        // Where the document stands may never have been set (one read from its file stands at
        // frame 0 with no layer script run there): it is set once, as the editor sets it.
        SeedFrame();
        doc->SetCurFrame(frameToRender);
    }
    fDocumentEntered = true;
    for (int64_t frame = int64_t(doc->CurFrame()) + 1; frame <= frameToRender; frame++) {
        fFrame = int32_t(frame);
        SeedFrame();
        doc->SetCurFrame(int32_t(frame));
    }
    fFrame = frameToRender;
    // The right eye's pass goes on with the left eye's sequence.
    if (fStereoPass != 1)
        SeedFrame();

    const bool anyEffects = s.fShapeEffects || s.fLayerEffects;
    const bool intoOutput = s.fSWFMovie || (fQuickPass && !anyEffects);
    fPreviewIntoBuffer = false;
    if (!intoOutput) {
        s.fMargin = anyEffects ? (s.fExtraSmooth ? kExtraSmoothMargin : kEffectsMargin) : kPlainMargin;
        if (!AllocateBuffers(output.width, output.height))
            return false;
        // A quick preview draws with the editor's drawing into the buffer, which joins the
        // output at the frame end.
        if (fQuickPass) {
            QV_PixelBuffer buffer;
            fBufferImage.GetPixelBuffer(buffer);
            FillRaster(buffer, kTransparent);
            fPreviewIntoBuffer = true;
        }
    }
    SetUpGraphics(intoOutput);

    fLayerIndex = 0;
    fItemIndex = 0;
    fUsesLayerImage = false;
    // Particle layers inside particles share one budget over all the frame's layers.
    ParticleWork::BeginFrame();

    if (fStereoPass >= 0) {
        if (fStereoPass > 1)
            fStereoPass = 0;
        ShiftCamera();
    }
    if (s.fFormat == kRenderFormatPSD && !OpenPSDFile())
        return false;
    fGraphics->BeginDraw();
    return true;
}

bool RenderJob::AllocateBuffers(int32_t width, int32_t height)
{
    const int32_t margin = fSettings->fMargin;
    const int64_t w = int64_t(width) + 2 * int64_t(margin);
    const int64_t h = int64_t(height) + 2 * int64_t(margin);
    int32_t status = QV_RESULT_BAD_SIZE;
    if (w <= INT32_MAX && h <= INT32_MAX) {
        status = fBufferImage.Allocate(int32_t(w), int32_t(h), 32);
        if (status == 0)
            status = fScratchImage.Allocate(int32_t(w), int32_t(h), 32);
    }
    if (status != 0) {
        char size[64];
        std::snprintf(size, sizeof size, "%" PRId64 " x %" PRId64, w, h);
        return Fail(status, "Cannot allocate the render buffers of", size);
    }
    return true;
}

void RenderJob::SetUpGraphics(bool intoOutput)
{
    RenderSettings& s = *fSettings;
    XGraphics& g = *fGraphics;
    QV_PixelBuffer target;
    if (intoOutput) {
        s.fMargin = 0;
        OutputRaster(target);
        g.fZoom = 1;
    } else {
        fBufferImage.GetPixelBuffer(target);
        const int32_t height = target.height - 2 * s.fMargin;
        g.fZoom = float(height) / float(target.height);
        if (s.fPreviewGraphics) {
            s.fPreviewGraphics->fViewMode = QV_Graphics::kViewCentered;
            s.fPreviewGraphics->BeginDraw();
        }
    }
    g.SetRaster(&target);
    g.fViewMode = QV_Graphics::kViewCentered;
    g.fPanX = 0;
    g.fPanY = 0;
    g.fRotation = 0;
    g.SetAntialiasing(s.fAntialias);
    g.SetBezierTolerance(fQuickPass ? kPreviewBezierTolerance : kRenderBezierTolerance);
    g.fSWFTarget = s.fSWFMovie;
}

bool RenderJob::OpenPSDFile()
{
    RenderSettings& s = *fSettings;
    VornDoc* doc = s.fDoc;
    const QV_String path = NumberedFileName(s, fFrame);
    QV_PSDWriter* writer = new QV_PSDWriter();
    const int32_t status = writer->Open(path.CString());
    if (status != 0) {
        const std::string reason = writer->Failure();
        delete writer;
        return Fail(status, "Cannot open the PSD file", path.CString(), reason.c_str());
    }
    s.fPSDWriter = writer;
    writer->WriteHeader(doc->Width(), doc->Height());
    // One record per layer image the frame will write, in the same (depth) order, so that the
    // n-th record describes the n-th layer's pixels. Without layer effects the frame is composited
    // plainly, and the records say so.
    for (int32_t i = 0; i < doc->CountLayers(); i++) {
        VornLayer* layer = RenderedLayerAt(i);
        if (!layer || layer->CountRenderItems() < 1)
            continue;
        const bool effects = s.fLayerEffects;
        writer->AddLayer(layer->Name().CString(), effects ? PSDBlendKey(layer->BlendingMode()) : "norm",
            effects ? AlphaByte(layer->fAlpha.value) : 255);
    }
    return true;
}

bool RenderJob::FinishFrame()
{
    RenderSettings& s = *fSettings;
    VornDoc* doc = s.fDoc;
    ParticleWork::EndFrame();
    fGraphics->EndDraw();
    QV_PixelBuffer output;
    OutputRaster(output);

    if (fPreviewIntoBuffer) {
        QV_PixelBuffer buffer;
        fBufferImage.GetPixelBuffer(buffer);
        BlitRasterAlpha(buffer, output, -s.fMargin, -s.fMargin, true);
    }

    if (fStereoPass == 0) {
        const int32_t status = fLeftEyeImage.Allocate(output.width, output.height, 32);
        if (status != 0)
            return Fail(status, "Cannot allocate the left-eye image", nullptr);
        QV_PixelBuffer left;
        fLeftEyeImage.GetPixelBuffer(left);
        BlitRaster(output, left, 0, 0);
        fStereoPass = 1;
        fNeedsSetup = true;
        return true;
    }
    if (fStereoPass == 1) {
        CompositeLeftEye();
        fStereoPass = 2;
        RestoreCamera();
    }

    if (s.fNoPremultiply)
        UnpremultiplyRaster(output);
    if (doc->fNoiseGrain > 0)
        AddNoise(output, doc->fNoiseGrain);
    if (s.fNTSCSafe)
        ApplyNTSCSafeColors();
    if (!WriteFrameOutput())
        return false;
    return NextFrame();
}

bool RenderJob::WriteFrameOutput(PlatMoviePicture* picture)
{
    RenderSettings& s = *fSettings;
    const MovieWriterPair* movie = s.fMovieWriters;
    if (movie && (movie->fAvi || movie->fQt)) {
        QV_PixelBuffer output;
        OutputRaster(output);
        // Pictures are made only for a run with one movie.
        if (movie->fAvi && !(picture ? movie->fAvi->WritePicture(*picture) : movie->fAvi->WriteFrame(output)))
            return Fail(kImageFileWriteFailed, "Cannot write the frame to the movie", s.fPath.CString(),
                movie->fAvi->fMovie.Failure().c_str());
        if (movie->fQt && !(picture ? movie->fQt->WritePicture(*picture) : movie->fQt->WriteFrame(output)))
            return Fail(kImageFileWriteFailed, "Cannot write the frame to the movie", s.fPath.CString(),
                movie->fQt->fMovie.Failure().c_str());
        return true;
    }
    if (s.fSWFMovie) {
        EndSWFFrame();
        const char* problem = SWFMovie_error(s.fSWFMovie);
        if (problem && *problem) {
            QV_String text = "The SWF movie cannot be written: ";
            text.Append(problem);
            return Fail(kRenderJobSwfTooLarge, text.CString(), nullptr);
        }
        return true;
    }
    if (s.fPSDWriter) {
        QV_PixelBuffer composite;
        OutputRaster(composite);
        const int32_t status = s.fPSDWriter->Finish(&composite);
        const std::string reason = s.fPSDWriter->Failure();
        delete s.fPSDWriter;
        s.fPSDWriter = nullptr;
        if (status != 0)
            return Fail(
                status, "Cannot write the PSD file", NumberedFileName(s, fFrame).CString(), reason.c_str());
        return true;
    }
    if (s.fPath.IsEmpty())
        return true;
    const QV_String path = NumberedFileName(s, fFrame);
    // An earlier frame's file that failed ends the run; those still being written go on while
    // this frame's file starts (Start waits only when every worker is busy). Only the run's first
    // file is settled before the next starts, so that a target that cannot be written at all
    // ends the run by its second frame.
    if ((fImageFilesStarted == 1 || fImageWriter.Failed()) && !CollectImageFile())
        return false;
    fImageFilesStarted++;
    if (StartImageFile(path) == 0)
        return true;
    // Without the memory for the copy the workers write from, the file is written here, after
    // the earlier frames' files, so that a failure among them still comes first.
    if (!CollectImageFile())
        return false;
    QV_String reason;
    const int32_t status = SaveImageFile(*s.fImage, path.CString(), s.fFormat, &reason);
    if (status != 0) {
        NoteImageWriteFailure(status, path.CString(), reason);
        EndRun();
        return false;
    }
    return true;
}

int32_t RenderJob::StartImageFile(const QV_String& path)
{
    const RenderSettings& s = *fSettings;
    // A frame of the render threads is written from its own pixels, which go back to them once
    // written: no copy on this thread, and no memory of the writer's.
    FrameProducer* producer = fProducer.get();
    if (!producer || !producer->Lend(*s.fImage))
        return fImageWriter.Start(*s.fImage, path.CString(), s.fFormat);
    const uint8_t* pixels = s.fImage->buffer.pixels;
    const int32_t status
        = fImageWriter.StartLent(*s.fImage, path.CString(), s.fFormat, [producer, pixels] { producer->Written(pixels); });
    if (status != 0)
        producer->Written(pixels);
    return status;
}

void RenderJob::EndSWFFrame()
{
    RenderSettings& s = *fSettings;
    SWFMovie_nextFrame(s.fSWFMovie);
    QV_ArrayList& items = fGraphics->fSWFItems;
    for (int32_t i = 0; i < items.fCount; i++)
        SWFMovie_remove(s.fSWFMovie, static_cast<SwfDisplayItem*>(items.fItems[i]));
    items.fCount = 0;
    // The extra frame follows the last frame rendered, which with half the frame rate may stand
    // before the end of the range.
    const int32_t step = s.fHalfFrameRate ? 2 : 1;
    const bool last = !(s.fEndFrame > s.fStartFrame && fFrame + step <= s.fEndFrame);
    if (last && s.fDoc->fExtraSwfFrame)
        SWFMovie_nextFrame(s.fSWFMovie);
}

bool RenderJob::NextFrame()
{
    RenderSettings& s = *fSettings;
    if (s.fEndFrame > s.fStartFrame && fFrame < s.fEndFrame) {
        fFrame += s.fHalfFrameRate ? 2 : 1;
        if (fFrame <= s.fEndFrame) {
            fNeedsSetup = true;
            return true;
        }
    }
    EndRun();
    return false;
}

void RenderJob::SeedFrame()
{
    fSeededThread = std::this_thread::get_id();
    QV_SRand(fSeed + uint32_t(fFrame) * 2654435761u);
}

void RenderJob::Restart(int32_t frame)
{
    if (fSettings && !fRunOver)
        EndRun();
    fRunOver = false;
    fFrame = frame;
    fNeedsSetup = true;
    fStereoUndecided = true;
    fWorkersUndecided = true;
    fImageFilesStarted = 0;
    fErrorStatus = 0;
    fErrorText = "";
}

int32_t RenderJob::Workers() const
{
    return fProducer ? fProducer->Workers() : 1;
}

void RenderJob::DecideWorkers()
{
    fWorkersUndecided = false;
    const RenderSettings& s = *fSettings;
    // SWF and layered files are written while the layers render; a preview context draws beside
    // the render; a run already under way has its document's frame moved on.
    if (s.fWorkers == 1 || s.fSWFMovie || s.fFormat == kRenderFormatPSD || s.fPreviewGraphics
        || s.fEndFrame <= s.fStartFrame || fFrame != s.fStartFrame || !fNeedsSetup || fStereoPass > 0)
        return;
    // Only a run whose frames go to a file is worth the copies.
    const MovieWriterPair* movie = s.fMovieWriters;
    if (!(movie && (movie->fAvi || movie->fQt)) && s.fPath.IsEmpty())
        return;
    // The render threads convert the frames of a single movie for its encoder.
    const PlatMovieOut* convertFor = nullptr;
    if (movie && bool(movie->fAvi) != bool(movie->fQt))
        convertFor = movie->fAvi ? &movie->fAvi->fMovie : &movie->fQt->fMovie;
    auto producer = std::make_unique<FrameProducer>();
    const bool started = producer->Start(s, s.fWorkers, fSeed, convertFor);
    fWorkerNote = producer->Note();
    // The log says why the export uses fewer threads than the machine has.
    if (!fWorkerNote.IsEmpty())
        ConsolePrint(fWorkerNote.CString(), rgb_color { 0, 0, 0, 255 });
    if (started)
        fProducer = std::move(producer);
}

bool RenderJob::WriteProducedFrame()
{
    const RenderSettings& s = *fSettings;
    const int32_t step = s.fHalfFrameRate ? 2 : 1;
    QV_String failure;
    std::unique_ptr<PlatMoviePicture> picture;
    const int32_t status
        = fProducer->Take((fFrame - s.fStartFrame) / step, *s.fImage, kProducedFrameWaitMs, failure, &picture);
    if (status == FrameProducer::kFrameNotYet)
        return true;
    if (status != FrameProducer::kFrameReady)
        return Fail(status, failure.CString(), nullptr);
    const bool written = WriteFrameOutput(picture.get());
    if (fProducer)
        fProducer->GiveBack(std::move(picture));
    if (!written)
        return false;
    return NextFrame();
}
