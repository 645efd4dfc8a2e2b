#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "format_version.h"
#include "imagelayer.h"
#include "layer_render_support.h"
#include "layer_test_support.h"
#include "layerfactory.h"
#include "media_test_support.h"
#include "number_text.h"
#include "movie_count_watch.h"
#include "qv_filestream.h"
#include "qv_interface_thread.h"
#include "qv_memstream.h"
#include "raster_rows.h"
#include "resource_images.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

// A still of w x h in one colour (rrggbb), made by ffmpeg.
std::string MakeStill(const MediaFolder& folder, const std::string& name, int32_t w, int32_t h, const char* colour)
{
    const std::string path = folder.Path(name);
    EXPECT_TRUE(Ffmpeg("-f lavfi -i color=c=0x" + std::string(colour) + ":s=" + std::to_string(w) + "x"
        + std::to_string(h) + " -frames:v 1 '" + path + "'"));
    return path;
}

// A movie of `seconds` at `fps` whose frame n has red n / 2 (lossless, so the frame shown can be
// read back from its colour), or a half-transparent red AVI with alpha.
std::string MakeNumberedMovie(const MediaFolder& folder, const std::string& name, int32_t fps, int32_t seconds)
{
    const std::string path = folder.Path(name);
    EXPECT_TRUE(Ffmpeg("-f lavfi -i color=c=black:s=16x16:r=" + std::to_string(fps) + ":d=" + std::to_string(seconds)
        + " -vf \"format=rgb24,geq=r='N/2':g='0':b='40'\" -c:v png '" + path + "'"));
    return path;
}

ImageLayer* AddImage(VornDoc& doc, const std::string& path)
{
    auto* layer = new ImageLayer;
    doc.AddLayer(layer);
    EXPECT_TRUE(layer->SetSourceImage(path.c_str()));
    return layer;
}

uint8_t CentreRed(const ImageLayer& layer)
{
    const QV_PixelBuffer& b = layer.fImage.buffer;
    return RasterPixel(b, b.width / 2, b.height / 2)[kRed];
}

} // namespace

TEST(ImageLayer, StillsAreSizedFromTheirPixelsAndTheDocumentHeight)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string wide = MakeStill(folder, "wide.png", 640, 480, "336699");
    const std::string square = MakeStill(folder, "square.png", 320, 320, "ffffff");
    VornDoc doc;
    doc.SetShape(640, 480);
    const struct {
        float width, height;
        float expectedWidth, expectedHeight;
    } cases[] = { { -1, -1, 2.6666667f, 2 }, { -1, 1, 1.3333334f, 1 }, { 1, -1, 2.6666667f, 2 } };
    for (const auto& c : cases) {
        ImageLayer* layer = AddImage(doc, wide);
        layer->fShapeWidth = c.width;
        layer->fShapeHeight = c.height;
        layer->LoadMedia(32);
        EXPECT_EQ(layer->PixelWidth(), 640);
        EXPECT_FLOAT_EQ(layer->fShapeWidth, c.expectedWidth);
        EXPECT_FLOAT_EQ(layer->fShapeHeight, c.expectedHeight);
        EXPECT_FALSE(layer->IsMovieLayer());
        EXPECT_EQ(layer->LayerDuration(), -1);
    }
    ImageLayer* layer = static_cast<ImageLayer*>(doc.Layer(0));
    layer->SetSourceImage(square.c_str());
    layer->LoadMedia(32);
    EXPECT_FLOAT_EQ(layer->fShapeWidth, 1.3333334f);
    EXPECT_FLOAT_EQ(layer->fShapeHeight, 1.3333334f);

    QV_Vector2 at;
    layer->ImageToLayer(QV_Vector2 { 160, 160 }, at);
    EXPECT_FLOAT_EQ(at.x, 0);
    EXPECT_FLOAT_EQ(at.y, 0);
    layer->ImageToLayer(QV_Vector2 { 0, 0 }, at);
    EXPECT_FLOAT_EQ(at.x, -layer->fShapeWidth / 2);
    EXPECT_FLOAT_EQ(at.y, layer->fShapeHeight / 2);
    QV_Vector2 back;
    layer->LayerToImage(at, back);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    // Nothing can be tracked on a still, and nothing is keyed before a picture is loaded.
    ImageLayer empty;
    EXPECT_EQ(empty.AddTrackingPoint(1, 2, 3), nullptr);
    QV_Vector2 unchanged { 7, 7 };
    empty.ImageToLayer(QV_Vector2 { 0, 0 }, unchanged);
    EXPECT_FLOAT_EQ(unchanged.x, 7);
}

