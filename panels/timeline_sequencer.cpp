/*
 * Draws the timeline's sequencer, a line for each visible layer, and lets a line be dragged to
 * shift its layer in time. Drawing and hit testing both go through WalkLines over the document's
 * layers from last to first, so a press finds the line drawn there. Each line is painted from back
 * to front: bars, switch spans, sound wave, then icon and name. Keys are held in the layer's own
 * time, so a key's document frame is its own frame minus the total timing offset. A drag runs from
 * SequencerDown through SequencerMoved to SequencerUp, which share fSeqDrag, fSeqFirstMove and
 * fPressFrame.
 */
#include <algorithm>
#include <cmath>

#include "animstring.h"
#include "audiolayer.h"
#include "command_ids.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_base_widget.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_sound_clip.h"
#include "resource_images.h"
#include "switchlayer.h"
#include "timeline_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// The type test has to come first: the cast is valid only for group layers.
bool Expandable(VornLayer* layer)
{
    return IsGroupLayerType(layer->LayerType()) && static_cast<GroupLayer*>(layer)->IsExpanded();
}

// The sub-layers of an expanded group in line order: from the top of its list down.
VornLayer* SubLayerInLineOrder(GroupLayer* group, int32_t i)
{
    const int32_t n = group->CountLayers();
    // Counts back from the end of the list: with 3 sub-layers, i = 0 gives index 2 and i = 2 gives
    // index 0.
    const int32_t index = n - 1 - i;
    return group->IsLayerOrdered() ? group->LayerByDepth(index) : group->Layer(index);
}

// Walks the sequencer's lines in order; visit returns true to stop.
template <class Visit> bool WalkLines(VornLayer* layer, Visit&& visit)
{
    // A hidden group ends the walk of its branch here, so its sub-layers take no lines either,
    // even if they are visible themselves.
    if (!layer || !layer->fVisible)
        return false;
    if (visit(layer))
        return true;
    if (Expandable(layer)) {
        auto* group = static_cast<GroupLayer*>(layer);
        for (int32_t i = 0; i < group->CountLayers(); i++) {
            // Passes the stop up through every level of nesting; otherwise the enclosing groups
            // would go on visiting after the match.
            if (WalkLines(SubLayerInLineOrder(group, i), visit))
                return true;
        }
    }
    return false;
}

bool SoundLayer(VornLayer* layer)
{
    return layer->IsAudioType() && static_cast<AudioLayer*>(layer)->Sound();
}

// One layer's line of the sequencer while it draws: where its keys area and its row are, and
// whether it is the current layer (and being dragged).
struct SequencerLine {
    TimelineWnd* timeline;
    QV_Graphics* graphics;
    QV_Rect keys;
    int32_t top;
    int32_t bottom;
    int32_t radius;
    int32_t first;
    bool current;
    bool moving;

    int32_t X(int32_t frame) const { return timeline->FrameX(frame, first); }
};

// One bar of the line from frame to frame: the selection colour with the mover's pattern while
// dragged for the current layer, a gradient for the others.
void DrawSpan(const SequencerLine& line, int32_t from, int32_t to)
{
    QV_Graphics* graphics = line.graphics;
    const QV_Rect& K = line.keys;
    const int32_t radius = line.radius;
    // The ends are cut one radius outside the keys area, so the rounded corners of a bar that runs
    // off the edge fall beyond it. The cut also bounds the tiling below when a span reaches to a
    // very far frame.
    const int32_t x0 = std::max(line.X(from), K.left - radius);
    const int32_t x1 = std::min(line.X(to), K.right + radius);
    if (x1 < x0)
        return;
    if (line.current) {
        graphics->SetColorStruct(Selection);
        graphics->FillRoundRect(radius, x0, line.top, x1, line.bottom);
        if (line.moving) {
            QV_PixelBuffer* tile = GetResourceImage("sequence_mover");
            if (tile && tile->width > 0) {
                for (int32_t tx = std::max(x0, K.left); tx <= std::min(x1, K.right); tx += tile->width) {
                    // The step is at least 1, so a tile with no height can't make the loop
                    // endless; the width is tested above for the same reason.
                    for (int32_t ty = line.top; ty <= line.bottom; ty += std::max(1, int32_t(tile->height)))
                        graphics->DrawImageAlpha(tile, float(tx), float(ty), false);
                }
            }
        }
    } else {
        rgb_color half { uint8_t((WidgetFill.r + WidgetShadow.r) / 2),
            uint8_t((WidgetFill.g + WidgetShadow.g) / 2), uint8_t((WidgetFill.b + WidgetShadow.b) / 2), 255 };
        graphics->FillGradientRect(radius, true, WidgetFill, half, x0, line.top, x1, line.bottom);
    }
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRoundRect(radius, x0, line.top, x1, line.bottom);
}

