// The image layer's class: the picture or movie, its timing, shape and tracking points.

#include "imagelayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "bone_parent.h"
#include "channelinfo.h"
#include "console_sink.h"
#include "dither.h"
#include "file_kinds.h"
#include "frame_limits.h"
#include "grouplayer.h"
#include "image_file.h"
#include "media_path.h"
#include "media_report.h"
#include "movie_count_watch.h"
#include "movie_opening.h"
#include "number_text.h"
#include "plat_movie_in.h"
#include "qv_app.h"
#include "qv_interface_thread.h"
#include "qv_path.h"
#include "raster_alpha.h"
#include "raster_blit.h"
#include "resource_images.h"
#include "swf.h"
#include "tool_drawing.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

// Stands in fMovieFrame when the pixels shown belong to no known frame. StepMovie and SetCurFrame
// compare fMovieFrame with the frame wanted, so storing this makes the next step read the picture
// again.
constexpr int32_t kNoMovieFrame = -1000000;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because
// converting a double outside the int32 range is undefined.
int32_t RoundHalfAway(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX)));
}

// Fills a depth-8, 15 or 16 image from a 32-bit one with the dithering converter of its depth.
void ConvertDithered(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    // Any other depth leaves the destination as it was; the callers handle depth 32 themselves.
    switch (destination.depth) {
    case 8:
        ConvertTo8Dithered(source, destination);
        break;
    case 15:
        ConvertTo15Dithered(source, destination);
        break;
    case 16:
        ConvertTo16Dithered(source, destination);
        break;
    default:
        break;
    }
}

} // namespace


// A negative rate or shape size means none is given yet: TakeMedia fills both in once the media is
// open.
ImageLayer::ImageLayer()
    : fIsMovie(false)
    , fIsAvi(false)
    , fMovieFps(0)
    , fInterpretedFps(-1)
    , fMovieFrame(kNoMovieFrame)
    , fMovieLooping(false)
    , fAviAlpha(false)
    , fTracingImage(false)
    , fShapeWidth(-1)
    , fShapeHeight(-1)
    , fSWFClip(nullptr)
    , fSWFShape(nullptr)
    , fSWFFill(nullptr)
    , fSWFBitmap(nullptr)
{
    // This is the value WarpedByBones tests for, so a new layer put under a bone parent is bent by
    // the bones from the start.
    fLayerParentBone = -3;
    fSpatialPositioning = false;
}

ImageLayer::~ImageLayer()
{
    destroySWFMovieClip(fSWFClip);
    destroySWFShape(fSWFShape);
    destroySWFFill(fSWFFill);
    destroySWFBitmap(fSWFBitmap);
}

int32_t ImageLayer::LayerType()
{
    return LT_IMAGE;
}

bool ImageLayer::SetSourceImage(const char* path)
{
    if (!path)
        return false;
    // Looked up before fImagePath changes, since the old movie's path is needed below to tell
    // whether the sound in use came from it.
    const std::string oldMovie = IsMovieLayer() ? FindMediaFile(fImagePath.CString(), fDoc) : std::string();
    fImagePath = path;
    fImagePath.ToLocalSlashes();
    // An opening of the old file is waited for and dropped: the next draw opens the new one.
    fOpening.reset();
    // Without pixels, LoadMedia and LoadMediaForCanvas both open the media again, now from the new
    // path.
    fImage.Free();
    fShapeWidth = fShapeHeight = -1;
    fShapeWorkedOut = false;
    // The picture the user chooses gives the layer its size, which the record keeps from now on.
    fShapeChosenHere = true;
    if (IsMovieLayer()) {
        const std::string movie = FindMediaFile(fImagePath.CString(), fDoc);
        // When the count will deliver the sound, only its file name is set here and the old clip
        // dropped. TakeCountedSound later fills fSound, provided fAudioFile still leads to the
        // movie and no clip is there.
        if (SoundComesWithCount(movie.c_str(), false)) {
            fSound.reset();
            fMaxAmplitude = -1;
            fAudioFile = movie.c_str();
        } else
            SetAudioFile(movie.c_str());
    } else if (!oldMovie.empty() && fAudioFile == oldMovie.c_str())
        // The old movie's sound track goes with it, also from the record the layer writes.
        SetAudioFile("");
    return true;
}

