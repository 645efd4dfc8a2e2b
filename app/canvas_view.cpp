/*
 * Draws a document into an offscreen image and pushes that image to the layer holding the view.
 * Draw sizes the image and then fits the view or calls DrawMe, which makes one whole drawing: a
 * plan from fPictures, the layers, the tracing image and grid, the edit pass, the guides, the
 * frame marks and a Refresh. The layers and the edit pass may be split into bands over several
 * threads; what comes between and after them runs on the calling thread. While a CanvasDrawingHeld
 * exists, DrawMe just queues the view, and the last holder to go draws each queued view.
 */
#include "canvas_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "app_prefs.h"
#include "command_ids.h"
#include "dither.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layer_script_host.h"
#include "main_layer.h"
#include "particle_work.h"
#include "plat_machine.h"
#include "qv_layer.h"
#include "script.h"
#include "script_events.h"
#include "script_interface.h"
#include "shadow_frame.h"
#include "view_fit.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi / 2;

constexpr rgb_color kFrameGuide { 152, 152, 203, 255 };
constexpr float kEditorTolerance = 10.0f;

// Alpha is kept and each colour channel rounded: 200 at a factor of 0.9 becomes 180. The factor
// must not take a channel past 255, since the cast to uint8_t would wrap.
rgb_color Scaled(rgb_color c, float factor)
{
    return rgb_color { uint8_t(std::lround(c.r * factor)), uint8_t(std::lround(c.g * factor)),
        uint8_t(std::lround(c.b * factor)), c.a };
}

void Outline(QV_Graphics& graphics, float left, float top, float right, float bottom)
{
    graphics.DrawLine(left, top, right, top);
    graphics.DrawLine(left, bottom, right, bottom);
    graphics.DrawLine(left, top, left, bottom);
    graphics.DrawLine(right, top, right, bottom);
}

// A render-only layer still shows on the canvas while it is the current one, so that it can be
// edited.
bool Drawable(VornLayer* layer, VornLayer* current)
{
    return layer->fVisible && (!layer->IsRenderOnly() || layer == current);
}

double SecondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The count lets holders nest. The list holds plain pointers, so a view has to take itself out
// when it is destroyed.
int32_t gDrawingHeld = 0;
std::vector<CanvasView*> gDrawingPutOff;

} // namespace

CanvasDrawingHeld::CanvasDrawingHeld()
{
    gDrawingHeld++;
}

CanvasDrawingHeld::~CanvasDrawingHeld()
{
    // With nested holders, only the outermost one gets past this line and draws.
    if (--gDrawingHeld > 0)
        return;
    // A view's drawing may ask for another (a tool's overlay): the list is taken first.
    std::vector<CanvasView*> views;
    views.swap(gDrawingPutOff);
    for (CanvasView* view : views) {
        // The drawing put off draws as the least sparing of the drawings asked meanwhile.
        view->fSelectionOnly = view->fPutOffSelectionOnly;
        view->DrawMe();
        view->fSelectionOnly = false;
    }
}

CanvasView::CanvasView(
    VornDoc* doc, int32_t follow, bool border, int32_t left, int32_t top, int32_t right, int32_t bottom)
    : QV_View(follow)
    , fDoc(doc)
    , fTool(nullptr)
    , fToolDrag(false)
    , fPanDrag(false)
    , fZoomDrag(false)
    , fRotateDrag(false)
    , fStartValue(0)
    , fModifiers(0)
    , fNeedsFit(true)
    , fMouseEvent(new MouseEvent(this))
    , fQualityFlags(gPrefs.qualityFlags)
    , fShowTracing(false)
    , fTracingLayer(new ImageLayer)
    , fDrawBorder(border)
    , fDrawThreads(0)
{
    MoveTo(left, top);
    // The right and bottom edges are inclusive: left 0 and right 99 make a view 100 pixels wide.
    ResizeTo(right - left + 1, bottom - top + 1);
    fGraphics.fViewMode = QV_Graphics::kViewCentered;
    fGraphics.fZoom = 0.9f;
    fGraphics.fRotation = 0;
    fTracingLayer->SetImmuneToCamera(true);
    fTracingLayer->fTracingImage = true;
}

