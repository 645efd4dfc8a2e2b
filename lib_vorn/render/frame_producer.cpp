#include "frame_producer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

#include "grouplayer.h"
#include "plat_machine.h"
#include "plat_thread.h"
#include "qv_raster3d.h"
#include "render_job.h"
#include "render_settings.h"
#include "vorndoc.h"

namespace {

// A loaded document takes several times its snapshot: channels, keys, shapes and their caches.
// Measured near 6 per byte of its saved text on large shape documents, whose snapshot is about
// three quarters of that text; 11 leaves room.
constexpr int64_t kLoadedBytesPerSavedByte = 11;
// Frames a worker may have finished ahead of the one the writer waits for.
constexpr int32_t kFramesAheadPerWorker = 2;
// Workers use at most this share of the available memory, leaving the rest to the writer and
// the rest of the system.
constexpr int64_t kMemoryShareDivisor = 2;
constexpr int32_t kEffectsMargin = 64;
constexpr int32_t kExtraSmoothMargin = 256;
// How long the writer goes without a converted frame's image before it asks for one: the export
// window shows a frame at most every tenth of a second.
constexpr std::chrono::milliseconds kShownImageInterval { 40 };

bool HasLayerScript(VornLayer* layer)
{
    if (!layer)
        return false;
    if (!layer->fLayerScript.IsEmpty())
        return true;
    if (IsGroupLayerType(layer->LayerType())) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++) {
            if (HasLayerScript(group->Layer(i)))
                return true;
        }
    }
    return false;
}

// An image of the base kind whose pixels are its own allocation: its pixels may change hands.
// Derived images keep theirs elsewhere, tied to other state.
bool OwnsPlainPixels(const QV_BaseImage& image)
{
    return typeid(image) == typeid(QV_BaseImage) && image.allocation
        && image.allocation.get() == image.buffer.pixels;
}

} // namespace

FrameProducer::~FrameProducer()
{
    Stop();
}

int32_t FrameProducer::PlanWorkers(int32_t asked, int64_t documentBytes, const RenderSettings& settings,
    int32_t width, int32_t height, QV_String& note, int64_t pictureBytes)
{
    const int32_t processors = PlatUsableProcessors();
    // A movie's writer encodes every frame alone, the part of the run no render thread can take
    // over: it keeps a processor of its own rather than share one with a render thread, which
    // measured faster on 8 processors though one render thread fewer.
    int32_t workers = asked > 0 ? asked : pictureBytes > 0 && processors > 2 ? processors - 1 : processors;
    const int32_t step = settings.fHalfFrameRate ? 2 : 1;
    const int32_t frames = std::max(1, (settings.fEndFrame - settings.fStartFrame) / step + 1);
    workers = std::min(workers, frames);

    // Each worker holds its document, the job's buffer, scratch and layer images with their
    // margin, and its own frame plus the frames it may have ahead, each with its converted picture
    // for a movie.
    const int64_t margin = settings.fExtraSmooth ? kExtraSmoothMargin : kEffectsMargin;
    const int64_t frameBytes = int64_t(width) * height * 4 + std::max<int64_t>(pictureBytes, 0);
    const int64_t bufferBytes = (int64_t(width) + 2 * margin) * (int64_t(height) + 2 * margin) * 4;
    const int64_t perWorker = documentBytes * kLoadedBytesPerSavedByte + 3 * bufferBytes
        + (1 + kFramesAheadPerWorker) * frameBytes;
    const int64_t available = PlatAvailableMemory();
    if (available > 0 && perWorker > 0) {
        const int64_t fit = std::max<int64_t>(1, available / kMemoryShareDivisor / perWorker);
        if (fit < workers) {
            workers = int32_t(fit);
            note = "Rendering on ";
            note.AppendInt(workers);
            note.Append(workers == 1 ? " thread" : " threads");
            note.Append(": the available memory holds no more copies of the document and its frames");
        }
    }
    return std::max(workers, 1);
}