// Gives -1 when there is no picture. An opening under way is waited for, so the call can block.
int32_t ImageLayer::PixelWidth() const
{
    WaitForOpening();
    return fImage.buffer.pixels ? fImage.buffer.width : -1;
}

int32_t ImageLayer::PixelHeight() const
{
    WaitForOpening();
    return fImage.buffer.pixels ? fImage.buffer.height : -1;
}

bool ImageLayer::IsMovieLayer() const
{
    // Goes by the kind of file the path names, open or not; fIsMovie tells whether a movie was
    // really opened.
    return MediaTypeOf(fImagePath) == "video";
}

// The length in document frames, not movie frames: 60 movie frames played at 30 a second last 48
// frames in a document of 24. Without a document or a usable rate the movie's own count is
// returned.
int32_t ImageLayer::MovieDuration()
{
    FinishOpening();
    if (!fIsMovie || !fMovie.IsOpen())
        return 0;
    const int32_t n = std::max(fMovie.FrameCount(), 1);
    if (!fDoc)
        return n;
    const float rate = fInterpretedFps > 0 ? fInterpretedFps : fMovieFps;
    if (rate <= 0)
        return n;
    return RoundHalfAway(double(n) * fDoc->Fps() / rate);
}

float ImageLayer::MovieFps() const
{
    WaitForOpening();
    if (!fIsMovie || !fMovie.IsOpen())
        return 0;
    return fInterpretedFps > 0 ? fInterpretedFps : fMovieFps;
}

void ImageLayer::SetMovieFps(float fps)
{
    // Waits first, because until the movie is taken there is none open and the rate would be
    // dropped.
    FinishOpening();
    if (fIsMovie && fMovie.IsOpen())
        fInterpretedFps = KeptMovieFps(fps);
}

float ImageLayer::KeptMovieFps(float fps) const
{
    // No file holds a rate that is no number or infinite: such a one is none given.
    if (!std::isfinite(fps))
        return -1;
    // Zero and negative rates pass through unchanged; code that uses the rate tests for above 0
    // and otherwise falls back to the movie's own.
    if (fps <= 0)
        return fps;
    const float stored = StoredFloat(fps);
    // When both rates agree in their stored form, the movie's exact rate is returned, so
    // PlaybackRate divides equal numbers and gives exactly 1.
    return fMovieFps > 0 && stored == StoredFloat(fMovieFps) ? fMovieFps : stored;
}

// How fast the movie runs against its own rate: a 30 fps movie interpreted as 15 gives 0.5.
// Anything but an open movie with both rates known gives 1.
float ImageLayer::PlaybackRate()
{
    FinishOpening();
    if (fIsMovie && fMovie.IsOpen() && fInterpretedFps > 0 && fMovieFps > 0)
        return fInterpretedFps / fMovieFps;
    return 1;
}

// A still picture and a looping movie have no end of their own, which -1 tells the caller.
int32_t ImageLayer::LayerDuration()
{
    if (IsMovieLayer() && !fMovieLooping)
        return MovieDuration();
    return -1;
}

// For callers that must not wait: LayerDuration would reach MovieDuration, which finishes the
// opening. Until the movie is taken, the length counts as unknown.
int32_t ShownLayerDuration(VornLayer* layer)
{
    if (layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->OpeningMovie())
        return -1;
    return layer->LayerDuration();
}

float ShownPlaybackRate(AudioLayer* layer)
{
    // The type test must come first: it is what makes the cast to ImageLayer valid. PlaybackRate
    // would wait for the opening, so 1 stands in for it meanwhile.
    if (layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->OpeningMovie())
        return 1;
    return layer->PlaybackRate();
}

bool ImageLayer::WarpedByBones() const
{
    return fParent && fParent->IsBoneType() && fLayerParentBone == -3;
}

// Bones can bend the picture out of its plane shape and move it over time, so a warped layer is
// never reported flat and static.
bool ImageLayer::IsFlatAndStatic()
{
    return VornLayer::IsFlatAndStatic() && !WarpedByBones();
}

