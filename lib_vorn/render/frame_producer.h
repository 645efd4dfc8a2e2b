#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "document_copy.h"
#include "plat_movie_out.h"
#include "plat_thread.h"
#include "qv_baseimage.h"
#include "qv_string.h"

class RenderJob;
class RenderSettings;

// Renders the frames of one run on worker threads, each with its own copy of the document read
// from one saved snapshot and its own render job, and hands them out in frame order. Every
// worker takes the next frame not yet taken, so each copy still moves forward through every
// frame on the way, as stateful layers (particles, dynamics) need. Workers render at most a
// window of two frames per worker ahead of the frame the caller waits for, which bounds the
// frames held in memory; the caller writes them, so that only its thread touches the output.
//
// For a movie, each worker also converts its frames into the movie's pixel format, which the
// writer's thread would otherwise do for every frame alone; the pictures go back to the workers
// once written, as the frames' images do. Images and pictures are made only until the window
// holds one each, and are reused from then on: fresh memory costs the kernel a clearing of
// every page, as much as a fifteenth of an export's processor time when made for every frame.
// A converted frame's image is only there to be shown, so each worker renders into an image of
// its own and hands it over with the frame only when the writer has gone a while without one,
// and with the last frame: a window of images would cost more in fresh memory than the
// converting saves.
//
// A frame that fails keeps its place: Take reports it when the frames before it have been taken,
// so that the first failure in frame order is the one reported, whichever worker met it first.
class FrameProducer {
public:
    // Take's answers besides a frame's failure status.
    static constexpr int32_t kFrameReady = 0;
    static constexpr int32_t kFrameNotYet = 1;

    FrameProducer() = default;
    // Stops the workers and waits for them (each ends within one render step).
    ~FrameProducer();
    FrameProducer(const FrameProducer&) = delete;
    FrameProducer& operator=(const FrameProducer&) = delete;

    // The workers a run should have: asked (above 0) or the usable processors (one fewer for a
    // movie whose frames are converted, pictureBytes above 0, with more than two processors, as
    // its writer encodes), fewer when the available memory cannot hold each one's document copy,
    // render buffers and queued frames, never more than the frames; at least 1. Why fewer than
    // the processors for want of memory goes into note.
    static int32_t PlanWorkers(int32_t asked, int64_t documentBytes, const RenderSettings& settings, int32_t width,
        int32_t height, QV_String& note, int64_t pictureBytes = 0);

    // Starts rendering the settings' range of the document on up to `workers` threads (fewer
    // when memory is short, see PlanWorkers) with every frame's random sequence drawn from seed.
    // False, with Note() saying why, when fewer than two workers would run: the document cannot
    // be copied, or the memory or the range allow only one; the caller then renders alone.
    // With a movie that takes converted pictures, every frame comes with its picture as well,
    // and its image only now and then (see above).
    bool Start(const RenderSettings& settings, int32_t workers, uint32_t seed, const PlatMovieOut* movie = nullptr);
    // The frame of that position in the range (0 for the first), put into the image (the
    // document's size; a converted frame without its image leaves the image as it was): kFrameReady; kFrameNotYet when it was not done within waitMs; or the
    // status of its failure, with the failure's text. A plain image trades its pixels with the
    // worker's, so a pointer to the image's pixels does not outlive the call; any other image is
    // copied into.
    // With a picture asked for and a movie to convert for, the frame's picture is handed over too;
    // it goes back to the workers by GiveBack once written.
    int32_t Take(int32_t position, QV_BaseImage& into, int32_t waitMs, QV_String& failure,
        std::unique_ptr<PlatMoviePicture>* picture = nullptr);
    void GiveBack(std::unique_ptr<PlatMoviePicture> picture);
    // Marks the pixels of the image Take filled as being written elsewhere: once Take trades them
    // away they go back to the workers only after Written has been called for them, from any
    // thread. False, with nothing marked, for an image whose pixels Take copies into rather than
    // trades: its frame must be copied before the next Take.
    bool Lend(const QV_BaseImage& image);
    void Written(const uint8_t* pixels);
    // Asks the workers to stop and waits for them.
    void Stop();