bool FrameProducer::Start(const RenderSettings& settings, int32_t workers, uint32_t seed, const PlatMovieOut* movie)
{
    Stop();
    VornDoc* source = settings.fDoc;
    if (!source || !settings.fImage)
        return false;
    // Layer scripts run in the application's one script state, whose globals every copy would
    // share: calls from several threads would interleave what they keep between frames.
    for (int32_t i = 0; i < source->CountLayers(); i++) {
        if (HasLayerScript(source->Layer(i))) {
            fNote = "Rendering on one thread: the document's layer scripts share one script state";
            return false;
        }
    }
    if (!fSnapshot.Take(source)) {
        fNote = "Rendering on one thread: the document cannot be saved to memory for the other threads";
        return false;
    }
    fWidth = settings.fImage->Width();
    fHeight = settings.fImage->Height();
    workers = PlanWorkers(
        workers, fSnapshot.Bytes(), settings, fWidth, fHeight, fNote, movie ? movie->PictureBytes() : 0);
    if (workers < 2)
        return false;

    // The workers' settings: the run's options without its outputs, which stay the caller's.
    fSettings = std::make_unique<RenderSettings>();
    CopyRenderSettings(*fSettings, settings);
    fSettings->fDoc = nullptr;
    fSettings->fImage = nullptr;
    fSettings->fPreviewGraphics = nullptr;
    fSettings->fSupersampleImage = nullptr;
    fSettings->fRaster3D = nullptr;
    fSettings->fPSDWriter = nullptr;
    fSettings->fMovieWriters = nullptr;
    fSettings->fSWFMovie = nullptr;
    fSettings->fPath = "";
    fSettings->fWorkers = 1;
    fSeed = seed;
    fStep = settings.fHalfFrameRate ? 2 : 1;
    fCount = (settings.fEndFrame - settings.fStartFrame) / fStep + 1;
    fWindow = kFramesAheadPerWorker * workers;
    fStop.store(false);
    fImageWanted.store(true);
    fImagesOnTheirWay.store(0);
    fLastImageTaken = std::chrono::steady_clock::now();
    fNextToRender = 0;
    fNextToTake = 0;
    fWorking = 0;
    fImagesMade = 0;
    fPicturesMade = 0;
    // Every worker converts or none does: the movie takes pictures or frames, not a mixture.
    std::vector<std::unique_ptr<PlatMoviePictureMaker>> makers(static_cast<size_t>(workers));
    for (int32_t i = 0; movie && i < workers; i++) {
        makers[size_t(i)] = movie->MakePictureMaker();
        if (!makers[size_t(i)]) {
            makers.clear();
            makers.resize(size_t(workers));
            break;
        }
    }
    // The other workers read their copies on their own threads while the first copy is read
    // here, so that a document that cannot be read back is known before Start answers.
    for (int32_t i = 1; i < workers && StartWorker(nullptr, std::move(makers[size_t(i)])); i++) { }
    VornDoc* first = fSnapshot.Read();
    if (!first) {
        Stop();
        fNote = "Rendering on one thread: the document cannot be read back from memory for the other threads";
        return false;
    }
    if (!StartWorker(first, std::move(makers[0]))) {
        delete first;
        if (fThreads.empty()) {
            fNote = "Rendering on one thread: no other thread could be started";
            return false;
        }
    }
    return true;
}

bool FrameProducer::StartWorker(VornDoc* document, std::unique_ptr<PlatMoviePictureMaker> maker)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        fWorking++;
    }
    try {
        PlatMoviePictureMaker* own = maker.get();
        fMakers.push_back(std::move(maker));
        auto thread = std::make_unique<PlatThread>();
        if (!thread->Start("frame producer", [this, document, own] { Work(document, own); }))
            throw std::bad_alloc();
        fThreads.push_back(std::move(thread));
        return true;
    } catch (...) {
        std::lock_guard<std::mutex> guard(fLock);
        fWorking--;
        return false;
    }
}

void FrameProducer::Stop()
{
    fStop.store(true);
    {
        std::lock_guard<std::mutex> guard(fLock);
        fChanged.notify_all();
    }
    for (const std::unique_ptr<PlatThread>& thread : fThreads)
        thread->Join();
    fThreads.clear();
    fMakers.clear();
    fDone.clear();
    fFree.clear();
    fFreePictures.clear();
    fLent.clear();
    fParked.clear();
}

int32_t FrameProducer::NextPosition()
{
    std::unique_lock<std::mutex> guard(fLock);
    fChanged.wait(guard, [this] {
        return fStop.load() || fNextToRender >= fCount || fNextToRender < fNextToTake + fWindow;
    });
    if (fStop.load() || fNextToRender >= fCount)
        return -1;
    return fNextToRender++;
}

std::unique_ptr<QV_BaseImage> FrameProducer::FreeImage()
{
    {
        std::unique_lock<std::mutex> guard(fLock);
        // Every frame of the window has an image at most: a worker that would need one more waits
        // for the writer to give one back.
        fChanged.wait(guard, [this] { return fStop.load() || !fFree.empty() || fImagesMade < fWindow; });
        if (fStop.load())
            return nullptr;
        if (!fFree.empty()) {
            std::unique_ptr<QV_BaseImage> image = std::move(fFree.back());
            fFree.pop_back();
            return image;
        }
        fImagesMade++;
    }
    auto image = std::unique_ptr<QV_BaseImage>(new (std::nothrow) QV_BaseImage);
    if (image && image->Allocate(fWidth, fHeight, 32) == 0)
        return image;
    std::lock_guard<std::mutex> guard(fLock);
    fImagesMade--;
    return nullptr;
}