TEST(ImageLayer, MissingFilesShowTheMissingPictureAndNamesIgnoreCase)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    MakeStill(folder, "Photo.PNG", 8, 6, "ff0000");
    auto* saved = gMissingImageWarning;
    gMissingImageWarning = [](const char*) {};
    VornDoc doc;
    doc.SetShape(64, 48);
    ImageLayer* missing = AddImage(doc, folder.Path("nothing.png"));
    missing->LoadMedia(32);
    const QV_PixelBuffer* picture = GetResourceImage("missing_img");
    EXPECT_EQ(missing->PixelWidth(), picture->width);
    EXPECT_GT(missing->fShapeWidth, 0);
    gMissingImageWarning = saved;

    ImageLayer* found = AddImage(doc, folder.Path("photo.png"));
    found->LoadMedia(32);
    EXPECT_EQ(found->PixelWidth(), 8);
    EXPECT_GT(CentreRed(*found), 250);
}

// A shape the document leaves to the picture (-1 -1) is worked out for the drawing, from the
// picture or from the sign of a missing one, and the document written again still leaves it to
// the picture: opening and saving changes nothing that was not touched. A shape the user sets,
// and the size of a picture the user chooses, are written.
TEST(ImageLayer, AShapeWorkedOutForTheDrawingIsNotWrittenBack)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string still = MakeStill(folder, "still.png", 64, 48, "00ff00");
    auto* saved = gMissingImageWarning;
    gMissingImageWarning = [](const char*) {};
    const auto text = [](VornDoc& doc) {
        QV_MemStream out;
        out.Open(0);
        doc.Write(nullptr, &out);
        std::string bytes(size_t(out.Size()), '\0');
        out.Rewind();
        out.ReadBytes(bytes.data(), int32_t(bytes.size()));
        return bytes;
    };
    // The record's shape line, without its indent.
    const auto shapeLine = [](const std::string& written) {
        std::istringstream lines(written);
        for (std::string line; std::getline(lines, line);) {
            line.erase(0, line.find_first_not_of(" \t"));
            if (line.rfind("shape ", 0) == 0)
                return line;
        }
        return std::string();
    };
    for (const std::string& picture : { folder.Path("nothing.png"), still }) {
        SCOPED_TRACE(picture);
        VornDoc made;
        made.SetShape(640, 480);
        AddImage(made, picture);
        const std::string stored = text(made);
        ASSERT_EQ(shapeLine(stored), "shape -1 -1");
        QV_MemStream in;
        in.Open(int32_t(stored.size()) + 16);
        in.WriteBytes(stored.data(), int32_t(stored.size()));
        in.Rewind();
        in.fReading = true;
        VornDoc doc(&in);
        ASSERT_FALSE(doc.fReadFailed);
        auto* layer = static_cast<ImageLayer*>(doc.Layer(0));
        layer->LoadMedia(32);
        ASSERT_GT(layer->fShapeWidth, 0);
        EXPECT_EQ(shapeLine(text(doc)), "shape -1 -1");
        // Set by the user, it is the layer's.
        layer->fShapeHeight = 0.5f;
        EXPECT_NE(shapeLine(text(doc)), "shape -1 -1");
    }
    // A picture chosen here gives the layer its size.
    VornDoc doc;
    doc.SetShape(640, 480);
    ImageLayer* chosen = AddImage(doc, still);
    chosen->LoadMedia(32);
    EXPECT_EQ(shapeLine(text(doc)), "shape 0.266667 0.2");
    gMissingImageWarning = saved;
}

