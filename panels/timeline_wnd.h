#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "channel_list.h"
#include "channelinfo.h"
#include "interpsetting.h"
#include "shell_panel.h"
#include "vorndoc.h"

class AnimChannel;
class QV_Button;
class QV_Graphics;
class QV_LayoutView;
class QV_Menu;
class QV_ScrollBar;
class QV_ShortButton;
class QV_TabBar;
class QV_ToolTip;
class VornLayer;
struct QV_PixelBuffer;

// Bits of a row's key marks.
constexpr uint8_t KEY_MARK = 0x01;
constexpr uint8_t KEY_SELECTED = 0x02;
constexpr uint8_t KEY_COPIED = 0x04;
constexpr uint8_t KEY_CYCLE = 0x08;
constexpr uint8_t KEY_REFERENCE = 0x10;
constexpr uint8_t KEY_NO_MODE = 255;

// The dialogs the timeline runs: dialogs/ comes after panels/ and fills these in. A null
// entry answers "cancelled". Each returns true on OK.
struct TimelineDialogs {
    // Amplitude and the shown scale (the reciprocal of the stored parameter) in and out.
    bool (*noise)(QV_Wnd* owner, float* amplitude, float* scale) = nullptr;
    // Relative frame count and absolute frame in and out; the one not chosen comes back -1.
    bool (*cycle)(QV_Wnd* owner, int32_t* relative, int32_t* absolute) = nullptr;
    // Default interpolation and channel switches of the current layer's channels.
    bool (*settings)(QV_Wnd* owner, VornDoc* document) = nullptr;
};
extern TimelineDialogs gTimelineDialogs;

// The channel switches ("channel_on_" + index in the user settings), index = channel id -
// 10000, edited in the timeline's Settings dialog. A row shows only while its switch is on
// (ids without a switch always are), and then by its keys.
constexpr int32_t kChannelSwitchCount = 64;
extern bool gChannelSwitches[kChannelSwitchCount];
void ResetChannelSwitches();
bool ChannelSwitchedOn(int32_t channelID);

// The ruler's numbering: every nth frame carries its number (6 at frame width 8 ... 48 at 1).
int32_t RulerLabelStep(int32_t frameWidth);
// The header label of the second boundary at frame: "hh:mm:ss:00" with SMPTE, else seconds.
QV_String SecondsLabel(int32_t frame, float fps, bool smpte);
// Whether two channels show the same keys (those of the action each may be editing): frames
// and interpolation settings. A pose key plays an action of its own channel, so keys with one
// are never the same as another's.
bool SameKeys(const AnimChannel& a, const AnimChannel& b);

// The image of frame h when a stretch takes the grabbed end a to b around the fixed end c.
int32_t StretchedFrame(int32_t a, int32_t b, int32_t c, int32_t h);

// The timeline panel: for the current layer one row per channel-table row, with a mark at
// every frame where the row's channels hold a key; a ruler of frames above; or the sequencer,
// one line per visible layer.
class TimelineWnd : public ShellPanel {
public:
    static constexpr int32_t kMaxRows = 64;
    static constexpr int32_t kRowHeight = 17;
    static constexpr int32_t kSequencerLine = 32;
    // Frames beyond this are never marked: the tables are 64 rows of it, and a key far out (a
    // document may hold any frame) must not ask for gigabytes.
    static constexpr int64_t kMaxTableLength = 1 << 17;

    struct RowTables {
        std::vector<uint8_t> marks;
        std::vector<int32_t> extents;
        std::vector<uint8_t> modes;
        int32_t keyCount = 0;
        std::vector<int32_t> stretchFrames;
    };

    TimelineWnd(VornWnd* owner, VornDoc* document);
    ~TimelineWnd() override;

    void SetDocument(VornDoc* document) override;
    void HandleMessage(QV_Message* message) override;
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void KeyDown(int32_t key, int32_t modifiers) override;