// Null means the picture is not to be bent at this moment, either because no bones warp it or
// because the skeleton is at rest.
const BoneParent* ImageLayer::WarpingBones(VornDoc* doc) const
{
    if (!WarpedByBones())
        return nullptr;
    // At frame 0 the skeleton stands at rest unless a bone tool is showing its pose.
    if (doc && doc->CurFrame() == 0 && !BoneToolCurrent(doc))
        return nullptr;
    return ParentBones();
}

// Turns the layer's frame into a movie frame by way of seconds. Frame 1 is the movie's start: at
// 24 fps with a 30 fps movie, frame 25 is one second in and gives 30, while frame 0 gives -1.25,
// rounded to -1. Negative results are meant and are handled by the callers.
int32_t ImageLayer::MovieFrameAt()
{
    FinishOpening();
    // With no document there is no frame rate to convert by, so one step of the layer is one movie
    // frame.
    if (!fDoc)
        return ClampFrame(int64_t(fCurFrame) - 1);
    const double fps = fDoc->Fps() > 0 ? fDoc->Fps() : 24;
    const double t = double(int64_t(fCurFrame) - 1) / fps;
    // Stays 0 when no movie is open, which makes every time come out as frame 0.
    double rate = 0;
    if (fIsMovie && fMovie.IsOpen())
        rate = fInterpretedFps > 0 ? fInterpretedFps : fMovieFps;
    return RoundHalfAway(t * rate);
}

// Returns the loader's status, 0 for success, and leaves it to TakeMedia to put up the
// placeholder. An empty path is not reported.
int32_t ImageLayer::LoadStillImage(QV_BaseImage& image)
{
    const std::string path = FindMediaFile(fImagePath.CString(), fDoc);
    QV_String failure;
    QV_String inPart;
    const int32_t status = LoadImageFile(path.c_str(), image, 0, &failure, &inPart);
    // The placeholder shows that something is wrong; the console says which file and why.
    if (status != 0 && !path.empty()) {
        // A video file gets here after the movie reader has failed to open it, so the reader's own
        // reason is preferred when it has one.
        if (MediaTypeOf(path.c_str()) == "video")
            ReportUnreadableFile("movie", path,
                fMovie.Failure() ? fMovie.Failure() : WhyNoReaderOpened(path, "it is not a movie that can be read"));
        else
            ReportUnreadableFile(IsUnreadMovieKind(path.c_str()) ? "movie" : "picture", path, failure.CString());
    }
    if (status == 0 && !inPart.IsEmpty()) {
        inPart.Append("; what it holds is drawn");
        ReportPartlyReadFile("picture", path, inPart.CString());
    }
    // Done on the loaded picture before TakeMedia dithers it to a lower depth, so the tracing look
    // is the same step for each depth.
    if (status == 0 && fTracingImage)
        RemapAlphaRange(image.buffer, 0, 255, 128);
    return status;
}

// Puts the placeholder into fImage at its own size. When the resource or the memory is not there,
// nothing is drawn, so callers still have to check the pixels.
void ImageLayer::FillMissingImage(int32_t depth)
{
    QV_PixelBuffer* missing = GetResourceImage("missing_img");
    if (!missing || !missing->pixels || fImage.Allocate(missing->width, missing->height, depth) != 0)
        return;
    if (depth == 32) {
        XGraphics graphics;
        if (graphics.SetRaster(&fImage.buffer) != 0)
            return;
        graphics.BeginDraw();
        graphics.DrawImage(missing, 0, 0);
        graphics.EndDraw();
    } else {
        ConvertDithered(*missing, fImage.buffer);
    }
}

void ImageLayer::LoadMedia(int32_t depth)
{
    // The opening may bring pixels of the right depth, so it is finished before deciding whether
    // to open anything.
    FinishOpening();
    if (!fImage.buffer.pixels || fImage.buffer.depth != depth)
        OpenMedia(depth);
}

