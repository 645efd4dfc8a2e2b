#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "canvas_bands.h"
#include "canvas_frame.h"
#include "canvas_pictures.h"
#include "layer_script_host.h"
#include "qv_baseimage.h"
#include "qv_path.h"
#include "qv_view.h"
#include "timeline_marks.h"
#include "vorn_view.h"
#include "xgraphics.h"

class ImageLayer;
class MainLayer;
class ToolScript;
class VornDoc;
struct MouseEvent;

// Zoom bounds shared by every way of zooming: a wheel held down or a long zoom drag stops at
// the top instead of running to infinity.
constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 10000.0f;

// The canvas of the main window: the current frame of the document through a 2D camera of its
// own (pan, zoom, rotation held in its graphics, centred, one unit half the view height) or
// through the document's orbiting outside view, with the current layer's editing overlays, the
// tool's own drawing, onion skins and the frame guides. Tool scripts see it as their VornView.
//
// It draws into a 32-bit image of its own, which Refresh copies (dithered for 8- and 16-bit
// windows) into its layer's image and onto the screen; without a layer (tests, benchmarks) it
// draws all the same.
//
// canvas_view.cpp: construction and drawing; canvas_view_mouse.cpp: the mouse, navigation
// and fitting; canvas_view_pick.cpp: picking.
class CanvasView : public QV_View, public VornView {
public:
    CanvasView(VornDoc* doc, int32_t follow, bool border, int32_t left, int32_t top, int32_t right, int32_t bottom);
    ~CanvasView() override;
    CanvasView(const CanvasView&) = delete;
    CanvasView& operator=(const CanvasView&) = delete;

    // QV_View.
    void Refresh() override;
    void DrawDirect() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    // Sizes the offscreen image to the view, then fits the document on the first draw or
    // redraws.
    void Draw() override;
    bool AcceptsFocus() override { return true; }
    bool DrawsToWindow() override { return false; }

    // VornView.
    XGraphics* Graphics() override { return &fGraphics; }
    void DrawMe() override;
    QV_Vector2 Point2Vec(const QV_Point& pt, const QV_Matrix* layerTransform) override;
    int32_t PickPoint(const QV_Point& pt, int32_t tolerance) override;
    void PickEdge(const QV_Point& pt, int32_t& curve, int32_t& segment, int32_t tolerance) override;
    int32_t PickShape(const QV_Point& pt, int32_t start, int32_t tolerance) override;
    int32_t PickBone(const QV_Point& pt, const QV_Vector2& vec, VornLayer* layer, bool exact, int32_t tolerance) override;
    void FloodSelect(const QV_Point& pt, int32_t tolerance) override;
    M_Shape* PickGlobalShape(const QV_Point& pt, int32_t start, int32_t tolerance) override;
    void ResetView(int32_t mode) override;
    void PanMoved(const QV_Point& pt) override;
    void ZoomDown(const QV_Point& pt) override;
    void ZoomMoved(const QV_Point& pt) override;
    void ZoomUp(const QV_Point& pt) override;
    void RotateMoved(const QV_Point& pt) override;
    void OrbitDown(const QV_Point& pt) override;
    void OrbitMoved(const QV_Point& pt) override;
    void DrawPreviewShape() override;

    // Draws the canvas again after a change of the selected layer alone (its row clicked in the
    // Layers panel), or of nothing the layers draw from but what the picture is compared by (the
    // view, the tool): the layers come from the picture the last drawing kept of them where that
    // set-up is the same and neither layer draws differently for being the current one
    // (CanvasLayersPicture).
    void DrawAfterSelection();
    // Whether the last drawing took the layers from their picture.
    bool LayersFromPicture() const { return fLastFromPicture; }
    // The depth from which the last drawing drew the layers, those below it coming from the
    // picture kept of them (CanvasLayersBelow); 0 when it drew them all.
    int32_t LayersDrawnFrom() const { return fPlan.drawFrom; }

    // The outside view on with these angles, seen from its freshly computed distance.
    void SetCameraAngles(float pitch, float yaw);
    // Shows the picture under the document; it loads at the next draw.
    void SetTracingImage(const char* path);

    // The tool the mouse reaches: the main layer's current tool when the view sits in one,
    // else fTool.
    ToolScript* CurrentTool() const;
    // The world point under a view pixel, through the camera as it stands now.
    QV_Vector2 ScreenToWorld(const QV_Point& pt) const;
    // The layer holding the view (its own, else its parent's).
    QV_Layer* HoldingLayer() const;