TEST(ImageLayer, MoviesStepWithTheLayerFrameAtTheirOwnRate)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = MakeNumberedMovie(folder, "clip.mov", 30, 10);
    VornDoc doc;
    doc.SetShape(64, 48);
    doc.SetFps(24);
    ImageLayer* layer = AddImage(doc, movie);
    EXPECT_TRUE(layer->IsMovieLayer());
    layer->LoadMedia(32);
    ASSERT_TRUE(layer->fIsMovie);
    EXPECT_FLOAT_EQ(layer->MovieFps(), 30);
    EXPECT_EQ(layer->MovieDuration(), 240);
    EXPECT_EQ(layer->LayerDuration(), 240);
    layer->SetCurFrame(1);
    EXPECT_EQ(layer->fMovieFrame, 0);
    EXPECT_EQ(CentreRed(*layer), 0);
    layer->SetCurFrame(25);
    EXPECT_EQ(layer->MovieFrameAt(), 30);
    EXPECT_EQ(CentreRed(*layer), 15);

    // A still in the movie's place takes the movie's sound track away with it.
    const std::string sounding = folder.Path("sounding.mov");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=16x16:rate=24:duration=1 -f lavfi -i sine=duration=1 -c:v png '"
        + sounding + "'"));
    ImageLayer* replaced = AddImage(doc, sounding);
    ASSERT_NE(replaced->Sound(), nullptr);
    EXPECT_TRUE(replaced->SetSourceImage(MakeStill(folder, "still.png", 8, 8, "ffffff").c_str()));
    EXPECT_EQ(replaced->Sound(), nullptr);
    EXPECT_TRUE(replaced->AudioFile().IsEmpty());

    layer->SetMovieFps(15);
    EXPECT_FLOAT_EQ(layer->PlaybackRate(), 0.5f);
    EXPECT_EQ(layer->MovieDuration(), 480);
    layer->SetMovieLooping(true);
    EXPECT_EQ(layer->LayerDuration(), -1);

    // Two movie frames rendered: each frame shows its own picture.
    RenderBench bench(64, 48, 0);
    auto* rendered = new ImageLayer;
    bench.doc.AddLayer(rendered);
    bench.doc.SetFps(30);
    rendered->SetSourceImage(movie.c_str());
    for (const int32_t frame : { 5, 41 }) {
        RenderBench::Clear(bench.buffer.buffer);
        bench.doc.SetCurFrame(frame);
        bench.Render(rendered);
        const uint8_t* p = bench.Pixel(32, 24);
        EXPECT_EQ(p[kRed], (frame - 1) / 2) << frame;
        EXPECT_EQ(p[kBlue], 40) << frame;
        EXPECT_EQ(p[kAlpha], 255) << frame;
        // The 16 x 16 picture at its pixel size, centred.
        EXPECT_EQ(bench.Pixel(32 - 9, 24)[kAlpha], 0);
        EXPECT_EQ(bench.Pixel(32 + 6, 24)[kAlpha], 255);
    }
}

TEST(ImageLayer, LoopingBeforeTheStartAndAviAlpha)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string avi = folder.Path("half.avi");
    // The colour source has no alpha of its own: the format filter must follow it in the graph.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i \"color=c=0xff000080:s=16x16:r=24:d=1,format=rgba\" -c:v png -pix_fmt rgba '"
        + avi + "'"));
    const struct {
        const char* name;
        int32_t docFrame;
        int32_t offset;
        bool looping;
        bool drawn;
    } cases[] = {
        { "within", 3, 0, false, true },
        { "past the end", 30, 0, false, false },
        { "past the end, looping", 30, 0, true, true },
        { "before the start", 2, -5, false, false },
        { "frame 0", 0, 0, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool keepAlpha : { false, true }) {
            RenderBench bench(64, 48, 0);
            auto* layer = new ImageLayer;
            bench.doc.AddLayer(layer);
            bench.doc.SetFps(24);
            layer->SetSourceImage(avi.c_str());
            layer->SetMovieLooping(c.looping);
            layer->SetAviAlpha(keepAlpha);
            layer->SetTimingOffset(c.offset);
            bench.doc.SetCurFrame(c.docFrame);
            bench.Render(layer);
            const uint8_t alpha = bench.Pixel(32, 24)[kAlpha];
            if (!c.drawn)
                EXPECT_EQ(alpha, 0);
            else if (!keepAlpha)
                EXPECT_EQ(alpha, 255);
            else
                EXPECT_NEAR(alpha, 0x80, 2);
        }
    }
}