std::unique_ptr<PlatMoviePicture> FrameProducer::FreePicture()
{
    {
        std::unique_lock<std::mutex> guard(fLock);
        // The window's frames and the one being written have a picture each.
        fChanged.wait(
            guard, [this] { return fStop.load() || !fFreePictures.empty() || fPicturesMade < fWindow + 1; });
        if (fStop.load())
            return nullptr;
        if (!fFreePictures.empty()) {
            std::unique_ptr<PlatMoviePicture> picture = std::move(fFreePictures.back());
            fFreePictures.pop_back();
            return picture;
        }
        fPicturesMade++;
    }
    auto picture = std::unique_ptr<PlatMoviePicture>(new (std::nothrow) PlatMoviePicture);
    if (picture)
        return picture;
    std::lock_guard<std::mutex> guard(fLock);
    fPicturesMade--;
    return nullptr;
}

void FrameProducer::Recycle(Result& result)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (result.fImage)
        fFree.push_back(std::move(result.fImage));
    if (result.fPicture)
        fFreePictures.push_back(std::move(result.fPicture));
    fChanged.notify_all();
}

void FrameProducer::GiveBack(std::unique_ptr<PlatMoviePicture> picture)
{
    if (!picture)
        return;
    std::lock_guard<std::mutex> guard(fLock);
    fFreePictures.push_back(std::move(picture));
    fChanged.notify_all();
}

bool FrameProducer::Lend(const QV_BaseImage& image)
{
    if (!OwnsPlainPixels(image))
        return false;
    std::lock_guard<std::mutex> guard(fLock);
    fLent.push_back(image.buffer.pixels);
    return true;
}

void FrameProducer::Written(const uint8_t* pixels)
{
    std::lock_guard<std::mutex> guard(fLock);
    fLent.erase(std::remove(fLent.begin(), fLent.end(), pixels), fLent.end());
    for (auto parked = fParked.begin(); parked != fParked.end(); ++parked) {
        if ((*parked)->buffer.pixels == pixels) {
            fFree.push_back(std::move(*parked));
            fParked.erase(parked);
            fChanged.notify_all();
            return;
        }
    }
}

void FrameProducer::Deliver(int32_t position, Result result)
{
    std::lock_guard<std::mutex> guard(fLock);
    fDone[position] = std::move(result);
    fChanged.notify_all();
}

bool FrameProducer::CarriesImage(int32_t position)
{
    if (position != fCount - 1 && !fImageWanted.exchange(false))
        return false;
    fImagesOnTheirWay++;
    return true;
}

bool FrameProducer::RenderPosition(RenderJob& job, RenderSettings& settings, PlatMoviePictureMaker* maker,
    int32_t position, Result& result, std::unique_ptr<QV_BaseImage>& own)
{
    result.fImage = own ? std::move(own) : FreeImage();
    if (!result.fImage) {
        if (fStop.load())
            return false;
        result.fStatus = QV_RESULT_NO_MEMORY;
        result.fFailure = "Cannot allocate a frame of the render";
        return false;
    }
    settings.fImage = result.fImage.get();
    settings.fStartFrame = settings.fEndFrame = fSettings->fStartFrame + position * fStep;
    job.Restart(settings.fStartFrame);
    while (!fStop.load() && job.RenderFrame()) { }
    if (fStop.load())
        return false;
    if (job.LastStatus() != 0) {
        result.fStatus = job.LastStatus();
        result.fFailure = job.LastError();
        Recycle(result);
        return false;
    }
    if (maker) {
        result.fPicture = FreePicture();
        if (fStop.load())
            return false;
        const QV_PixelBuffer& frame = result.fImage->buffer;
        if (!result.fPicture || !maker->Make(frame.pixels, frame.rowBytes, *result.fPicture)) {
            result.fStatus = QV_RESULT_NO_MEMORY;
            result.fFailure = "Cannot convert a frame for the movie";
            Recycle(result);
            return false;
        }
        if (!CarriesImage(position))
            own = std::move(result.fImage);
    }
    return true;
}

void FrameProducer::Work(VornDoc* document, PlatMoviePictureMaker* maker)
{
    // The writer is the run's serial part (a movie's encoder takes every frame in turn); where
    // processors are short, the render threads give way to it rather than slow it down.
    PlatLowerThisThreadPriority();
    try {
        RenderFrames(document, maker);
    } catch (...) {
        // Memory ran out past what the render checks: this worker ends and leaves its frames to
        // the others, or the run reports that its threads ended.
    }
    std::lock_guard<std::mutex> guard(fLock);
    fWorking--;
    fChanged.notify_all();
}

