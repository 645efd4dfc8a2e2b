/*
 * Lets the user edit a multi-stop gradient on a private copy, which CommitStyle writes back to the
 * real style as a whole record. The type menu and the swatch report through HandleMessage, while
 * presses below the bar are handled by the dialog itself: MouseDown picks or adds a stop,
 * MouseMoved drags it and MouseUp ends the drag or opens the colour picker. fDragStop is the state
 * these three share, and while it is null, moves and releases go to the base dialog. Stops are
 * re-sorted after each move or addition.
 */
#include "ss_gradient2_dlog.h"

#include <algorithm>
#include <cmath>

#include "gradient_stop.h"
#include "interface_colors.h"
#include "qv_app.h"
#include "qv_color_swatch.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_wnd.h"
#include "style_document.h"

namespace {

// Half the width of a marker, which is drawn from x - 5 to x + 5, so a press on any of its columns
// counts as a hit.
constexpr int32_t kMarkerReach = 5;
// Measured from the first press to both the second press and its release. Presses at 0.0 and 0.4 s
// released at 0.5 s open the picker; a release at 1.1 s does not.
constexpr float kDoubleClickSeconds = 1.0f;
// Room under the bar for the stop markers.
constexpr int32_t kMarkerRoom = 20;

rgb_color ColourBytes(const QV_ColorVector& c)
{
    return c.AsColorStruct();
}

} // namespace

GradientStopBar::GradientStopBar(SS_Gradient2Dlog* dialog)
    : QV_PadView(kWidth, kHeight)
    , fDialog(dialog)
{
}

void GradientStopBar::Draw()
{
    fDialog->DrawStopBar();
}

// The base gets the address of fCopy before that member is constructed, so the base constructor
// must not read through it.
SS_Gradient2Dlog::SS_Gradient2Dlog(const StyleDlogArgs& args, SS_Gradient2* style)
    : StyleDlog(args.window, "/Dialogs/Styles/Gradient2/Title=Gradient", args.doc, args.sampleColor,
        args.backgroundColor, args.lineWidth, &fCopy)
    , fStyle(style)
    , fFrame(args.doc ? args.doc->CurrentLayerFrame() : 0)
    , fType(nullptr)
    , fColor(nullptr)
    , fBar(nullptr)
    , fDragStop(nullptr)
    , fLastPressed(nullptr)
    , fPressCount(0)
{
    CopyStyleRecord(*style, fCopy);
    // SetFrame does nothing when the cached frame already matches, so -1 forces the copied stops
    // to be evaluated and sorted for fFrame.
    fCopy.fCachedFrame = -1;
    fCopy.SetFrame(fFrame);
    // Exactly one stop starts selected, so the swatch and the Delete key have a target before any
    // press.
    for (int32_t i = 0; i < fCopy.CountStops(); ++i)
        fCopy.Stop(i)->fSelected = i == 0;
}

void SS_Gradient2Dlog::BuildWidgets(QV_LayoutView* column)
{
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Styles/Gradient2/Type=Type")));
    fType = new QV_PopupMenu(128, true);
    auto* menu = new QV_Menu(Localize("/Dialogs/Styles/Gradient2/Type=Type"));
    // Each item's message is kTypeLinear plus the gradient type, which lets ExchangeData convert
    // by adding or subtracting: type 2, reflected, is message 8002. The four values must stay
    // consecutive.
    menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Linear=Linear"), 0, kTypeLinear, 0);
    menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Radial=Radial"), 0, kTypeLinear + 1, 0);
    menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Reflected=Reflected"), 0, kTypeLinear + 2, 0);
    menu->AddItem(Localize("/Dialogs/Styles/Gradient2/Angle=Angle"), 0, kTypeAngle, 0);
    fType->SetMenu(menu);
    column->AddChild(fType);
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Styles/Gradient2/Color=Color ")));
    fColor = new QV_ColorSwatch(true, rgb_color { 255, 255, 255, 255 }, kStopColor);
    column->AddChild(fColor);
    column->AddPadding(8);
    fBar = new GradientStopBar(this);
    column->AddChild(fBar);
    // The markers reach 17 pixels below the bar, outside its view, so the column keeps this space
    // free for them.
    column->AddPadding(kMarkerRoom);
}

