/*
 * Holds the selected layer's keys in per-row tables with one column per frame, and keeps the
 * tables, scroll bars and shown frame in step with the document. SetDocument and the constructor
 * lead to RebuildRows, which moves the tables' first frame, clears the rows and fills them again
 * by adding channels' keys, repeating the row before or merging the earlier rows. IsRowShown then
 * judges a row by its switch and its count of marked columns. The rows and the audio wave share
 * one length and one first frame, so code that grows or shifts one of them must do so for the
 * rest. Channel frames become table frames by subtracting the layer's timing offset, except in
 * camera rows.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <strings.h>

#include "app_prefs.h"
#include "audiolayer.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "follow_flags.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "interface_fonts.h"
#include "main_layer.h"
#include "panel_ids.h"
#include "qv_app.h"
#include "qv_base_widget.h"
#include "qv_button.h"
#include "qv_docking_wnd.h"
#include "qv_font.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_scroll_bar.h"
#include "qv_sound_clip.h"
#include "qv_tab_view.h"
#include "qv_tool_tip.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "timeline_marks.h"
#include "timeline_wnd.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

TimelineDialogs gTimelineDialogs;
// Indexed by channel ID less CHANNEL_LAYER_T and shared by every timeline in the process. Before
// the first read all entries are false, which would hide the rows they govern.
bool gChannelSwitches[kChannelSwitchCount];

namespace {

// Set by the first timeline constructed, so that a later one keeps the switches as they stand in
// memory instead of reading the settings again.
bool gSwitchesRead = false;

// Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a bare
// floor(value + 0.5) would give -2.
int32_t Round(double value)
{
    return int32_t(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

void ReadChannelSwitches()
{
    // The defaults go in first, so a switch with no entry in the settings, or a run without gApp,
    // still ends up with a defined value.
    ResetChannelSwitches();
    if (!gApp)
        return;
    for (int32_t i = 0; i < kChannelSwitchCount; i++) {
        char key[32];
        std::snprintf(key, sizeof(key), "channel_on_%d", int(i));
        QV_String text;
        if (!gApp->fUserSettings.FindString(key, text))
            continue;
        // A stored "true" in any letter case or exactly "1" means on. Other text turns the switch
        // off, even one that is on by default.
        gChannelSwitches[i] = strcasecmp(text.CString(), "true") == 0 || text == "1";
    }
}

// The keys must be built just as ReadChannelSwitches builds them. They carry the index rather than
// a channel name, so renumbering the channel IDs would make saved settings apply to other
// channels.
void WriteChannelSwitches()
{
    if (!gApp)
        return;
    for (int32_t i = 0; i < kChannelSwitchCount; i++) {
        char key[32];
        std::snprintf(key, sizeof(key), "channel_on_%d", int(i));
        gApp->fUserSettings.AddBool(key, gChannelSwitches[i]);
    }
}

// Sound layers as the timeline treats them: audio layers and movies with sound.
bool HasSound(VornLayer* layer)
{
    // This test has to come before the cast below, which is unchecked and relies on an audio type
    // layer being an AudioLayer.
    if (!layer || !layer->IsAudioType())
        return false;
    auto* audio = static_cast<AudioLayer*>(layer);
    return audio->Sound() != nullptr;
}

} // namespace

// IDs outside the table count as on: the ID just below CHANNEL_LAYER_T gives index -1 and returns
// true without touching the array.
bool ChannelSwitchedOn(int32_t channelID)
{
    const int32_t index = channelID - CHANNEL_LAYER_T;
    return index < 0 || index >= kChannelSwitchCount || gChannelSwitches[index];
}

// The channels the timeline leaves out until they are switched on.
constexpr int32_t kChannelsOffByDefault[] = {
    CHANNEL_LAYER_ROT_Y,
    CHANNEL_LAYER_ROT_X,
    CHANNEL_LAYER_FLIP_H,
    CHANNEL_LAYER_FLIP_V,
    CHANNEL_LAYER_SH,
    CHANNEL_LAYER_BLUR,
    CHANNEL_LAYER_ALPHA,
    CHANNEL_LAYER_AO,
    CHANNEL_LAYER_SHADOW,
    CHANNEL_LAYER_SHADING,
    CHANNEL_LAYER_MB,
    CHANNEL_CURVE,
    CHANNEL_CURVE_SEL,
    CHANNEL_FILL,
    CHANNEL_FILL_SEL,
    CHANNEL_LINE,
    CHANNEL_LINE_SEL,
    CHANNEL_WIDTH,
    CHANNEL_WIDTH_SEL,
    CHANNEL_BONE_S,
    CHANNEL_BONE_S_SEL,
    CHANNEL_BONE_LOCK,
    CHANNEL_BONE_LOCK_SEL,
    CHANNEL_BONE_DYNAMICS,
    CHANNEL_BONE_DYNAMICS_SEL,
    CHANNEL_CAMERA_ROLL,
    CHANNEL_CAMERA_PANTILT,
};

// Turns everything on, then the listed channels off. The index is not checked here, so an ID added
// to the list must lie within kChannelSwitchCount of CHANNEL_LAYER_T.
void ResetChannelSwitches()
{
    for (bool& on : gChannelSwitches)
        on = true;
    for (int32_t channel : kChannelsOffByDefault)
        gChannelSwitches[channel - CHANNEL_LAYER_T] = false;
}

// Gives null when there is no main window, or when its timeline pointer is null or points to a
// panel of another class, so callers must test the result.
TimelineWnd* CurrentTimeline()
{
    if (!gVornWnd)
        return nullptr;
    return dynamic_cast<TimelineWnd*>(gVornWnd->fTimelineWnd);
}

void TimelineUpdateSelectedChannels()
{
    if (TimelineWnd* timeline = CurrentTimeline())
        timeline->UpdateSelectedChannels();
}

// The initial values matter before the body runs: BuildWidgets divides by fFrameWidth, and
// FirstVisibleFrame and UpdateScrollBars test the scroll bar pointers for null.
TimelineWnd::TimelineWnd(VornWnd* owner, VornDoc* document)
    : ShellPanel(PanelKind::Timeline, owner, Localize("/Windows/Timeline/Title=Timeline"), true, kToolWindow,
        "TimelineWnd", 32, 450, 287, 680)
    , fShownFrame(0)
    , fPreviousShownFrame(0)
    , fTabBar(nullptr)
    , fDeleteButton(nullptr)
    , fCopyButton(nullptr)
    , fPasteButton(nullptr)
    , fSettingsButton(nullptr)
    , fZoomOut(nullptr)
    , fZoomIn(nullptr)
    , fHScroll(nullptr)
    , fVScroll(nullptr)
    , fKeyMenu(nullptr)
    , fToolTip(nullptr)
    , fAudioButtons(nullptr)
    , fRestartAudio(nullptr)
    , fAudioLevel(nullptr)
    , fTrackLayer(nullptr)
    , fAudioButtonsAttached(false)
    , fFrameWidth(8)
    , fSequencerLines(0)
    , fViewMode(1)
    , fScrollOffset(0)
    , fFirstFrame(0)
    , fAudioWavePresent(false)
    , fTableLength(0)
    , fRowCount(0)
    , fColumnX(-1)
    , fScrub(false)
    , fTimingDrag(false)
    , fRubberBand(false)
    , fKeyMove(false)
    , fUndoPending(false)
    , fStretch(false)
    , fStretchGrabbed(0)
    , fStretchFixed(0)
    , fCycleDrag(false)
    , fCycleFrame(0)
    , fSeqDrag(false)
    , fSeqFirstMove(false)
    , fSeqLayer(nullptr)
    , fAnchorFrame(0)
    , fPressFrame(0)
    , fContextFrame(0)
    , fContextRow(-1)
    , fLastIconClick(0)
{
    const int32_t metric = ScaledMetric20();
    // With a metric of 20 this is 17.78, rounded to 18, and the top bar below comes to 22.
    fScrollBarSize = Round(metric * 0.889);
    fTopBarHeight = metric + 2;
    const int32_t ascent = gWidgetFont ? gWidgetFont->Ascent() : 11;
    // One and a half times the ascent in whole pixels: the fallback ascent of 11 gives 33 / 2 =
    // 16.
    fRulerHeight = 3 * ascent / 2;
    fHeaderHeight = ascent + 2;
    BuildWidgets();
    // A first stretch of columns to work with. The tables grow later, when a key, the shown frame
    // or the visible area reaches past their end.
    ResizeFrameTables(1024);
    ClearPlayRange();
    ClearOnionSkinFrames();
    if (!gSwitchesRead) {
        gSwitchesRead = true;
        ReadChannelSwitches();
    }
    RebuildRows(false);
    SetDocument(document);
}

TimelineWnd::~TimelineWnd()
{
    WriteChannelSwitches();
    // The button strip is a child only some of the time but is deleted here either way, so it
    // leaves the child list first; otherwise that list would still hold the deleted view.
    if (fAudioButtonsAttached)
        RemoveChild(fAudioButtons);
    delete fAudioButtons;
    delete fKeyMenu;
    ClearPlayRange();
    if (fToolTip) {
        fToolTip->Hide();
        delete fToolTip;
    }
}

// Lays out the top bar from left to right with a running x, then the zoom buttons from the right
// edge inwards, then the scroll bars. Positions derive from views already fitted, so each view
// must be sized before its neighbour is placed.
void TimelineWnd::BuildWidgets()
{
    const QV_Point size = Size();
    const int32_t w = size.x;
    const int32_t h = size.y;
    auto place = [this](QV_View* view, int32_t x, int32_t y) {
        view->MoveTo(x, y);
        AddChild(view);
    };
    auto fit = [](QV_View* view) {
        const QV_Point preferred = view->PreferredSize();
        // A view that reports no preferred size keeps the one it was constructed with.
        if (preferred.x > 0 && preferred.y > 0)
            view->ResizeTo(preferred.x, preferred.y);
    };

    fTabBar = new QV_TabBar();
    fTabBar->AddTab(Localize("/Windows/Timeline/Channels=Channels"));
    fTabBar->AddTab(Localize("/Windows/Timeline/Sequencer=Sequencer"));
    fit(fTabBar);
    place(fTabBar, 30, std::max(0, fTopBarHeight - fTabBar->Size().y));
    // Frame edges are inclusive, so the next free pixel is right + 1; the 32 after it is the gap
    // to the buttons.
    int32_t x = fTabBar->Frame().right + 1 + 32;
    // Each call advances x past the new button and a gap of 4, so the order of the calls is the
    // order on screen.
    auto button = [&](const char* label, int32_t message) {
        auto* b = new QV_ShortButton(label, message);
        fit(b);
        place(b, x, 1);
        x = b->Frame().right + 1 + 4;
        return b;
    };
    fDeleteButton = button(Localize("/Windows/Timeline/Delete=Delete"), CMD_CLEAR);
    fCopyButton = button(Localize("/Windows/Timeline/Copy=Copy"), CMD_COPY);
    fPasteButton = button(Localize("/Windows/Timeline/Paste=Paste"), CMD_PASTE);
    // Nothing else reaches the timeline settings, so the top bar offers them.
    fSettingsButton = button(Localize("/Windows/Timeline/Settings=Settings..."), CMD_TIMELINE_SETTINGS);
    // The last button already left a gap of 4, so adding 28 makes it 32.
    x += 32 - 4;

    // The strip is filled and positioned here but not added to the panel; fAudioButtonsAttached
    // stays false until it is.
    fAudioButtons = new QV_LayoutView(false, 4, 0, 0);
    fRestartAudio = new QV_ShortButton(
        Localize("/Windows/Timeline/RestartAudio=Restart Audio"), CMD_RESTART_AUDIO_TRACK);
    fAudioLevel = new QV_ShortButton(Localize("/Windows/Timeline/AudioLevel=Audio Level"), CMD_AUDIO_LEVEL);
    fTrackLayer = new QV_ShortButton(
        Localize("/Windows/Timeline/TrackLayerToVideo=Track Layer To Video..."), CMD_TRACK_LAYER_TO_VIDEO);
    fAudioButtons->AddChild(fRestartAudio);
    fAudioButtons->AddChild(fAudioLevel);
    fAudioButtons->AddChild(fTrackLayer);
    fit(fAudioButtons);
    fAudioButtons->MoveTo(x, 1);

    fZoomIn = new QV_Button(GetResourceImage("zoom_in"), Localize("/Windows/Timeline/ZoomIn=Zoom In"), false,
        CMD_TIMELINE_ZOOM_IN, FOLLOW_RIGHT | FOLLOW_TOP);
    fit(fZoomIn);
    // Zoom In goes first because Zoom Out is placed from its left edge. In a panel 680 wide with
    // buttons 20 wide, they start at 658 and 636.
    place(fZoomIn, w - 2 - fZoomIn->Size().x, 1);
    fZoomOut = new QV_Button(GetResourceImage("zoom_out"), Localize("/Windows/Timeline/ZoomOut=Zoom Out"),
        false, CMD_TIMELINE_ZOOM_OUT, FOLLOW_RIGHT | FOLLOW_TOP);
    fit(fZoomOut);
    place(fZoomOut, fZoomIn->Frame().left - 2 - fZoomOut->Size().x, 1);

    const int32_t s = fScrollBarSize;
    fHScroll = new QV_ScrollBar(false, std::max(16, w - 28 - s - 27), MSG_TIMELINE_HSCROLL,
        FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    // The lower bound of 16 keeps the bar's length positive however narrow the panel is.
    fHScroll->ResizeTo(std::max(16, w - 28 - s - 27), s);
    place(fHScroll, 28, h - s);
    fHScroll->fStep = 1;
    fVScroll = new QV_ScrollBar(true, std::max(16, h - fTopBarHeight), MSG_TIMELINE_VSCROLL,
        FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fVScroll->ResizeTo(s, std::max(16, h - fTopBarHeight - s));
    place(fVScroll, w - s, fTopBarHeight);
    fVScroll->fStep = 17;
    fVScroll->fPage = 51;
    int32_t first = 0;
    int32_t last = 0;
    fTableLength = 0;
    {
        const QV_Rect k = KeyAreaRect();
        last = (k.right - k.left + 1) / fFrameWidth - 1;
    }
    // A page is 12 frames short of the last visible one, so some frames stay in view after paging.
    // A panel 680 wide with an 18 pixel scroll bar has a key area of 634 pixels, or 79 columns of
    // 8; last is 78 and the page 66.
    fHScroll->fPage = std::max(1, last - first - 12);

    fKeyMenu = new QV_Menu(Localize("/Menus/Keyframe/Title=Keyframes"));
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/AddKeyframe=Add Keyframe"), 0, CMD_ADD_KEYFRAME);
    fKeyMenu->AddItem(nullptr, 0, 0);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/Smooth=Smooth"), 0, CMD_KEY_SMOOTH);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/Linear=Linear"), 0, CMD_KEY_LINEAR);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/EaseInOut=Ease In/Out"), 0, CMD_KEY_EASE_IN_OUT);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/EaseIn=Ease In"), 0, CMD_KEY_EASE_IN);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/EaseOut=Ease Out"), 0, CMD_KEY_EASE_OUT);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/Step=Step"), 0, CMD_KEY_STEP);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/Noisy=Noisy..."), 0, CMD_KEY_NOISY);
    fKeyMenu->AddItem(Localize("/Menus/Keyframe/Cycle=Cycle..."), 0, CMD_KEY_CYCLE);
    fKeyMenu->fTarget = this;
    fToolTip = new QV_ToolTip();
}

VornLayer* TimelineWnd::CurrentLayer() const
{
    return fDocument ? fDocument->GetSelectedLayer() : nullptr;
}

// Reads the channels from the layer afresh on each call. The list is empty without a layer or for
// a row outside the last rebuild's count.
ChannelList TimelineWnd::RowChannels(int32_t row) const
{
    ChannelList channels;
    VornLayer* layer = CurrentLayer();
    if (!layer || row < 0 || row >= fRowCount)
        return channels;
    layer->GetRowChannels(row, fDocument, channels);
    // The list is cut or padded with null to the count noted when the row was last read, so an
    // index below fSubChannels is valid, but callers must expect null. With a count of 3 and two
    // channels found, the third entry is null.
    channels.resize(size_t(std::max(fRows[row].fSubChannels, 0)), nullptr);
    return channels;
}

int32_t TimelineWnd::TimingOffset() const
{
    VornLayer* layer = CurrentLayer();
    return layer ? layer->TotalTimingOffset() : 0;
}

// Turns a table frame into a frame of the row's channels, the reverse of TableFrame. With a timing
// offset of 10, table frame 5 is channel frame 15. Rows from CHANNEL_CAMERA_TRACK up are not
// shifted, and a row out of range is treated as a shifted one.
int32_t TimelineWnd::ChannelFrame(int32_t row, int32_t frame) const
{
    if (row >= 0 && row < kMaxRows && fRows[row].fID >= CHANNEL_CAMERA_TRACK)
        return frame;
    // The sum is made in 64 bits, so a frame near the int32_t limits is clamped rather than
    // overflowing.
    return ClampFrame(int64_t(frame) + TimingOffset());
}

int32_t TimelineWnd::TableFrame(int32_t row, int32_t channelFrame) const
{
    if (row >= 0 && row < kMaxRows && fRows[row].fID >= CHANNEL_CAMERA_TRACK)
        return channelFrame;
    return ClampFrame(int64_t(channelFrame) - TimingOffset());
}

void TimelineWnd::PostUp(int32_t what)
{
    if (!fMainWindow)
        return;
    // The message lives on the stack, which suffices because HandleMessage is called directly and
    // not through a queue.
    QV_Message message(what);
    fMainWindow->HandleMessage(&message);
}

// Drops what refers to the former document, such as the sequencer layer and drags in progress,
// before showing the new one. With null the row count is left as it was, but CurrentLayer is then
// null, so RowChannels returns an empty list and IsRowShown false.
void TimelineWnd::SetDocument(VornDoc* document)
{
    fDocument = document;
    fShownFrame = 0;
    fAudioWavePresent = false;
    fSeqLayer = nullptr;
    fScrub = fTimingDrag = fRubberBand = fKeyMove = fStretch = fCycleDrag = fSeqDrag = false;
    if (!document) {
        ClearPlayRange();
        ClearOnionSkinFrames();
        Enable(false);
        for (int32_t i = 0; i < fChildCount; i++)
            fChildren[i]->Enable(false);
    } else {
        Enable(true);
        for (int32_t i = 0; i < fChildCount; i++)
            fChildren[i]->Enable(true);
        fShownFrame = document->CurFrame();
        RebuildRows(false);
        // SetFrame returns early when the frame is the one already shown. A value the document is
        // unlikely to be at makes it scroll and draw for the new document.
        fShownFrame = -123;
        SetFrame(document->CurFrame(), false);
        fShownFrame = document->CurFrame();
    }
    Redraw();
}

// Empties a row for refilling; keepSelection spares only the selected and copied bits. KEY_MARK
// goes in both cases, which is why the count restarts at 0. Extents are left alone, since they are
// read only under a cycle or pose mark.
void TimelineWnd::ClearRowTables(int32_t row, bool keepSelection)
{
    RowTables& t = fTables[row];
    const uint8_t keep = keepSelection ? uint8_t(KEY_SELECTED | KEY_COPIED) : uint8_t(0);
    for (uint8_t& mark : t.marks)
        mark &= keep;
    std::fill(t.modes.begin(), t.modes.end(), KEY_NO_MODE);
    t.keyCount = 0;
}

// Refills the tables from the document. With keepSelection the selected and copied bits stay on
// their frames and the floating window's title is left alone. The steps depend on their order:
// first frame, clearing, marking, audio wave, scroll bars.
void TimelineWnd::RebuildRows(bool keepSelection)
{
    if (!fDocument)
        return;
    VornLayer* layer = CurrentLayer();
    if (fRestartAudio) {
        const bool sound = layer && layer->IsAudioType();
        fRestartAudio->Enable(sound && layer->LayerType() == LT_AUDIO);
        fAudioLevel->Enable(sound);
        bool movieSibling = false;
        if (layer) {
            GroupLayer* parent = layer->Parent();
            // The siblings are the layers of the same group, or the document's top level layers
            // when the layer has no parent.
            const int32_t count = parent ? parent->CountLayers() : fDocument->CountLayers();
            for (int32_t i = 0; i < count && !movieSibling; i++) {
                VornLayer* other = parent ? parent->Layer(i) : fDocument->Layer(i);
                if (other && other != layer && other->LayerType() == LT_IMAGE) {
                    auto* image = static_cast<ImageLayer*>(other);
                    movieSibling = image->IsMovieLayer() && !image->OpeningMovie() && image->MovieDuration() > 0;
                }
            }
        }
        fTrackLayer->Enable(movieSibling);
    }
    if (!keepSelection && fFloatWindow && layer) {
        QV_String title = Localize("/Windows/Timeline/Title=Timeline");
        if (!layer->Name().IsEmpty()) {
            title.Append(" : ");
            title.Append(layer->Name().CString());
        }
        fFloatWindow->SetTitle(title.CString());
    }
    fRowCount = 0;
    // This comes before clearing because it moves the surviving selection bits along with their
    // frames, and before marking because it decides which column a frame has.
    MoveTableStart(fDocument->EarliestFrame());
    for (int32_t row = 0; row < kMaxRows; row++)
        ClearRowTables(row, keepSelection);
    if (layer)
        fRowCount = std::min(layer->CountChannels(), kMaxRows);
    // The keys' signature comes from the same walk of the rows.
    const InterpSetting defaults = DefaultInterpSetting();
    // Unlike fRowCount this is not capped at kMaxRows, so the test for the last row below still
    // refers to the layer's real last row.
    const int32_t count = layer ? layer->CountChannels() : 0;
    // The walk gives All Channels as every earlier row's channels one after the other, without
    // copying them again here: only a count that differs would mean it lists others. Without a
    // timing offset every row lies at the same offset and the merge always serves, so the walk
    // need not list them at all.
    const bool listAll = TimingOffset() != 0;
    // Counts the channels handed out by earlier rows, to be compared with those of All Channels.
    size_t earlier = 0;
    fKeySignature = WalkRowsSigned(
        [&](int32_t row, const ChannelInfo& info, const ChannelList& channels,
            bool sameAsRowBefore, const ChannelList& unlike) {
            fRows[row] = info;
            // If the merge declines, control goes on to add the channels themselves. With a timing
            // offset of 5, for instance, this row lies at -5 and the merge returns false; listAll
            // is then true, so the walk has listed the channels.
            if (row == count - 1 && info.fID == CHANNEL_LAYER_ALL && (!listAll || channels.size() == earlier)
                && MergeEarlierRows(row))
                return;
            earlier += channels.size();
            // The same channels are not enough for repeating a row: a camera row is not shifted by
            // the timing offset, so equal keys could belong in other columns.
            if (sameAsRowBefore && row > 0 && row < kMaxRows && RowOffset(row) == RowOffset(row - 1)) {
                RepeatRowBefore(row);
                return;
            }
            // A channel keyed as the one before it changes nothing in the row: with every point of
            // a large mesh selected, nearly all hold the same lone key at frame 0.
            for (AnimChannel* channel : unlike)
                AddChannelKeys(row, channel, defaults);
        },
        listAll);
    // This runs after the walk because marking may have lengthened the tables, and the wave is
    // computed up to their end.
    ComputeAudioWave();
    UpdateScrollBars();
}

// Adds one channel's keys to what the row already holds, so the row must be cleared before its
// first channel. A null channel or a row out of range is ignored.
void TimelineWnd::AddChannelKeys(int32_t row, AnimChannel* channel, const InterpSetting& defaults)
{
    if (!channel || row < 0 || row >= kMaxRows)
        return;
    const int64_t offset = RowOffset(row);
    const int64_t end = offset + channel->Duration();
    // The tables grow before any column is looked up. An offset of -5 and a duration of 30 give an
    // end of 25, which must itself lie in the table.
    if (TableEnd() <= end)
        ReachFrame(end);
    RowTables& t = fTables[row];
    const int32_t n = channel->CountKeys();
    // IsRowShown needs a count above 1. With a table starting at 0 and an offset of -5, keys at 0
    // and 3 land on -5 and -2 and leave no marks, yet the count of 2 keeps the row shown.
    if (n > 1 && offset < 0 && t.keyCount < 2)
        t.keyCount = 2;
    for (int32_t k = 0; k < n; k++) {
        const int64_t f64 = int64_t(channel->GetKeyWhen(k)) + offset;
        // Frames the tables could not grow to, or before the document's earliest, stay unmarked.
        if (!InTable(f64))
            continue;
        const size_t f = Column(f64);
        // Counts marked columns, not keys: ten channels keyed on one frame add 1.
        if (!(t.marks[f] & KEY_MARK))
            t.keyCount++;
        t.marks[f] |= KEY_MARK;
        // Starting from the defaults for each key keeps one key's values from carrying over to the
        // next.
        InterpSetting setting = defaults;
        channel->GetKeyInterpByID(k, setting);
        // The mode is kept in one byte; clamping turns 300 into 254 where a plain cast would wrap
        // it to 44.
        const auto mode = uint8_t(std::clamp(setting.interpMode, 0, 254));
        if (t.modes[f] == KEY_NO_MODE)
            t.modes[f] = mode;
        else if (t.modes[f] != mode)
            t.modes[f] = INTERP_SMOOTH;
        if (setting.interpMode == INTERP_CYCLE) {
            t.marks[f] |= KEY_CYCLE;
            // One field holds two kinds of extent. A val2 that rounds to 5 is stored as -10005.
            // With a negative val2 the extent is a frame: a key at 20 whose val1 rounds to 8 gives
            // 12.
            if (setting.val2 >= 0)
                t.extents[f] = ClampFrame(-int64_t(RoundParam(setting.val2)) - 10000);
            else
                t.extents[f] = ClampFrame(f64 - RoundParam(setting.val1));
        } else if (setting.interpMode == INTERP_POSE) {
            t.marks[f] |= KEY_REFERENCE;
            AnimChannel* action = channel->PoseAction(setting);
            // The extent is the last frame the action covers: a key at 20 with an action of 12
            // frames gives 31. Without an action it is the key's own frame.
            t.extents[f] = action ? ClampFrame(f64 + action->Duration() - 1) : int32_t(f64);
        }
    }
}

// The amount to add to a channel frame to get its table frame: a timing offset of 10 gives -10, so
// channel frame 15 goes to 5. Unlike TableFrame it neither clamps nor checks the row, which must
// be valid.
int64_t TimelineWnd::RowOffset(int32_t row) const
{
    return fRows[row].fID >= CHANNEL_CAMERA_TRACK ? 0 : -int64_t(TimingOffset());
}

// Builds a row from the tables of the rows above it instead of reading their channels again. Those
// rows must already be filled and this one cleared. On false nothing has been changed, so the
// caller can add the channels instead.
bool TimelineWnd::MergeEarlierRows(int32_t row)
{
    // A channel shifted to before the first frame counts as two keys even where none of its
    // marks stays: a count no merge of marks reproduces, so those rows add their channels again.
    const int64_t offset = RowOffset(row);
    if (offset < 0)
        return false;
    for (int32_t r = 0; r < row; r++) {
        if (RowOffset(r) != offset)
            return false;
    }
    RowTables& all = fTables[row];
    const auto length = size_t(fTableLength);
    for (int32_t r = 0; r < row; r++) {
        const RowTables& t = fTables[r];
        for (size_t f = 0; f < length; f++) {
            const uint8_t mark = t.marks[f];
            if (!(mark & KEY_MARK))
                continue;
            if (!(all.marks[f] & KEY_MARK))
                all.keyCount++;
            // Only the key bits are taken over; this row's own selected and copied bits stay, and
            // those of the earlier rows do not spread into it.
            all.marks[f] |= mark & uint8_t(KEY_MARK | KEY_CYCLE | KEY_REFERENCE);
            // Keys of one mode keep it; keys of several show as smooth, in whatever order met.
            if (all.modes[f] == KEY_NO_MODE)
                all.modes[f] = t.modes[f];
            else if (all.modes[f] != t.modes[f])
                all.modes[f] = INTERP_SMOOTH;
            // The last cycle or pose key met writes the extent, as it would channel by channel.
            if (mark & (KEY_CYCLE | KEY_REFERENCE))
                all.extents[f] = t.extents[f];
        }
    }
    return true;
}

// Copies the keys of the row before, which must be filled already, so row must be at least 1. Both
// rows must lie at the same offset, as the copy goes column by column.
void TimelineWnd::RepeatRowBefore(int32_t row)
{
    const RowTables& before = fTables[row - 1];
    RowTables& t = fTables[row];
    constexpr auto kKeyBits = uint8_t(KEY_MARK | KEY_CYCLE | KEY_REFERENCE);
    const auto length = size_t(fTableLength);
    for (size_t f = 0; f < length; f++) {
        const uint8_t mark = before.marks[f];
        // Replaces the key bits and leaves this row's selected and copied bits as they are.
        t.marks[f] = uint8_t((t.marks[f] & ~kKeyBits) | (mark & kKeyBits));
        t.modes[f] = before.modes[f];
        // Extents mean something only under a cycle or pose mark; elsewhere they stay as they were.
        if (mark & (KEY_CYCLE | KEY_REFERENCE))
            t.extents[f] = before.extents[f];
    }
    // Copied rather than recounted, since AddChannelKeys may have raised it to 2 without that many
    // marks in the table.
    t.keyCount = before.keyCount;
}

// Only lengthens the tables. The request is first cut to kMaxTableLength, so true does not promise
// that the frame asked for now has a column; callers still test InTable.
bool TimelineWnd::ResizeFrameTables(int64_t length)
{
    length = std::min(length, kMaxTableLength);
    if (length <= fTableLength)
        return length <= fTableLength && length > 0;
    const auto n = size_t(length);
    try {
        for (RowTables& t : fTables) {
            t.marks.resize(n, 0);
            t.extents.resize(n, 0);
            t.modes.resize(n, KEY_NO_MODE);
        }
        fAudioWave.resize(n, 0.0f);
    } catch (const std::bad_alloc&) {
        // The tables keep their old length; what lies beyond it stays unmarked.
        for (RowTables& t : fTables) {
            t.marks.resize(size_t(fTableLength));
            t.extents.resize(size_t(fTableLength));
            t.modes.resize(size_t(fTableLength));
        }
        fAudioWave.resize(size_t(fTableLength));
        return false;
    }
    // Set only once every vector has grown. Until then it holds the old length, to which the
    // handler above cuts back the vectors that had already grown.
    fTableLength = int32_t(length);
    UpdateScrollBars();
    return true;
}

// Changes which frame column 0 stands for while marks stay on their frames. Moving the start from
// 0 to -20 inserts 20 columns, so frame 0 goes from column 0 to column 20; moving it back removes
// them.
void TimelineWnd::MoveTableStart(int32_t frame)
{
    if (frame == fTableOrigin)
        return;
    // Read before the start changes, because the scroll bar's value is counted from fTableOrigin.
    const int32_t firstShown = FirstVisibleFrame();
    const int64_t shift = int64_t(fTableOrigin) - frame;
    // Clears the rows and the wave together, so their sizes agree with a length of 0. Selected and
    // copied bits are lost with them.
    auto empty = [this] {
        for (RowTables& t : fTables) {
            t.marks.clear();
            t.extents.clear();
            t.modes.clear();
        }
        fAudioWave.clear();
        fTableLength = 0;
    };
    if (shift > 0 && int64_t(fTableLength) + shift > kMaxTableLength) {
        // Tables that cannot take the columns before their first start over empty, and grow
        // again from the new first frame as the rows are marked.
        empty();
    } else if (shift > 0 && fTableLength > 0) {
        const auto n = size_t(shift);
        try {
            for (RowTables& t : fTables) {
                t.marks.insert(t.marks.begin(), n, 0);
                t.extents.insert(t.extents.begin(), n, 0);
                t.modes.insert(t.modes.begin(), n, KEY_NO_MODE);
            }
            fAudioWave.insert(fAudioWave.begin(), n, 0.0f);
            fTableLength += int32_t(shift);
        } catch (const std::bad_alloc&) {
            // The failure may come after some rows were shifted and others not, so none of them
            // can be kept.
            empty();
        }
    } else if (shift < 0) {
        // Limited to the columns there are: moving the start on by 50 with 30 columns removes 30
        // and leaves the tables empty.
        const auto n = size_t(std::min<int64_t>(-shift, fTableLength));
        for (RowTables& t : fTables) {
            t.marks.erase(t.marks.begin(), t.marks.begin() + ptrdiff_t(n));
            t.extents.erase(t.extents.begin(), t.extents.begin() + ptrdiff_t(n));
            t.modes.erase(t.modes.begin(), t.modes.begin() + ptrdiff_t(n));
        }
        fAudioWave.erase(fAudioWave.begin(), fAudioWave.begin() + ptrdiff_t(n));
        fTableLength -= int32_t(n);
    }
    fTableOrigin = frame;
    // The view stays on the same frame unless that now lies before the start. With frame 10
    // leftmost, moving the start from -20 to 0 changes the scroll value from 30 to 10.
    fFirstFrame = std::max(frame, firstShown);
    if (fHScroll) {
        UpdateScrollBars();
        const int32_t value = fFirstFrame - frame;
        // UpdateScrollBars sets the range from the table length, which may be shorter than the
        // position to be kept, so the range is widened before the value is set.
        if (value > fHScroll->fMax)
            fHScroll->SetRange(value);
        fHScroll->SetValue(value);
    }
}

// Edges are inclusive, so the width is right - left + 1. The key area has the same left and right
// edges and begins on the pixel row below the ruler, which keeps their columns aligned.
QV_Rect TimelineWnd::RulerRect() const
{
    const QV_Point size = Size();
    return QV_Rect { 28, fTopBarHeight, size.x - 1 - fScrollBarSize, fTopBarHeight + fRulerHeight - 1 };
}

QV_Rect TimelineWnd::KeyAreaRect() const
{
    const QV_Point size = Size();
    return QV_Rect { 28, fTopBarHeight + fRulerHeight, size.x - 1 - fScrollBarSize, size.y - 1 - fScrollBarSize };
}

int32_t TimelineWnd::IconColumnTop() const
{
    return fTopBarHeight + fRulerHeight + fHeaderHeight;
}

// The scroll bar holds a column, not a frame, so the tables' first frame is added. fFirstFrame
// serves only while there is no bar.
int32_t TimelineWnd::FirstVisibleFrame() const
{
    return fHScroll ? fTableOrigin + fHScroll->fValue : fFirstFrame;
}

// The first visible frame starts one column in: with columns of 8 it is at 28 + 8 = 36, and two
// frames on at 52. Far frames are clamped to 2^28 either way, so the result fits an int32_t with
// room for further sums.
int32_t TimelineWnd::FrameX(int64_t frame, int32_t first) const
{
    constexpr int64_t kFar = int64_t(1) << 28;
    return int32_t(std::clamp<int64_t>(28 + (frame - first + 1) * fFrameWidth, -kFar, kFar));
}

// Also grows the tables to cover the last visible frame, so it is no mere query. That frame may
// still have no column when the tables cannot grow further.
void TimelineWnd::VisibleFrames(int32_t& first, int32_t& last)
{
    const QV_Rect k = KeyAreaRect();
    first = FirstVisibleFrame();
    last = first + (k.right - k.left + 1) / fFrameWidth - 1;
    if (last >= TableEnd())
        ReachFrame(last);
}

void TimelineWnd::ScrollToFrame(int32_t frame, bool page)
{
    if (frame < fTableOrigin)
        frame = fDocument ? fDocument->CurFrame() : 0;
    int32_t first = 0;
    int32_t last = 0;
    VisibleFrames(first, last);
    // Frames well inside the view cause no scrolling. With 0 to 78 visible, going to 77 moves the
    // first frame to 1, just enough to keep two frames after it; with page it moves to 75, so
    // playing can run on across a fresh view.
    int32_t target = first;
    if (frame < first)
        target = frame;
    else if (frame < last - 2)
        return;
    else
        target = page ? frame - 2 : first + (frame + 2 - last);
    target = std::max(fTableOrigin, target);
    fFirstFrame = target;
    if (fHScroll) {
        const int32_t value = target - fTableOrigin;
        if (value > fHScroll->fMax)
            fHScroll->SetRange(value);
        fHScroll->SetValue(value);
    }
}

void TimelineWnd::UpdateScrollBars()
{
    if (!fHScroll || !fVScroll)
        return;
    const QV_Rect k = KeyAreaRect();
    const int32_t visible = (k.right - k.left + 1) / std::max(1, fFrameWidth) - 1;
    // A table of 1024 columns with 78 visible scrolls up to 946.
    fHScroll->SetRange(std::max(0, fTableLength - visible));
    int32_t range = 0;
    if (fViewMode == 3) {
        const int32_t needed = (fSequencerLines + 1) * kSequencerLine;
        const int32_t height = k.bottom - k.top;
        range = needed > height ? needed - height : 0;
    } else if (fRowCount > 0) {
        // The height comes from the layer's full row count, not from the rows IsRowShown lets
        // through. For 14 rows it is 14 + 2 + 1 = 17 lines.
        int32_t lines = fRowCount + 2;
        if (fRowCount > 12)
            lines++;
        const int32_t needed = lines * kRowHeight + fTopBarHeight + fRulerHeight + fHeaderHeight + fScrollBarSize - Size().y;
        range = std::max(0, needed);
    }
    fVScroll->Enable(range > 0 && fDocument);
    fVScroll->SetRange(range);
    // When the range shrinks, the offset is pulled back to it, so the view does not stay scrolled
    // past the end.
    if (fScrollOffset > range) {
        fScrollOffset = range;
        fVScroll->SetValue(range);
    }
}

// Passes the row through tests in order: its switch, the single channel preference, the audio
// rows, which show whatever their keys, and last the number of marked columns. The tables must be
// filled, as that count comes from them.
bool TimelineWnd::IsRowShown(int32_t row)
{
    VornLayer* layer = CurrentLayer();
    if (!layer || row < 0 || row >= fRowCount)
        return false;
    const ChannelInfo& info = fRows[row];
    if (!ChannelSwitchedOn(info.fID))
        return false;
    if (gPrefs.masterAnimChannel)
        return info.fID == CHANNEL_LAYER_ALL;
    if (info.fID == CHANNEL_LAYER_ALL || info.fSubChannels <= 0)
        return false;
    if (info.fID == CHANNEL_AUDIO_LEVEL)
        return HasSound(layer);
    if (info.fID == CHANNEL_AUDIO_JUMP)
        return layer->LayerType() == LT_AUDIO;
    const int32_t count = fTables[row].keyCount;
    if (count > 1)
        return true;
    if (count == 0)
        return false;
    // A lone key shows its row only if it is a noisy one at channel frame 0 and that is also table
    // frame 0. A shifted row with a lone key therefore stays hidden. A key elsewhere leaves this
    // column at KEY_NO_MODE.
    const int32_t frame0 = TableFrame(row, 0);
    if (frame0 != 0 || !InTable(frame0))
        return false;
    return fTables[row].modes[Column(frame0)] == INTERP_NOISY;
}

void TimelineWnd::SetFrame(int32_t frame, bool playing)
{
    // Updated even when the call returns early, so a repeated call for the same frame leaves both
    // fields equal.
    fPreviousShownFrame = fShownFrame;
    if (!fDocument || frame == fShownFrame)
        return;
    if (frame >= TableEnd())
        ReachFrame(frame);
    // Set before the document is told, so that a call back into SetFrame for the same frame
    // returns at once.
    fShownFrame = frame;
    if (fDocument->CurFrame() != frame)
        fDocument->SetCurFrame(frame);
    const int32_t before = FirstVisibleFrame();
    ScrollToFrame(fDocument->CurFrame(), playing);
    const int32_t after = FirstVisibleFrame();
    const bool scrolled = after != before;
    DrawTimeline(playing && !(scrolled && after > before));
    if (playing && frame > fPreviousShownFrame && !scrolled && OwnerLayer()) {
        const QV_Rect r = RulerRect();
        const QV_Rect k = KeyAreaRect();
        // While playing forward without scrolling, only the strip the marker passed over is
        // invalidated. From frame 10 to 11 with frame 0 leftmost and columns of 8, it runs from x
        // 108 to 132.
        int32_t x0 = r.left + (fPreviousShownFrame - after) * fFrameWidth;
        int32_t x1 = r.left + (frame - after + 2) * fFrameWidth;
        if (fFrameWidth < 3) {
            x0 -= 3;
            x1 += 3;
        }
        Invalidate(x0, r.bottom - 4, x1, k.bottom);
        return;
    }
    Refresh();
}

// Marks the current frame directly in the tables without reading the channels. It also marks the
// All Channels row and the paired row, so these agree until the next rebuild.
void TimelineWnd::SelectChannelKey(int32_t channelID)
{
    if (!fDocument)
        return;
    ClearSelection();
    const int32_t f = fDocument->CurFrame();
    if (f >= TableEnd())
        ReachFrame(f);
    auto mark = [this, f](int32_t id) {
        if (!InTable(f))
            return;
        for (int32_t row = 0; row < fRowCount; row++) {
            if (fRows[row].fID != id && fRows[row].fID != CHANNEL_LAYER_ALL)
                continue;
            uint8_t& m = fTables[row].marks[Column(f)];
            // All Channels is visited once for each ID of a pair; this test keeps its column from
            // being counted twice.
            if (!(m & KEY_MARK))
                fTables[row].keyCount++;
            m |= KEY_MARK;
        }
    };
    mark(channelID);
    static const int32_t kPairs[][2]
        = { { CHANNEL_POINT, CHANNEL_POINT_SEL }, { CHANNEL_CURVE, CHANNEL_CURVE_SEL },
              { CHANNEL_FILL, CHANNEL_FILL_SEL }, { CHANNEL_LINE, CHANNEL_LINE_SEL },
              { CHANNEL_BONE, CHANNEL_BONE_SEL }, { CHANNEL_BONE_T, CHANNEL_BONE_T_SEL },
              { CHANNEL_BONE_S, CHANNEL_BONE_S_SEL }, { CHANNEL_BONE_LOCK, CHANNEL_BONE_LOCK_SEL } };
    // Either ID of a pair brings in the other, so it does not matter which of the two was passed.
    for (const auto& pair : kPairs) {
        if (channelID == pair[0])
            mark(pair[1]);
        else if (channelID == pair[1])
            mark(pair[0]);
    }
    Redraw();
}

// Refreshes only the rows flagged fSelectionOnly, sparing the other rows a rebuild. Their selected
// and copied bits are dropped too, since their channels may now be different ones.
void TimelineWnd::UpdateSelectedChannels()
{
    SettleRows();
    for (int32_t row = 0; row < kMaxRows; row++) {
        if (fRows[row].fSelectionOnly)
            ClearRowTables(row, false);
    }
    if (VornLayer* layer = CurrentLayer()) {
        ChannelList channels;
        const InterpSetting defaults = DefaultInterpSetting();
        for (int32_t row = 0; row < fRowCount; row++) {
            if (!fRows[row].fSelectionOnly)
                continue;
            fRows[row].Reset();
            layer->GetRowInfoAndChannels(row, fDocument, fRows[row], channels);
            for (AnimChannel* channel : channels)
                AddChannelKeys(row, channel, defaults);
        }
    }
    Redraw();
}

// Fills one loudness value per column for the current layer if it has sound, and otherwise for the
// audio layers the document collects. The amounts of several layers are added up, then scaled
// together.
void TimelineWnd::ComputeAudioWave()
{
    if (!fDocument)
        return;
    std::fill(fAudioWave.begin(), fAudioWave.end(), 0.0f);
    fAudioWavePresent = false;
    QV_ArrayList sources;
    VornLayer* current = CurrentLayer();
    if (HasSound(current))
        sources.Append(current);
    else
        fDocument->CollectAudioLayers(sources, nullptr);
    const float fps = fDocument->Fps() > 0 ? fDocument->Fps() : 24.0f;
    for (int32_t i = 0; i < sources.fCount; i++) {
        auto* layer = static_cast<VornLayer*>(sources.fItems[i]);
        if (!HasSound(layer))
            continue;
        auto* audio = static_cast<AudioLayer*>(layer);
        QV_SoundClip* sound = audio->Sound();
        if (!sound || !layer->fVisible || layer->IsRenderOnly() || audio->IsSilent())
            continue;
        const float duration = sound->Duration();
        // Written as a negation so that a NaN duration is skipped as well.
        if (!(duration > 0))
            continue;
        fAudioWavePresent = true;
        const float rate = ShownPlaybackRate(audio);
        const int32_t offset = layer->TotalTimingOffset();
        AnimChannel* jump = nullptr;
        for (int32_t row = 0; row < layer->CountChannels() && !jump; row++) {
            ChannelInfo info;
            layer->GetChannelInfo(row, info);
            if (info.fID == CHANNEL_AUDIO_JUMP)
                jump = layer->GetChannel(row, 0, fDocument);
        }
        int64_t lastFrame = int64_t(offset) + int64_t(duration * fps);
        // Jump keys can start the sound again, so the end becomes the last key's frame plus one
        // full length. A cycling last key has no such end, and the table's end is used instead.
        if (jump && jump->CountKeys() > 0) {
            const int32_t lastKey = jump->CountKeys() - 1;
            if (jump->GetKeyInterpModeByID(lastKey) == INTERP_CYCLE)
                lastFrame = TableEnd() + offset;
            else
                lastFrame = int64_t(offset) + jump->GetKeyWhen(lastKey) + int64_t(duration * fps);
        }
        // j is the table frame, starting where the layer's frame 0 lies; c runs beside it on the
        // scale lastFrame uses. With an offset of 10 and 48 frames of sound, c goes from 10 to 58
        // while j goes from -10 to 38.
        int64_t j = -int64_t(offset);
        int64_t c = offset;
        for (; j < TableEnd() - 1 && c <= lastFrame; j++, c++) {
            if (!InTable(j))
                continue;
            const float t = rate * audio->AudioTimeAt(int32_t(j), 1.0f / fps);
            if (!(t >= 0 && t < duration))
                continue;
            const float level = audio->GetAudioLevel(ClampFrame(c));
            if (level > 0)
                fAudioWave[Column(j)] += audio->GetRMSAmplitude(t, rate / fps) * level;
        }
    }
    if (!fAudioWavePresent)
        return;
    const float largest = fAudioWave.empty() ? 0.0f : *std::max_element(fAudioWave.begin(), fAudioWave.end());
    if (largest > 0) {
        // Leaves headroom above the loudest column: a peak of 2.0 is scaled by 1 / 2.2 to about
        // 0.91.
        const float scale = 1.0f / (1.1f * largest);
        for (float& value : fAudioWave)
            value *= scale;
    }
}

// Covers the unused rows too, and leaves key marks and copied bits in place, so the key counts
// stay right.
void TimelineWnd::ClearSelection()
{
    for (RowTables& t : fTables) {
        for (uint8_t& mark : t.marks)
            mark &= uint8_t(~KEY_SELECTED);
    }
}