CanvasView::~CanvasView()
{
    // Left in the list, the view would be drawn after its destruction when the last
    // CanvasDrawingHeld ends.
    gDrawingPutOff.erase(std::remove(gDrawingPutOff.begin(), gDrawingPutOff.end(), this), gDrawingPutOff.end());
    // The document may be gone already when the window closes: it is not touched here.
    delete fMouseEvent;
    delete fTracingLayer;
}

// Prefers the view's own layer and falls back on the one its parent belongs to. The result is null
// for a view that has neither, which callers must allow for.
QV_Layer* CanvasView::HoldingLayer() const
{
    if (fLayer)
        return fLayer;
    return fParent ? fParent->OwnerLayer() : nullptr;
}

// A dynamic_cast of a null pointer gives null, so a view without a holding layer, or held by
// another kind of layer, falls back on its own fTool.
ToolScript* CanvasView::CurrentTool() const
{
    if (auto* main = dynamic_cast<MainLayer*>(HoldingLayer()))
        return main->fCurrentTool;
    return fTool;
}

void CanvasView::Draw()
{
    const QV_Point size = Size();
    // The image is made anew when the size differs. A view shrunk to nothing keeps its old image.
    if (size.x > 0 && size.y > 0
        && (!fOffscreen.buffer.pixels || fOffscreen.buffer.width != size.x || fOffscreen.buffer.height != size.y)) {
        if (fOffscreen.Allocate(size.x, size.y, 32) == 0) {
            fGraphics.SetRaster(&fOffscreen.buffer);
            // A fresh image shows the background until its drawing, which may be put off.
            fGraphics.Clear(gPrefs.colBack);
        }
    }
    if (fOffscreen.buffer.pixels) {
        // DrawMe clears what it draws over: cleared here, a drawing put off would leave the
        // refresh that follows a blank canvas to push.
        if (fNeedsFit) {
            fNeedsFit = false;
            ResetView(kFitDocumentFrame);
        } else {
            DrawMe();
        }
    }
    QV_View::Draw();
}

void CanvasView::Refresh()
{
    // A drawing put off ends in a refresh of its own: pushed now, the screen would show the
    // picture before the change and then again after it.
    if (std::find(gDrawingPutOff.begin(), gDrawingPutOff.end(), this) != gDrawingPutOff.end())
        return;
    QV_Layer* layer = HoldingLayer();
    if (!layer || !fOffscreen.buffer.pixels || !layer->fImage.buffer.pixels)
        return;
    const QV_Rect frame = FrameInLayer();
    const QV_PixelBuffer& screen = layer->fImage.buffer;
    // Only what changed since the last refresh reaches the screen: a second refresh of the same
    // drawing, or a frame in which little moved, pushes little or nothing.
    if (screen.bytesPerPixel == 4) {
        layer->PutImage(fOffscreen.buffer, frame.left, frame.top);
    } else if (screen.bytesPerPixel == 1 || screen.bytesPerPixel == 2) {
        // Dithered once here, so the window's image takes a plain copy.
        const QV_PixelBuffer& own = fOffscreen.buffer;
        // The dithered copy follows the offscreen image in size and the screen in depth, so a
        // change of either makes a new one.
        if (!fScreenImage.buffer.pixels || fScreenImage.buffer.depth != screen.depth
            || fScreenImage.buffer.width != own.width || fScreenImage.buffer.height != own.height)
            fScreenImage.Allocate(own.width, own.height, screen.depth);
        if (!fScreenImage.buffer.pixels)
            return;
        // Depths 15 and 16 both take two bytes a pixel, so the depth, not the byte count, has to
        // choose the conversion.
        if (screen.depth == 8)
            ConvertTo8Dithered(own, fScreenImage.buffer);
        else if (screen.depth == 15)
            ConvertTo15Dithered(own, fScreenImage.buffer);
        else
            ConvertTo16Dithered(own, fScreenImage.buffer);
        layer->PutImage(fScreenImage.buffer, frame.left, frame.top);
    }
}