void SS_Gradient2Dlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    QV_Menu* menu = fType->Menu();
    if (!apply) {
        menu->UncheckAll();
        menu->SetChecked(kTypeLinear + fCopy.fType, true);
        fType->Redraw(true);
        return;
    }
    // If no item of this range is checked, the copy keeps its previous type.
    const int32_t checked = menu->FirstCheckedMsg();
    if (checked >= kTypeLinear && checked <= kTypeAngle)
        fCopy.fType = checked - kTypeLinear;
}

void SS_Gradient2Dlog::CommitStyle()
{
    CopyStyleRecord(fCopy, *fStyle);
    // The real gradient brings its stops to the frame it renders next.
    fStyle->fCachedFrame = -1;
}

// In the dialog's coordinates, which drawing and mouse handling share. Empty until BuildWidgets
// has created the bar.
QV_Rect SS_Gradient2Dlog::BarRect() const
{
    return fBar ? fBar->FrameInLayer() : QV_Rect { 0, 0, 0, 0 };
}

// Positions outside 0..1 are held at the bar's ends so that their markers stay reachable. With the
// bar from 20 to 220, position 0.25 gives 20 + 50 = 70.
int32_t SS_Gradient2Dlog::MarkerX(const GradientStop* stop) const
{
    const QV_Rect r = BarRect();
    int32_t x = r.left + RoundPixels(float(r.right - r.left) * stop->fPosition.value);
    return x < r.left ? r.left : x > r.right ? r.right : x;
}

// The inverse of MarkerX: with the bar from 20 to 220, x = 70 gives 50 / 200 = 0.25. A bar without
// width gives 0 instead of dividing by zero.
float SS_Gradient2Dlog::PositionAt(int32_t x) const
{
    const QV_Rect r = BarRect();
    if (r.right <= r.left)
        return 0.0f;
    const float t = float(x - r.left) / float(r.right - r.left);
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

int32_t SS_Gradient2Dlog::IndexOf(const GradientStop* stop) const
{
    for (int32_t i = 0; i < fCopy.CountStops(); ++i)
        if (fCopy.Stop(i) == stop)
            return i;
    return -1;
}

// Paints through the dialog's graphics rather than the bar view's, because the markers lie outside
// that view. The order matters: background, chequerboard, gradient, then the markers on top.
void SS_Gradient2Dlog::DrawStopBar()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics || !fBar)
        return;
    const QV_Rect bar = BarRect();
    const int32_t l = bar.left;
    const int32_t t = bar.top;
    const int32_t r = bar.right;
    const int32_t b = bar.bottom;
    graphics->BeginDraw();
    graphics->SetColorStruct(WindowBackground);
    // Clears 10 pixels beyond each end, since the marker of a stop at 0 or 1 sticks out by 5;
    // otherwise a dragged marker would leave traces.
    graphics->FillRect(l - 10, t, r + 10, b + kMarkerRoom);
    // 8 x 8 squares, grey where exactly one of the offsets has bit 3 set.
    for (int32_t y = t; y <= b; y += 8) {
        for (int32_t x = l; x <= r; x += 8) {
            const bool grey = (((x - l) & 8) != 0) != (((y - t) & 8) != 0);
            const uint8_t v = grey ? 128 : 255;
            graphics->SetColor(v, v, v, 255);
            graphics->FillRect(x, y, std::min(x + 7, r), std::min(y + 7, b));
        }
    }
    for (int32_t x = l; x <= r; ++x) {
        graphics->SetColorStruct(ColourBytes(fCopy.ColourAt(PositionAt(x))));
        graphics->DrawVLine(t, b, x);
    }
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRect(l - 1, t - 1, r + 1, b + 1);
    for (int32_t i = 0; i < fCopy.CountStops(); ++i) {
        const GradientStop* stop = fCopy.Stop(i);
        const int32_t x = MarkerX(stop);
        // A small chequerboard of two grey quarters on white goes under the stop's colour, as the
        // large one does under the gradient.
        graphics->SetColor(255, 255, 255, 255);
        graphics->FillRect(x - 5, b + 7, x + 5, b + 17);
        graphics->SetColor(128, 128, 128, 255);
        graphics->FillRect(x - 5, b + 7, x, b + 12);
        graphics->FillRect(x + 1, b + 13, x + 5, b + 17);
        graphics->SetColorStruct(stop->fColor.value);
        graphics->FillRect(x - 5, b + 7, x + 5, b + 17);
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameRect(x - 5, b + 7, x + 5, b + 17);
        graphics->SetSmoothing(true);
        // The pointer towards the bar is filled for a selected stop and only outlined for the
        // others.
        if (stop->fSelected) {
            graphics->BeginShape();
            graphics->AddLine(float(x + 5), float(b + 7), float(x), float(b + 2));
            graphics->AddLine(float(x), float(b + 2), float(x - 5), float(b + 7));
            graphics->AddLine(float(x - 5), float(b + 7), float(x + 5), float(b + 7));
            graphics->EndShape();
        } else {
            graphics->DrawLine(float(x + 5), float(b + 7), float(x), float(b + 2));
            graphics->DrawLine(float(x), float(b + 2), float(x - 5), float(b + 7));
        }
        graphics->SetSmoothing(false);
    }
    graphics->EndDraw();
}