// The bars of the frames the layer shows in: where its sound plays, or its visibility keys.
void DrawVisibleSpans(const SequencerLine& line, VornLayer* layer, int32_t last, float fps)
{
    const int32_t T = layer->TotalTimingOffset();
    const int32_t shown = ShownLayerDuration(layer);
    // With no duration of its own, the layer's last visible key runs to a frame far off to the
    // right; DrawSpan cuts it at the edge.
    const int32_t D = shown > 0 ? shown : 1000000;
    if (SoundLayer(layer)) {
        auto* audio = static_cast<AudioLayer*>(layer);
        const float length = audio->Sound()->Duration();
        int32_t start = -1;
        // Sound time and visibility are tested together at each frame, and every unbroken run of
        // frames that pass both becomes one bar. start holds the run's first frame, or -1 between
        // runs.
        for (int32_t f = line.first; f <= last; f++) {
            const float t = audio->AudioTimeAt(f, 1.0f / fps);
            // The small tolerance keeps the sound's first frame when rounding puts its time just
            // under 0.
            const bool on
                = t >= -1e-6f && t < length && layer->fVisibility.GetValue(ClampFrame(int64_t(f) + T));
            if (on && start < 0)
                start = f;
            if (!on && start >= 0) {
                DrawSpan(line, start, f);
                start = -1;
            }
        }
        // The run is still open at the last frame drawn, so the bar goes on a little past it
        // instead of ending there.
        if (start >= 0)
            DrawSpan(line, start, last + 4);
        return;
    }
    AnimBool& visibility = layer->fVisibility;
    const int32_t n = visibility.CountKeys();
    for (int32_t k = 0; k < n; k++) {
        const int32_t when = visibility.GetKeyWhen(k);
        if (!visibility.GetValue(when))
            continue;
        // A visible key's bar lasts until the next key, whatever that key's value. With keys at 30
        // and 50 and an offset of 10, it covers document frames 20 to 40.
        const int32_t end = k + 1 < n ? visibility.GetKeyWhen(k + 1) : D;
        DrawSpan(line, ClampFrame(int64_t(when) - T), ClampFrame(int64_t(end) - T));
    }
    // Covers the frames before the first key when the layer already shows at document frame 0,
    // which is its own frame T. With an offset of -20 and the first key at 0, that key falls on
    // frame 20 and this bar fills 0 to 20. If the first key falls before frame 0, DrawSpan gets
    // its ends reversed and draws nothing.
    if (ShownLayerDuration(layer) <= 0 && n > 0 && ClampFrame(int64_t(visibility.GetKeyWhen(0)) - T) != 0
        && visibility.GetValue(T))
        DrawSpan(line, 0, ClampFrame(int64_t(visibility.GetKeyWhen(0)) - T));
}

// In a switch layer, the frames its switch keys choose this layer.
void DrawSwitchSpans(const SequencerLine& line, VornLayer* layer)
{
    GroupLayer* parent = layer->Parent();
    if (!parent || parent->LayerType() != LT_SWITCH)
        return;
    AnimString* values = static_cast<SwitchLayer*>(parent)->SwitchValues();
    // The switch keys belong to the parent, so they are moved by the parent's offset, not the
    // layer's.
    const int32_t switchOffset = parent->TotalTimingOffset();
    const int32_t n = values->CountKeys();
    rgb_color color { Selection.r, Selection.b, Selection.g, 255 };
    for (int32_t k = 0; k < n; k++) {
        const int32_t when = values->GetKeyWhen(k);
        if (!(values->GetValue(when) == layer->Name()))
            continue;
        // Spans start no earlier than the switch's frame 1, so a key whose successor is at 1 or
        // before has nothing to show. With keys at 0, 1 and 10, the key at 0 is skipped and the
        // key at 1 covers 1 to 10.
        if (k + 1 < n && values->GetKeyWhen(k + 1) <= 1)
            continue;
        const int32_t from = ClampFrame(int64_t(std::max(when, 1)) - switchOffset);
        const int32_t x0 = line.X(from);
        const int32_t x1 = k + 1 < n ? line.X(ClampFrame(int64_t(values->GetKeyWhen(k + 1)) - switchOffset))
                                     : line.keys.right;
        if (x1 >= x0) {
            line.graphics->SetColorStruct(color);
            line.graphics->FillRoundRect(line.radius, x0, line.top + 2, x1, line.top + 29);
        }
    }
}