TEST(ImageLayer, UnderABoneLayerThePictureIsWarped)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string still = MakeStill(folder, "white.png", 16, 16, "ffffff");
    RenderBench bench(64, 48, 0);
    auto* bones = new StandInGroupKind(LT_BONE);
    bones->bones.wholeOffset = { 0.5f, 0 };
    bench.doc.AddLayer(bones);
    auto* layer = new ImageLayer;
    bones->AddLayer(layer);
    layer->SetSourceImage(still.c_str());
    EXPECT_FALSE(layer->IsFlatAndStatic());
    // At frame 0 the skeleton rests unless a bone tool shows it; at frame 1 it moves the picture
    // 0.5 units (12 pixels) right.
    for (const int32_t frame : { 0, 1 }) {
        RenderBench::Clear(bench.buffer.buffer);
        bench.doc.SetCurFrame(frame);
        bench.Render(layer);
        const int32_t shift = frame == 0 ? 0 : 12;
        EXPECT_EQ(bench.Pixel(32 + shift, 24)[kAlpha], 255) << frame;
        EXPECT_EQ(bench.Pixel(32 + shift - 10, 24)[kAlpha], 0) << frame;
    }
    layer->SetLayerParentBone(-1);
    EXPECT_TRUE(layer->IsFlatAndStatic());
}

TEST(ImageLayer, RecordRoundTripsWithTrackingPoints)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = MakeNumberedMovie(folder, "clip.mov", 24, 1);
    VornDoc doc;
    doc.SetShape(64, 48);
    ImageLayer* layer = AddImage(doc, movie);
    layer->LoadMedia(32);
    layer->SetMovieLooping(true);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(layer->AddTrackingPoint(1, 4.0f + float(i), 5) != nullptr, i < 3);
    EXPECT_STREQ(layer->GetTrackingPoint(0)->Name().CString(), "TrackPoint 1");
    EXPECT_EQ(layer->GetTrackingPoint(0)->fLastFrame, 24);
    layer->GetTrackingPoint(0)->fSelected = true;
    layer->GetTrackingPoint(2)->fSelected = true;
    layer->DeleteSelectedTrackingPoints();
    ASSERT_EQ(layer->CountTrackingPoints(), 1);
    EXPECT_FLOAT_EQ(layer->GetTrackingPoint(0)->fAnimPos.GetValue(1).x, 5);
    {
        ConsoleCapture console;
        EXPECT_EQ(layer->GetTrackingPoint(3), nullptr);
        EXPECT_EQ(console.lines, std::vector<std::string> { "ImageLayer:GetTrackingPoint - out of range" });
    }
    EXPECT_EQ(layer->CountChannels(), 24);

    QV_MemStream out;
    out.Open(0);
    layer->WriteRecord(&out);
    const std::string text = StreamText(out);
    EXPECT_NE(text.find("\tnum_tracking_points 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovie_looping true\n"), std::string::npos);
    QV_MemStream in;
    FillStream(in, text);
    in.fVersion = kCurrentFormatVersion;
    VornLayer* back = LayerFactory(LT_IMAGE);
    ASSERT_TRUE(back->ReadRecord(&in)) << in.fError.CString();
    QV_MemStream again;
    again.Open(0);
    back->WriteRecord(&again);
    EXPECT_EQ(StreamText(again), text);
    delete back;

    // A hand-made record may say there are no points, and a negative count is an error.
    for (const char* count : { "0", "-1" }) {
        QV_MemStream s;
        FillStream(s, std::string("{\n\tnum_tracking_points ") + count + "\n}\n");
        ImageLayer read;
        EXPECT_EQ(read.ReadRecord(&s), std::string(count) == "0") << count;
    }
}

namespace {

// The calls a movie count makes into the editor's watch, with the threads they came from.
struct WatchCalls {
    std::mutex lock;
    std::vector<std::pair<char, std::thread::id>> calls;

    static void Record(void* context, char kind)
    {
        auto* self = static_cast<WatchCalls*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->calls.push_back({ kind, std::this_thread::get_id() });
    }
};

} // namespace

