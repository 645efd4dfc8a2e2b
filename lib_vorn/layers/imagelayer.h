#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audiolayer.h"
#include "qv_baseimage.h"
#include "qv_movie_reader.h"
#include "qv_path.h"
#include "qv_vector.h"
#include "tracking_point.h"

class SwfBitmap;
class SwfFill;
class SwfMovieClip;
class SwfShape;

// A picture or a movie shown as a flat rectangle centred on the layer point (0, 0), by default
// at its pixel size in the output (the frame height spans 2 units). A movie steps with the layer
// frame at its own (or a chosen) rate, may loop, carries its sound track as the layer's sound and
// may carry up to three tracking points. Under a bone layer the picture is warped by the whole
// skeleton.
//
// imagelayer.cpp holds the class, the media and its timing; imagelayer_draw.cpp drawing and
// rendering; imagelayer_swf.cpp the SWF export; imagelayer_record.cpp the record.
class MovieOpening;
struct MovieCountWatch;

class ImageLayer : public AudioLayer {
public:
    static constexpr int32_t kMaxTrackingPoints = 3;

    ImageLayer();
    ~ImageLayer() override;

    int32_t LayerType() override;
    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void SetCurFrame(int32_t frame) override;
    void Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
        VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame) override;
    int32_t CountRenderItems() override;
    void RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer* scratch,
        int32_t item, RenderSettings* settings) override;
    // The movie's length in layer frames unless it loops; -1 for stills and looping movies.
    int32_t LayerDuration() override;
    // Not when the skeleton of a parent bone layer warps the picture.
    bool IsFlatAndStatic() override;
    int32_t CountChannels() override;
    void GetChannelInfo(int32_t row, ChannelInfo& info) override;
    AnimChannel* GetChannel(int32_t row, int32_t sub, VornDoc* doc) override;
    float PlaybackRate() override;

    // Frees the picture (the next draw loads the new file) and derives the shape again. A movie's
    // sound is taken at once, so the document's sound sources are known before anything draws.
    // False (nothing changed) only for a null path; any other is stored whole.
    bool SetSourceImage(const char* path);
    const QV_Path& SourceImage() const { return fImagePath; }
    // The size of the loaded picture, -1 while nothing is loaded.
    int32_t PixelWidth() const;
    int32_t PixelHeight() const;
    bool IsMovieLayer() const;
    // In layer frames at the document's rate; 0 unless a movie is open.
    int32_t MovieDuration();
    float MovieFps() const;
    // Only while a movie is open.
    void SetMovieFps(float fps);
    // The rate the layer keeps for one given (0 or less: the movie's own), as its saved document
    // reads it back: with the six decimals of the file, and the movie's own rate as that rate,
    // not one of its own that plays the pictures and the sound a little off.
    float KeptMovieFps(float fps) const;
    void SetAviAlpha(bool on) { fAviAlpha = on; }
    bool AviHasAlpha() const { return fAviAlpha; }
    void SetMovieLooping(bool on) { fMovieLooping = on; }
    bool MovieLooping() const { return fMovieLooping; }
    // Between picture pixels and layer units; both leave the output alone while nothing is loaded.
    void ImageToLayer(const QV_Vector2& image, QV_Vector2& layer) const;
    void LayerToImage(const QV_Vector2& layer, QV_Vector2& image) const;
    // The movie frame the current layer frame shows (negative before the movie starts).
    int32_t MovieFrameAt();
    // The still into image; a tracing image shows at most half opaque.
    int32_t LoadStillImage(QV_BaseImage& image);

    int32_t CountTrackingPoints() const { return int32_t(fTrackingPoints.size()); }
    TrackingPoint* GetTrackingPoint(int32_t index);
    // Null before a picture is loaded or when three points exist.
    TrackingPoint* AddTrackingPoint(int32_t frame, float x, float y);
    void DeleteSelectedTrackingPoints();
    void StartTracking(TrackingPoint* point);

    // Loads the picture (or opens the movie) at the depth needed, when it is not loaded at that
    // depth; sizes the shape. RenderItem, the tracking, tests and tools call it: it returns with
    // the movie open, waiting for an opening begun aside when one runs.
    void LoadMedia(int32_t depth);
    // LoadMedia for the editor's canvas, which must not wait for a long movie: where the movie
    // is counted aside (CountAsideWatch) it is opened, and its first picture read, on a thread
    // of its own, and false is answered (nothing to draw yet) until TakeOpenedMovie takes it.
    bool LoadMediaForCanvas(int32_t depth);
    // The movie is being opened on its thread. Every accessor that needs the movie (its size,
    // length and rate, the conversions, the tracking, the record) waits for it; what only
    // refreshes a view asks this first and shows the layer as not there yet.
    bool OpeningMovie() const { return fOpening != nullptr; }
    // Once the opening thread has ended: takes the movie and its first picture (or says why it
    // cannot be read), and answers true; false while it runs or when none was started.
    bool TakeOpenedMovie();
    // Waits for the opening thread, when one runs, and takes what it opened: for callers that
    // read the movie's fields themselves.
    void FinishOpening();

    // The editor's watch over movie counts, when this layer's movie is counted aside: the
    // document is one the editor shows and the call comes from the interface thread. Anywhere
    // else (an export's frame threads, a tool) a movie is counted, and its sound read, where it
    // is opened, and nothing of the editor is called.
    const MovieCountWatch* CountAsideWatch() const;
    // The movie's pictures are being counted (or the movie is still being opened): its length is
    // an estimate until TakeMovieCount.
    bool MovieCounting() const { return fOpening || fMovie.Counting(); }
    // 0 to 1.
    float MovieCountProgress() const { return fOpening ? 0.0f : fMovie.CountProgress(); }
    // Once the count has ended: takes the movie's length and its sound; true when taken.
    bool TakeMovieCount();
    // Waits for an opening and a count running to end and takes them.
    void FinishMovieCount();
    // Ends the count unfinished: the length stays the estimate and the sound unread.
    void StopMovieCount();
    // The document was made around this movie with its estimated length as its end frame: the
    // count taken becomes the end frame, unless the end was changed meanwhile.
    void EndDocumentWithCount(int32_t estimatedEnd) { fEndFollowsCount = estimatedEnd; }
    // Whether the skeleton of a bone or switch parent warps the picture.
    bool WarpedByBones() const;

    QV_Path fImagePath;
    QV_MovieReader fMovie;
    bool fIsMovie;
    bool fIsAvi;
    // The document's end frame while it waits for this movie's count (EndDocumentWithCount); 0
    // when it waits for none.
    int32_t fEndFollowsCount = 0;
    float fMovieFps;
    float fInterpretedFps;
    int32_t fMovieFrame;
    bool fMovieLooping;
    bool fAviAlpha;
    bool fTracingImage;
    float fShapeWidth;
    float fShapeHeight;
    // A shape the document leaves to the picture (-1) is worked out when the picture is first
    // shown, for the drawing. Worked out from a picture the document holds (not one the user
    // chose in this run) or from the sign of a missing one, it is no change of the user's: the
    // record keeps what the document held (fGivenShape*) as long as the shape is the one worked
    // out (fWorkedShape*).
    bool fShapeWorkedOut = false;
    bool fShapeFromMissing = false;
    bool fShapeChosenHere = false;
    float fGivenShapeWidth = -1;
    float fGivenShapeHeight = -1;
    float fWorkedShapeWidth = -1;
    float fWorkedShapeHeight = -1;
    QV_BaseImage fImage;
    QV_BaseImage fPrevFrame;
    std::vector<std::unique_ptr<TrackingPoint>> fTrackingPoints;
    // What the SWF export made (the clip and its rectangle, fill and bitmap); they die with the
    // layer.
    SwfMovieClip* fSWFClip;
    SwfShape* fSWFShape;
    SwfFill* fSWFFill;
    SwfBitmap* fSWFBitmap;

    // A flat and static JPEG or PNG picture becomes a bitmap-filled rectangle, defined once as a
    // clip labelled with the layer's name and placed in every frame; another picture type gives
    // an empty rectangle.
    void ExportSWFBitmap(VornDoc* doc, XGraphics* graphics);