void CanvasView::DrawDirect()
{
    Refresh();
}

// Comes last over the layers and the edit pass, straight through fGraphics on the calling thread.
// It needs a document, and the tool's overlay needs a current layer as well.
void CanvasView::DrawOverGuides(VornLayer* current)
{
    if (current)
        DrawToolOverlay();
    fGraphics.SetSmoothing(false);
    DrawOnionSkins(current);
    // The frame is 2 units high in the view's coordinates, so the aspect is half its width: 1920
    // by 1080 gives about 1.78, and the frame runs from -1.78 to 1.78.
    const float aspect = float(fDoc->Width()) / float(fDoc->Height());
    if (fDoc->IsOutsideViewEnabled())
        DrawCameraIcon();
    else
        DrawFrameGuides(aspect);
}

// Brings the layers to the frame first, then lets Balance settle the number of bands, then records
// shared edges if more than one band is left. The caller must use the returned count instead of
// the one it passed. bandFrame stays filled even when that count falls to 1, and the
// single-threaded drawing then uses it too.
int32_t CanvasView::PrepareBands(VornLayer* current, std::optional<CanvasFrame>& bandFrame, int32_t threads)
{
    bandFrame.emplace(fFrameMemory, PlatUsableProcessors());
    CanvasBands::BringToFrame(fDoc, *bandFrame, fPlan.drawFrom);
    // Only as many bands as save more than they cost, unless asked for a number.
    threads = fBands.Balance(fDoc, *bandFrame, fGraphics, threads, fDrawThreads == 0);
    // The shapes' edges once for all the bands that reach them.
    if (threads > 1) {
        fBands.Record(*bandFrame, fGraphics, [this, current, &bandFrame](XGraphics& graphics) {
            DrawLayersInto(current, graphics, nullptr, &*bandFrame);
        });
    }
    return threads;
}