// For changes made outside a normal Draw. The flushed area matches what DrawStopBar paints,
// including the outline one pixel above the bar.
void SS_Gradient2Dlog::RedrawStopBar()
{
    DrawStopBar();
    const QV_Rect bar = BarRect();
    FlushRect(bar.left - 10, bar.top - 1, bar.right + 10, bar.bottom + kMarkerRoom);
}

void SS_Gradient2Dlog::OpenStopPicker()
{
    const QV_Rect frame = fColor->Bounds();
    fColor->MouseUp(frame.left, frame.top, 1, 0, nullptr);
}

void SS_Gradient2Dlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    // The new type is not stored here: ExchangeData reads it from the menu's checked item.
    if (what >= kTypeLinear && what <= kTypeAngle) {
        QV_Message changed(kStyleChanged);
        StyleDlog::HandleMessage(&changed);
        return;
    }
    if (what == kStopColor) {
        const rgb_color color = fColor->Value();
        for (int32_t i = 0; i < fCopy.CountStops(); ++i) {
            GradientStop* stop = fCopy.Stop(i);
            if (stop->fSelected)
                stop->fColor.SetValue(ChannelKeyFrame(stop->fColor), color);
        }
        RedrawStopBar();
        QV_Message changed(kStyleChanged);
        StyleDlog::HandleMessage(&changed);
        return;
    }
    StyleDlog::HandleMessage(message);
}