// False means the movie is opening on the side and there is nothing to draw yet. True means
// loading was carried through here, with the placeholder tried if it failed.
bool ImageLayer::LoadMediaForCanvas(int32_t depth)
{
    // A drawing at another depth than the opening's waits for it, then loads again.
    if (fOpening && fOpening->Depth() == depth)
        return false;
    FinishOpening();
    if (fImage.buffer.pixels && fImage.buffer.depth == depth)
        return true;
    const MovieCountWatch* watch = CountAsideWatch();
    const std::string path = FindMediaFile(fImagePath.CString(), fDoc);
    if (watch && !path.empty() && MediaTypeOf(path.c_str()) == "video") {
        MovieCountRequest request;
        request.soundFrames = QV_SoundClip::kMaxFrames;
        request.woken = watch->woken;
        request.context = watch->context;
        auto opening = std::make_unique<MovieOpening>();
        // If the opening cannot start, control falls through to OpenMedia, which does the same
        // work while the caller waits.
        if (opening->Start(path.c_str(), request, depth)) {
            fImage.Free();
            fMovie.Close();
            // Stored before the started callback runs, so that whoever is called already finds the
            // opening in the layer.
            fOpening = std::move(opening);
            // The editor follows the opening as it follows a count, and takes the movie when
            // its picture is there (TakeOpenedMovie).
            if (watch->started)
                watch->started(watch->context);
            return false;
        }
    }
    OpenMedia(depth);
    return true;
}

// Opens the media at once, on the calling thread. With a watch the frame count may go on
// afterwards, and TakeMovieCount collects it; a file that does not open as a movie is tried as a
// still picture by TakeMedia.
void ImageLayer::OpenMedia(int32_t depth)
{
    fImage.Free();
    const std::string path = FindMediaFile(fImagePath.CString(), fDoc);
    const MovieCountWatch* watch = CountAsideWatch();
    MovieCountRequest request;
    request.soundFrames = QV_SoundClip::kMaxFrames;
    request.woken = watch ? watch->woken : nullptr;
    request.context = watch ? watch->context : nullptr;
    const bool opened = !path.empty() && fMovie.Open(path.c_str(), watch ? &request : nullptr);
    if (opened && fMovie.Counting() && watch->started)
        watch->started(watch->context);
    TakeMedia(path, opened, depth);
}