// Makes one complete drawing and ends in Refresh, unless there is no image or drawing is held. The
// steps depend on their order: the set-up is read before anything draws, the layers' picture is
// taken before tracing, grid and edit marks cover it, and the guides come last.
void CanvasView::DrawMe()
{
    if (!fOffscreen.buffer.pixels)
        return;
    if (gDrawingHeld > 0) {
        if (fDoc)
            fDoc->SetCurrentView(this);
        if (std::find(gDrawingPutOff.begin(), gDrawingPutOff.end(), this) == gDrawingPutOff.end()) {
            gDrawingPutOff.push_back(this);
            fPutOffSelectionOnly = fSelectionOnly;
        } else {
            // One full drawing among those asked makes the whole a full one: true then false gives
            // false, and a later true cannot turn it back.
            fPutOffSelectionOnly = fPutOffSelectionOnly && fSelectionOnly;
        }
        return;
    }
    // The scratch image matches the offscreen one in size; the single-threaded drawing passes it
    // on to the layers.
    fScratchImage.Allocate(fOffscreen.buffer.width, fOffscreen.buffer.height, 32);
    ScopedViewQualityFlags quality(fQualityFlags);
    // Every drawing starts from the state the first one started from: the overlays and frame
    // guides leave their colour and pen behind, and the layers' picture of a drawing is taken
    // back only under the state it was drawn from (the first drawing's too).
    if (!fStartState)
        fStartState = fGraphics.DrawingState();
    else
        fGraphics.SetDrawingState(*fStartState);

    fGraphics.Clear(gPrefs.colBack);
    fGraphics.fViewMode = QV_Graphics::kViewCentered;
    fGraphics.BeginDraw();
    if (fDoc)
        fDoc->SetCurrentView(this);
    fGraphics.SetBezierTolerance(kEditorTolerance);

    VornLayer* current = fDoc ? fDoc->GetSelectedLayer() : nullptr;
    // Particle layers inside particles share one budget over the whole view.
    ParticleWork::BeginFrame();
    const LayerScriptFrameScope scriptFrame(fScriptFrame);
    LayerScriptFrameStarts();
    bool bandsFailed = false;
    if (fDoc) {
        // Taken before Prepare, because putting a picture back also replaces the drawing state
        // that this set-up records. The same set-up goes to Drawn afterwards, so a kept picture is
        // filed under the state its drawing began from.
        const CanvasLayersPicture::Setup setup = CanvasLayersPicture::SetupOf(fDoc, fGraphics, ViewQualityFlags());
        fPlan = fPictures.Prepare(setup, fDoc, current, fOffscreen.buffer, fGraphics, fSelectionOnly, fKeepLayersAfter);
        fLastFromPicture = fPlan.fromPicture;
        int32_t threads = fDrawAlone || fPlan.fromPicture ? 1 : CanvasBands::Threads(fDrawThreads, fOffscreen.buffer.height);
        // Bands need the plan's consent even when a number of threads was asked for. Whether they
        // are worth preparing counts only when none was.
        if (threads > 1 && (!fPlan.inBands || (fDrawThreads == 0 && !CanvasBands::WorthPreparing(fDoc))))
            threads = 1;
        // What the bands share of the layers, worked out once for them; it goes when they are
        // done, before anything can move the points it was measured from.
        std::optional<CanvasFrame> bandFrame;
        if (threads > 1)
            threads = PrepareBands(current, bandFrame, threads);
        CanvasFrame* frame = bandFrame ? &*bandFrame : nullptr;
        // Layers and edit pass may run as one when no picture is to be kept and neither tracing
        // nor grid goes between them. A kept picture must not contain the edit marks, so it needs
        // the separate passes below. Without plan.keep, Prepare also leaves drawFrom and
        // keepBelowAt at 0, which is why BeginBelow is not called here.
        if (current && !fPlan.fromPicture && !fPlan.keep && !DrawsBetweenPasses(current)) {
            // Each band goes on to its overlay as soon as its own layers are done, rather than
            // every band waiting for the slowest band's layers.
            const auto started = std::chrono::steady_clock::now();
            const bool drawn = InBands(threads, [this, current, frame](XGraphics& graphics, QV_PixelBuffer* scratch) {
                DrawLayersInto(current, graphics, scratch, frame);
                DrawEditPass(current, graphics, scratch, frame);
            });
            // The seconds are reported even though nothing is kept: a drawing slow enough here is
            // what makes a later Prepare choose to keep one. They include the edit pass.
            fPictures.Drawn(fPlan, setup, fDoc, current, drawn, SecondsSince(started), fOffscreen.buffer,
                fGraphics.DrawingState());
            bandsFailed |= !drawn;
        } else {
            // When the layers came from their picture they are already in the image, and just the
            // passes over them are left to draw.
            if (!fPlan.fromPicture) {
                // This may set keepBelowAt back to 0, so it has to run before DrawLayersInto reads
                // the plan.
                fPictures.BeginBelow(fPlan, setup, fDoc, fOffscreen.buffer);
                const auto started = std::chrono::steady_clock::now();
                const bool drawn = InBands(threads, [this, current, frame](XGraphics& graphics, QV_PixelBuffer* scratch) {
                    DrawLayersInto(current, graphics, scratch, frame, true);
                });
                // Drawn copies the image now, while it holds the layers alone; after DrawTracing
                // or DrawGrid the copy would include their marks.
                fPictures.Drawn(fPlan, setup, fDoc, current, drawn, SecondsSince(started), fOffscreen.buffer,
                    fGraphics.DrawingState());
                bandsFailed |= !drawn;
            }
            DrawTracing();
            DrawGrid(current);
            if (current) {
                bandsFailed |= !InBands(threads, [this, current, frame](XGraphics& graphics, QV_PixelBuffer* scratch) {
                    DrawEditPass(current, graphics, scratch, frame);
                });
            }
        }
        // The onion skins drawn next move the document to other frames, which would leave these
        // shared measurements out of date.
        bandFrame.reset();
        DrawOverGuides(current);
    }
    ParticleWork::EndFrame();
    fGraphics.EndDraw();
    // Drawn after EndDraw, straight onto the finished pixels and so above everything else.
    DrawFrameMarks();
    // A band whose drawing failed left its rows part drawn: the frame is drawn again, on this
    // thread alone.
    if (bandsFailed && !fDrawAlone) {
        // With fDrawAlone set the second drawing uses one thread, for which InBands reports
        // success, so this repeats once at most. The inner call has refreshed the screen already,
        // hence the return.
        fDrawAlone = true;
        DrawMe();
        fDrawAlone = false;
        return;
    }
    Refresh();
}