// The sound's loudness, frame by frame, across the middle of the line.
void DrawSoundWave(const SequencerLine& line, AudioLayer* audio, int32_t last, float fps)
{
    // Also the divisor below, so a silent sound has to leave here.
    const float maxAmplitude = audio->MaxAmplitude();
    if (maxAmplitude <= 0)
        return;
    rgb_color wave { uint8_t((WindowBackground.r + DisabledText.r) / 2),
        uint8_t((WindowBackground.g + DisabledText.g) / 2),
        uint8_t((WindowBackground.b + DisabledText.b) / 2), 255 };
    line.graphics->SetColorStruct(wave);
    const int32_t middle = line.top + TimelineWnd::kSequencerLine / 2;
    for (int32_t f = line.first; f <= last; f++) {
        const float t = audio->AudioTimeAt(f, 1.0f / fps);
        // Half the height of the frame's column. At full loudness it is 32 / 2.1, rounded to 15,
        // which keeps the column within the 32 pixels of the line.
        const auto h = int32_t(std::lround(
            audio->GetRMSAmplitude(t, 1.0f / fps) / maxAmplitude * TimelineWnd::kSequencerLine / 2.1));
        if (h > 0)
            line.graphics->FillRect(
                line.X(f), middle - h, line.X(f) + line.timeline->fFrameWidth - 1, middle + h);
    }
}

} // namespace

void TimelineWnd::DrawSequencer(QV_Graphics* graphics, int32_t first, int32_t last)
{
    fSequencerLines = 0;
    if (!fDocument)
        return;
    const QV_Rect K = KeyAreaRect();
    // Only the starting y is scrolled; DrawSequencerLayer moves it down by one line for each
    // layer.
    int32_t y = K.top + fHeaderHeight - fScrollOffset;
    for (int32_t i = fDocument->CountLayers() - 1; i >= 0; i--) {
        WalkLines(fDocument->Layer(i), [&](VornLayer* layer) {
            DrawSequencerLayer(graphics, layer, y, first, last);
            return false;
        });
    }
}

void TimelineWnd::DrawSequencerLayer(QV_Graphics* graphics, VornLayer* layer, int32_t& y, int32_t first, int32_t last)
{
    // The count and y advance before the test for lines out of view, so those still take their
    // place and the lines after them land where SequencerLayerAt expects them.
    fSequencerLines++;
    const QV_Rect K = KeyAreaRect();
    const int32_t top = y;
    const int32_t bottom = y + kSequencerLine - 1;
    y += kSequencerLine;
    if (bottom < K.top || top > K.bottom)
        return;
    const int32_t T = layer->TotalTimingOffset();
    const int32_t radius = ScaledMetric3();
    const float fps = fDocument->Fps() > 0 ? fDocument->Fps() : 24.0f;
    const bool current = layer == CurrentLayer();
    // The mover's pattern waits for the first real move, so a plain click doesn't show it.
    const SequencerLine line { this, graphics, K, top, bottom, radius, first, current,
        current && fSeqDrag && !fSeqFirstMove };
    auto x = [&](int32_t f) { return FrameX(f, first); };
    DrawVisibleSpans(line, layer, last, fps);
    DrawSwitchSpans(line, layer);
    if (layer->LayerType() == LT_AUDIO && SoundLayer(layer))
        DrawSoundWave(line, static_cast<AudioLayer*>(layer), last, fps);
    // Marks where the layer's own frame 0 falls in the document: an offset of -20 puts it at frame
    // 20.
    if (ShownLayerDuration(layer) <= 0 && T != 0) {
        graphics->SetColor(0, 128, 0);
        graphics->FillRect(x(-T) - 2, top + radius, x(-T) + 2, bottom - radius);
    }
    const int32_t type = layer->LayerType();
    const LayerKind* kind = FindLayerKind(type);
    QV_PixelBuffer* icon = kind && kind->icon ? GetResourceImage(kind->icon) : nullptr;
    // Follows the layer's start, but stops at the left side so that the name stays in view once
    // the start has scrolled off.
    int32_t iconX = std::max(x(1 - T) + 8, fFrameWidth);
    int32_t textX = iconX;
    if (icon) {
        graphics->DrawImageAlpha(icon, float(iconX), float(top + (kSequencerLine - int32_t(icon->height)) / 2), false);
        textX = iconX + int32_t(icon->width) + 8;
    }
    QV_Font* font = gWidgetFont;
    rgb_color color = Text;
    // Being current comes before the render-only and edit-only looks, so a selected layer of
    // either kind is drawn as selected.
    if (current) {
        font = gMenuFont ? gMenuFont : gWidgetFont;
        color = SelectedText;
    } else if (layer->IsRenderOnly()) {
        font = gPanelFont ? gPanelFont : gWidgetFont;
        color = DisabledText;
    } else if (layer->IsEditOnly()) {
        color = DisabledText;
    }
    if (font) {
        graphics->SetFont(font);
        graphics->SetColorStruct(color);
        graphics->MoveTo(textX, top + kSequencerLine / 2);
        graphics->DrawText(layer->Name().CString(), 4);
    }
}