// Brings the layer in line with the media just opened: sound, rates, raster and shape. OpenMedia
// and FinishOpening both end here, so a movie opened on the side is set up as one opened directly.
void ImageLayer::TakeMedia(const std::string& path, bool opened, int32_t depth)
{
    if (opened) {
        // The movie's sound track is the layer's sound.
        if (fMovie.Counting()) {
            // While the movie is being counted its sound is still to come. A clip already loaded
            // from this same file is kept; otherwise only the name is set and TakeCountedSound
            // supplies the clip.
            if (fAudioFile != path.c_str() || !Sound()) {
                fSound.reset();
                fMaxAmplitude = -1;
                fAudioFile = path.c_str();
            }
        } else if (!Sound() || fAudioFile != path.c_str())
            SetAudioFile(path.c_str());
        if (fMovie.CutShort())
            ReportMovieCutShort(path);
        fIsMovie = true;
        fMovieFps = fMovie.FrameRate() > 0 ? fMovie.FrameRate() : 30;
        // A rate given earlier survives the opening, but can be matched to the movie's own only
        // now that fMovieFps is known.
        fInterpretedFps = fInterpretedFps < 0 ? fMovieFps : KeptMovieFps(fInterpretedFps);
        if (MimeTypeOf(path.c_str()) == "video/x-msvideo")
            fIsAvi = true;
        // The raster allocated below holds no frame yet, so the next step must read one.
        fMovieFrame = kNoMovieFrame;
        const int32_t w = fMovie.Width() > 0 ? fMovie.Width() : 8;
        const int32_t h = fMovie.Height() > 0 ? fMovie.Height() : 8;
        if (fImage.Allocate(w, h, depth) != 0)
            fImage.Free();
    } else {
        fMovieFps = 0;
        fIsMovie = false;
        fInterpretedFps = -1;
        if (depth == 32) {
            if (LoadStillImage(fImage) != 0)
                fImage.Free();
        } else {
            // The dithering converters work from a 32-bit picture, so the still is loaded aside
            // and only the converted copy stays.
            QV_BaseImage still;
            if (LoadStillImage(still) == 0 && fImage.Allocate(still.buffer.width, still.buffer.height, depth) == 0)
                ConvertDithered(still.buffer, fImage.buffer);
        }
    }
    // Noted before the placeholder goes in, as afterwards fImage has pixels either way.
    const bool missing = !fImage.buffer.pixels;
    if (missing)
        FillMissingImage(depth);
    // The sign of a missing picture gave the shape only until the picture itself is there.
    if (ShapeAsWorkedOut() && fShapeFromMissing && !missing) {
        // Back to the size given before the placeholder, negative parts included, so that the
        // block below works the shape out afresh from the real picture.
        fShapeWidth = fGivenShapeWidth;
        fShapeHeight = fGivenShapeHeight;
        fShapeWorkedOut = false;
    }
    // A picture as high as the document becomes 2 units high: 640 by 480 in a 480-high document
    // gives height 2 and width 640 * 2 / 480, about 2.67. A height already given is kept, but the
    // width is always recomputed from it to hold the picture's proportions.
    if ((fShapeWidth < 0 || fShapeHeight < 0) && fImage.buffer.pixels && fImage.buffer.height > 0) {
        fGivenShapeWidth = fShapeWidth;
        fGivenShapeHeight = fShapeHeight;
        const float docHeight = fDoc && fDoc->Height() > 0 ? float(fDoc->Height()) : 480.0f;
        if (fShapeHeight < 0)
            fShapeHeight = 2.0f * float(fImage.buffer.height) / docHeight;
        fShapeWidth = float(fImage.buffer.width) * fShapeHeight / float(fImage.buffer.height);
        fShapeWorkedOut = true;
        fShapeFromMissing = missing;
        // Copies for ShapeAsWorkedOut, which can then tell a size changed later from the one
        // computed here.
        fWorkedShapeWidth = fShapeWidth;
        fWorkedShapeHeight = fShapeHeight;
    }
}

bool ImageLayer::ShapeAsWorkedOut() const
{
    // Exact comparison is right here, since the values were copied and not recomputed. Once either
    // size is changed this is false, and TakeMedia no longer replaces it.
    return fShapeWorkedOut && fShapeWidth == fWorkedShapeWidth && fShapeHeight == fWorkedShapeHeight;
}

// Meant to be asked repeatedly: it returns false until the opening is done, and true once, when
// the movie has been taken.
bool ImageLayer::TakeOpenedMovie()
{
    if (!fOpening || !fOpening->Done())
        return false;
    FinishOpening();
    return true;
}

void ImageLayer::WaitForOpening() const
{
    // The layer is never made const: the accessors that only read it take the movie as the
    // others do.
    if (fOpening)
        const_cast<ImageLayer*>(this)->FinishOpening();
}

void ImageLayer::FinishOpening()
{
    if (!fOpening)
        return;
    // Moved out of the member first, because MovieFrameAt below calls FinishOpening again; with
    // fOpening empty that inner call returns at once.
    std::unique_ptr<MovieOpening> opening = std::move(fOpening);
    // Must come before the reader and the picture are used, as the opening's thread works on both
    // until then.
    opening->Finish();
    fMovie.TakeFrom(opening->reader);
    const std::string path = FindMediaFile(fImagePath.CString(), fDoc);
    TakeMedia(path, fMovie.IsOpen(), opening->Depth());
    if (!fMovie.IsOpen() || !opening->picture.buffer.pixels || !fImage.buffer.pixels)
        return;
    // The picture read on the thread is the movie's first: it is the one shown wherever the
    // layer stands at or before the movie's start, so that taking it reads nothing here. Past
    // the start, the next step reads the frame of its time.
    std::swap(fImage.buffer, opening->picture.buffer);
    // Pixels and allocation change places together, so each image still frees its own memory. The
    // blank raster from TakeMedia goes away with the opening.
    std::swap(fImage.allocation, opening->picture.allocation);
    const int32_t shown = MovieFrameAt();
    // At or before the start, say -1, the wanted number is stored and the next step finds nothing
    // to read. At 12 the first picture is the wrong one, so the frame is marked unknown.
    fMovieFrame = shown <= 0 ? shown : kNoMovieFrame;
    if (fIsAvi && !fAviAlpha && fImage.buffer.depth == 32)
        SetRasterAlpha(fImage.buffer, 255);
}