// The flag reaches Prepare, or is noted with the queued view if drawing is held, and is cleared
// either way. Call this only when nothing but the selection changed, since the picture of the
// layers may then be reused.
void CanvasView::DrawAfterSelection()
{
    fSelectionOnly = true;
    Draw();
    fSelectionOnly = false;
}

// On one thread the drawing goes through fGraphics with the scratch image and counts as done.
// Bands get a null scratch image instead, as they could not share one while drawing at the same
// time. False means that a band failed and the image is incomplete.
bool CanvasView::InBands(int32_t threads, const std::function<void(XGraphics&, QV_PixelBuffer*)>& draw)
{
    if (threads < 2) {
        draw(fGraphics, &fScratchImage.buffer);
        return true;
    }
    // Copied to a local so that each band sets the view's flags for its own drawing without
    // reading the view.
    const int32_t quality = fQualityFlags;
    return fBands.Draw(fGraphics, threads, [quality, &draw](XGraphics& band) {
        ScopedViewQualityFlags flags(quality);
        draw(band, nullptr);
    });
}

// Needs a current layer. It climbs to the top-level ancestor, because a layer inside a group is
// not in the document's own list: for a layer two groups deep, the outermost group is drawn with
// DRAW_EDIT and is told which layer is current.
void CanvasView::DrawEditPass(VornLayer* current, XGraphics& graphics, QV_PixelBuffer* scratch, CanvasFrame* frame)
{
    VornLayer* top = current;
    while (top->Parent())
        top = top->Parent();
    for (int32_t i = 0; i < fDoc->CountLayers(); i++) {
        VornLayer* layer = fDoc->Layer(i);
        if (layer && (layer == current || layer == top)) {
            int32_t code = DRAW_EDIT;
            layer->Draw(fDoc, &graphics, scratch, code, current, nullptr, frame);
        }
    }
}

// Walks the top-level layers by depth, changing the mode as it passes the current one. With five
// layers and the current one at depth 2, layers 0 and 1 are drawn as below, 2 as current, and 3
// and 4 as above. A picture that already holds the current layer starts the walk in DRAW_ABOVE
// through drawFromMode. Bands run this at the same time, so it must not change the view.
void CanvasView::DrawLayersInto(
    VornLayer* current, XGraphics& graphics, QV_PixelBuffer* scratch, CanvasFrame* frame, bool takeBelow)
{
    int32_t code = fPlan.drawFromMode;
    for (int32_t i = fPlan.drawFrom; i < fDoc->CountLayers(); i++) {
        // The rows are taken before the layer at this depth draws, so for a depth of 3 they hold
        // layers 0, 1 and 2.
        if (takeBelow && i == fPlan.keepBelowAt)
            fPictures.TakeRows(graphics);
        VornLayer* layer = fDoc->LayerByDepth(i);
        if (!layer)
            continue;
        // A current layer inside a group is not among the top-level ones: everything is drawn
        // as below it, and its ancestor comes again in the edit pass.
        if (layer == current && !layer->IsGroupType())
            code = DRAW_CURRENT;
        if (Drawable(layer, current) && layer->fVisibility.value)
            layer->Draw(fDoc, &graphics, scratch, code, current, nullptr, frame);
        // This stands outside the visibility test, so a hidden current layer still divides the
        // layers below it from those above.
        if (layer == current)
            code = DRAW_ABOVE;
    }
}

