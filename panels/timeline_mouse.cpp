/*
 * Turns mouse and wheel input on the timeline into gestures: scrubbing, play and document ranges,
 * selection, moving and stretching keys, cycle and timing drags. MouseDown finds the area under
 * the pointer and sets a flag for the gesture, MouseMoved carries on whichever flag is set, and
 * MouseUp finishes it and clears the flag. Pixels become frames through FrameUnderX and rows
 * through RowAtY. The press remembers the document and an edit mark, so that the release can drop
 * an undo step that changed nothing.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "animbool.h"
#include "app_prefs.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "frame_limits.h"
#include "main_layer.h"
#include "panel_ids.h"
#include "qv_app.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_layer.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_tool_tip.h"
#include "timeline_marks.h"
#include "timeline_wnd.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// All four edges belong to the rectangle, so areas that share an edge overlap by a pixel and the
// order of the tests decides.
bool Inside(const QV_Rect& r, int32_t x, int32_t y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

} // namespace

// The first visible frame is centred one frame width plus a pixel right of the ruler's left edge.
// With the edge at 0, a width of 8 and frame 0 first, x 9 is frame 0, x 25 is frame 2, and x 13,
// halfway, rounds to 1. The limit is applied before the cast, so a far-off x cannot overflow.
int32_t TimelineWnd::FrameUnderX(int32_t x)
{
    const QV_Rect r = RulerRect();
    const double frame = double(x - (r.left + fFrameWidth + 1)) / fFrameWidth + FirstVisibleFrame();
    const double rounded = frame < 0 ? -std::floor(-frame + 0.5) : std::floor(frame + 0.5);
    // As far as a document's frames reach: a range or key a document holds can be clicked.
    return int32_t(std::clamp<double>(rounded, -kMaxDocumentFrame, kMaxDocumentFrame));
}

// Limits the frame at the table's start but not at its end, so callers have to test InTable or
// clamp before they use it as a column.
int32_t TimelineWnd::FrameAtX(int32_t x)
{
    return std::max(TableStart(), FrameUnderX(x));
}

int32_t TimelineWnd::ScrubFrameAtX(int32_t x)
{
    // The ruler's column before the first frame shown, and a drag past the ruler's left end,
    // reach the frames before 0 of a range that starts there, down to its start.
    return std::max(fDocument ? fDocument->EarliestFrame() : 0, FrameUnderX(x));
}

int32_t TimelineWnd::RowAtY(int32_t y)
{
    const int32_t offset = y + fScrollOffset - IconColumnTop();
    if (offset < 0)
        return -1;
    const int32_t line = offset / kRowHeight;
    int32_t at = 0;
    for (int32_t row = 0; row < fRowCount; row++) {
        if (!IsRowShown(row))
            continue;
        if (at == line)
            return row;
        at++;
        if (fRows[row].fSeparator) {
            if (at == line)
                return -1;
            at++;
        }
    }
    return -1;
}

void TimelineWnd::SetDocFrame(int32_t frame)
{
    if (!fDocument)
        return;
    fDocument->SetCurFrame(frame);
    PostUp(MSG_FRAME_CHANGED);
    // The main layer may not pass the frame on to the panel: follow it here as well (a second
    // SetFrame for the same frame does nothing).
    SetFrame(fDocument->CurFrame(), false);
}

void TimelineWnd::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    ShellPanel::MouseDown(x, y, button, modifiers, message);
    // A tip that came up while the pointer rested would stand over what the press changes.
    if (fToolTip)
        fToolTip->Hide();
    if (!fDocument || (fCapturedChild && fCapturedChild != this))
        return;
    // Taken before any branch below can start an undo step, so that MouseUp can tell whether the
    // whole gesture changed anything.
    fPressDocument = fDocument;
    fPressMark = fDocument->MarkEdit();
    const int32_t frame = FrameAtX(x);
    fPressFrame = frame;
    VornLayer* layer = CurrentLayer();
    // The row information is read afresh from the layer, because the hit tests below go by it.
    if (layer) {
        for (int32_t row = 0; row < fRowCount; row++) {
            fRows[row].Reset();
            layer->GetChannelInfo(row, fRows[row]);
        }
    }
    const QV_Rect keys = KeyAreaRect();
    // The icon column is the 26 pixels from 0 to 25 and is tested before the ruler and the key
    // area. In the sequencer, view mode 3, a press there does nothing.
    if (x >= 0 && x <= 25 && y >= IconColumnTop() && y <= keys.bottom) {
        if (fViewMode != 3)
            IconColumnDown(y);
    } else if (Inside(RulerRect(), x, y)) {
        RulerDown(frame, button, modifiers, layer);
    } else if (Inside(keys, x, y)) {
        if (fViewMode == 3)
            SequencerDown(x, y);
        else
            KeyAreaDown(x, y, frame, button, modifiers, layer);
    }
    // RulerDown has just set the flag. Playback is stopped before the frame is set, and the frame
    // is worked out anew from x, because a scrub may go back to the document's earliest frame
    // while frame ends at the table's start.
    if (fScrub) {
        PostUp(CMD_STOP);
        if (QV_Layer* owner = OwnerLayer())
            owner->SetFocus(nullptr);
        SetDocFrame(ScrubFrameAtX(x));
    }
}

// A row's icon selects all its keys, or none when the first was selected.
void TimelineWnd::IconColumnDown(int32_t y)
{
    const int32_t row = RowAtY(y);
    if (row < 0)
        return;
    std::vector<uint8_t>& marks = fTables[row].marks;
    // The first column speaks for the whole row, so a row with some keys selected further on
    // counts as not selected and is selected in full.
    const bool wasSelected = !marks.empty() && (marks[0] & KEY_SELECTED);
    for (uint8_t& mark : marks)
        mark = uint8_t(wasSelected ? (mark & ~KEY_SELECTED) : (mark | KEY_SELECTED));
    Redraw();
}

// The keys held are tested in a fixed order: Ctrl sets the play range, Shift with the left button
// an onion skin, Alt the document range. Without them the right button starts a timing drag and
// the left one a scrub. Shift with another button falls through to the later branches.
void TimelineWnd::RulerDown(int32_t frame, int32_t button, int32_t modifiers, VornLayer* layer)
{
    if (modifiers & MODIFIER_CTRL) {
        if (frame >= 1) {
            SetPlayRangeEnd(frame, button);
            Redraw();
        }
    } else if ((modifiers & MODIFIER_SHIFT) && button == 1) {
        // Shift-click: the frame shows beside the current one on the canvas, or no longer.
        if (ToggleOnionSkinFrame(frame, fDocument->EarliestFrame())) {
            Redraw();
            PostUp(MSG_REDRAW_VIEWS);
        }
    } else if (modifiers & MODIFIER_ALT) {
        SetDocumentRangeEnd(frame, button);
        Redraw();
    } else if (button == 2) {
        // The timing can be dragged when the layer's current pose is empty. The undo step is taken
        // at the press, and the release drops it if the timing did not change.
        if (layer && layer->CurrentPose().IsEmpty()) {
            fTimingDrag = true;
            fDocument->PrepUndo(layer);
            fDocument->SetDirty();
        }
    } else if (button == 1) {
        if (fMainWindow && fMainWindow->fMainLayer)
            fMainWindow->fMainLayer->UpdateAudioTracks();
        fScrub = true;
    }
}

// Clicking an end of the play range clears it; the left button sets the start, the right the end.
void TimelineWnd::SetPlayRangeEnd(int32_t frame, int32_t button)
{
    // -1 means that this end is not set. Clicks reach here from frame 1 on, so they cannot be
    // mistaken for it.
    if (frame == PlayRangeStart) {
        PlayRangeStart = -1;
    } else if (frame == PlayRangeEnd) {
        PlayRangeEnd = -1;
    } else if (button == 1) {
        PlayRangeStart = frame;
        // A start set past the end clears the end instead of swapping them: with the end at 20, a
        // start at 30 leaves 30 and no end.
        if (PlayRangeEnd > 0 && PlayRangeStart > PlayRangeEnd)
            PlayRangeEnd = -1;
    } else {
        PlayRangeEnd = frame;
        if (PlayRangeStart > 0 && PlayRangeStart > PlayRangeEnd)
            PlayRangeStart = -1;
    }
}

// The left button moves the start (or, past the end, the end), the right the end (or the start).
void TimelineWnd::SetDocumentRangeEnd(int32_t frame, int32_t button)
{
    // Keeps the start from passing the end. With a range of 10 to 50, a left click at 60 moves the
    // end to 60, and a right click at 5 moves the start to 5.
    int32_t start = fDocument->StartFrame();
    int32_t end = fDocument->EndFrame();
    if (button == 1) {
        if (frame > end)
            end = frame;
        else
            start = frame;
    } else {
        if (start > frame)
            start = frame;
        else
            end = frame;
    }
    // A click on the end the range has already leaves the document unmodified.
    if (start == fDocument->fStartFrame && end == fDocument->fEndFrame)
        return;
    fDocument->SetStartFrame(start);
    fDocument->SetEndFrame(end);
    fDocument->SetDirty();
}

// A press on a key comes first. On a free place in a row the right button opens the menu with just
// the add command, and the left one toggles a visibility row. What remains, separators and the
// space below the rows included, starts a rubber band.
void TimelineWnd::KeyAreaDown(int32_t x, int32_t y, int32_t frame, int32_t button, int32_t modifiers, VornLayer* layer)
{
    const int32_t row = RowAtY(y);
    // InTable has to come before the column is read, as the frame may lie past the table's end.
    const bool onKey = row >= 0 && InTable(frame) && (fTables[row].marks[Column(frame)] & KEY_MARK);
    if (onKey) {
        KeyDown(x, y, row, frame, button, modifiers, layer);
    } else if (row >= 0 && button == 2) {
        OpenKeyMenu(x, y, row, frame, true);
    } else if (row >= 0 && button == 1 && fRows[row].fVisibilityRow) {
        ToggleVisibilityKey(row, frame);
    } else if (y < Size().y - fScrollBarSize) {
        if (!(modifiers & MODIFIER_SHIFT))
            ClearSelection();
        // Without Shift the selection has just been cleared, so the toggling in EndRubberBand
        // selects; with Shift it adds to and takes from what is selected.
        fRubberBand = true;
        fBandStart = fBandCurrent = QV_Point { x, y };
        Redraw();
        DrawBand();
    }
}

// A press on a key selects it and starts what the buttons ask: the key menu, a cycle drag, a move
// of the selected keys, or (with Alt on the first or last of them) a stretch.
void TimelineWnd::KeyDown(
    int32_t x, int32_t y, int32_t row, int32_t frame, int32_t button, int32_t modifiers, VornLayer* layer)
{
    uint8_t& mark = fTables[row].marks[Column(frame)];
    // A press on a key that is already selected keeps the others selected, so that the whole group
    // can be dragged.
    if (!(modifiers & MODIFIER_SHIFT) && !(mark & KEY_SELECTED))
        ClearSelection();
    if ((modifiers & MODIFIER_SHIFT) && (mark & KEY_SELECTED))
        mark &= uint8_t(~KEY_SELECTED);
    else
        mark |= KEY_SELECTED;
    const bool cycle = (mark & KEY_CYCLE) != 0;
    // Undoes a Shift toggle that has just deselected the key: CycleDragTo visits selected keys and
    // would otherwise pass over the one being held.
    if ((modifiers & MODIFIER_CTRL) && cycle)
        mark |= KEY_SELECTED;
    Redraw();
    if (button == 2) {
        OpenKeyMenu(x, y, row, frame, false);
    } else if ((modifiers & MODIFIER_CTRL) && cycle) {
        fDocument->PrepUndo(layer);
        fDocument->SetDirty();
        fCycleDrag = true;
        fCycleFrame = frame;
    } else {
        fKeyMove = true;
        // The undo step waits for the first move or stretch, unlike the cycle drag above, which
        // takes it at the press.
        fUndoPending = true;
        fAnchorFrame = frame;
        // Must follow the anchor, which StartStretchIfAtEnd compares with the first and last
        // selected key.
        if (modifiers & MODIFIER_ALT)
            StartStretchIfAtEnd();
    }
}

// Gathers the selected keys of the shown rows; grabbed by the first or last of several, the move
// becomes a stretch about the other end.
void TimelineWnd::StartStretchIfAtEnd()
{
    int32_t count = 0;
    int32_t firstKey = INT32_MAX;
    int32_t lastKey = INT32_MIN;
    for (int32_t r = 0; r < fRowCount; r++) {
        // Hidden rows are emptied as well, because ScaleSelectedKeys reads the lists of all rows
        // to find the furthest image.
        fTables[r].stretchFrames.clear();
        if (!IsRowShown(r))
            continue;
        for (int32_t f = TableStart(); f < TableEnd(); f++) {
            const uint8_t m = fTables[r].marks[Column(f)];
            if ((m & KEY_MARK) && (m & KEY_SELECTED)) {
                // The frames go in from low to high, an order ScaleSelectedKeys relies on when it
                // moves the keys.
                fTables[r].stretchFrames.push_back(f);
                count++;
                firstKey = std::min(firstKey, f);
                lastKey = std::max(lastKey, f);
            }
        }
    }
    // Several keys on one frame in different rows give no span to stretch, so both tests are
    // needed. With keys at 4, 7 and 12 and 12 grabbed, 4 stays fixed; with 7 grabbed it remains a
    // move.
    if (count > 1 && firstKey != lastKey && (fAnchorFrame == firstKey || fAnchorFrame == lastKey)) {
        fKeyMove = false;
        fStretch = true;
        fStretchGrabbed = fAnchorFrame;
        fStretchFixed = fAnchorFrame == firstKey ? lastKey : firstKey;
    }
}

void TimelineWnd::OpenKeyMenu(int32_t x, int32_t y, int32_t row, int32_t frame, bool addOnly)
{
    // The menu's command comes later as a message of its own, and CMD_ADD_KEYFRAME then reads the
    // row and frame kept here.
    fContextRow = row;
    fContextFrame = frame;
    static const int32_t kItems[] = { CMD_KEY_SMOOTH, CMD_KEY_LINEAR, CMD_KEY_EASE_IN_OUT, CMD_KEY_EASE_IN,
        CMD_KEY_EASE_OUT, CMD_KEY_STEP, CMD_KEY_NOISY, CMD_KEY_CYCLE };
    fKeyMenu->UncheckAll();
    if (addOnly) {
        for (int32_t item : kItems)
            fKeyMenu->SetEnabled(item, false);
    } else {
        bool discrete = false;
        VornLayer* layer = CurrentLayer();
        // Bool and string channels have no values in between, so step and cycle are the modes left
        // enabled for them.
        if (layer && fRows[row].fSubChannels == 1) {
            AnimChannel* channel = layer->GetChannel(row, 0, fDocument);
            discrete = channel && (channel->ChannelType() == CHANNEL_BOOL || channel->ChannelType() == CHANNEL_STRING);
        }
        for (int32_t item : kItems) {
            const bool stepOrCycle = item == CMD_KEY_STEP || item == CMD_KEY_CYCLE;
            fKeyMenu->SetEnabled(item, !discrete || stepOrCycle);
        }
        if (!discrete) {
            // Indexed by interpolation mode. The 0 at index 6 is a mode without a menu item, and a
            // mixed selection gives -1; in both cases nothing is checked.
            static const int32_t kByMode[] = { CMD_KEY_LINEAR, CMD_KEY_SMOOTH, CMD_KEY_EASE_IN_OUT,
                CMD_KEY_STEP, CMD_KEY_NOISY, CMD_KEY_CYCLE, 0, CMD_KEY_EASE_IN, CMD_KEY_EASE_OUT };
            const int32_t mode = SelectedInterpMode();
            if (mode >= 0 && mode <= 8 && kByMode[mode])
                fKeyMenu->SetChecked(kByMode[mode], true);
        }
    }
    fKeyMenu->SetEnabled(CMD_ADD_KEYFRAME, true);
    if (QV_Wnd* window = Window()) {
        const QV_Point at = ConvertToWindow(QV_Point { x, y });
        fKeyMenu->Popup(window, at.x, at.y);
    }
}

// Writes the opposite of the value the channel has at the frame, which makes a key there if none
// stood. The tables are patched by hand, so no rebuild is needed.
void TimelineWnd::ToggleVisibilityKey(int32_t row, int32_t frame)
{
    VornLayer* layer = CurrentLayer();
    if (!layer)
        return;
    fDocument->PrepUndo(layer);
    fDocument->SetDirty();
    const int32_t at = ChannelFrame(row, frame);
    for (AnimChannel* channel : RowChannels(row)) {
        if (!channel || channel->ChannelType() != CHANNEL_BOOL)
            continue;
        auto* on = static_cast<AnimBool*>(channel);
        on->SetValue(at, !on->GetValue(at));
    }
    // A frame past the tables still gets its key in the channel; there is just no column to mark.
    if (InTable(frame)) {
        uint8_t& mark = fTables[row].marks[Column(frame)];
        if (!(mark & KEY_MARK))
            fTables[row].keyCount++;
        mark |= KEY_MARK;
    }
    if (fRows[row].fID == CHANNEL_LAYER_VIS && layer->IsAudioType())
        ComputeAudioWave();
    Redraw();
    PostUp(MSG_REDRAW_VIEWS);
    PostUp(MSG_UPDATE_CONTROLS);
}

void TimelineWnd::DrawBand()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics)
        return;
    // The band may be pulled in any direction from where it started, so the corners are sorted
    // first.
    graphics->SelectionRect(std::min(fBandStart.x, fBandCurrent.x), std::min(fBandStart.y, fBandCurrent.y),
        std::max(fBandStart.x, fBandCurrent.x), std::max(fBandStart.y, fBandCurrent.y), false);
}

void TimelineWnd::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    ShellPanel::MouseMoved(x, y, modifiers, message);
    if (!fDocument)
        return;
    // Tips are for a resting pointer: with a button down the tool tip is left alone and the drags
    // below take over.
    if (!AnyButtonDown()) {
        const int32_t iconTop = IconColumnTop();
        const int32_t row = (x >= 0 && x <= 25 && y >= iconTop && fViewMode != 3) ? RowAtY(y) : -1;
        // The ruler's gestures show nowhere else: its tip names the one for onion skins.
        const bool ruler = row < 0 && Inside(RulerRect(), x, y);
        if (fToolTip) {
            QV_Wnd* window = Window();
            if ((row >= 0 || ruler) && window) {
                const QV_Point at = ConvertToWindow(QV_Point { x, y });
                fToolTip->Show(window, at.x, at.y,
                    ruler ? Localize("/Windows/Timeline/RulerTip=Shift+click: onion skin of this frame on or off "
                                     "(View > Clear Onion Skins clears all)")
                          : fRows[row].fLabel.CString());
            } else {
                fToolTip->Hide();
            }
        }
    }
    const int32_t frame = FrameAtX(x);
    if (fScrub) {
        const int32_t scrubbed = ScrubFrameAtX(x);
        // The document's frame is set when it really changes, so moves within one frame's width do
        // not evaluate it again.
        if (scrubbed != fDocument->CurFrame())
            SetDocFrame(scrubbed);
    } else if (fTimingDrag) {
        if (frame != fPressFrame) {
            VornLayer* layer = CurrentLayer();
            if (layer) {
                const int32_t current = layer->CurrentPose().IsEmpty() ? layer->TimingOffset() : 0;
                // Dragging right lowers the offset: pressed at 10, now at 13, with an offset of 4,
                // it becomes 10 - 13 + 4 = 1. The press frame then moves along, so the next step
                // adds just the new distance.
                layer->SetTimingOffset(ClampFrame(int64_t(fPressFrame) - frame + current));
            }
            fPressFrame = frame;
            RebuildRows(false);
            Redraw();
            PostUp(MSG_REDRAW_VIEWS);
        }
    } else if (fRubberBand) {
        // The rows are redrawn first to wipe the old band, and the new one goes on top.
        Redraw();
        fBandCurrent = QV_Point { x, y };
        DrawBand();
        Refresh();
    } else if (fKeyMove) {
        // MoveSelectedKeys moves the anchor itself, while the stretch below keeps the frame that
        // was grabbed and measures each time from there.
        MoveSelectedKeys(fAnchorFrame, frame);
    } else if (fStretch) {
        ScaleSelectedKeys(fStretchGrabbed, frame, fStretchFixed, false);
    } else if (fCycleDrag) {
        CycleDragTo(frame);
    } else if (fSeqDrag) {
        SequencerMoved(x);
    }
}

// Changes the cycles of the selected keys by the distance moved since the last call. Dragging left
// lengthens a relative cycle and moves an absolute target back, so the shown end follows the
// pointer in both cases.
void TimelineWnd::CycleDragTo(int32_t frame)
{
    if (!CurrentLayer())
        return;
    const int32_t d = fCycleFrame - frame;
    ForEachMarkedKey(KEY_MARK | KEY_SELECTED | KEY_CYCLE, TableStart(), [&](const KeyVisit& key) {
        if (key.frame == 0 || !key.channel->HasKey(key.at))
            return true;
        InterpSetting setting = key.channel->GetKeyInterp(key.at);
        if (setting.interpMode != INTERP_CYCLE)
            return true;
        // For a key at 20 with a relative cycle of 5, a drag from 30 to 28 gives d = 2, a length
        // of 7 and an extent of 13. An absolute target of 12 would become 10, stored as -10010.
        // The length stops at 1, the target at 0.
        if (setting.val1 >= 0)
            setting.val1 = std::max(1.0f, setting.val1 + float(d));
        if (setting.val2 >= 0)
            setting.val2 = std::max(0.0f, setting.val2 - float(d));
        key.channel->SetKeyInterpSetting(key.at, setting);
        int32_t& extent = fTables[key.row].extents[Column(key.frame)];
        if (setting.val2 >= 0)
            extent = ClampFrame(-10000 - int64_t(RoundParam(setting.val2)));
        else
            extent = ClampFrame(int64_t(key.frame) - RoundParam(setting.val1));
        return true;
    });
    fCycleFrame = frame;
    Redraw();
    PostUp(MSG_REDRAW_VIEWS);
}

void TimelineWnd::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    ShellPanel::MouseUp(x, y, button, modifiers, message);
    if (!fDocument)
        return;
    // Stopping is posted again at the end of a scrub, and the controls are updated once here
    // instead of at each step.
    if (fScrub) {
        PostUp(CMD_STOP);
        fScrub = false;
        PostUp(MSG_UPDATE_CONTROLS);
    }
    if (fTimingDrag) {
        fTimingDrag = false;
        Redraw();
    }
    fCycleDrag = false;
    if (fRubberBand) {
        fRubberBand = false;
        fBandCurrent = QV_Point { x, y };
        EndRubberBand();
        Redraw();
        PostUp(MSG_UPDATE_CONTROLS);
    }
    if (fKeyMove) {
        fKeyMove = false;
        // The drag shifted the tables by hand; the rebuild fills them again from the channels.
        RebuildRows(true);
        Redraw();
        PostUp(MSG_UPDATE_CONTROLS);
    }
    if (fStretch) {
        // The same call as in the preview, now with apply set, so the keys land where the marks
        // were shown for that frame.
        ScaleSelectedKeys(fStretchGrabbed, FrameAtX(x), fStretchFixed, true);
        fStretch = false;
        RebuildRows(true);
        Redraw();
        PostUp(MSG_UPDATE_CONTROLS);
    }
    if (fSeqDrag)
        SequencerUp();
    // Has to come after all gestures have ended, since the stretch above makes its change on
    // release. The mark is used if the document is still the one that was pressed.
    if (fPressDocument && fPressDocument == fDocument)
        fDocument->DropUnchangedStep(fPressMark);
    // Cleared so that a release without a press of its own does not use an old mark.
    fPressDocument = nullptr;
}

void TimelineWnd::EndRubberBand()
{
    const int32_t left = std::min(fBandStart.x, fBandCurrent.x);
    const int32_t right = std::max(fBandStart.x, fBandCurrent.x);
    const int32_t top = std::min(fBandStart.y, fBandCurrent.y);
    const int32_t bottom = std::max(fBandStart.y, fBandCurrent.y);
    int32_t firstRow = -1;
    // Goes down pixel by pixel until a row is met, and the loop below goes up the same way, so a
    // band that begins on a separator or in empty space still takes the rows it crosses.
    for (int32_t y = top; y <= bottom && firstRow < 0; y++)
        firstRow = RowAtY(y);
    int32_t lastRow = -1;
    for (int32_t y = bottom; y >= top && lastRow < 0; y--)
        lastRow = RowAtY(y);
    if (firstRow < 0 || lastRow < 0)
        return;
    if (fTableLength <= 0)
        return;
    const int32_t end = int32_t(TableEnd() - 1);
    // Both ends are brought into the table, because FrameAtX has no upper limit and a band may end
    // far to the right of the last column.
    const int32_t firstFrame = std::clamp(FrameAtX(left), TableStart(), end);
    const int32_t lastFrame = std::clamp(FrameAtX(right), TableStart(), end);
    for (int32_t row = firstRow; row <= lastRow && row < fRowCount; row++) {
        if (!IsRowShown(row))
            continue;
        // The bit is flipped on empty columns as well, so a selected bit alone does not prove
        // there is a key.
        for (int32_t f = firstFrame; f <= lastFrame; f++)
            fTables[row].marks[Column(f)] ^= KEY_SELECTED;
    }
}

void TimelineWnd::MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    ShellPanel::MouseWheel(distance, x, y, modifiers, message);
    if (!fDocument)
        return;
    bool handled = false;
    // A child that used the wheel says so in the message, and the frame then stays where it is.
    if (message && message->FindBool("HandledMouseWheel", handled) && handled)
        return;
    if (distance == 0)
        return;
    // One frame for each wheel event, however large the distance; a positive distance goes back.
    const int32_t step = distance > 0 ? -1 : 1;
    PostUp(CMD_STOP);
    const int32_t from = fDocument->CurFrame();
    const int32_t earliest = fDocument->EarliestFrame();
    const int32_t to = std::max(earliest, from + step);
    if (QV_Layer* owner = OwnerLayer())
        owner->SetFocus(nullptr);
    if (to == from)
        return;
    SetDocFrame(to);
    // The controls are updated when the step touches frame 0 or the earliest frame, on arriving or
    // leaving; steps in between spare the update.
    if (from == 0 || to == 0 || from == earliest || to == earliest)
        PostUp(MSG_UPDATE_CONTROLS);
}

void TimelineWnd::KeyDown(int32_t key, int32_t modifiers)
{
    // Return gives the focus to the canvas and is not passed on to the panel's own key handling.
    if (key == KEY_RETURN) {
        PostUp(MSG_FOCUS_CANVAS);
        return;
    }
    ShellPanel::KeyDown(key, modifiers);
}
