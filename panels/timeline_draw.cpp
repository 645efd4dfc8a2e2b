/*
 * Paints the timeline: the ruler, the key area with its rows or sequencer, and the icon column at
 * the left. Draw clears the panel and, when there is a document, calls DrawTimeline, which gathers
 * the visible frames, the areas and the clip into one DrawPass and hands it to the ruler and
 * key-area drawing. Each area must be clipped through the pass before it is painted, since its
 * painters fill the whole area and rely on the clip during a partial redraw. Keys come from the
 * per-row tables, which hold a limited range of frames, so a frame must be checked against that
 * range before its column is read.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animbool.h"
#include "app_prefs.h"
#include "channelinfo.h"
#include "imagelayer.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layer.h"
#include "resource_images.h"
#include "timecode_text.h"
#include "timeline_marks.h"
#include "timeline_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Averages the colours by weight and keeps the alpha of the first: channels 100 and 200 with
// weights 1 and 3 give 175. The weights must not add up to zero.
rgb_color Mix(rgb_color a, rgb_color b, float wa, float wb)
{
    const float sum = wa + wb;
    auto channel = [&](uint8_t x, uint8_t y) { return uint8_t(std::lround((x * wa + y * wb) / sum)); };
    return rgb_color { channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), a.a };
}

// Scales the colour but not its alpha. The clamp keeps a factor above 1 from wrapping round in
// eight bits.
rgb_color Scaled(rgb_color c, float factor)
{
    auto channel = [&](uint8_t x) { return uint8_t(std::clamp(std::lround(x * factor), 0L, 255L)); };
    return rgb_color { channel(c.r), channel(c.g), channel(c.b), c.a };
}

const rgb_color kRed { 255, 0, 0, 255 };

// Indexed by a key's interpolation mode, so the order matters, and KeyIcon's upper bound of 8 must
// change along with the number of names.
const char* const kIconNames[] = { "keyframe_linear", "keyframe", "keyframe_ease", "keyframe_step", "keyframe_noisy",
    "keyframe_cycle", "keyframe_ref", "keyframe_easein", "keyframe_easeout" };

} // namespace

int32_t RulerLabelStep(int32_t frameWidth)
{
    // The division is between whole numbers, so the step moves in multiples of 6: a frame width of
    // 8 labels every 6 frames, 3 every 12 and 1 every 48.
    return (8 / std::max(1, frameWidth)) * 6;
}

QV_String SecondsLabel(int32_t frame, float fps, bool smpte)
{
    // Rounding undoes the rounding of the frame made in DrawSecondsStrip: at 29.97 fps second 2
    // lies on frame 60, and 60 / 29.97 comes back as 2. A rate of zero or less gives 0.
    const long n = fps > 0 ? std::lround(frame / fps) : 0;
    if (smpte)
        return TimecodeText(n < 0, n < 0 ? -int64_t(n) : int64_t(n), 0);
    char text[48];
    std::snprintf(text, sizeof(text), "%ld", n);
    return QV_String(text);
}

QV_PixelBuffer* TimelineWnd::KeyIcon(int32_t mode, bool selected)
{
    // A mode outside the table falls back to the plain key picture instead of reading past the
    // array.
    const char* name = (mode >= 0 && mode <= 8) ? kIconNames[mode] : "keyframe";
    QV_String full(name);
    if (selected)
        full.Append("_sel");
    return GetResourceImage(full.CString());
}

void TimelineWnd::Redraw()
{
    if (!OwnerLayer())
        return;
    Draw();
    Refresh();
}

void TimelineWnd::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    const QV_Point size = Size();
    graphics->SetColorStruct(WindowBackground);
    graphics->FillRect(0, 0, size.x - 1, size.y - 1);
    graphics->SetColorStruct(WidgetOutline);
    // DrawVLine takes the two vertical ends first and x last. These two lines stand just right of
    // the icon column, which covers x 0 to 25.
    graphics->DrawVLine(0, size.y - 1, 27);
    graphics->SetColorStruct(WidgetShadow);
    graphics->DrawVLine(0, size.y - 1, 26);
    // With no document there are no frames to lay out, so only an empty ruler is drawn and
    // DrawTimeline is not reached.
    if (!fDocument) {
        const QV_Rect r = RulerRect();
        graphics->FillGradientRect(0, true, ButtonGradient1, ButtonGradient2, r.left, r.top, r.right, r.bottom);
        graphics->SetColorStruct(WidgetShadow);
        graphics->DrawHLine(r.left, r.right, r.top);
        graphics->DrawHLine(r.left, r.right, r.bottom);
        QV_View::Draw();
        return;
    }
    QV_View::Draw();
    UpdateScrollBars();
    DrawTimeline(false);
}

// What every part of one timeline drawing reads: the frames in view, the two areas, and the clip
// that a partial redraw narrows to the strip that changed.
struct TimelineWnd::DrawPass {
    QV_Graphics* graphics;
    VornLayer* layer;
    bool editingAction;
    int32_t timing;
    int32_t current;
    float fps;
    int32_t first;
    int32_t last;
    QV_Rect ruler;
    QV_Rect keys;
    int32_t frameWidth;
    QV_Rect clip;
    const TimelineWnd* window;

    // The frame is 64-bit so that callers can add or subtract the timing offset without overflow.
    int32_t X(int64_t frame) const { return window->FrameX(frame, first); }

    // Clips the graphics to the area inside the pass's clip; false when nothing of it is left.
    bool ClipTo(QV_Rect area) const
    {
        area.left = std::max(area.left, clip.left);
        area.right = std::min(area.right, clip.right);
        area.top = std::max(area.top, clip.top);
        area.bottom = std::min(area.bottom, clip.bottom);
        // The old clip is lifted before the test, so after a false result nothing limits the
        // graphics and the caller must not paint the area.
        graphics->ResetClip();
        if (area.left > area.right || area.top > area.bottom)
            return false;
        graphics->SetClipRect(area.left, area.top, area.right, area.bottom);
        return true;
    }
};

// A partial redraw limits the clip and leaves out the icon column; everything else runs through
// the same painters as a full one.
void TimelineWnd::DrawTimeline(bool partial)
{
    if (!fDocument)
        return;
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    VornLayer* layer = CurrentLayer();
    // The rate falls back to 24 because later code divides by it. The two zeros are the first and
    // last frame, which VisibleFrames fills in next.
    DrawPass pass { graphics, layer, layer && !layer->CurrentPose().IsEmpty(), TimingOffset(), fDocument->CurFrame(),
        fDocument->Fps() > 0 ? fDocument->Fps() : 24.0f, 0, 0, RulerRect(), KeyAreaRect(), fFrameWidth, {}, this };
    VisibleFrames(pass.first, pass.last);
    pass.clip = QV_Rect { 0, pass.ruler.top, Size().x - 1, pass.keys.bottom };
    const int32_t P = fPreviousShownFrame;
    // While playing forward only the strip between the two frames changes.
    if (partial && P < pass.current) {
        const int32_t W = pass.frameWidth;
        pass.clip.left = pass.ruler.left + (P - pass.first) * W;
        // The strip runs from the previous frame to two frames past the current one. With frames 8
        // pixels wide, first 1, previous 10 and current 11, it covers 72 to 96 pixels from the
        // ruler's left edge.
        pass.clip.right = pass.ruler.left + (pass.current - pass.first + 2) * W;
        // The pointer reaches four pixels to each side, which is more than such narrow frames
        // cover, so the strip is widened to erase the old one fully.
        if (W < 3) {
            pass.clip.left -= 3;
            pass.clip.right += 3;
        }
        // Of the ruler only the bottom rows, where the pointer stands, are painted again.
        pass.clip.top = pass.ruler.bottom - 4;
    }
    if (pass.ClipTo(pass.ruler))
        DrawRuler(pass);
    if (pass.ClipTo(pass.keys))
        DrawKeyArea(pass);
    if (!partial)
        DrawIconColumn(graphics);
    graphics->ResetClip();
}

// Paints from back to front: the background, the document's range, the layer's span, the timing
// dots, the marks and last the labels, so that the numbers stay readable.
void TimelineWnd::DrawRuler(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect R = pass.ruler;
    graphics->FillGradientRect(0, true, ButtonGradient1, ButtonGradient2, R.left, R.top, R.right, R.bottom);
    graphics->SetColorStruct(WidgetShadow);
    graphics->DrawHLine(R.left, R.right, R.top);
    graphics->DrawHLine(R.left, R.right, R.bottom);
    const int32_t S = fDocument->StartFrame();
    const int32_t E = fDocument->EndFrame();
    if (E >= pass.first && S <= pass.last) {
        // An end of the range that lies out of view is replaced by the ruler's own edge, so the
        // tint runs on to the border.
        const int32_t x0 = S >= pass.first ? pass.X(S) : R.left;
        const int32_t x1 = E <= pass.last ? pass.X(E) : R.right;
        rgb_color selection = Selection;
        selection.a = 128;
        graphics->SetColorStruct(selection);
        graphics->FillRect(x0, R.top + 1, x1, R.bottom - 1);
    }
    if (pass.layer && !pass.editingAction)
        DrawLayerSpan(pass);
    if (fTimingDrag) {
        graphics->SetColor(0, 128, 0);
        const int32_t step = (8 / pass.frameWidth) * 12;
        for (int32_t i = pass.first; i <= pass.last; i++) {
            // Adding the offset ties the dots to the layer's time, so they slide along as the
            // timing is dragged. At a frame width of 8 the step is 12, and with an offset of 5
            // dots fall on frames 7 and 19.
            if ((int64_t(i) + pass.timing) % step == 0)
                graphics->FillEllipse(pass.X(i) - 2, R.top + 5, pass.X(i) + 2, R.bottom - 5);
        }
    }
    DrawRulerMarks(pass);
    DrawRulerLabels(pass);
}

// Green and red triangles where the layer's own time starts and ends.
void TimelineWnd::DrawLayerSpan(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect R = pass.ruler;
    const int32_t mid = (R.top + R.bottom) / 2;
    // Built from vertical lines that shrink towards the tip; dir 1 points right and -1 left. With
    // a ruler height of 20 and edges 20 apart, half goes from 9 at the edge through 4 midway to 0
    // at the tip.
    auto triangle = [&](int32_t edge, int32_t dir) {
        for (int32_t i = 0; i <= fRulerHeight; i++) {
            const int32_t half = (R.bottom - R.top - 2) * (fRulerHeight - i) / (2 * std::max(1, fRulerHeight));
            graphics->DrawVLine(mid - half, mid + half, edge + dir * i);
        }
    };
    graphics->SetColor(0, 128, 0);
    // Layer time is document time plus the offset, so the layer's frame 1 stands at document frame
    // 1 - timing: an offset of 10 puts it at -9.
    triangle(pass.X(1 - int64_t(pass.timing)), 1);
    const int32_t D = ShownLayerDuration(pass.layer);
    // A duration of zero or less has no end to mark.
    if (D > 0) {
        graphics->SetColor(128, 0, 0);
        triangle(pass.X(int64_t(D) - pass.timing), -1);
    }
}

// The play range ends, the onion-skin frames and the current frame's pointer.
void TimelineWnd::DrawRulerMarks(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect R = pass.ruler;
    const int32_t W = pass.frameWidth;
    auto inView = [&pass](int32_t f) { return f >= pass.first && f <= pass.last; };
    // A play range end of zero or less counts as not set. The bar is one frame wide and centred on
    // its frame: at width 8 it runs from 4 pixels left to 3 right.
    if (PlayRangeStart > 0 && inView(PlayRangeStart)) {
        graphics->SetColor(0, 255, 0, 192);
        const int32_t x0 = pass.X(PlayRangeStart) - W / 2;
        graphics->FillRect(x0, R.top + 1, x0 + W - 1, R.bottom - 1);
    }
    if (PlayRangeEnd > 0 && inView(PlayRangeEnd)) {
        graphics->SetColor(255, 0, 0, 192);
        const int32_t x0 = pass.X(PlayRangeEnd) - W / 2;
        graphics->FillRect(x0, R.top + 1, x0 + W - 1, R.bottom - 1);
    }
    // Onion-skin frames: a blue bar each, under the labels.
    graphics->SetColor(48, 96, 224);
    for (int32_t f : OnionSkinFrames) {
        if (OnionSkinShown(f, fDocument->EarliestFrame()) && inView(f))
            graphics->FillRect(pass.X(f) - 2, R.top + 1, pass.X(f) + 2, R.bottom - 1);
    }
    const int32_t F = pass.current;
    if (inView(F)) {
        graphics->SetColorStruct(kRed);
        // Four lines, from 1 pixel each way at the lowest to 4 at the highest, make a triangle
        // pointing down at the current frame.
        for (int32_t i = 1; i <= 4; i++)
            graphics->DrawHLine(pass.X(F) - i, pass.X(F) + i, R.bottom - i);
    }
}

void TimelineWnd::DrawRulerLabels(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect R = pass.ruler;
    const int32_t N = RulerLabelStep(pass.frameWidth);
    QV_Font* font = gWidgetFont;
    graphics->SetFont(font);
    for (int32_t f = pass.first; f <= pass.last; f++) {
        graphics->SetColorStruct(WidgetOutline);
        // Negative frames are labelled too, as the remainder of -6 by 6 is also 0. Labelled frames
        // get a longer tick, and ticks are drawn even when there is no font.
        const bool labelled = f % N == 0;
        graphics->DrawVLine(R.bottom - (labelled ? 3 : 1), R.bottom, pass.X(f));
        if (labelled && font) {
            char text[16];
            std::snprintf(text, sizeof(text), "%ld", long(f));
            graphics->SetColorStruct(f == 0 ? kRed : Text);
            graphics->MoveTo(pass.X(f) - font->StringWidth(text) / 2, R.top + 1);
            graphics->DrawText(text, 3);
        }
    }
}

void TimelineWnd::DrawKeyArea(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect K = pass.keys;
    graphics->SetColorStruct(pass.editingAction ? TextBackground : WindowBackground);
    graphics->FillRect(K.left, K.top, K.right, K.bottom);
    // The sequencer does not show one layer's rows, so the tint and the sound are left out there.
    if (fViewMode != 3 && pass.layer)
        DrawHiddenAndSound(pass);
    DrawSecondsStrip(pass);
    if (fViewMode == 3) {
        DrawSequencer(graphics, pass.first, pass.last);
    } else {
        DrawRows(graphics, pass.first, pass.last);
    }
    const int32_t F = pass.current;
    if (F >= pass.first && F <= pass.last) {
        // The clip is set again so that the pointer does not depend on the clip left by the
        // drawing before it. This area already passed the same test in DrawTimeline.
        pass.ClipTo(K);
        graphics->SetColorStruct(kRed);
        graphics->DrawVLine(K.top, K.bottom, pass.X(F));
    }
}

// Frames where the layer is hidden are tinted red; the sound's loudness stands behind the keys.
void TimelineWnd::DrawHiddenAndSound(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect K = pass.keys;
    const int32_t W = pass.frameWidth;
    const rgb_color A = Mix(WindowBackground, DisabledText, 1, 1);
    // Four parts grey to one part red keeps the tint faint: a grey of 150 becomes 171, 120, 120.
    const rgb_color B = Mix(A, kRed, 4, 1);
    const int32_t middle = (K.top + K.bottom) / 2;
    const int32_t halfHeight = (K.bottom - K.top) / 2;
    for (int32_t f = pass.first; f <= pass.last; f++) {
        const int32_t x = pass.X(f);
        // Visibility is read at the layer's own time, with the offset added, while the sound below
        // is looked up by document frame.
        if (!pass.layer->fVisibility.GetValue(ClampFrame(int64_t(f) + pass.timing))) {
            graphics->SetColorStruct(B);
            graphics->FillRect(x, K.top, std::min(K.right, x + W - 1), K.bottom);
        }
        // InTable has to come before Column, which is valid only for frames the tables hold.
        // Near-silent frames draw nothing, where they would otherwise leave a line one pixel high.
        if (fAudioWavePresent && InTable(f) && fAudioWave[Column(f)] > 1e-6f) {
            const int32_t h = int32_t(std::lround(fAudioWave[Column(f)] * halfHeight));
            graphics->SetColorStruct(A);
            graphics->FillRect(x, middle - h, std::min(K.right, x + W - 1), middle + h);
        }
    }
}

// Seconds in the header strip.
void TimelineWnd::DrawSecondsStrip(const DrawPass& pass)
{
    QV_Graphics* graphics = pass.graphics;
    const QV_Rect K = pass.keys;
    const float fps = pass.fps;
    const int32_t stripBottom = K.top + fHeaderHeight - 1;
    const rgb_color shade = Scaled(WidgetShadow, 0.65f);
    QV_Font* font = gWidgetFont;
    graphics->SetFont(font);
    const long firstSecond = std::lround(std::ceil(pass.first / fps));
    // The loop has no end condition of its own: it stops when a second falls past the last visible
    // frame, which needs the positive rate that the pass guarantees.
    for (long n = firstSecond;; n++) {
        const auto s = int32_t(std::lround(n * fps));
        if (s > pass.last)
            break;
        if (s < pass.first)
            continue;
        graphics->SetColorStruct(shade);
        graphics->DrawVLine(stripBottom, K.bottom, pass.X(s));
        graphics->SetColorStruct(WidgetFill);
        // A light line beside the dark one gives each second the look of a groove.
        graphics->DrawVLine(stripBottom, K.bottom, pass.X(s) + 1);
        if (font) {
            const QV_String label = SecondsLabel(s, fps, gPrefs.smpte);
            graphics->SetColorStruct(shade);
            graphics->MoveTo(pass.X(s) - font->StringWidth(label.CString()) / 2, K.top);
            graphics->DrawText(label.CString(), 3);
        }
    }
}

void TimelineWnd::DrawIconColumn(QV_Graphics* graphics)
{
    graphics->ResetClip();
    const int32_t top = IconColumnTop();
    const int32_t bottom = Size().y - 1 - fScrollBarSize;
    graphics->SetClipRect(0, top, 25, bottom);
    graphics->SetColorStruct(WindowBackground);
    graphics->FillRect(0, top, 25, bottom);
    if (fViewMode == 3)
        return;
    // Rows must advance here exactly as in DrawRows, with hidden rows taking no room and a
    // separator adding one row height, or icons and tracks would drift apart.
    int32_t y = top - fScrollOffset;
    for (int32_t row = 0; row < fRowCount; row++) {
        if (!IsRowShown(row))
            continue;
        if (fRows[row].fIcon)
            graphics->DrawImageAlpha(fRows[row].fIcon, 0, float(y), false);
        y += kRowHeight;
        if (fRows[row].fSeparator)
            y += kRowHeight;
    }
}

void TimelineWnd::DrawRows(QV_Graphics* graphics, int32_t first, int32_t last)
{
    VornLayer* layer = CurrentLayer();
    if (!layer)
        return;
    const QV_Rect K = KeyAreaRect();
    const int32_t top = K.top + fHeaderHeight;
    // y is the centre of a row's track, and the keys are drawn around it.
    int32_t y = top + 8 - fScrollOffset;
    const int32_t T = TimingOffset();
    for (int32_t row = 0; row < fRowCount; row++) {
        if (!IsRowShown(row))
            continue;
        const ChannelInfo& info = fRows[row];
        // A row out of view is not painted but still moves y on. The margin of 8 covers the
        // tallest key drawing, which reaches from y - 6 to y + 7.
        if (y + 8 >= top && y - 8 <= K.bottom) {
            // Tracks start at frame 1, or at the left edge once frame 1 has scrolled out of view.
            const int32_t trackLeft = (1 >= first) ? FrameX(1, first) : K.left;
            // A band two pixels thick, with a line of background above and below to set it off
            // from the sound and tint behind.
            auto track = [&](int32_t x0, int32_t x1, rgb_color inner) {
                graphics->SetColorStruct(WindowBackground);
                graphics->DrawHLine(x0, x1, y - 1);
                graphics->DrawHLine(x0, x1, y + 2);
                graphics->SetColorStruct(inner);
                graphics->DrawHLine(x0, x1, y);
                graphics->DrawHLine(x0, x1, y + 1);
            };
            if (!info.fBoolGroup) {
                track(trackLeft, K.right, info.fSelectionOnly ? rgb_color { 223, 153, 153, 255 } : WidgetFill);
            } else {
                AnimChannel* channel = layer->GetChannel(row, 0, fDocument);
                const rgb_color inner = info.fVisibilityRow ? rgb_color { 152, 203, 102, 255 } : WidgetFill;
                if (channel && channel->ChannelType() == CHANNEL_BOOL) {
                    auto* on = static_cast<AnimBool*>(channel);
                    // A yes-or-no row shows its track only on the frames where the value is true,
                    // so gaps in the band are the times it is off.
                    for (int32_t f = std::max(1, first); f <= last; f++) {
                        if (on->GetValue(ChannelFrame(row, f)))
                            track(FrameX(f, first), std::min(K.right, FrameX(f, first) + fFrameWidth - 1), inner);
                    }
                }
            }
            // The visible frames are cut to those the tables hold, which keeps Column valid here
            // and in DrawKey. Keys follow the track so that they lie on top of it.
            for (int32_t f = std::max(first, TableStart()); f <= last && f < TableEnd(); f++) {
                if (fTables[row].marks[Column(f)] & KEY_MARK)
                    DrawKey(graphics, FrameX(f, first), y, row, f, T);
            }
        }
        y += info.fSeparator ? 2 * kRowHeight : kRowHeight;
    }
}

void TimelineWnd::DrawKey(QV_Graphics* graphics, int32_t x, int32_t y, int32_t row, int32_t frame, int32_t offset)
{
    const RowTables& t = fTables[row];
    const uint8_t mark = t.marks[Column(frame)];
    const int32_t extent = t.extents[Column(frame)];
    const bool selected = (mark & KEY_SELECTED) != 0;
    const int32_t first = FirstVisibleFrame();
    if (mark & KEY_CYCLE) {
        int32_t target = extent;
        // A target below -9999 is stored as -(frame + 10000): -10012 stands for frame 12. For rows
        // with an id below CHANNEL_CAMERA_TRACK it is in layer time, so an offset of 5 puts it at
        // document frame 7.
        if (extent < -9999) {
            target = ClampFrame(-(int64_t(extent) + 10000));
            if (fRows[row].fID < CHANNEL_CAMERA_TRACK)
                target = ClampFrame(int64_t(target) - offset);
        }
        const int32_t tx = FrameX(target, first);
        // A cycle that goes back is pure red; one that goes forward is paler.
        rgb_color color = tx < x ? kRed : Mix(WindowBackground, kRed, 1, 3);
        graphics->SetColorStruct(color);
        graphics->DrawVLine(y - 4, y, x);
        graphics->DrawVLine(y - 4, y, x + 1);
        graphics->DrawHLine(std::min(tx, x + 1), std::max(tx, x + 1), y - 5);
        graphics->DrawHLine(std::min(tx, x + 1), std::max(tx, x + 1), y - 6);
        graphics->DrawVLine(y - 4, y + 1, tx);
        graphics->DrawVLine(y - 4, y + 1, tx + 1);
        // Three lines of 4, 6 and 8 pixels, widest on top, form an arrowhead pointing down at the
        // target frame.
        graphics->DrawHLine(tx - 1, tx + 2, y);
        graphics->DrawHLine(tx - 2, tx + 3, y - 1);
        graphics->DrawHLine(tx - 3, tx + 4, y - 2);
    }
    if (mark & KEY_REFERENCE) {
        const int32_t ex = FrameX(extent, first);
        // The see-through fill needs at least one column between the two sides of the frame drawn
        // next.
        if (ex - 1 >= x + 1) {
            graphics->SetColor(255, 0, 0, 64);
            graphics->FillRect(x + 1, y - 5, ex - 1, y + 6);
        }
        graphics->SetColorStruct(kRed);
        graphics->FrameRect(x, y - 6, std::max(x, ex), y + 7);
        VornLayer* layer = CurrentLayer();
        if (layer && fFrameWidth > 0 && gMenuFont) {
            for (AnimChannel* channel : RowChannels(row)) {
                const int32_t at = ChannelFrame(row, frame);
                // The row's channels are searched for the first with a pose key at this frame. Its
                // name is written once and the search ends, even if the index names no pose.
                if (!channel || !channel->HasKey(at))
                    continue;
                const InterpSetting setting = channel->GetKeyInterp(at);
                if (setting.interpMode != INTERP_POSE)
                    continue;
                const int32_t index = RoundParam(setting.val1);
                if (index >= 0 && index < layer->fPoses.fCount) {
                    graphics->SetFont(gMenuFont);
                    graphics->MoveTo(x + 1 + fFrameWidth, y);
                    graphics->DrawText(static_cast<QV_String*>(layer->fPoses.fItems[index])->CString(), 4);
                }
                break;
            }
        }
        if (extent > frame) {
            graphics->SetColorStruct(kRed);
            // Five lines that grow taller to the left form an arrowhead pointing right at the last
            // frame covered.
            for (int32_t i = 1; i <= 5; i++)
                graphics->DrawVLine(y - (i - 1), y + i, ex - i);
        }
    }
    if (mark & (KEY_CYCLE | KEY_REFERENCE)) {
        // A key that has both marks gets the cycle picture.
        QV_PixelBuffer* icon = KeyIcon((mark & KEY_CYCLE) ? INTERP_CYCLE : INTERP_POSE, selected);
        graphics->DrawImageAlpha(icon, float(x - 3), float(y - 4), false);
        return;
    }
    // The key pictures are used only at a frame width of 8. At other widths an ellipse as wide as
    // the frame stands in, so the interpolation mode is not shown.
    if (fFrameWidth == 8) {
        graphics->DrawImageAlpha(KeyIcon(t.modes[Column(frame)], selected), float(x - 3), float(y - 3), false);
        return;
    }
    // At a width of 4 the ellipse runs from x - 2 to x + 1. The lower limit of 1 keeps right from
    // falling below left.
    const int32_t left = x - fFrameWidth / 2;
    const int32_t right = left + std::max(1, fFrameWidth) - 1;
    if (selected)
        graphics->SetColorStruct(kRed);
    else
        graphics->SetColor(154, 175, 194);
    graphics->FillEllipse(left, y - 3, right, y + 5);
    graphics->SetColor(23, 47, 90);
    graphics->FrameEllipse(left, y - 3, right, y + 5);
}