private:
    // Opens the movie (or loads the picture) at that depth, here and now.
    void OpenMedia(int32_t depth);
    // The movie opened (or not) and the picture loaded for it, the shape sized.
    void TakeMedia(const std::string& path, bool opened, int32_t depth);
    // FinishOpening for the accessors that read the movie: a caller never sees it half there.
    void WaitForOpening() const;
    // False when the current frame shows no movie frame (before the start, past the end).
    bool StepMovie();
    // Whether a movie's own sound waits for the movie's opening (LoadMedia), which reads it in
    // the same pass as a count aside, or at once where the movie is counted in place: always
    // for a document being read (the editor's window must not wait for a long sound there),
    // otherwise when the movie is to be counted aside.
    bool SoundComesWithCount(const char* path, bool reading) const;
    // The counted sound as the layer's own, when the layer's sound is the movie's.
    void TakeCountedSound(PlatDecodedSound& sound);
    // The movie's counted length and sound once its count has been taken.
    void TakeCounted(PlatDecodedSound& sound);
    void ReadMovieFrame(int32_t n);
    void FillMissingImage(int32_t depth);
    // The shape in use is the one worked out for the drawing, not set since.
    bool ShapeAsWorkedOut() const;
    void DrawTrackingPoints(XGraphics* graphics);
    // The count and the points of a record's "num_tracking_points" (imagelayer_record.cpp).
    bool ReadTrackingPoints(QV_IoStream* stream);
    // The skeleton that warps the picture at this frame, or null.
    const class BoneParent* WarpingBones(VornDoc* doc) const;
    void WarpPoint(const BoneParent* bones, const QV_Matrix& layer, const QV_Matrix& inverse, QV_Vector2& p) const;

    std::unique_ptr<MovieOpening> fOpening;
};

// What a view that refreshes by itself shows of a layer, without waiting for a movie being opened
// aside: no length (-1) and the sound at its own rate until the movie comes, when the editor
// refreshes its views; any other layer's own values.
int32_t ShownLayerDuration(VornLayer* layer);
float ShownPlaybackRate(AudioLayer* layer);