// Takes y with the scroll offset already added, and returns null above the first line, below the
// last one or without a document.
VornLayer* TimelineWnd::SequencerLayerAt(int32_t x, int32_t y)
{
    (void)x;
    if (!fDocument)
        return nullptr;
    const int32_t top = KeyAreaRect().top + fHeaderHeight;
    if (y < top)
        return nullptr;
    const int32_t line = (y - top) / kSequencerLine;
    int32_t at = 0;
    VornLayer* found = nullptr;
    for (int32_t i = fDocument->CountLayers() - 1; i >= 0 && !found; i--) {
        WalkLines(fDocument->Layer(i), [&](VornLayer* layer) {
            if (at++ == line) {
                found = layer;
                return true;
            }
            return false;
        });
    }
    return found;
}

void TimelineWnd::SequencerDown(int32_t x, int32_t y)
{
    VornLayer* layer = SequencerLayerAt(x, y + fScrollOffset);
    if (!layer)
        return;
    // The press only selects the layer and arms the drag; the document isn't marked as changed
    // until SequencerMoved sees another frame.
    fSeqLayer = layer;
    fPressFrame = FrameAtX(x);
    fSeqDrag = true;
    fSeqFirstMove = true;
    fDocument->SetSelLayer(layer);
    PostUp(MSG_DOCUMENT_CHANGED);
}

void TimelineWnd::SequencerMoved(int32_t x)
{
    const int32_t frame = FrameAtX(x);
    // Moves within the same frame change nothing, so they cost neither an undo step nor a redraw.
    if (!fSeqDrag || frame == fPressFrame || !fDocument)
        return;
    VornLayer* layer = CurrentLayer();
    if (!layer)
        return;
    // One undo step serves the whole drag, and it has to be taken before the offset first changes.
    if (fSeqFirstMove) {
        fSeqFirstMove = false;
        fDocument->SetDirty();
        fDocument->PrepUndo(layer);
    }
    if (layer->CurrentPose().IsEmpty()) {
        // Dragging right lowers the offset: from frame 10 to 15 with an offset of 0 gives -5,
        // which shows the layer 5 frames later.
        layer->SetTimingOffset(ClampFrame(int64_t(fPressFrame) - frame + layer->TimingOffset()));
        // Puts the layer at the document's current frame again, now under the new offset.
        layer->SetCurFrame(fDocument->CurFrame());
    }
    // The next move is measured from here, because the offset already holds this one; keeping the
    // first press frame would add the same distance again.
    fPressFrame = frame;
    RebuildRows(false);
    Redraw();
    PostUp(MSG_REDRAW_VIEWS);
}

void TimelineWnd::SequencerUp()
{
    // Cleared before the redraw, so the line is drawn without the mover's pattern.
    fSeqDrag = false;
    // An undo may re-create the layer: the press keeps no pointer past its gesture.
    fSeqLayer = nullptr;
    RebuildRows(true);
    Redraw();
    PostUp(MSG_UPDATE_CONTROLS);
}