// Must repeat the conditions under which DrawTracing and DrawGrid draw. DrawMe's combined pass
// calls neither of them, so a case left out here would leave its drawing off the canvas.
bool CanvasView::DrawsBetweenPasses(VornLayer* current) const
{
    return (fShowTracing && !fTracingPath.IsEmpty()) || (gToggles.gridShown && current);
}

void CanvasView::DrawTracing()
{
    if (!fShowTracing || fTracingPath.IsEmpty())
        return;
    if (fTracingLayer->fImage.buffer.pixels && fTracingLayer->fImage.buffer.bytesPerPixel != fOffscreen.buffer.bytesPerPixel)
        fTracingLayer->fImage.Free();
    // The source is set again only when the path differs, so ordinary redraws do not repeat it.
    if (fTracingLayer->SourceImage() != fTracingPath) {
        fTracingLayer->SetSourceImage(fTracingPath.CString());
        fTracingLayer->fShapeWidth = -1.0f;
        // The frame runs from -1 to 1 vertically, so a height of 2 is the full height of the
        // frame.
        fTracingLayer->fShapeHeight = 2.0f;
    }
    if (fDoc->IsOutsideViewEnabled())
        return;
    // Pictures and smooth textures are switched on for the tracing image even if the view's own
    // quality leaves them out; the scope ends with this function.
    ScopedViewQualityFlags tracing(fQualityFlags | kQualityPictures | kQualitySmoothTextures);
    int32_t code = DRAW_QUICK_PREVIEW;
    fTracingLayer->Draw(fDoc, &fGraphics, &fScratchImage.buffer, code, nullptr, nullptr, nullptr);
}

// Draws in the current layer's own space, so the grid moves, turns and scales with that layer.
void CanvasView::DrawGrid(VornLayer* current)
{
    if (!gToggles.gridShown || !current)
        return;
    const int32_t halfHeight = fDoc->Height() / 2;
    // Turns a size in document pixels into view units, where half the height is 1: a grid size of
    // 24 in a document 480 high gives 24 / 240 = 0.1. A document less than 2 pixels high would
    // divide by zero, so it gets 0.
    const float spacing = halfHeight > 0 ? float(gToggles.gridSize) / float(halfHeight) : 0;
    fGraphics.Push();
    QV_Matrix transform;
    current->GetFullTransform(fDoc->CurFrame(), transform, fDoc);
    fGraphics.ApplyMatrix(transform);
    fGraphics.SetColorStruct(Scaled(gPrefs.colBack, 0.9f));
    const bool smoothing = fGraphics.fSmoothing;
    fGraphics.SetSmoothing(false);
    fGraphics.DrawGrid(spacing);
    fGraphics.SetSmoothing(smoothing);
    fGraphics.Pop();
}

// The tool's script draws through this view and may change the smoothing, so the setting is put
// back for what follows.
void CanvasView::DrawToolOverlay()
{
    ToolScript* tool = CurrentTool();
    if (!tool)
        return;
    const bool smoothing = fGraphics.fSmoothing;
    ScriptInterface record(fDoc, this);
    tool->DrawMe(&record, this);
    fGraphics.SetSmoothing(smoothing);
}

// Draws the other marked frames by moving the document itself to each of them. That changes what
// every layer reads, so it must not run while bands are drawing.
void CanvasView::DrawOnionSkins(VornLayer* current)
{
    const int32_t frame = fDoc->CurFrame();
    if (fDoc->fCurrentTool == "QV_ManipulateBones" && frame == 0)
        return;
    ScopedViewQualityFlags onion(2);
    for (int32_t f : OnionSkinFrames) {
        if (!OnionSkinShown(f, fDoc->EarliestFrame()) || f == frame)
            continue;
        fDoc->SetCurFrame(f);
        for (int32_t i = 0; i < fDoc->CountLayers(); i++) {
            VornLayer* layer = fDoc->Layer(i);
            if (layer && Drawable(layer, current)) {
                int32_t code = DRAW_ONION;
                layer->Draw(fDoc, &fGraphics, &fScratchImage.buffer, code, current, nullptr, nullptr);
            }
        }
    }
    // Returns the document to the frame it was on; skipped when no onion skin moved it.
    if (fDoc->CurFrame() != frame)
        fDoc->SetCurFrame(frame);
}