void SS_Gradient2Dlog::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    const QV_Rect bar = BarRect();
    // Only the strip under the bar reacts, from 1 to 16 pixels below its bottom edge; a press on
    // the gradient itself goes to the base. The sides are widened so that the outer halves of the
    // end markers can be grabbed.
    if (!fBar || x < bar.left - kMarkerReach || x > bar.right + kMarkerReach || y < bar.bottom + 1
        || y > bar.bottom + 16) {
        StyleDlog::MouseDown(x, y, button, modifiers, message);
        return;
    }
    GradientStop* hit = nullptr;
    for (int32_t i = 0; i < fCopy.CountStops(); ++i) {
        GradientStop* stop = fCopy.Stop(i);
        stop->fSelected = false;
        // Where markers overlap, the first in sorted order wins: with markers at 70 and 74, a
        // press at 72 takes the one at 70. The loop still runs on to deselect the rest.
        if (!hit && std::abs(MarkerX(stop) - x) <= kMarkerReach)
            hit = stop;
    }
    fDragStop = hit;
    GradientStop* added = nullptr;
    // Alt away from every stop has nothing to copy: it adds a stop as a plain press does.
    if (hit && (modifiers & MODIFIER_ALT)) {
        // The copy, not the original, becomes selected and is dragged. The sort is stable, so it
        // starts just behind the original at the same position.
        added = new GradientStop(hit->fPosition.value, hit->fColor.value);
    } else if (hit) {
        hit->fSelected = true;
        fColor->SetValue(hit->fColor.value);
        fColor->Enable(true);
        // Timed by when the presses happened: the program may get to the second long after.
        const PlatEventTime pressed = QV_PressTime(fWindow);
        if (hit != fLastPressed || PlatSecondsBetween(fFirstPress, pressed) > kDoubleClickSeconds)
            fPressCount = 0;
        fPressCount++;
        fLastPressed = hit;
        if (fPressCount == 1)
            fFirstPress = pressed;
    } else {
        const float t = PositionAt(x);
        // Taking the gradient's own colour at that point means the new stop barely alters the
        // picture until it is moved or recoloured.
        added = new GradientStop(t, ColourBytes(fCopy.ColourAt(t)));
    }
    if (added) {
        added->fSelected = true;
        const GradientStop* first = fCopy.CountStops() > 0 ? fCopy.Stop(0) : nullptr;
        // A new stop is keyed at the frame the existing stops are at, position and colour
        // separately. Both values are read out first, because SetCurFrame evaluates the channel
        // again.
        const int32_t positionFrame = first ? first->fPosition.GetCurFrame() : fFrame;
        const int32_t colorFrame = first ? first->fColor.GetCurFrame() : fFrame;
        const float position = added->fPosition.value;
        const rgb_color color = added->fColor.value;
        added->fPosition.SetCurFrame(positionFrame);
        added->fPosition.SetValue(positionFrame, position);
        added->fColor.SetCurFrame(colorFrame);
        added->fColor.SetValue(colorFrame, color);
        fCopy.AppendStop(added);
        fCopy.SortStops();
        fDragStop = added;
        fColor->SetValue(color);
    }
    RedrawStopBar();
}

void SS_Gradient2Dlog::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    if (!fDragStop) {
        StyleDlog::MouseMoved(x, y, modifiers, message);
        return;
    }
    // Sorting after each move keeps the order right when the stop passes a neighbour; fDragStop is
    // a pointer and still refers to the same stop.
    fDragStop->fPosition.SetValue(ChannelKeyFrame(fDragStop->fPosition), PositionAt(x));
    fCopy.SortStops();
    RedrawStopBar();
    QV_Message changed(kStyleChanged);
    StyleDlog::HandleMessage(&changed);
}

void SS_Gradient2Dlog::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    if (!fDragStop) {
        StyleDlog::MouseUp(x, y, button, modifiers, message);
        return;
    }
    // Cleared before the modal picker opens, so the drag is over by then.
    fDragStop = nullptr;
    const PlatEventTime released = QV_ReleaseTime(fWindow);
    if (fPressCount == 2 && PlatSecondsBetween(fFirstPress, released) < kDoubleClickSeconds) {
        OpenStopPicker();
        // Sends the picked colour down the same path as a swatch change, to the selected stop.
        QV_Message changed(kStopColor);
        HandleMessage(&changed);
    }
}

void SS_Gradient2Dlog::KeyDown(int32_t key, int32_t modifiers)
{
    if (key != KEY_DELETE && key != KEY_BACKSPACE) {
        StyleDlog::KeyDown(key, modifiers);
        return;
    }
    // At least two stops remain: with three, one can go, and after that the key is swallowed
    // without effect.
    if (fCopy.CountStops() < 3)
        return;
    for (int32_t i = 0; i < fCopy.CountStops(); ++i) {
        GradientStop* stop = fCopy.Stop(i);
        if (!stop->fSelected)
            continue;
        // Neither a drag nor a double click may go on with a stop that is gone.
        fDragStop = nullptr;
        fLastPressed = nullptr;
        fPressCount = 0;
        fCopy.DeleteStop(stop);
        RedrawStopBar();
        QV_Message changed(kStyleChanged);
        StyleDlog::HandleMessage(&changed);
        // The loop must end here, as the deletion has shifted the list. No stop is selected now,
        // so another Delete does nothing until a marker is pressed.
        return;
    }
}