// Null unless the document has a watch that can be woken and the call is on the interface thread.
// Callers take null to mean that no work may be left to finish later.
const MovieCountWatch* ImageLayer::CountAsideWatch() const
{
    const MovieCountWatch* watch = fDoc ? fDoc->MovieCounts() : nullptr;
    return watch && watch->woken && OnInterfaceThread() ? watch : nullptr;
}

// With reading set, the answer depends on the path alone and no watch is needed.
bool ImageLayer::SoundComesWithCount(const char* path, bool reading) const
{
    return path && *path && (reading || CountAsideWatch()) && MediaTypeOf(path) == "video";
}

void ImageLayer::TakeCountedSound(PlatDecodedSound& sound)
{
    const std::string movie = FindMediaFile(fImagePath.CString(), fDoc);
    // The sound is taken only if the layer's audio is still this movie's and it has none yet, so a
    // sound chosen during the count is not overwritten.
    if (movie.empty() || FindMediaFile(fAudioFile.CString(), fDoc) != movie || Sound())
        return;
    fMaxAmplitude = -1;
    // Running out of memory here leaves the layer without sound instead of throwing.
    std::unique_ptr<QV_SoundClip> clip(new (std::nothrow) QV_SoundClip);
    if (clip && clip->TakeDecoded(sound) == 0 && clip->HasSamples())
        fSound = std::move(clip);
}

void ImageLayer::TakeCounted(PlatDecodedSound& sound)
{
    TakeCountedSound(sound);
    if (fMovie.CutShort())
        ReportMovieCutShort(FindMediaFile(fImagePath.CString(), fDoc));
    // The end frame moves only if it still equals the estimate it was set from. If the estimate
    // was 240 and the count finds 238, the end becomes 238; an end changed to 200 meanwhile stays.
    if (fEndFollowsCount > 0 && fDoc && fDoc->EndFrame() == fEndFollowsCount)
        // As the estimate was kept: a play range beyond the document's frames is not saved.
        fDoc->SetEndFrame(std::clamp(fMovie.FrameCount(), 1, kMaxDocumentFrame));
    fEndFollowsCount = 0;
    // The picture shown was found by its estimated time: it is read again by its place.
    fMovieFrame = kNoMovieFrame;
}

// The asking form, which returns false when no finished count is there to take; FinishMovieCount
// is the one that waits.
bool ImageLayer::TakeMovieCount()
{
    PlatDecodedSound sound;
    if (!fMovie.TakeCount(&sound))
        return false;
    TakeCounted(sound);
    return true;
}

void ImageLayer::StopMovieCount()
{
    // The count starts with the opening: it is stopped once the movie is there.
    FinishOpening();
    fMovie.StopCounting();
}

void ImageLayer::FinishMovieCount()
{
    FinishOpening();
    if (!fMovie.Counting())
        return;
    PlatDecodedSound sound;
    if (fMovie.FinishCount(&sound))
        TakeCounted(sound);
    // Also reset when no count was obtained, so the next step looks the picture up again in either
    // case.
    fMovieFrame = kNoMovieFrame;
}

void ImageLayer::ReadMovieFrame(int32_t n)
{
    // Keeps the number asked for, not the wrapped index, because callers compare it with
    // MovieFrameAt. For frame 130 of a 50-frame looping movie, 130 is stored and picture 30 is
    // read.
    fMovieFrame = n;
    int32_t index = std::max(n, 0);
    // Looping takes the frame within the movie, whichever reader reads it.
    const int32_t count = fMovie.FrameCount();
    if (count > 0)
        index %= count;
    fMovie.GetFrame(fImage.buffer, index);
    if (fIsAvi && !fAviAlpha && fImage.buffer.depth == 32)
        SetRasterAlpha(fImage.buffer, 255);
}