    // Rows and tables (timeline_rows.cpp).
    void SetFrame(int32_t frame, bool playing) override;
    void SelectChannelKey(int32_t channelID);
    void UpdateSelectedChannels() override;
    void RebuildRows(bool keepSelection);
    // Rebuilds and redraws the rows when the current layer's keys differ from those they show;
    // while panel updates are held, once they are let go.
    void FollowKeys() override;
    // What the rows still have to do for the changes told while panel updates were held, the
    // stronger covering the weaker: check the keys, rebuild keeping the key selection, rebuild
    // dropping it.
    enum class RowsDue : uint8_t { None, FollowKeys, KeepSelection, DropSelection };
    // Does the work at once, or, while panel updates are held, once they are let go.
    void AskRows(RowsDue work);
    void DoPutOffUpdates() override;
    // Does the work asked and not yet done, before the rows are read or marked.
    void SettleRows();
    // A digest of what the rows show of the current layer's keys: frames, modes, extents.
    uint64_t KeySignature() const;
    // sameAsRowBefore: the channels are those of the row before, in its order (a selection row
    // while everything is selected). unlike: the channels whose keys adding every channel of the
    // row adds (RowKeys).
    using RowVisit = std::function<void(int32_t row, const ChannelInfo& info,
        const ChannelList& channels, bool sameAsRowBefore, const ChannelList& unlike)>;
    // Walks the current layer's rows once (VornLayer::WalkRows), giving each to the visit when
    // there is one, and returns their KeySignature. All Channels comes with its channels only
    // when listAllChannels is set.
    uint64_t WalkRowsSigned(const RowVisit& visit, bool listAllChannels) const;
    // The key interpolation a key without its own takes (a preference: asked once for all keys).
    void AddChannelKeys(int32_t row, AnimChannel* channel, const InterpSetting& defaults);
    // What a row's channel frames are shifted by in the tables.
    int64_t RowOffset(int32_t row) const;
    // Marks All Channels, the row, from the tables of the rows before it, whose channels it lists
    // in their order, where that gives what adding each channel again would; false where not.
    bool MergeEarlierRows(int32_t row);
    // Gives the row the keys of the row before it, whose channels it lists in their order at the
    // same offset: what adding each channel again would give.
    void RepeatRowBefore(int32_t row);
    // False when the tables could not grow; they keep their length then. The length counts
    // columns from the tables' first frame.
    bool ResizeFrameTables(int64_t length);
    // The key tables' columns: table frame f (a document frame, moved by its row's offset) is
    // column f - TableStart(). The tables begin at the document's earliest frame, so that keys
    // before 0 are marked, drawn, clicked and dragged like any other; every frame-to-column step
    // goes through these.
    int32_t TableStart() const { return fTableOrigin; }
    int64_t TableEnd() const { return int64_t(fTableOrigin) + fTableLength; }
    bool InTable(int64_t frame) const { return frame >= fTableOrigin && frame < TableEnd(); }
    size_t Column(int64_t frame) const { return size_t(frame - fTableOrigin); }
    // Grows the tables to hold the frame (and a margin beyond it).
    void ReachFrame(int64_t frame) { ResizeFrameTables(frame - fTableOrigin + 48); }
    // Lets the tables begin at the frame, their marks and the first frame shown staying where
    // they are.
    void MoveTableStart(int32_t frame);
    void VisibleFrames(int32_t& first, int32_t& last);
    void ScrollToFrame(int32_t frame, bool page);
    void UpdateScrollBars();
    bool IsRowShown(int32_t row);
    void ComputeAudioWave();

    // Key commands (timeline_keys.cpp).
    void DeleteSelectedKeys();
    // The selected keys Delete takes (all but frame 0 and a channel's only key); without apply,
    // only whether there is one.
    bool TakeSelectedKeys(bool apply);
    void MarkCopiedKeys();
    void PasteKeys();
    // Copy's takes: the row's keys at the table frame, or every channel's key there.
    void TakeRowKey(int32_t row, int32_t frame);
    void TakeAllChannelsKey(int32_t frame);
    void AddKeyframe(int32_t frame, int32_t row);
    void SetSelectedInterp(int32_t mode, float val1, float val2);
    int32_t SelectedInterpMode();
    void SelectedNoiseParams(float& amplitude, float& scale);
    void MoveSelectedKeys(int32_t from, int32_t to);
    void ScaleSelectedKeys(int32_t grabbed, int32_t frame, int32_t fixed, bool apply);
    void SelectAllKeys();
    void GoToKey(bool next);
    // The earliest (or latest) key of any row at a document frame from..to that lies before 0.
    std::optional<int32_t> KeyBeforeZero(int32_t from, int32_t to, bool earliestOf);
    std::optional<int32_t> TableKey(int32_t current, bool next);
    void RunNoiseDialog();
    void RunCycleDialog();
    void RunSettingsDialog();