// Shows the document's camera as an arrow seen from the outside viewpoint. The first matrix is
// that viewpoint and the second places the camera within it, so each Push needs its own Pop at the
// end.
void CanvasView::DrawCameraIcon()
{
    QV_Vector3 centre;
    float pitch = 0, yaw = 0, distance = 0;
    fDoc->GetOutsideView(centre, pitch, yaw, distance);
    fGraphics.Push();
    // Puts the eye on a sphere around the centre. With pitch and yaw 0 and a distance of 5 it is 5
    // units along z from the centre; a pitch of minus a quarter turn puts it straight above.
    const QV_Vector3 eye { centre.x + std::sin(yaw) * std::cos(pitch) * distance, centre.y - std::sin(pitch) * distance,
        centre.z + std::cos(yaw) * std::cos(pitch) * distance };
    QV_Matrix look;
    look.Perspective(1.0471976f, 0.1f, 10000.0f, 1.0f);
    look.LookAt(eye, centre);
    fGraphics.ApplyMatrix(look);
    fGraphics.Push();
    QV_Matrix camera;
    const QV_Vector3 track = fDoc->fCameraTrack.value;
    const QV_Vector2 panTilt = fDoc->fCameraPanTilt.value;
    camera.Translate(track.x, track.y, track.z);
    // The arrow below is drawn along the x axis, and the extra quarter turn swings it onto the z
    // axis.
    camera.Rotate(Y_AXIS, panTilt.y + float(M_PI / 2));
    camera.Rotate(Z_AXIS, panTilt.x);
    fGraphics.ApplyMatrix(camera);
    fGraphics.SetColorStruct(kFrameGuide);
    fGraphics.SetPenWidth(3);
    fGraphics.SetSmoothing(true);
    fGraphics.DrawLine(-0.1f, 0, 0.1f, 0.1f);
    fGraphics.DrawLine(-0.1f, 0, 0.1f, -0.1f);
    fGraphics.DrawLine(0.08f, 0.08f, 0.08f, -0.08f);
    fGraphics.DrawLine(-0.1f, 0, 0.3f, 0);
    fGraphics.DrawLine(0.3f, 0, 0.25f, 0.05f);
    fGraphics.DrawLine(0.3f, 0, 0.25f, -0.05f);
    fGraphics.SetPenWidth(1);
    fGraphics.SetSmoothing(false);
    fGraphics.Pop();
    fGraphics.Pop();
}

void CanvasView::DrawFrameGuides(float aspect)
{
    // Upright guides stay sharp without smoothing; lines at an angle would show steps, so a turned
    // view smooths them.
    const bool turned = std::fabs(fGraphics.fRotation) > 1e-6f;
    if (gToggles.safeArea) {
        fGraphics.SetSmoothing(turned);
        fGraphics.SetColorStruct(gPrefs.colInac);
        fGraphics.SetPenWidth(1);
        for (float f : { 0.9f, 0.8f })
            Outline(fGraphics, -f * aspect, f, f * aspect, -f);
        fGraphics.SetSmoothing(false);
    }
    if (gToggles.showOutputOnly) {
        // A separate graphics on the same image fills in plain pixels, free of the view's pan,
        // zoom and rotation.
        QV_Graphics plain;
        plain.SetRaster(&fOffscreen.buffer);
        const rgb_color b = gPrefs.colBack;
        // The shifts add up an eighth, a quarter and a half, about 7/8 of the channel: 200 gives
        // 25 + 50 + 100 = 175. The sum cannot exceed the channel, so it does not overflow.
        auto dim = [](uint8_t c) { return uint8_t((c >> 3) + (c >> 2) + (c >> 1)); };
        plain.SetColorStruct(rgb_color { dim(b.r), dim(b.g), dim(b.b), b.a });
        QV_Point left, right, top, bottom;
        fGraphics.WorldToScreen(QV_Vector2 { -aspect, 0 }, left);
        fGraphics.WorldToScreen(QV_Vector2 { aspect, 0 }, right);
        fGraphics.WorldToScreen(QV_Vector2 { 0, 1 }, top);
        fGraphics.WorldToScreen(QV_Vector2 { 0, -1 }, bottom);
        const int32_t w = fOffscreen.buffer.width, h = fOffscreen.buffer.height;
        // The left and right strips take the full height, and the top and bottom ones fill just
        // the space between them.
        plain.FillRect(0, 0, left.x, h - 1);
        plain.FillRect(right.x, 0, w - 1, h - 1);
        plain.FillRect(left.x, 0, right.x, top.y);
        plain.FillRect(left.x, bottom.y, right.x, h - 1);
    }
    fGraphics.SetSmoothing(turned);
    fGraphics.SetColorStruct(kFrameGuide);
    fGraphics.SetPenWidth(3);
    Outline(fGraphics, -aspect, 1, aspect, -1);
    fGraphics.SetPenWidth(1);
    fGraphics.SetSmoothing(false);
}