// Tells whether the layer has a picture to show now, and brings fImage up to date if so. A still
// always has one.
bool ImageLayer::StepMovie()
{
    if (!fIsMovie)
        return true;
    const int32_t n = MovieFrameAt();
    // Before its start a movie is hidden, except at document frame 0 with no timing offset, where
    // its first picture shows.
    if (n < 0 && ((fDoc && fDoc->CurFrame() != 0) || fTimingOffset != 0))
        return false;
    // Frames count from 0, so in a 50-frame movie 49 is the last one shown unless it loops.
    if (n >= std::max(fMovie.FrameCount(), 1) && !fMovieLooping)
        return false;
    if (n != fMovieFrame)
        ReadMovieFrame(n);
    return true;
}

void ImageLayer::SetCurFrame(int32_t frame)
{
    AudioLayer::SetCurFrame(frame);
    // Tracking points follow every step from the movie's pictures; a layer without them shows
    // the frame once its movie is taken.
    if (!fTrackingPoints.empty())
        FinishOpening();
    // LoadMediaForCanvas empties fImage when it starts an opening, so a layer without tracking
    // points skips this part and does not wait in MovieFrameAt.
    if (fImage.buffer.pixels && fIsMovie) {
        const int32_t n = MovieFrameAt();
        if (n != fMovieFrame) {
            if (!fTrackingPoints.empty()) {
                // ReadMovieFrame overwrites fImage, so the old picture is copied first: tracking
                // needs both. If the copy cannot be made, fPrevFrame is emptied and the tracking
                // below is skipped.
                if (fPrevFrame.Allocate(fImage.buffer.width, fImage.buffer.height, fImage.buffer.depth) == 0)
                    BlitRaster(fImage.buffer, fPrevFrame.buffer, 0, 0);
                else
                    fPrevFrame.Free();
            }
            ReadMovieFrame(n);
        }
    }
    if (fImage.buffer.pixels && fPrevFrame.buffer.pixels && fMovieFrame < MovieDuration()) {
        for (auto& point : fTrackingPoints)
            point->TrackFrame(fCurFrame, fImage.buffer, fPrevFrame.buffer);
    }
    for (auto& point : fTrackingPoints)
        point->fAnimPos.SetCurFrame(fCurFrame);
    RunLayerScript();
}

// From pixels, with y downwards from the top left, to layer units, with y upwards from the centre.
// In a 640 by 480 picture of height 2, pixel (320, 0) becomes (0, 1). Without a picture the result
// is left untouched, so callers should set it beforehand.
void ImageLayer::ImageToLayer(const QV_Vector2& image, QV_Vector2& layer) const
{
    WaitForOpening();
    const float w = float(fImage.buffer.width), h = float(fImage.buffer.height);
    if (!fImage.buffer.pixels || w <= 0 || h <= 0)
        return;
    layer.x = (image.x - w / 2) / (w / 2) * fShapeWidth / 2;
    layer.y = -(image.y - h / 2) / (h / 2) * fShapeHeight / 2;
}

// The inverse of ImageToLayer: (0, 1) in that same picture gives pixel (320, 0) again. A zero
// shape size would divide by zero, so it leaves the result untouched.
void ImageLayer::LayerToImage(const QV_Vector2& layer, QV_Vector2& image) const
{
    WaitForOpening();
    const float w = float(fImage.buffer.width), h = float(fImage.buffer.height);
    if (!fImage.buffer.pixels || fShapeWidth == 0 || fShapeHeight == 0)
        return;
    image.x = w / 2 + layer.x / (fShapeWidth / 2) * w / 2;
    image.y = h / 2 - h / 2 * layer.y / (fShapeHeight / 2);
}

int32_t ImageLayer::CountChannels()
{
    // Rows 0 and 1 are the tracking rows and the audio layer's follow from 2. GetChannelInfo and
    // GetChannel shift by the same 2, so the three must change together.
    return 2 + AudioLayer::CountChannels();
}

void ImageLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    if (row >= 2) {
        AudioLayer::GetChannelInfo(row - 2, info);
        return;
    }
    info.Reset();
    if (row == 0) {
        info.fID = CHANNEL_TRACKING_POINT;
        info.SetLook("channel_tracking_point", "/Animation/Channels/MotionTracking=Motion Tracking");
        info.fSingleChannel = false;
        info.fSubChannels = CountTrackingPoints();
        return;
    }
    info.fID = CHANNEL_TRACKING_POINT_SEL;
    info.SetLook("channel_tracking_point_sel", "/Animation/Channels/SelectedTrackingPoint=Selected Tracking Point");
    info.fSelectionOnly = true;
    // This number must agree with the points GetChannel walks through for row 1.
    int32_t selected = 0;
    for (auto& point : fTrackingPoints)
        selected += point->fSelected ? 1 : 0;
    info.fSubChannels = selected;
}

AnimChannel* ImageLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (row == 0)
        return sub >= 0 && sub < CountTrackingPoints() ? &fTrackingPoints[size_t(sub)]->fAnimPos : nullptr;
    if (row == 1) {
        // Here sub counts selected points only: with points 0 and 2 selected, sub 1 is point 2.
        // Past the last selected one the result is null.
        int32_t k = 0;
        for (auto& point : fTrackingPoints) {
            if (!point->fSelected)
                continue;
            if (k++ == sub)
                return &point->fAnimPos;
        }
        return nullptr;
    }
    return AudioLayer::GetChannel(row - 2, sub, doc);
}

// The layer keeps ownership. The pointer stays good while points are added, since the list holds
// pointers, but not after that point is deleted.
TrackingPoint* ImageLayer::GetTrackingPoint(int32_t index)
{
    if (index < 0 || index >= CountTrackingPoints()) {
        PrintOutOfRange("ImageLayer:GetTrackingPoint");
        return nullptr;
    }
    return fTrackingPoints[size_t(index)].get();
}

TrackingPoint* ImageLayer::AddTrackingPoint(int32_t frame, float x, float y)
{
    FinishOpening();
    // A point needs a picture to be placed on, and the list has a fixed limit; null tells the
    // caller that nothing was added.
    if (!fImage.buffer.pixels || CountTrackingPoints() >= kMaxTrackingPoints)
        return nullptr;
    // Summed in 64 bits so that a large frame plus the offset cannot overflow before ClampFrame.
    // Frame 10 with an offset of 5 becomes 15.
    const int32_t f = ClampFrame(int64_t(frame) + TotalTimingOffset());
    auto point = std::make_unique<TrackingPoint>(f);
    if (fIsMovie && fMovie.IsOpen())
        point->fLastFrame = fMovie.FrameCount();
    point->fAnimPos.SetValue(f, QV_Vector2 { x, y });
    point->fAnimPos.SetKeyInterp(f, INTERP_LINEAR, -1, -1);
    // The same position is also set at frame 0, so the point starts from the place it was given
    // and not from a default.
    point->fAnimPos.SetValue(0, QV_Vector2 { x, y });
    point->fAnimPos.SetCurFrame(f);
    QV_String name(Localize("/Layers/ImageLayer/TrackPoint=TrackPoint "));
    name.AppendInt(CountTrackingPoints() + 1);
    point->SetName(name.CString());
    point->Restart(f);
    fTrackingPoints.push_back(std::move(point));
    return fTrackingPoints.back().get();
}

void ImageLayer::DeleteSelectedTrackingPoints()
{
    // Goes from the back, so erasing does not shift the points still to be visited. Testing before
    // decreasing ends the loop at 0 and copes with an empty list.
    for (size_t i = fTrackingPoints.size(); i-- > 0;)
        if (fTrackingPoints[i]->fSelected)
            fTrackingPoints.erase(fTrackingPoints.begin() + long(i));
}

void ImageLayer::StartTracking(TrackingPoint* point)
{
    FinishOpening();
    if (!point || !fImage.buffer.pixels)
        return;
    point->Restart(fCurFrame);
    // Replaces the movie-length limit AddTrackingPoint may have set. The sum is made in 64 bits
    // and capped, so a late start frame cannot overflow.
    point->fLastFrame = int32_t(std::min<int64_t>(int64_t(point->StartFrame()) + 1000000, INT32_MAX));
}