// The editor's document counts a movie aside only when it is drawn on the interface thread;
// drawn on an output's thread, the movie is counted and its sound read in place and nothing of
// the editor is called, from that thread or any other.
TEST(ImageLayer, AMovieOpenedOnAnOutputThreadCallsNothingOfTheEditor)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = folder.Path("sounding.mp4");
    ASSERT_TRUE(MakeSoundingMovie(movie));
    ClaimInterfaceThread();
    const std::thread::id interfaceThread = std::this_thread::get_id();
    for (const bool onOutputThread : { true, false }) {
        SCOPED_TRACE(onOutputThread ? "output thread" : "interface thread");
        WatchCalls calls;
        const MovieCountWatch watch { [](void* c) { WatchCalls::Record(c, 'w'); },
            [](void* c) { WatchCalls::Record(c, 's'); }, &calls };
        RenderBench bench(64, 48, 0);
        bench.doc.SetFps(24);
        bench.doc.SetMovieCountWatch(&watch);
        ImageLayer* layer = AddImage(bench.doc, movie);
        if (onOutputThread) {
            std::thread output([&] {
                EXPECT_FALSE(OnInterfaceThread());
                bench.doc.SetCurFrame(5);
                bench.Render(layer);
            });
            output.join();
            EXPECT_FALSE(layer->MovieCounting());
            std::lock_guard<std::mutex> guard(calls.lock);
            EXPECT_TRUE(calls.calls.empty()) << calls.calls.size() << " calls into the editor";
        } else {
            layer->LoadMedia(32);
            EXPECT_TRUE(layer->MovieCounting());
            layer->FinishMovieCount();
            std::lock_guard<std::mutex> guard(calls.lock);
            ASSERT_FALSE(calls.calls.empty());
            // The watch is started on the interface thread; the count's wakes come from its own.
            EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), std::make_pair('s', interfaceThread)), 1);
            for (const auto& [kind, thread] : calls.calls) {
                if (kind == 'w') {
                    EXPECT_NE(thread, interfaceThread);
                }
            }
        }
        EXPECT_EQ(layer->fMovie.FrameCount(), 48);
        EXPECT_NE(layer->Sound(), nullptr);
    }
}