    // Drawing (timeline_draw.cpp).
    void DrawTimeline(bool partial);
    struct DrawPass;
    void DrawRuler(const DrawPass& pass);
    void DrawLayerSpan(const DrawPass& pass);
    void DrawRulerMarks(const DrawPass& pass);
    void DrawRulerLabels(const DrawPass& pass);
    void DrawKeyArea(const DrawPass& pass);
    void DrawHiddenAndSound(const DrawPass& pass);
    void DrawSecondsStrip(const DrawPass& pass);
    void DrawIconColumn(QV_Graphics* graphics);
    void DrawRows(QV_Graphics* graphics, int32_t first, int32_t last);
    void DrawKey(QV_Graphics* graphics, int32_t x, int32_t y, int32_t row, int32_t frame, int32_t offset);
    QV_PixelBuffer* KeyIcon(int32_t mode, bool selected);
    // Redraws everything and copies the panel to the screen.
    void Redraw();

    // Sequencer (timeline_sequencer.cpp).
    void DrawSequencer(QV_Graphics* graphics, int32_t first, int32_t last);
    void DrawSequencerLayer(QV_Graphics* graphics, VornLayer* layer, int32_t& y, int32_t first, int32_t last);
    VornLayer* SequencerLayerAt(int32_t x, int32_t y);
    void SequencerDown(int32_t x, int32_t y);
    void SequencerMoved(int32_t x);
    void SequencerUp();

    // Geometry.
    QV_Rect RulerRect() const;
    QV_Rect KeyAreaRect() const;
    int32_t IconColumnTop() const;
    // Far frames land far outside the window, never past what the drawing adds to them.
    int32_t FrameX(int64_t frame, int32_t first) const;
    // The frame under x: FrameUnderX as far as frames reach, FrameAtX from 0 on (a key's frame),
    // ScrubFrameAtX from the document's earliest frame on (a frame to go to).
    int32_t FrameUnderX(int32_t x);
    int32_t FrameAtX(int32_t x);
    int32_t ScrubFrameAtX(int32_t x);
    int32_t RowAtY(int32_t y);
    int32_t FirstVisibleFrame() const;
    // The current layer's total timing offset (0 while it edits an action, or with none).
    int32_t TimingOffset() const;
    // A row's channel frame for a table frame, and back.
    int32_t ChannelFrame(int32_t row, int32_t frame) const;
    int32_t TableFrame(int32_t row, int32_t channelFrame) const;
    VornLayer* CurrentLayer() const;
    // What GetChannel gives the current layer's row for each of its sub-channels as the rows last
    // counted them (null past the row's present end), found in one walk.
    ChannelList RowChannels(int32_t row) const;
    int32_t FrameTableLength() const { return fTableLength; }

    // Messages to the main window, which passes them on; tests watch them here.
    virtual void PostUp(int32_t what);

    int32_t fShownFrame;
    int32_t fPreviousShownFrame;
    QV_TabBar* fTabBar;
    QV_ShortButton* fDeleteButton;
    QV_ShortButton* fCopyButton;
    QV_ShortButton* fPasteButton;
    QV_ShortButton* fSettingsButton;
    QV_Button* fZoomOut;
    QV_Button* fZoomIn;
    QV_ScrollBar* fHScroll;
    QV_ScrollBar* fVScroll;
    QV_Menu* fKeyMenu;
    QV_ToolTip* fToolTip;
    QV_LayoutView* fAudioButtons;
    QV_ShortButton* fRestartAudio;
    QV_ShortButton* fAudioLevel;
    QV_ShortButton* fTrackLayer;
    bool fAudioButtonsAttached;
    int32_t fScrollBarSize;
    int32_t fTopBarHeight;
    int32_t fRulerHeight;
    int32_t fHeaderHeight;
    int32_t fFrameWidth;
    int32_t fSequencerLines;
    int32_t fViewMode;
    int32_t fScrollOffset;
    // Without scroll bars in a window (tests) the horizontal scroll value lives here.
    int32_t fFirstFrame;
    bool fAudioWavePresent;
    int32_t fTableLength;
    // The table frame of column 0: the document's earliest frame when the rows were built.
    int32_t fTableOrigin = 0;
    int32_t fRowCount;
    // KeySignature of the keys the rows were last built from.
    uint64_t fKeySignature = 0;
    RowsDue fRowsDue = RowsDue::None;
    ChannelInfo fRows[kMaxRows];
    RowTables fTables[kMaxRows];
    std::vector<float> fAudioWave;
    std::vector<uint32_t> fColumnImage;
    int32_t fColumnX;