void CanvasView::DrawFrameMarks()
{
    QV_Graphics plain;
    if (plain.SetRaster(&fOffscreen.buffer) != 0)
        return;
    const int32_t right = fOffscreen.buffer.width - 1, bottom = fOffscreen.buffer.height - 1;
    // Frame 0 gets a red border two pixels wide, made of two rectangles one inside the other.
    if (gPrefs.markZero && fDoc && fDoc->CurFrame() == 0) {
        plain.SetSmoothing(false);
        plain.SetColor(220, 64, 64, 255);
        plain.FrameRect(0, 0, right, bottom);
        plain.FrameRect(1, 1, right - 1, bottom - 1);
    }
    if (fFocused && fDrawBorder)
        DrawShadowFrame(fOffscreen.buffer, 0, 0, right, bottom);
}

// Clears the old image and its path before the new one is set, and turns tracing on. A null path
// is stored as an empty one, for which DrawTracing draws nothing.
void CanvasView::SetTracingImage(const char* path)
{
    fTracingLayer->fImage.Free();
    fTracingLayer->fImagePath = "";
    fShowTracing = true;
    fTracingPath = path ? path : "";
    DrawMe();
}

// Returns true only for a command it carried out. Another kind of view, an unknown command, or a
// tracing image command with a null path gives false, so the caller can tell it was not handled
// here.
bool CanvasCommand(QV_View* canvas, int32_t command, const char* path)
{
    auto* view = dynamic_cast<CanvasView*>(canvas);
    if (!view)
        return false;
    // The camera views' commands, each with its (pitch, yaw).
    static const struct {
        int32_t command;
        float pitch;
        float yaw;
    } kPresets[] = { { CMD_CAMERA_FRONT, 0, 0 }, { CMD_CAMERA_TOP, -kHalfPi, kPi }, { CMD_CAMERA_RIGHT, 0, kHalfPi },
        { CMD_CAMERA_BACK, 0, kPi }, { CMD_CAMERA_BOTTOM, kHalfPi, kPi }, { CMD_CAMERA_LEFT, 0, -kHalfPi } };
    // Angles are in radians: the top view, for example, sets a pitch of minus a quarter turn and a
    // yaw of half a turn.
    for (const auto& preset : kPresets) {
        if (preset.command == command) {
            view->SetCameraAngles(preset.pitch, preset.yaw);
            return true;
        }
    }
    if (command == CMD_SHOW_TRACING_IMAGE) {
        view->fShowTracing = !view->fShowTracing;
        view->DrawMe();
        view->Refresh();
        return true;
    }
    if (command == CMD_TRACING_IMAGE_FILE && path) {
        view->SetTracingImage(path);
        return true;
    }
    return false;
}

QV_View* MakeCanvasView(MainLayer* layer, VornDoc* document, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    (void)layer;
    // Following all four sides makes the view resize with its parent. It is created with no
    // border, so DrawFrameMarks draws no focus frame for it.
    return new CanvasView(document, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, false, left, top, right, bottom);
}