// The editor's canvas has the movie opened, and its first picture read, on a thread: the drawing
// returns at once with nothing to draw, and the picture comes when the editor takes it. Every
// caller that uses the movie right after (its size, length and rate, the conversions, tracking,
// saving, an output) waits for the opening and finds the movie there, and a layer closed or given
// another file meanwhile waits for the thread.
TEST(ImageLayer, TheCanvasHasTheMovieOpenedAsideAndItsCallersWaitForIt)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = MakeNumberedMovie(folder, "aside.mov", 24, 4);
    ClaimInterfaceThread();
    WatchCalls calls;
    const MovieCountWatch watch { [](void* c) { WatchCalls::Record(c, 'w'); },
        [](void* c) { WatchCalls::Record(c, 's'); }, &calls };
    const auto started = [&] {
        std::lock_guard<std::mutex> guard(calls.lock);
        return std::count_if(calls.calls.begin(), calls.calls.end(), [](const auto& c) { return c.first == 's'; });
    };
    {
        SCOPED_TRACE("drawn on the canvas");
        RenderBench bench(64, 48, 0);
        bench.doc.SetFps(24);
        bench.doc.SetMovieCountWatch(&watch);
        ImageLayer* layer = AddImage(bench.doc, movie);
        EXPECT_FALSE(layer->LoadMediaForCanvas(32));
        EXPECT_TRUE(layer->OpeningMovie());
        EXPECT_TRUE(layer->MovieCounting());
        EXPECT_EQ(ShownLayerDuration(layer), -1);
        EXPECT_EQ(started(), 1);
        // Drawn again meanwhile, it neither waits nor opens the file once more.
        EXPECT_FALSE(layer->LoadMediaForCanvas(32));
        EXPECT_EQ(started(), 1);
        // The editor takes it when the thread has woken it; a busy machine may take long.
        for (int i = 0; i < 6000 && !layer->TakeOpenedMovie(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(layer->OpeningMovie());
        EXPECT_TRUE(layer->LoadMediaForCanvas(32));
        ASSERT_EQ(layer->PixelWidth(), 16);
        // Taken at the document's frame 0, it is the frame shown there: nothing is read again.
        EXPECT_EQ(layer->fMovieFrame, layer->MovieFrameAt());
        EXPECT_EQ(CentreRed(*layer), 0);
        EXPECT_EQ(RasterPixel(layer->fImage.buffer, 8, 8)[kBlue], 40);
        layer->FinishMovieCount();
        EXPECT_EQ(layer->fMovie.FrameCount(), 96);
        EXPECT_EQ(ShownLayerDuration(layer), 96);
        std::lock_guard<std::mutex> guard(calls.lock);
        for (const auto& [kind, thread] : calls.calls)
            EXPECT_EQ(kind == 's', thread == std::this_thread::get_id()) << kind;
    }
    // Each caller on a layer whose opening the canvas has just begun.
    const struct {
        const char* caller;
        std::function<bool(ImageLayer&)> seesTheMovie;
    } callers[] = {
        { "size", [](ImageLayer& l) { return l.PixelWidth() == 16 && l.PixelHeight() == 16; } },
        { "length", [](ImageLayer& l) { return l.MovieDuration() > 0 && l.LayerDuration() == l.MovieDuration(); } },
        { "rate", [](ImageLayer& l) { return l.MovieFps() == 24.0f; } },
        { "conversion", [](ImageLayer& l) {
             QV_Vector2 p { -9, -9 };
             l.ImageToLayer({ 16, 0 }, p);
             return p.x > 0 && p.y > 0;
         } },
        { "tracking", [](ImageLayer& l) { return l.AddTrackingPoint(1, 8, 8) != nullptr; } },
        { "loading", [](ImageLayer& l) {
             l.LoadMedia(32);
             return l.fMovie.IsOpen() && l.fImage.buffer.width == 16;
         } },
        { "saving", [](ImageLayer& l) {
             QV_MemStream out;
             out.Open(0);
             l.WriteRecord(&out);
             return StreamText(out).find("\tshape -1") == std::string::npos && l.fShapeWidth > 0;
         } },
    };
    for (const auto& [caller, seesTheMovie] : callers) {
        SCOPED_TRACE(caller);
        RenderBench bench(64, 48, 0);
        bench.doc.SetFps(24);
        bench.doc.SetMovieCountWatch(&watch);
        ImageLayer* layer = AddImage(bench.doc, movie);
        EXPECT_FALSE(layer->LoadMediaForCanvas(32));
        ASSERT_TRUE(layer->OpeningMovie());
        EXPECT_TRUE(seesTheMovie(*layer));
        EXPECT_FALSE(layer->OpeningMovie());
    }
    {
        SCOPED_TRACE("written out at once");
        RenderBench bench(64, 48, 0);
        bench.doc.SetFps(24);
        bench.doc.SetMovieCountWatch(&watch);
        ImageLayer* layer = AddImage(bench.doc, movie);
        EXPECT_FALSE(layer->LoadMediaForCanvas(32));
        EXPECT_TRUE(layer->OpeningMovie());
        bench.doc.SetCurFrame(11);
        bench.Render(layer);
        const uint8_t* p = bench.Pixel(32, 24);
        EXPECT_EQ(p[kRed], 5);
        EXPECT_EQ(p[kBlue], 40);
        EXPECT_EQ(p[kAlpha], 255);
        EXPECT_FALSE(layer->MovieCounting());
    }
    {
        SCOPED_TRACE("closed while it opens");
        RenderBench bench(64, 48, 0);
        bench.doc.SetMovieCountWatch(&watch);
        ImageLayer* layer = AddImage(bench.doc, movie);
        EXPECT_FALSE(layer->LoadMediaForCanvas(32));
        ImageLayer* replaced = AddImage(bench.doc, movie);
        EXPECT_FALSE(replaced->LoadMediaForCanvas(32));
        EXPECT_TRUE(replaced->SetSourceImage(MakeStill(folder, "after.png", 8, 8, "ffffff").c_str()));
        EXPECT_FALSE(replaced->OpeningMovie());
        EXPECT_TRUE(layer->OpeningMovie());
        // The document goes with the layer opening: it waits for the thread (ASan judges).
    }
}

// A document made around a movie takes the movie's estimated length as its end frame; the count
// taken aside becomes the end, unless the end was changed meanwhile, which the count leaves alone.
TEST(ImageLayer, ADocumentMadeAroundAMovieEndsWhereItsCountEnds)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string movie = folder.Path("counted.mp4");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=32x24:rate=24:duration=2 -c:v libx264 '" + movie + "'"));
    ClaimInterfaceThread();
    struct Case {
        const char* name;
        int32_t changedEnd; // 0: left as made
        int32_t expectedEnd;
    };
    for (const Case& c : { Case { "left as made", 0, 48 }, Case { "changed meanwhile", 30, 30 } }) {
        SCOPED_TRACE(c.name);
        const MovieCountWatch watch { [](void*) { }, nullptr, nullptr };
        RenderBench bench(64, 48, 0);
        bench.doc.SetFps(24);
        bench.doc.SetMovieCountWatch(&watch);
        // An estimate the count is sure to differ from.
        bench.doc.SetEndFrame(7);
        ImageLayer* layer = AddImage(bench.doc, movie);
        layer->EndDocumentWithCount(7);
        layer->LoadMedia(32);
        ASSERT_TRUE(layer->MovieCounting());
        if (c.changedEnd > 0)
            bench.doc.SetEndFrame(c.changedEnd);
        layer->FinishMovieCount();
        EXPECT_EQ(bench.doc.EndFrame(), c.expectedEnd);
    }
}