    VornDoc* fDoc;
    ToolScript* fTool;
    bool fToolDrag;
    bool fPanDrag;
    bool fZoomDrag;
    bool fRotateDrag;
    // fDragStart, fDragCurrent (VornView) are the press and latest drag pixel; fDragBasePanX/Y
    // the pan (or the outside view's pitch and yaw) when the drag began; fDragBaseAngle the
    // rotation summed over a rotate drag.
    float fStartValue;
    int32_t fModifiers;
    bool fNeedsFit;
    MouseEvent* fMouseEvent;
    int32_t fQualityFlags;
    bool fShowTracing;
    QV_Path fTracingPath;
    ImageLayer* fTracingLayer;
    bool fDrawBorder;
    QV_BaseImage fOffscreen;
    // The offscreen image at the depth of an 8- or 16-bit window.
    QV_BaseImage fScreenImage;
    XGraphics fGraphics;
    QV_BaseImage fScratchImage;
    // The threads the layers are drawn on when the document allows bands (CanvasBands): 0 for
    // the usable processors, as the render job takes them.
    int32_t fDrawThreads;
    // A drawing of the layers that took at least this many seconds keeps their picture for a
    // change of the selected layer alone: below it the copy would cost more than it saves.
    double fKeepLayersAfter = 0.05;

private:
    // A drawing put off while drawing is held is drawn when the hold goes.
    friend class CanvasDrawingHeld;
    // The layer-script budget of the frame this view draws, bound while it draws: a render made
    // meanwhile on another thread neither spends nor refills it.
    LayerScriptFrame fScriptFrame;
    // Set while a frame whose bands failed is drawn again on one thread.
    bool fDrawAlone = false;
    // Runs `draw` on the canvas's graphics with its scratch image, or on that many bands
    // (CanvasBands) without one; false when a band's drawing failed.
    bool InBands(int32_t threads, const std::function<void(XGraphics&, QV_PixelBuffer*)>& draw);
    // What goes over the layers and their edit pass: the tool's overlay, the onion skins and the
    // camera's icon or the frame guides.
    void DrawOverGuides(VornLayer* current);
    // Brings the layers to the bands' shared frame, chooses how many bands pay for themselves
    // and records the shapes' edges once for them; the bands to draw on.
    int32_t PrepareBands(VornLayer* current, std::optional<CanvasFrame>& bandFrame, int32_t threads);
    // The layers in depth order from the plan's drawFrom, with the canvas frame of the bands
    // drawing them or null; `takeBelow`: the graphics' rows go into the picture of the layers
    // below the plan's keepBelowAt as the drawing reaches it.
    void DrawLayersInto(
        VornLayer* current, XGraphics& graphics, QV_PixelBuffer* scratch, CanvasFrame* frame, bool takeBelow = false);
    // The current layer's outlines and point markers (and its top-level group's), over the
    // layers, the tracing and the grid.
    void DrawEditPass(VornLayer* current, XGraphics& graphics, QV_PixelBuffer* scratch, CanvasFrame* frame);
    // Whether the tracing or the grid go between the layers and the edit pass: without them
    // each band draws both passes at once.
    bool DrawsBetweenPasses(VornLayer* current) const;
    void DrawTracing();
    void DrawGrid(VornLayer* current);
    void DrawToolOverlay();
    void DrawOnionSkins(VornLayer* current);
    void DrawCameraIcon();
    void DrawFrameGuides(float aspect);
    void DrawFrameMarks();
    void FillMouseEvent(int32_t x, int32_t y, int32_t modifiers, QV_Message* message);
    bool SpaceHeld() const;
    void CameraMatrix(QV_Matrix& out) const;

    CanvasBands fBands;
    // The kept pictures of the layers, and what they gave the drawing under way.
    CanvasPictures fPictures;
    CanvasPictures::Plan fPlan;
    // The drawing state every drawing starts from.
    std::optional<XDrawingState> fStartState;
    // Set while DrawAfterSelection draws; and whether every drawing asked while drawing was held
    // was such a one.
    bool fSelectionOnly = false;
    bool fPutOffSelectionOnly = false;
    bool fLastFromPicture = false;
    // What the bands' canvas frames work out, kept from frame to frame.
    CanvasFrameMemory fFrameMemory;
};

// While one lives, canvas views put off their drawing and each one asked draws once when the
// last goes: opening a document and docking the panels lay the window out several times, and a
// document of many shapes takes long to draw. Fitting the view to the document still happens at
// the size of the first draw asked.
class CanvasDrawingHeld {
public:
    CanvasDrawingHeld();
    ~CanvasDrawingHeld();
    CanvasDrawingHeld(const CanvasDrawingHeld&) = delete;
    CanvasDrawingHeld& operator=(const CanvasDrawingHeld&) = delete;
};

// The main window's canvas factory: the canvas for the main layer's area.
// The view commands a canvas carries out on itself (orbit presets, tracing image); false for
// another kind of view.
bool CanvasCommand(QV_View* canvas, int32_t command, const char* path);
QV_View* MakeCanvasView(MainLayer* layer, VornDoc* document, int32_t left, int32_t top, int32_t right, int32_t bottom);