    // Gestures.
    bool fScrub;
    bool fTimingDrag;
    bool fRubberBand;
    QV_Point fBandStart;
    QV_Point fBandCurrent;
    bool fKeyMove;
    bool fUndoPending;
    // The history as the press began: a gesture that kept a step and changed nothing (keys
    // dragged back where they were, a Ctrl+click on a cycle key) lets it go at the release.
    VornDoc::EditMark fPressMark;
    VornDoc* fPressDocument = nullptr;
    bool fStretch;
    int32_t fStretchGrabbed;
    int32_t fStretchFixed;
    bool fCycleDrag;
    int32_t fCycleFrame;
    bool fSeqDrag;
    bool fSeqFirstMove;
    VornLayer* fSeqLayer;
    int32_t fAnchorFrame;
    int32_t fPressFrame;
    int32_t fContextFrame;
    int32_t fContextRow;
    double fLastIconClick;

    // A channel of a row at a table frame whose mark the walk asked for.
    struct KeyVisit {
        int32_t row;
        int32_t sub;
        int32_t frame;
        // The frame in the channel's own time (the timing offset added).
        int32_t at;
        AnimChannel* channel;
    };
    // Visits, row by row and channel by channel, every table frame from first on whose mark holds
    // all the bits of need; false from visit ends the walk, and the call returns false then.
    bool ForEachMarkedKey(uint8_t need, int32_t first, const std::function<bool(const KeyVisit&)>& visit);

private:
    void BuildWidgets();
    // The messages, weighed by HandleMessage for a step that gives back nothing.
    void HandleCommand(QV_Message* message);
    // The steps of HandleMessage: the Keys and Audio tabs, the frame width, and the key menu's
    // commands (true when the id was one of them).
    void TabChosen();
    void Zoom(bool in);
    bool KeyMenuCommand(int32_t what);
    // The parts of MouseDown, by where the press lands (timeline_mouse.cpp).
    void IconColumnDown(int32_t y);
    void RulerDown(int32_t frame, int32_t button, int32_t modifiers, VornLayer* layer);
    void SetPlayRangeEnd(int32_t frame, int32_t button);
    void SetDocumentRangeEnd(int32_t frame, int32_t button);
    void KeyAreaDown(int32_t x, int32_t y, int32_t frame, int32_t button, int32_t modifiers, VornLayer* layer);
    void KeyDown(int32_t x, int32_t y, int32_t row, int32_t frame, int32_t button, int32_t modifiers, VornLayer* layer);
    void StartStretchIfAtEnd();
    void OpenKeyMenu(int32_t x, int32_t y, int32_t row, int32_t frame, bool addOnly);
    void ToggleVisibilityKey(int32_t row, int32_t frame);
    void EndRubberBand();
    void DrawBand();
    void CycleDragTo(int32_t frame);
    void SetDocFrame(int32_t frame);
    // Undo level and modified mark before an edit of the current layer.
    void PrepEdit();
    // Every layer value is evaluated again after an edit.
    void Reevaluate();
    void AfterEdit(bool rebuild);
    void ClearSelection();
    void ClearRowTables(int32_t row, bool keepSelection);
};

// The panel of the main window, when it is a timeline; else null.
TimelineWnd* CurrentTimeline();
// What the scripts' UpdateSelectedChannels reaches: the open timeline's selection rows.
void TimelineUpdateSelectedChannels();