// A movie of any rate opens from the saved document as it was: the rate the file holds has six
// decimals, and a movie's own rate that it cannot hold exactly is still the movie's own rate when
// read back, not a rate of its own that plays the pictures and the sound a little slower.
TEST(ImageLayer, MoviesOfEveryRateOpenFromTheirDocumentAsSaved)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const struct {
        const char* name;
        const char* source;
    } cases[] = {
        { "1000 a second", "color=c=black:s=16x16:r=1000:d=0.05" },
        { "1 in 1000 seconds", "color=c=black:s=16x16:r=1/1000:d=2000" },
        { "1 in 3000 seconds", "color=c=black:s=16x16:r=1/3000:d=6000" },
        { "1 in 7 seconds", "color=c=black:s=16x16:r=1/7:d=14" },
        { "one frame", "color=c=black:s=16x8:r=24:d=0.04" },
        { "NTSC", "color=c=black:s=8x16:r=30000/1001:d=1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string movie = folder.Path(std::string(c.name) + ".mov");
        ASSERT_TRUE(Ffmpeg("-f lavfi -i " + std::string(c.source) + " -c:v png '" + movie + "'"));
        VornDoc doc;
        doc.SetShape(64, 48);
        doc.SetFps(24);
        ImageLayer* layer = AddImage(doc, movie);
        layer->LoadMedia(32);
        ASSERT_TRUE(layer->fIsMovie);
        // Its own rate, then rates given in Layer Settings: one the file holds as 0 (the
        // movie's own), a third, and the movie's own as the file holds it.
        const float own = layer->MovieFps();
        for (const float given : { -1.0f, 1e-7f, 1.0f / 3, StoredFloat(own), NAN }) {
            SCOPED_TRACE(given);
            if (given >= 0 || std::isnan(given))
                layer->SetMovieFps(given);
            ScratchFile file;
            {
                QV_FileStream out;
                ASSERT_EQ(out.Open(file.Path(), false), 0);
                doc.Write(nullptr, &out);
                ASSERT_TRUE(out.Commit());
            }
            QV_FileStream in;
            ASSERT_EQ(in.Open(file.Path(), true), 0);
            VornDoc read(&in);
            ASSERT_FALSE(read.fReadFailed) << in.fError.CString();
            EXPECT_TRUE(read.fReadNotes.empty()) << read.fReadNotes[0];
            auto* back = static_cast<ImageLayer*>(read.fLayers.fItems[0]);
            back->LoadMedia(32);
            ASSERT_TRUE(back->fIsMovie);
            EXPECT_EQ(back->MovieFps(), layer->MovieFps());
            EXPECT_EQ(back->PlaybackRate(), layer->PlaybackRate());
            EXPECT_EQ(back->MovieDuration(), layer->MovieDuration());
            EXPECT_EQ(back->fShapeWidth, StoredFloat(layer->fShapeWidth));
            EXPECT_EQ(back->fShapeHeight, StoredFloat(layer->fShapeHeight));
        }
    }
}
