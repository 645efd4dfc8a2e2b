/*
 * Edits the keys of the current layer from the timeline panel: it takes the panel's messages,
 * finds the selected keys and changes them in the layer's animation channels. Two views of the
 * same keys run side by side, the per-row tables (marks, modes, extents) that the panel draws and
 * hit-tests, and the channels that hold the real keys; a table frame is turned into a channel's
 * own time by ChannelFrame. Edits take an undo step before the first channel changes, then
 * evaluate the layer again, redraw and post updates. Drags of keys shift tables and channels by
 * hand and leave the rebuild to the mouse release.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "animbool.h"
#include "animcolor.h"
#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "app_prefs.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "key_clipboard.h"
#include "main_layer.h"
#include "panel_ids.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_scroll_bar.h"
#include "qv_tab_view.h"
#include "timeline_wnd.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// The channel's value at from becomes a key at to (an existing key at to is overwritten).
void KeyValueAt(AnimChannel* channel, int32_t from, int32_t to)
{
    CopyKeyAcross(*channel, from, *channel, to);
}

// The working channel's key index exactly at the frame, or -1.
int32_t KeyIndexAt(AnimChannel* channel, int32_t frame)
{
    // The exact test has to come first: GetClosestKeyID answers with a neighbour when no key
    // stands at the frame, and the callers would then move the wrong key.
    if (!channel->HasKey(frame))
        return -1;
    return channel->GetClosestKeyID(frame);
}

// Tells whether a key's extent is a frame that has to travel with the key. CycleDragTo writes an
// absolute cycle target t as -10000 - t, so a target of 12 is stored as -10012 and stays put when
// the key moves, while values from -9999 up are plain frames and shift along.
bool IsRelativeOrReference(uint8_t mark, int32_t extent)
{
    return (mark & KEY_REFERENCE) || ((mark & KEY_CYCLE) && extent >= -9999);
}

} // namespace

void TimelineWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    // A command of the panel or its key menu that kept a step and changed nothing (a key added
    // where the same key stands) lets the step go and leaves the document as it was.
    VornDoc* doc = fDocument;
    // The mark has to be taken before the command runs, since it is what the end state is compared
    // with. The document is held in a local because fDocument may be another one afterwards, and a
    // mark fits no document but its own.
    const VornDoc::EditMark mark = doc ? doc->MarkEdit() : VornDoc::EditMark {};
    HandleCommand(message);
    if (doc && doc == fDocument)
        doc->DropUnchangedStep(mark);
}

void TimelineWnd::HandleCommand(QV_Message* message)
{
    const int32_t what = message->fWhat;
    // What else the timeline is told reads or marks the rows: they show the document first.
    if (what != MSG_DOCUMENT_CHANGED)
        SettleRows();
    // The channel commands form a range of ids, one for each channel, so they are tested before
    // the switch and hand the id itself on.
    if (what >= CHANNEL_FIRST && what <= CHANNEL_LAST) {
        SelectChannelKey(what);
        return;
    }
    switch (what) {
    case MSG_TAB_CHOSEN:
        TabChosen();
        return;
    case CMD_CLEAR:
        DeleteSelectedKeys();
        return;
    case CMD_SELECT_ALL_KEYFRAMES:
        SelectAllKeys();
        return;
    case CMD_TRACK_LAYER_TO_VIDEO:
    case CMD_RESTART_AUDIO_TRACK:
    case CMD_AUDIO_LEVEL:
        if (fMainWindow && fMainWindow->fMainLayer)
            fMainWindow->fMainLayer->HandleMessage(message);
        return;
    case CMD_PASTE:
        PasteKeys();
        return;
    case CMD_PREVIOUS_KEYFRAME:
        GoToKey(false);
        return;
    case CMD_NEXT_KEYFRAME:
        GoToKey(true);
        return;
    case MSG_DOCUMENT_CHANGED:
        // The rows are asked for here, not rebuilt on the spot; this is also why the message is
        // left out of the SettleRows call above.
        AskRows(RowsDue::DropSelection);
        return;
    case CMD_CLEAR_ONION_SKINS:
        Redraw();
        return;
    case MSG_SELECTION_CHANGED:
        UpdateSelectedChannels();
        return;
    case CMD_COPY:
        MarkCopiedKeys();
        return;
    case MSG_TIMELINE_HSCROLL:
        Redraw();
        return;
    case MSG_TIMELINE_VSCROLL:
        fScrollOffset = fVScroll ? fVScroll->fValue : 0;
        Redraw();
        return;
    case CMD_TIMELINE_SETTINGS:
        RunSettingsDialog();
        return;
    case CMD_TIMELINE_ZOOM_OUT:
    case CMD_TIMELINE_ZOOM_IN:
        Zoom(what == CMD_TIMELINE_ZOOM_IN);
        return;
    default:
        break;
    }
    // KeyMenuCommand carries the command out as well as recognising it, so it must not be called
    // just to ask. The ids from MSG_UPDATE_CONTROLS to CMD_STEP_FORWARD end here and do not reach
    // the docking view.
    if (KeyMenuCommand(what) || (what >= MSG_UPDATE_CONTROLS && what <= CMD_STEP_FORWARD))
        return;
    QV_DockingView::HandleMessage(message);
}

// Tab 1 is the sequencer, view mode 3, which brings the audio buttons; any other tab, or no tab
// bar, gives view mode 1. The buttons are taken off first whatever the new tab is, so choosing tab
// 1 twice does not add them twice.
void TimelineWnd::TabChosen()
{
    if (fAudioButtonsAttached) {
        RemoveChild(fAudioButtons);
        fAudioButtonsAttached = false;
    }
    if (fTabBar && fTabBar->fSelTab == 1) {
        fViewMode = 3;
        AddChild(fAudioButtons);
        fAudioButtonsAttached = true;
    } else {
        fViewMode = 1;
    }
    // The scroll offset belonged to the rows of the previous tab, so it goes back to the top
    // before the new rows are built.
    fScrollOffset = 0;
    RebuildRows(false);
    Redraw();
}

// Frame widths go 1, 2, 4, 8 pixels. Zooming in from 4 or from 8 ends at 8, and zooming out from 1
// stays at 1. The width must not reach 0, because FrameUnderX divides by it.
void TimelineWnd::Zoom(bool in)
{
    if (in) {
        fFrameWidth *= 2;
        if (fFrameWidth > 6)
            fFrameWidth = 8;
    } else {
        fFrameWidth = std::max(1, fFrameWidth / 2);
    }
    UpdateScrollBars();
    Redraw();
}

// Returns true for a command of the key menu even if it changed nothing, such as a cancelled
// dialog, so the caller does not pass it on. The modes set directly here pass -1 for both
// parameters; noise and cycle get theirs from a dialog.
bool TimelineWnd::KeyMenuCommand(int32_t what)
{
    switch (what) {
    case CMD_ADD_KEYFRAME:
        AddKeyframe(fContextFrame, fContextRow);
        return true;
    case CMD_KEY_SMOOTH:
        SetSelectedInterp(INTERP_SMOOTH, -1, -1);
        return true;
    case CMD_KEY_EASE_IN_OUT:
        SetSelectedInterp(INTERP_EASE, -1, -1);
        return true;
    case CMD_KEY_LINEAR:
        SetSelectedInterp(INTERP_LINEAR, -1, -1);
        return true;
    case CMD_KEY_STEP:
        SetSelectedInterp(INTERP_STEP, -1, -1);
        return true;
    case CMD_KEY_NOISY:
        RunNoiseDialog();
        return true;
    case CMD_KEY_CYCLE:
        RunCycleDialog();
        return true;
    case CMD_KEY_EASE_IN:
        SetSelectedInterp(INTERP_EASE_IN, -1, -1);
        return true;
    case CMD_KEY_EASE_OUT:
        SetSelectedInterp(INTERP_EASE_OUT, -1, -1);
        return true;
    default:
        return false;
    }
}

// Has to run before the first change to a channel, so that undo gets the layer as it was. Callers
// check first that there is a layer and something to change.
void TimelineWnd::PrepEdit()
{
    if (!fDocument)
        return;
    fDocument->PrepUndo(CurrentLayer());
    fDocument->SetDirty();
}

// Sends the layer to frame 0 and back, so its values are taken from the keys as they are now. The
// document's frame has to come last, or the layer would be left standing at frame 0.
void TimelineWnd::Reevaluate()
{
    VornLayer* layer = CurrentLayer();
    if (!layer || !fDocument)
        return;
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDocument->CurFrame());
}

// The common end of an edit: the layer is evaluated first, so the rows and the views that are told
// to redraw see the new values.
void TimelineWnd::AfterEdit(bool rebuild)
{
    Reevaluate();
    if (rebuild)
        RebuildRows(false);
    Redraw();
    PostUp(MSG_REDRAW_VIEWS);
    PostUp(MSG_UPDATE_CONTROLS);
}

void TimelineWnd::SelectAllKeys()
{
    for (int32_t row = 0; row < kMaxRows; row++) {
        if (fRows[row].fID >= CHANNEL_CAMERA_TRACK)
            continue;
        // The selected bit goes on all columns, with or without a key, so code that needs real
        // keys has to test KEY_MARK too or ask the channel.
        for (uint8_t& mark : fTables[row].marks)
            mark |= KEY_SELECTED;
    }
    Redraw();
}

// Looks for a key between from and to, both included, and returns the earliest or the latest in
// table frames, or nothing. A key at channel frame 4 in a row with offset -10 counts as frame -6.
std::optional<int32_t> TimelineWnd::KeyBeforeZero(int32_t from, int32_t to, bool earliestOf)
{
    // The tables hold frames from 0 on: keys before it are asked of the channels themselves.
    std::optional<int32_t> found;
    to = std::min(to, -1);
    for (int32_t row = 0; row < fRowCount; row++) {
        const int64_t offset = RowOffset(row);
        for (AnimChannel* channel : RowChannels(row)) {
            const int32_t n = channel ? channel->CountKeys() : 0;
            for (int32_t k = 0; k < n; k++) {
                // The sum is made in 64 bits, since frame plus offset may leave the 32-bit range;
                // whatever passes the range test below fits again.
                const int64_t f = int64_t(channel->GetKeyWhen(k)) + offset;
                if (f < from || f > to)
                    continue;
                if (!found || (earliestOf ? f < *found : f > *found))
                    found = int32_t(f);
            }
        }
    }
    return found;
}

// The key the tables hold after (or before) the frame, in any row, shown or not.
std::optional<int32_t> TimelineWnd::TableKey(int32_t current, bool next)
{
    std::optional<int32_t> found;
    for (int32_t row = 0; row < fRowCount; row++) {
        const std::vector<uint8_t>& marks = fTables[row].marks;
        if (next) {
            // Starts at the table's first frame when the current one lies before it, so no column
            // outside the table is read. The 64-bit sum keeps the + 1 from overflowing.
            for (int64_t f = std::max<int64_t>(TableStart(), int64_t(current) + 1); f < TableEnd(); f++) {
                if (marks[Column(f)] & KEY_MARK) {
                    if (!found || f < *found)
                        found = int32_t(f);
                    // The first hit is the nearest in this row; other rows may still hold a nearer
                    // one, hence the comparison above.
                    break;
                }
            }
        } else {
            for (int64_t f = std::min<int64_t>(int64_t(current) - 1, TableEnd() - 1); f >= TableStart(); f--) {
                if (marks[Column(f)] & KEY_MARK) {
                    if (!found || f > *found)
                        found = int32_t(f);
                    break;
                }
            }
        }
    }
    return found;
}

void TimelineWnd::GoToKey(bool next)
{
    if (!fDocument)
        return;
    const int32_t current = fDocument->CurFrame();
    const int32_t earliest = fDocument->EarliestFrame();
    // Keys before 0 come before every key of the tables; none is gone to before the earliest
    // frame the document reaches.
    std::optional<int32_t> found;
    // From -1 on there is no frame left between the current one and 0, so the search is skipped.
    // From -5, with keys at -2 and 3, the range is -4 to -1 and -2 is found before the tables are
    // asked.
    if (next && current < -1)
        found = KeyBeforeZero(current + 1, -1, true);
    if (!found)
        found = TableKey(current, next);
    // Going back, the tables come first, because their keys lie nearer. With the current frame at
    // 0, the earliest at -10 and keys at -4 and -12, the range -10 to -1 gives -4, and a further
    // step finds nothing.
    if (!found && !next && current > earliest)
        found = KeyBeforeZero(earliest, current - 1, false);
    if (!found)
        return;
    SetDocFrame(*found);
    PostUp(MSG_UPDATE_CONTROLS);
}

// Walks row by row, channel by channel, then frame by frame, and calls visit where all bits of
// need are set. Returns false when a visit stopped the walk, and true when it ran through or there
// is no layer. Marks belong to a row, not to a channel: in a row with x, y and z channels all
// three are visited for a frame where one of them has a key, so a visit must ask HasKey before it
// touches the key.
bool TimelineWnd::ForEachMarkedKey(uint8_t need, int32_t first, const std::function<bool(const KeyVisit&)>& visit)
{
    VornLayer* layer = CurrentLayer();
    if (!layer)
        return true;
    for (int32_t row = 0; row < fRowCount; row++) {
        const std::vector<uint8_t>& marks = fTables[row].marks;
        const ChannelList channels = RowChannels(row);
        for (int32_t sub = 0; sub < int32_t(channels.size()); sub++) {
            AnimChannel* channel = channels[size_t(sub)];
            if (!channel)
                continue;
            for (int32_t k = std::max(first, TableStart()); k < TableEnd(); k++) {
                if ((marks[Column(k)] & need) != need)
                    continue;
                // The visit gets the frame twice: k indexes the tables, the converted one
                // addresses the channel. Mixing them up goes unnoticed until a row is shifted.
                if (!visit(KeyVisit { row, sub, k, ChannelFrame(row, k), channel }))
                    return false;
            }
        }
    }
    return true;
}

// With apply false it changes nothing and stops at the first key that could go, which answers
// whether a delete would do anything. With apply true it deletes. Both passes share the same
// tests, so they cannot disagree.
bool TimelineWnd::TakeSelectedKeys(bool apply)
{
    // A channel with a single key keeps it: whether it has one is asked once, before its deletes.
    int32_t row = -1;
    int32_t sub = -1;
    bool single = false;
    bool took = false;
    ForEachMarkedKey(KEY_SELECTED, TableStart(), [&](const KeyVisit& key) {
        // The frame-0 key stays: every channel has one.
        if (key.frame == 0)
            return true;
        // Visits come channel by channel, so a change of row or sub marks the start of the next
        // channel.
        if (key.row != row || key.sub != sub) {
            row = key.row;
            sub = key.sub;
            single = key.channel->CountKeys() < 2;
        }
        // The frame-0 key of a shifted row is the channel's base key as well.
        if (single || key.at == 0 || !key.channel->HasKey(key.at))
            return true;
        took = true;
        if (!apply)
            return false;
        key.channel->DeleteKey(key.at);
        RowTables& t = fTables[key.row];
        // keyCount counts for the row while deletes go by channel: with a count of 2 and three
        // channels losing a key each it runs 1, 0, 0, where the limit keeps it from going
        // negative.
        t.keyCount = std::max(0, t.keyCount - 1);
        return true;
    });
    return took;
}

void TimelineWnd::DeleteSelectedKeys()
{
    // Nothing selected, or only keys a channel keeps: the document stays as it is, unmodified and
    // with no undo step that would give back nothing.
    if (!fDocument || !CurrentLayer() || !TakeSelectedKeys(false))
        return;
    // The undo step sits between the dry pass and the real one: the first decides whether there is
    // a step at all, the second changes the channels.
    PrepEdit();
    TakeSelectedKeys(true);
    AfterEdit(true);
}

// Copying starts with an empty clipboard, so a copy with no key selected leaves nothing to paste.
// The same walk sets KEY_COPIED on the copied keys and takes it off the others in the rows it
// visits.
void TimelineWnd::MarkCopiedKeys()
{
    KeyClipboard& clipboard = TimelineKeyClipboard();
    clipboard.Clear();
    VornLayer* layer = CurrentLayer();
    for (int32_t row = 0; row < fRowCount; row++) {
        const bool allRow = fRows[row].fID == CHANNEL_LAYER_ALL;
        if (allRow && !gPrefs.masterAnimChannel)
            continue;
        std::vector<uint8_t>& marks = fTables[row].marks;
        for (size_t column = 0; column < marks.size(); column++) {
            uint8_t& mark = marks[column];
            const bool copied = (mark & KEY_MARK) && (mark & KEY_SELECTED);
            mark = uint8_t(copied ? (mark | KEY_COPIED) : (mark & ~KEY_COPIED));
            if (!copied || !layer)
                continue;
            // Turns a column back into a frame: with a table that starts at -2, column 5 is frame
            // 3.
            const int32_t f = TableStart() + int32_t(column);
            if (allRow)
                TakeAllChannelsKey(f);
            else
                TakeRowKey(row, f);
        }
    }
}

// Takes the row's channels together, also those without a key of their own at the frame. The table
// frame is kept to space the keys on pasting; the channel frame says where to read.
void TimelineWnd::TakeRowKey(int32_t row, int32_t frame)
{
    const int32_t at = ChannelFrame(row, frame);
    const ChannelList channels = RowChannels(row);
    for (int32_t sub = 0; sub < int32_t(channels.size()); sub++) {
        if (AnimChannel* channel = channels[size_t(sub)])
            TimelineKeyClipboard().Take(row, fRows[row].fID, sub, frame, *channel, at);
    }
}

void TimelineWnd::TakeAllChannelsKey(int32_t frame)
{
    // A key of the consolidated row stands for the keys the layer's channels hold there: each is
    // taken under its own row, so that it pastes where that channel is.
    for (int32_t row = 0; row < fRowCount; row++) {
        if (fRows[row].fID == CHANNEL_LAYER_ALL)
            continue;
        const int32_t at = ChannelFrame(row, frame);
        const ChannelList channels = RowChannels(row);
        for (int32_t sub = 0; sub < int32_t(channels.size()); sub++) {
            AnimChannel* channel = channels[size_t(sub)];
            if (channel && channel->HasKey(at))
                TimelineKeyClipboard().Take(row, fRows[row].fID, sub, frame, *channel, at);
        }
    }
}

// Pastes so that the earliest copied key lands on the current frame and the others keep their
// distance. An entry without a matching row and sub-channel in this layer is passed over.
void TimelineWnd::PasteKeys()
{
    VornLayer* layer = CurrentLayer();
    const KeyClipboard& clipboard = TimelineKeyClipboard();
    if (!fDocument || !layer || clipboard.Empty())
        return;
    const int32_t start = fDocument->CurFrame();
    const int32_t first = clipboard.FirstFrame();
    std::vector<ChannelList> rows(size_t(std::max(fRowCount, 0)));
    // Notes which rows have had their channels fetched, so a row with many entries is walked once.
    std::vector<bool> walked(rows.size(), false);
    // Another layer (or document) takes the keys of the rows it has as well; one with none of
    // them takes nothing, and so keeps no undo step and stays unmodified.
    const auto channelOf = [&](const KeyClipboard::Entry& entry) -> AnimChannel* {
        const int32_t row = entry.row;
        // The row index alone is not enough, as another layer may hold something else there: the
        // row's id must match and the sub-channel must exist.
        if (row < 0 || row >= fRowCount || fRows[row].fID != entry.rowId || entry.sub >= fRows[row].fSubChannels
            || entry.sub < 0)
            return nullptr;
        if (!walked[size_t(row)]) {
            rows[size_t(row)] = RowChannels(row);
            walked[size_t(row)] = true;
        }
        // Relies on RowChannels giving at least fSubChannels entries; the entry itself may be
        // null, which counts as no match.
        return rows[size_t(row)][size_t(entry.sub)];
    };
    const std::vector<KeyClipboard::Entry>& entries = clipboard.Entries();
    if (std::none_of(entries.begin(), entries.end(), [&](const KeyClipboard::Entry& entry) { return channelOf(entry) != nullptr; }))
        return;
    PrepEdit();
    for (const KeyClipboard::Entry& entry : entries) {
        // Keys copied at 10 and 14 with the current frame at 30 go to 30 and 34. The result is
        // limited as a table frame and then converted to the row's own time.
        const int64_t frame = int64_t(start) + (entry.frame - first);
        if (AnimChannel* channel = channelOf(entry))
            KeyClipboard::PutInto(entry, *channel, ChannelFrame(entry.row, ClampFrame(frame)));
    }
    Reevaluate();
    RebuildRows(true);
    Redraw();
    PostUp(MSG_REDRAW_VIEWS);
    PostUp(MSG_UPDATE_CONTROLS);
}

// Keys the value each channel already has at the frame, so the picture there does not change.
// Source and target frame are the same.
void TimelineWnd::AddKeyframe(int32_t frame, int32_t row)
{
    VornLayer* layer = CurrentLayer();
    if (!fDocument || !layer || row < 0 || row >= fRowCount)
        return;
    PrepEdit();
    const int32_t at = ChannelFrame(row, frame);
    for (AnimChannel* channel : RowChannels(row)) {
        if (channel)
            KeyValueAt(channel, at, at);
    }
    AfterEdit(true);
}

// Gives the selected keys the mode and its two values. A first walk looks for a difference, and
// the undo step and the channel changes depend on it; the closing update runs either way.
void TimelineWnd::SetSelectedInterp(int32_t mode, float val1, float val2)
{
    if (!fDocument || !CurrentLayer())
        return;
    // An absolute cycle target is a table frame: the channel counts in its own time.
    const auto settingAt = [&](const KeyVisit& key) {
        // In a row with offset 5 a cycle target of 12 becomes channel frame 7. A target of 0 or
        // below is passed on as it is.
        float second = val2;
        if (mode == INTERP_CYCLE && val2 > 1e-6f)
            second = float(ChannelFrame(key.row, RoundParam(val2)));
        return InterpSetting { mode, val1, second };
    };
    // Only a selected key whose setting differs changes: none such, and no undo step is kept.
    const bool changes = !ForEachMarkedKey(KEY_SELECTED, TableStart(), [&](const KeyVisit& key) {
        if (!key.channel->HasKey(key.at))
            return true;
        const InterpSetting now = key.channel->GetKeyInterp(key.at);
        const InterpSetting wanted = settingAt(key);
        // Returning false here ends the walk at the first difference, which is why the result of
        // the walk is negated.
        return now.interpMode == wanted.interpMode && now.val1 == wanted.val1 && now.val2 == wanted.val2;
    });
    if (changes)
        PrepEdit();
    ForEachMarkedKey(KEY_SELECTED, TableStart(), [&](const KeyVisit& key) {
        if (changes && key.channel->HasKey(key.at)) {
            const InterpSetting wanted = settingAt(key);
            key.channel->SetKeyInterp(key.at, wanted.interpMode, wanted.val1, wanted.val2);
        }
        fTables[key.row].modes[Column(key.frame)] = uint8_t(mode);
        return true;
    });
    AfterEdit(true);
}

// Returns the mode all selected keys share, or -1 when they differ or none is selected. Without a
// layer it returns INTERP_POSE.
int32_t TimelineWnd::SelectedInterpMode()
{
    if (!CurrentLayer())
        return INTERP_POSE;
    // -2 stands for no key seen yet, apart from -1, which is the answer for no common mode.
    int32_t common = -2;
    const bool agreed = ForEachMarkedKey(KEY_MARK | KEY_SELECTED, TableStart(), [&](const KeyVisit& key) {
        // A channel without a key at the frame counts with the default mode, so it can make a
        // row's answer mixed.
        const int32_t mode = key.channel->HasKey(key.at) ? key.channel->GetKeyInterpMode(key.at) : DefaultInterpMode();
        if (common == -2)
            common = mode;
        return common == mode;
    });
    return !agreed || common == -2 ? -1 : common;
}

void TimelineWnd::SelectedNoiseParams(float& amplitude, float& scale)
{
    amplitude = 0.1f;
    scale = 2.0f;
    VornLayer* layer = CurrentLayer();
    // Unless all selected keys are noisy the defaults set above stay, so a mixed selection does
    // not show one key's values as if they were shared.
    if (!layer || SelectedInterpMode() != INTERP_NOISY)
        return;
    int32_t n = 0;
    double a = 0;
    double b = 0;
    ForEachMarkedKey(KEY_MARK | KEY_SELECTED, TableStart(), [&](const KeyVisit& key) {
        if (!key.channel->HasKey(key.at))
            return true;
        const InterpSetting setting = key.channel->GetKeyInterp(key.at);
        if (setting.interpMode == INTERP_NOISY) {
            n++;
            a += setting.val1;
            b += setting.val2;
        }
        return true;
    });
    if (n == 0)
        return;
    // The amplitude is the mean of the stored first values; the scale is the reciprocal of the
    // mean second value. Two keys storing 0.25 and 0.75 give 2 / 1, a scale of 2.
    amplitude = float(a / n);
    // A stored parameter of 0 has no reciprocal: the dialog then offers the default scale.
    const double shown = n / b;
    scale = (b > 0 && std::isfinite(shown)) ? float(shown) : 2.0f;
}

void TimelineWnd::RunNoiseDialog()
{
    float amplitude = 0;
    float scale = 0;
    SelectedNoiseParams(amplitude, scale);
    // A dialog that is not installed and one that returns false end the same way: no key changes
    // and no undo step is taken.
    if (!gTimelineDialogs.noise || !gTimelineDialogs.noise(Window(), &amplitude, &scale))
        return;
    SetSelectedInterp(INTERP_NOISY, amplitude, scale);
}

void TimelineWnd::RunCycleDialog()
{
    // A value below 0 means that kind of cycle is not in use; CycleDragTo leaves such a value
    // alone.
    int32_t relative = -1;
    int32_t absolute = 1;
    if (!gTimelineDialogs.cycle || !gTimelineDialogs.cycle(Window(), &relative, &absolute))
        return;
    SetSelectedInterp(INTERP_CYCLE, float(relative), float(absolute));
}

void TimelineWnd::RunSettingsDialog()
{
    if (!fDocument || !gTimelineDialogs.settings || !gTimelineDialogs.settings(Window(), fDocument))
        return;
    RebuildRows(false);
    Redraw();
}

// Moves the selected keys of the shown rows by the distance from one frame to the other, all or
// none. The first half checks every such key against the table's ends and the unselected keys; one
// obstacle returns before anything is changed. The second half moves keys in the channels and
// their marks in the tables.
void TimelineWnd::MoveSelectedKeys(int32_t from, int32_t to)
{
    VornLayer* layer = CurrentLayer();
    if (!fDocument || !layer)
        return;
    // Keys stay on their side of frame 0, whose key never moves: after it from 1 on, before it
    // down to the tables' first frame.
    to = from < 0 ? std::clamp(to, TableStart(), -1) : std::max(to, 1);
    const int32_t delta = to - from;
    if (delta == 0)
        return;
    ScrollToFrame(to, false);
    if (fTableLength > 1) {
        for (int32_t row = 0; row < fRowCount; row++) {
            if (!IsRowShown(row))
                continue;
            const std::vector<uint8_t>& marks = fTables[row].marks;
            for (int32_t k = TableStart(); k < TableEnd(); k++) {
                const uint8_t mark = marks[Column(k)];
                if (k == 0 || !(mark & KEY_MARK) || !(mark & KEY_SELECTED))
                    continue;
                const int64_t target = int64_t(k) + delta;
                // A key after 0 has to stay between 1 and two frames before TableEnd, so the
                // column written further down exists.
                if (k > 0 && (target + 1 >= TableEnd() || target < 1))
                    return;
                if (k < 0 && (target < TableStart() || target > -1))
                    return;
                const int64_t step = delta > 0 ? 1 : -1;
                // Looks at each frame on the way, the target included: a key at 5 moved by 3
                // checks 6, 7 and 8. An unselected key there stops the move, so keys are neither
                // overwritten nor jumped over.
                for (int64_t f = k + step; f != target + step; f += step) {
                    const uint8_t other = marks[Column(f)];
                    if ((other & KEY_MARK) && !(other & KEY_SELECTED))
                        return;
                }
            }
        }
    }
    // The anchor moves on once the move is accepted, so the next mouse move measures from there;
    // after a refused move the old anchor still holds and the distance adds up.
    fAnchorFrame = to;
    // One undo step covers the whole drag. It is taken at the first accepted move, so a plain
    // click on a key takes none.
    if (fUndoPending) {
        fUndoPending = false;
        fDocument->SetDirty();
        fDocument->PrepUndo(layer);
        PostUp(MSG_UPDATE_CONTROLS);
    }
    for (int32_t row = 0; row < fRowCount; row++) {
        if (!IsRowShown(row))
            continue;
        RowTables& t = fTables[row];
        // Walked at the row's first selected key: rows without one cost nothing.
        ChannelList channels;
        bool walked = false;
        auto moveFrame = [&](int32_t p) {
            const uint8_t mark = t.marks[Column(p)];
            if (!(mark & KEY_MARK) || !(mark & KEY_SELECTED) || p == 0)
                return;
            const int32_t at = ChannelFrame(row, p);
            if (!walked) {
                channels = RowChannels(row);
                walked = true;
            }
            for (AnimChannel* channel : channels) {
                if (!channel)
                    continue;
                const int32_t id = KeyIndexAt(channel, at);
                if (id >= 0)
                    channel->SetKeyWhen(id, ClampFrame(int64_t(at) + delta));
            }
            // The target column is written before the source is cleared. That works because delta
            // is not 0 here, so the two columns differ.
            const size_t q = Column(int64_t(p) + delta);
            const int32_t extent = t.extents[Column(p)];
            t.marks[q] = mark;
            t.extents[q] = IsRelativeOrReference(mark, extent) ? ClampFrame(int64_t(extent) + delta) : extent;
            t.modes[q] = t.modes[Column(p)];
            t.marks[Column(p)] = 0;
            t.modes[Column(p)] = KEY_NO_MODE;
        };
        // The walk starts on the side the keys move to. Keys at 5 and 6 moved by -1 go 5 to 4,
        // then 6 to the freed 5; the other way round, 6 would land on a key that has not left yet.
        // It also keeps a moved key from being met again.
        if (delta < 0) {
            for (int32_t p = TableStart(); p < TableEnd(); p++)
                moveFrame(p);
        } else {
            for (int64_t p = TableEnd() - 1; p >= TableStart(); p--)
                moveFrame(int32_t(p));
        }
    }
    Reevaluate();
    Redraw();
    PostUp(MSG_REDRAW_VIEWS);
}

// Maps h linearly so that c stays and a lands on b. With a 10, b 16 and c 4 the factor is 12 / 6 =
// 2, so frame 7 goes to 4 + 2 * 3 = 10. Halves round away from 0, alike on both sides of it. When
// a equals c there is no span to divide by and h is returned.
int32_t StretchedFrame(int32_t a, int32_t b, int32_t c, int32_t h)
{
    if (a == c)
        return h;
    const double e = double(b - c) / double(a - c);
    const double image = c + e * (double(h) - c);
    return ClampFrame(int64_t(image < 0 ? -std::floor(-image + 0.5) : std::floor(image + 0.5)));
}

// Stretches the keys gathered in stretchFrames about the fixed frame. With apply false the tables
// alone show the result; with apply true the channels' keys move. The gathered frames stay those
// of the press, so repeated previews do not add up rounding errors.
void TimelineWnd::ScaleSelectedKeys(int32_t grabbed, int32_t frame, int32_t fixed, bool apply)
{
    VornLayer* layer = CurrentLayer();
    if (!fDocument || !layer)
        return;
    if (fUndoPending) {
        fUndoPending = false;
        fDocument->PrepUndo(layer);
        fDocument->SetDirty();
    }
    // Images beyond the tables' end would be written out of bounds: grow first.
    int64_t furthest = 0;
    for (int32_t row = 0; row < fRowCount; row++) {
        for (int32_t h : fTables[row].stretchFrames)
            furthest = std::max<int64_t>(furthest, StretchedFrame(grabbed, frame, fixed, h));
    }
    if (furthest >= TableEnd())
        ReachFrame(furthest);
    for (int32_t row = 0; row < fRowCount; row++) {
        if (!IsRowShown(row))
            continue;
        RowTables& t = fTables[row];
        for (size_t column = 0; column < t.marks.size(); column++) {
            uint8_t& mark = t.marks[column];
            // Takes away the marks of the last preview, or the original ones the first time. After
            // the final pass no marks are put back here; the caller rebuilds the rows.
            if ((mark & KEY_MARK) && (mark & KEY_SELECTED)) {
                mark = 0;
                t.modes[column] = KEY_NO_MODE;
            }
        }
        if (!apply) {
            for (int32_t h : t.stretchFrames) {
                const int32_t image = StretchedFrame(grabbed, frame, fixed, h);
                if (!InTable(image))
                    continue;
                t.marks[Column(image)] = KEY_MARK | KEY_SELECTED;
                t.modes[Column(image)] = INTERP_SMOOTH;
            }
            continue;
        }
        const std::vector<int32_t>& frames = t.stretchFrames;
        for (AnimChannel* channel : RowChannels(row)) {
            if (!channel)
                continue;
            auto moveOne = [&](int32_t h) {
                const int32_t at = ChannelFrame(row, h);
                const int32_t id = KeyIndexAt(channel, at);
                if (id >= 0)
                    channel->SetKeyWhen(id, ChannelFrame(row, StretchedFrame(grabbed, frame, fixed, h)));
            };
            // All keys move to the side the grabbed one went, so that side goes first. With keys
            // at 2, 4 and 6, 2 fixed and 6 dragged to 10, 6 goes to 10 and then 4 to 6; in the
            // other order 4 would meet the old key at 6.
            if (frame >= grabbed) {
                for (auto it = frames.rbegin(); it != frames.rend(); ++it)
                    moveOne(*it);
            } else {
                for (int32_t h : frames)
                    moveOne(h);
            }
        }
    }
    // A preview leaves the channels as they were, so there is nothing to evaluate again.
    if (apply)
        Reevaluate();
    Redraw();
}