void FrameProducer::RenderFrames(VornDoc* document, PlatMoviePictureMaker* maker)
{
    std::unique_ptr<VornDoc> copy(document ? document : fSnapshot.Read());
    RenderSettings settings;
    CopyRenderSettings(settings, *fSettings);
    settings.fDoc = copy.get();
    QV_BaseImage scratch;
    settings.fSupersampleImage = &scratch;
    // The depth raster a 3D render makes goes with the worker, also when it ends by a throw.
    struct Raster3DOwner {
        RenderSettings& settings;
        ~Raster3DOwner() { delete settings.fRaster3D; }
    } raster3D { settings };
    {
        // A worker whose copy cannot be read leaves the frames to the others; the first worker
        // always has one.
        RenderJob job;
        job.SetSeed(fSeed);
        job.fSettings = &settings;
        std::unique_ptr<QV_BaseImage> own;
        for (int32_t position = copy ? NextPosition() : -1; position >= 0; position = NextPosition()) {
            Result result;
            const bool rendered = RenderPosition(job, settings, maker, position, result, own);
            if (fStop.load())
                break;
            const bool failed = result.fStatus != 0;
            if (rendered || failed)
                Deliver(position, std::move(result));
            if (!rendered)
                break;
        }
        // A worker that ends early leaves its image to the others, which may be waiting for one.
        if (own) {
            Result left;
            left.fImage = std::move(own);
            Recycle(left);
        }
        // The job ends before the document it renders.
    }
}

int32_t FrameProducer::Take(int32_t position, QV_BaseImage& into, int32_t waitMs, QV_String& failure,
    std::unique_ptr<PlatMoviePicture>* picture)
{
    std::unique_lock<std::mutex> guard(fLock);
    const bool ready = fChanged.wait_for(guard, std::chrono::milliseconds(waitMs), [this, position] {
        return fDone.count(position) > 0 || fWorking == 0;
    });
    auto found = fDone.find(position);
    if (!ready || found == fDone.end()) {
        if (fWorking > 0)
            return kFrameNotYet;
        // Every worker ended without this frame: one of them failed before it, or no copy
        // could be read by any worker that was left.
        failure = "The render threads ended before the frame";
        return kRenderJobWorkersEnded;
    }
    Result result = std::move(found->second);
    fDone.erase(found);
    guard.unlock();
    if (result.fStatus == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (result.fImage) {
            fLastImageTaken = now;
            if (result.fPicture)
                fImagesOnTheirWay--;
        } else if (now - fLastImageTaken >= kShownImageInterval && fImagesOnTheirWay.load() == 0) {
            fImageWanted.store(true);
        }
    }
    // The window moves on once the frame's image is back for the workers.
    const int32_t status = Hand(result, into, failure, picture);
    guard.lock();
    fNextToTake = position + 1;
    if (result.fImage) {
        // Pixels still being written wait for their writer.
        const bool lent = std::find(fLent.begin(), fLent.end(), result.fImage->buffer.pixels) != fLent.end();
        (lent ? fParked : fFree).push_back(std::move(result.fImage));
    }
    if (result.fPicture)
        fFreePictures.push_back(std::move(result.fPicture));
    fChanged.notify_all();
    return status;
}

int32_t FrameProducer::Hand(
    Result& result, QV_BaseImage& into, QV_String& failure, std::unique_ptr<PlatMoviePicture>* picture)
{
    if (result.fStatus != 0) {
        failure = result.fFailure;
        return result.fStatus;
    }
    if (!result.fImage) {
        if (picture)
            *picture = std::move(result.fPicture);
        return kFrameReady;
    }
    QV_PixelBuffer from;
    QV_PixelBuffer to;
    if (result.fImage->GetPixelBuffer(from) != 0 || into.GetPixelBuffer(to) != 0 || from.width != to.width
        || from.height != to.height || from.depth != to.depth) {
        failure = "The rendered frame does not fit the output image";
        return QV_RESULT_BAD_SIZE;
    }
    if (OwnsPlainPixels(into) && OwnsPlainPixels(*result.fImage) && from.rowBytes == to.rowBytes) {
        // The writer's only copy of a frame would be this one: the two images trade pixels, and
        // the caller's old ones go back to the workers.
        std::swap(into.buffer, result.fImage->buffer);
        std::swap(into.allocation, result.fImage->allocation);
    } else {
        const size_t rowBytes = size_t(from.width) * size_t(from.depth / 8);
        for (int32_t y = 0; y < from.height; y++)
            std::memcpy(
                to.pixels + int64_t(y) * to.rowBytes, from.pixels + int64_t(y) * from.rowBytes, rowBytes);
    }
    if (picture)
        *picture = std::move(result.fPicture);
    return kFrameReady;
}
