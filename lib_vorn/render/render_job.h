#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "background_image_writer.h"
#include "layer_script_host.h"
#include "qv_baseimage.h"
#include "qv_string.h"
#include "qv_vector.h"

class PlatMoviePicture;
class FrameProducer;
class RenderSettings;
class VornDoc;
class VornLayer;
class XGraphics;
struct QV_PixelBuffer;

// Status of a run that stopped for want of its inputs (settings without a document or an output
// image with pixels); the other failures carry the status of the operation that failed.
constexpr int32_t kRenderJobNoInput = -4;
// Status of an SWF movie that has passed one of the format's limits, so that no file could hold it.
constexpr int32_t kRenderJobSwfTooLarge = -8;
// Status of a run whose render threads all ended before the frame it waited for.
constexpr int32_t kRenderJobWorkersEnded = -9;

// Turns a document into output frames in small steps, so that a caller on a worker thread can
// test its stop request and repaint a progress view between them: each RenderFrame call renders
// one render item of one layer, or finishes a frame (see RenderSettings for the options).
//
// The caller fills the settings, sets fSettings and fFrame = fStartFrame, then calls RenderFrame
// until it answers false. A run that ends early records its first failure (LastError,
// LastStatus). Ending or destroying the job mid-frame finishes and closes an open PSD file and
// puts back the camera a stereo pass shifted, so the document must outlive the job.
//
// With RenderSettings::fWorkers other than 1, a run of several frames into numbered image files
// or a movie renders its frames on worker threads (FrameProducer) and each RenderFrame call writes
// the next frame in order once it is done, or answers true after a short wait for it; the files
// are those the run on one thread writes. SWF and layered files, which are written while the
// layers render, always render on the caller's thread.
//
// Every frame's random sequence (grain, texture phases, brush jitter) starts from the run's seed
// and the frame's number, so that a frame renders the same on whichever thread renders it.
//
// The steps live in render_job.cpp (frame set-up, frame end, lifecycle), render_job_layers.cpp
// (one layer step) and render_job_output.cpp (file names, PSD records, colour mapping, stereo).
class RenderJob {
public:
    RenderJob();
    ~RenderJob();
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // One step; true asks for another call, false means the run is over (all frames done, a
    // failure, or no settings).
    bool RenderFrame();
    // One layer step of the current frame; false when no layer is left.
    bool RenderNextLayer();
    // Maps the output image's colours into the NTSC-safe range 16..235; alpha stays.
    void ApplyNTSCSafeColors();

    // Starts the run again at that frame, for a caller that renders one frame of the range at a
    // time: the settings' range says which frames the run covers.
    void Restart(int32_t frame);
    // The seed every frame's random sequence is drawn from; a new job has one from the clock.
    void SetSeed(uint32_t seed) { fSeed = seed; }
    uint32_t Seed() const { return fSeed; }
    // Why the run renders on fewer threads than it could (the document cannot be copied, memory
    // is short); empty when it does not. Known after the first RenderFrame.
    const QV_String& WorkerNote() const { return fWorkerNote; }
    // The threads rendering the frames: 1 on the caller's thread.
    int32_t Workers() const;

    // The first failure of the run: empty text and status 0 while none happened.
    const QV_String& LastError() const { return fErrorText; }
    int32_t LastStatus() const { return fErrorStatus; }

    // The numbered file name of the current frame for the settings' path.
    static QV_String NumberedFileName(const RenderSettings& settings, int32_t frame);
    // The four-character PSD blend key of a layer blend mode.
    static const char* PSDBlendKey(int32_t blendMode);

    RenderSettings* fSettings;
    // The frame plus fMargin on every side: the graphics context's raster.
    QV_BaseImage fBufferImage;
    QV_BaseImage fLayerImage;
    XGraphics* fGraphics;
    // The effects' scratch raster, the size of fBufferImage.
    QV_BaseImage fScratchImage;
    bool fNeedsSetup;
    bool fUsesLayerImage;
    bool fStereoUndecided;
    int32_t fLayerIndex;
    int32_t fItemIndex;
    int32_t fFrame;
    // -1 no stereo; 0 left eye; 1 right eye; 2 frame done.
    int32_t fStereoPass;
    bool fCameraHadKey;
    QV_Vector3 fSavedCamera;
    QV_Vector3 fStereoAxis;
    QV_BaseImage fLeftEyeImage;

private:
    // The layer-script budget of the frame this job makes, bound while a step runs: a render
    // beside the editor neither spends nor refills the editor's.
    LayerScriptFrame fScriptFrame;

    bool SetUpFrame();
    // Starts the worker threads when the settings ask for them and the output allows it.
    void DecideWorkers();
    // Writes the next frame the workers finished; true while more are to come.
    bool WriteProducedFrame();
    void SeedFrame();
    bool AllocateBuffers(int32_t width, int32_t height);
    void SetUpGraphics(bool intoOutput);
    bool OpenPSDFile();
    bool FinishFrame();
    // A movie frame converted by a render thread is written as its picture.
    bool WriteFrameOutput(PlatMoviePicture* picture = nullptr);
    // The movie advances a frame and loses what the layers added for it.
    void EndSWFFrame();
    bool NextFrame();
    void ShiftCamera();
    void RestoreCamera();
    void CompositeLeftEye();
    void FinishLayerImage(VornLayer* layer);
    // The layer at the depth index when it renders at all (visible, on at its frame, not
    // edit-only).
    VornLayer* RenderedLayerAt(int32_t depthIndex);
    bool OutputRaster(QV_PixelBuffer& out) const;
    // Records the first failure, ends the run and answers false.
    bool Fail(int32_t status, const char* text, const char* subject, const char* reason = nullptr);
    // Records the failure of a numbered image file's write as the run's first failure, with the
    // writer's reason when there is one.
    void NoteImageWriteFailure(int32_t status, const char* path, const QV_String& reason);
    // Starts writing the output image to that numbered file on the image writer's threads; 0 or
    // the writer's status.
    int32_t StartImageFile(const QV_String& path);
    // Waits for the numbered image files being written; false, with the first failure in frame
    // order recorded, when a write failed.
    bool SettleImageFile();
    // The same, and a failed write ends the run.
    bool CollectImageFile();
    // Releases what the run holds: the preview context, an open PSD writer (finished first), a
    // shifted camera.
    void EndRun();

    // Whether this run draws with the editor's quick drawing: a quick preview, except into a
    // layered file, which needs every layer's pixels as a full run renders them.
    bool fQuickPass;
    // Whether the quick preview draws into fBufferImage rather than straight into the output.
    bool fPreviewIntoBuffer;
    bool fCameraShifted;
    bool fRunOver;
    // Numbered image files are written while the next frames render, on up to as many threads as
    // the frames render on.
    BackgroundImageWriter fImageWriter;
    int32_t fImageFilesStarted;
    int32_t fErrorStatus;
    QV_String fErrorText;
    // Each thread has its own generator: the grain of a job run on another thread than the one
    // that made it needs that thread seeded too.
    std::thread::id fSeededThread;
    uint32_t fSeed;
    bool fWorkersUndecided;
    // Whether this job has set its document to a frame yet: a new start of the run (Restart)
    // renders the same document on from where it stands.
    bool fDocumentEntered;
    std::unique_ptr<FrameProducer> fProducer;
    QV_String fWorkerNote;
};