    int32_t Workers() const { return int32_t(fThreads.size()); }
    // Why the run has fewer workers than processors; empty when it does not.
    const QV_String& Note() const { return fNote; }

private:
    struct Result {
        int32_t fStatus = 0;
        QV_String fFailure;
        std::unique_ptr<QV_BaseImage> fImage;
        std::unique_ptr<PlatMoviePicture> fPicture;
    };

    // Starts a worker on that copy of the document, or on one it reads itself (null); false when
    // no thread could be started.
    bool StartWorker(VornDoc* document, std::unique_ptr<PlatMoviePictureMaker> maker);
    // A worker thread's body: renders frames until none is left or the run stops, then says it
    // ended.
    void Work(VornDoc* document, PlatMoviePictureMaker* maker);
    void RenderFrames(VornDoc* document, PlatMoviePictureMaker* maker);
    // Renders one position into the result (and its picture with a maker); false when the
    // worker is to stop. With a maker the frame is rendered into the worker's own image, which
    // stays with the worker unless the frame is to carry it.
    bool RenderPosition(RenderJob& job, RenderSettings& settings, PlatMoviePictureMaker* maker,
        int32_t position, Result& result, std::unique_ptr<QV_BaseImage>& own);
    // Whether the converted frame of that position goes to the writer with its image.
    bool CarriesImage(int32_t position);
    // The next position for a worker, waiting while the window is full; -1 when none is left.
    int32_t NextPosition();
    void Deliver(int32_t position, Result result);
    // An image or picture the writer gave back, else a new one while fewer than the window's
    // frames need have been made, else the next one given back. Null when stopping or out of
    // memory.
    std::unique_ptr<QV_BaseImage> FreeImage();
    std::unique_ptr<PlatMoviePicture> FreePicture();
    // The result's image and picture back to the workers.
    void Recycle(Result& result);
    // The taken result's frame into the caller's image (its image then holds what is to go back)
    // and its picture to the caller: Take's answer.
    int32_t Hand(Result& result, QV_BaseImage& into, QV_String& failure, std::unique_ptr<PlatMoviePicture>* picture);

    std::unique_ptr<RenderSettings> fSettings;
    DocumentSnapshot fSnapshot;
    uint32_t fSeed = 0;
    int32_t fStep = 1;
    int32_t fCount = 0;
    int32_t fWindow = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    QV_String fNote;
    std::vector<std::unique_ptr<PlatThread>> fThreads;
    // One per worker, owned here so that they outlive the threads using them.
    std::vector<std::unique_ptr<PlatMoviePictureMaker>> fMakers;
    std::atomic<bool> fStop { false };
    // Set when the writer has gone long enough without a converted frame's image and none is on
    // its way; the next worker to finish a frame hands its image over with it. Only the writer's
    // thread reads and writes the time.
    std::atomic<bool> fImageWanted { true };
    std::atomic<int32_t> fImagesOnTheirWay { 0 };
    std::chrono::steady_clock::time_point fLastImageTaken;

    // Guarded by fLock.
    std::mutex fLock;
    std::condition_variable fChanged;
    int32_t fNextToRender = 0;
    int32_t fNextToTake = 0;
    int32_t fWorking = 0;
    std::map<int32_t, Result> fDone;
    // The frame images and pictures the writer gave back; no more are ever made than the window
    // of frames holds (and one picture being written), which the memory plan counts.
    std::vector<std::unique_ptr<QV_BaseImage>> fFree;
    std::vector<std::unique_ptr<PlatMoviePicture>> fFreePictures;
    int32_t fImagesMade = 0;
    int32_t fPicturesMade = 0;
    // The pixels lent for writing, and the images traded away while their pixels were.
    std::vector<const uint8_t*> fLent;
    std::vector<std::unique_ptr<QV_BaseImage>> fParked;
};
