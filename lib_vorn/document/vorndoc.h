#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animstring.h"
#include "animval.h"
#include "animvec2.h"
#include "animvec3.h"
#include "eps_parser.h"
#include "media_path.h"
#include "qv_arraylist.h"
#include "qv_color.h"
#include "qv_filestream.h"
#include "qv_matrix.h"
#include "qv_path.h"
#include "qv_string.h"
#include "qv_vector.h"
#include "undo_history.h"
#include "undo_snapshot.h"
#include "undo_stream.h"

struct FileSeen;
class GroupLayer;
class M_Mesh;
class MeshLayer;
class M_Style;
class QV_IoStream;
class QV_MemStream;
class QV_View;
class SwitchLayer;
class VornLayer;

// The one document that the main window owns while a file is open: camera channels, project
// settings, shared styles, the layer tree with its drawing order, the selection, the undo
// history and four remembered outside views of the canvas views.
//
// Its operations are spread over files by concern, all in this folder: vorndoc.cpp
// (construction, the layer list, selection), vorndoc_time.cpp (frames, durations, timecodes,
// settings), vorndoc_depth.cpp (depth sort and outside views), vorndoc_styles.cpp (shared
// styles), vorndoc_media.cpp (images, movies and sounds brought in), vorndoc_eps.cpp (EPS
// drawings), vorndoc_file.cpp (reading, writing and saving the document file),
// vorndoc_undo.cpp (the undo history as in-memory snapshots, its levels kept by UndoHistory of
// undo_history.h) and vorndoc_mixdown.cpp (the sound of a frame range mixed into one file).
struct MovieCountWatch;

class VornDoc {
public:
    static constexpr int32_t kUndoLevels = UndoHistory::kLevels;
    static constexpr int32_t kUndoObjects = UndoLevel::kObjects;
    using LayerPlace = UndoLevel::Place;
    // What the undo levels may keep between them before the oldest go.
    static constexpr size_t kUndoBudget = size_t(256) << 20;
    static constexpr int32_t kViewSlots = 4;
    // The focus of a new document; a stored focus that cannot be used is replaced by it.
    static constexpr float kDefaultFocusDistance = 2;
    static constexpr float kDefaultFocusRange = 1;

    VornDoc();
    // Reads a document from the stream; on failure fReadFailed is set and the stream holds the
    // first error text.
    explicit VornDoc(QV_IoStream* stream);
    ~VornDoc();
    VornDoc(const VornDoc&) = delete;
    VornDoc& operator=(const VornDoc&) = delete;

    // The defaults of a new document. Only for a new object: layers and styles are not touched.
    void Reset();

    // The document file (vorndoc_file.cpp). Write always writes the current format at frame 0;
    // comment may be null. A document holding a value its reader refuses (field_ranges.h) writes
    // nothing and sets the stream's error to say which.
    void Write(const char* comment, QV_IoStream* stream);
    // The same records, written at the frame the document stands at, which is left as it is: for
    // a snapshot. No record depends on the frame (the undo history keeps them at whatever frame
    // an edit is made), and moving a large document to frame 0 and back costs more than writing
    // it, and runs its layer scripts.
    void WriteAsItStands(const char* comment, QV_IoStream* stream);
    // 0, or -7 when the file could not be written completely or would not open again: then the
    // old file, fDirty and fVersion stay as they were, and reason (when given) says why in a
    // person's words, or that the file is read-only.
    // `written`, when given, gets the file as it was written (file_seen.h), from the bytes
    // written: nothing is read back. The watch (QV_FileStream::WatchProgress) hears how far the
    // writing came.
    int32_t Save(const char* comment, QV_String* reason = nullptr, FileSeen* written = nullptr,
        QV_FileStream::Watch watch = nullptr, void* watchContext = nullptr);
    // Into a freshly reset document. False (and fReadFailed) on failure.
    bool Read(QV_IoStream* stream);

    // Undo history (vorndoc_undo.cpp). Null clears it, giving back the snapshots' memory.
    void PrepUndo(VornLayer* layer);
    void PrepMultiUndo();
    // Before a layer is added (an import) into the group, or at the top level when null: the
    // step that takes it out again. A group's step is the group's snapshot; at the top level the
    // step keeps the list of top-level layers and the selection, and the layers an undo takes
    // out wait, kept by the history, for the redo that puts them back.
    void PrepAddUndo(GroupLayer* into);
    // Before a layer is put somewhere else in the tree (made, duplicated, taken out, restacked,
    // or moved into or out of a group): the step that puts it back where it stands now, in no
    // tree when it is new. The layers themselves are not copied: a step only says where they
    // stood, so it costs the same for a layer of one shape and a group of thousands. The next
    // layer a multiple move puts elsewhere joins the same step (AddPlaceUndo). False when no
    // step could be made.
    bool PrepPlaceUndo(VornLayer* layer);
    bool AddPlaceUndo(VornLayer* layer);
    // After PrepPlaceUndo, before the switch that the layer was put into is keyed to show it:
    // the step puts the switch's keys back as well. False when the newest step puts no layer
    // elsewhere or there is no memory for the keys.
    bool AddSwitchKeysUndo(SwitchLayer* layer);
    // Before a layer is shown or hidden (the eye of the layers panel): the step that shows or
    // hides it as it is now. It keeps only the flag, so it costs the same for any layer; the next
    // layer the same click shows or hides joins the step (AddShowUndo). False when no step could
    // be made.
    bool PrepShowUndo(VornLayer* layer);
    bool AddShowUndo(VornLayer* layer);
    // Takes a layer out of the tree into the history's keeping, after PrepPlaceUndo: the undo
    // puts it back, and it is deleted once no step names it. False, the layer where it was, when
    // the newest step does not name it or there is no memory to keep it.
    bool TakeOutLayer(VornLayer* layer);
    // Both leave the document as it was, and say so (TakeUndoNotice), when the step cannot be
    // taken: false then.
    bool Undo();
    bool Redo();
    bool CanRedo() const;
    // Clears the history as PrepUndo(nullptr) does, for an edit the history cannot follow (layers
    // restacked); when there was a step to undo or redo, the editor says they went.
    void ForgetUndo();
    // The steps PrepUndo and PrepMultiUndo have kept (never set back).
    uint64_t StepsKept() const { return fStepsKept; }
    // The history and the marks as an edit that may turn out to change nothing begins, for
    // DropUnchangedStep.
    struct EditMark {
        uint64_t steps = 0;
        bool dirty = false;
        uint64_t changes = 0;
    };
    EditMark MarkEdit() const { return EditMark { fStepsKept, fDirty, fChanges }; }
    // After such an edit, when it kept exactly one step since the mark: if the step's layers and
    // the camera read as they did when it was kept, it would give back nothing, so it goes, the
    // redo steps it let go of come back, and the modified mark and Changes are as they stood
    // before the edit. True when it went.
    bool DropUnchangedStep(const EditMark& before);
    // The memory the undo levels keep now.
    size_t UndoBytes() const;
    // What the editor should say about the history since it last asked, once: the budget first
    // made an edit drop the oldest levels early (UndoLevelsLeft is how many steps remain), the
    // history or some of its steps went, or an undo or redo could not be taken.
    enum class UndoNotice : int32_t { kNone, kBudget, kHistoryCleared, kStepsLost, kUndoFailed, kRedoFailed };
    UndoNotice TakeUndoNotice();
    int32_t UndoLevelsLeft() const { return fUndoLevel; }

    // Layers.
    bool AddLayer(VornLayer* layer);
    void InsertLayer(VornLayer* layer, VornLayer* sibling, bool after);
    // Takes a top-level layer out of the list; the caller owns it then.
    void RemoveLayer(VornLayer* layer);
    int32_t CountLayers() const { return fLayers.fCount; }
    VornLayer* Layer(int32_t index);
    VornLayer* LayerByDepth(int32_t index);
    // Top-level layers only.
    VornLayer* LayerByName(const char* name);
    void FullDepthSort();
    void DepthSort();
    // While one is held, the drawing orders that changes to the tree would put right (the
    // document's and those of plain groups) are put right once, as the last hold goes: a change
    // of many layers at once then sorts each list once instead of once a layer.
    class SortHold {
    public:
        explicit SortHold(VornDoc* doc);
        ~SortHold();
        SortHold(const SortHold&) = delete;
        SortHold& operator=(const SortHold&) = delete;

    private:
        VornDoc* fDoc;
    };
    // Within a hold: notes the group for its sort at the end and says true. False, with nothing
    // noted, when no hold is open, the group is not a plain one (its sub-layers may settle by
    // their order at once), orders by depth or by keys, or there is no memory to note it: the
    // caller sorts it now.
    bool SortLater(GroupLayer* group);

    // Selection.
    VornLayer* GetSelectedLayer() const { return fSelLayer; }
    void SetSelLayer(VornLayer* layer);
    void ClearSecondarySelection();
    int32_t CountSelectedLayers();

    // Shared styles.
    M_Style* Style(int32_t index);
    M_Style* FindStyle(const char* name);
    // The document takes ownership.
    int32_t AddStyle(M_Style* style);
    // The document gives up ownership; the caller deletes the style.
    void RemoveStyle(M_Style* style);
    // Null: every top-level layer.
    void ResolveStyleRefs(VornLayer* layer);
    void RenameStyle(const char* oldName, const char* newName);
    bool IsStyleUsed(M_Style* style);

    // Time.
    void SetCurFrame(int32_t frame);
    int32_t CurFrame() const { return fCurFrame; }
    int32_t AnimDuration();
    // The play range's end; up to the last keyframe when it is 0 or less.
    int32_t EndFrame();
    int32_t StartFrame() const { return fStartFrame; }
    void SetStartFrame(int32_t frame) { fStartFrame = frame; }
    void SetEndFrame(int32_t frame) { fEndFrame = frame; }
    // The earliest frame that stepping, the timeline, the frame field and exports reach: the
    // start of a range that begins before 0, else frame 0, where every document is set up.
    int32_t EarliestFrame() const { return fStartFrame < 0 ? fStartFrame : 0; }
    void ClearAnimation();
    // "hh:mm:ss:ff" at the document's frame rate; a frame before 0 is written as the time before
    // 0 with a sign before it: "-00:00:00:05".
    void FrameToTimecode(int32_t frame, QV_String& text);
    // Reads what FrameToTimecode writes (a leading minus counts for the whole timecode); -1 when
    // the text holds no number.
    int32_t TimecodeToFrame(const char* text);

    // Project settings. The setters refuse what would later divide by zero or go non-finite,
    // and what the document's reader would not read back as it is: a frame rate or dimensions
    // beyond their ranges (field_ranges.h), a focus range whose far limit (distance + range / 2)
    // is not beyond the eye.
    float Fps() const { return fFps; }
    bool SetFps(float fps);
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    bool SetShape(int32_t width, int32_t height);
    float AspectRatio() const;
    bool SetFocus(float distance, float range);
    // The depth-of-field preferences of new documents.
    void ApplyDepthOfFieldDefaults();

    const QV_Path& Path() const { return fPath; }
    const QV_String& Name() const { return fName; }
    void SetPath(const char* path);
    // Every change marks the document so: the mark tells a copy taken before a change from one
    // taken after it, which the flag alone cannot once it is set. Each change gets a mark never
    // given before; an edit that turned out to change nothing (DropUnchangedStep) puts back the
    // mark the document had before it, so a copy of that state is not written again.
    void SetDirty()
    {
        fDirty = true;
        fChanges = ++fChangesMade;
    }
    uint64_t Changes() const { return fChanges; }
    // A change that did no more than put layers into the tree, take them out or move them in it,
    // show or hide some, or edit what some draw: the marks (Changes) before and after it, and the
    // layers it moved, showed, hid, edited or changed the sub-layers of. Whatever drew the other layers before it drew
    // them as they stand after it: a canvas of thousands of layers keeps its picture of the
    // layers below these.
    struct Restack {
        uint64_t before = 0;
        uint64_t after = 0;
        std::vector<const VornLayer*> touched;
    };
    // Notes the change since the mark `before` up to now as such a restack; none is noted when
    // the list cannot be kept. Only the last one noted is kept.
    void NoteRestack(uint64_t before, std::vector<const VornLayer*> touched);
    const Restack& LastRestack() const { return fRestack; }

    // Outside views.
    void SetCurrentView(QV_View* view);
    void EnableOutsideView(bool on);
    bool GetOutsideView(QV_Vector3& center, float& pitch, float& yaw, float& distance) const;
    bool IsOutsideViewEnabled() const { return fOutsideViewOn[fViewSlot]; }
    void GetOutsideViewMatrix(QV_Matrix& matrix) const;

    // Media layers. Null layer: the list is emptied and the walk starts at the top level.
    void CollectAudioLayers(QV_ArrayList& list, VornLayer* layer);
    // The image layers showing movies, depth-first in list order (null layer: the whole document).
    void CollectMovieLayers(QV_ArrayList& list, VornLayer* layer);
    // Mixes the audible audio layers of the frame range into a 44.1 kHz 16-bit stereo WAV
    // file. False with nothing written: no audio layer, an empty range, memory or the file
    // failing (a half-written file is never left at the path). Only a mix there was to write and
    // that failed (memory, the file) gives a reason in failure, in words for the user; it is
    // emptied otherwise, so that a document without sound is told from a sound that was lost.
    bool MixdownAudio(int32_t start, int32_t end, const char* path, std::string* failure = nullptr);
    // An older file's soundtrack as a new top-level audio layer named after the file; false
    // only when the layer cannot be had.
    bool SoundtrackToAudioLayer();

    // Imports an EPS or Illustrator file as a new vector layer, centred with its larger side
    // spanning 2 units; progress (1, 0) when the file cannot be opened, (1, 1) at the end.
    void ImportEPS(const char* path, ImportProgress progress);
    // The import in its steps, for a reading done elsewhere (another thread): the empty layer
    // a drawing is read into, named after the file and not yet in the document; then that
    // layer, read, centred and sized and placed above the selection, or deleted when it holds
    // no points (false then).
    MeshLayer* NewDrawingLayer(const char* path) const;
    bool AddDrawingLayer(MeshLayer* layer);

    AnimVec3 fCameraTrack;
    AnimVal fCameraZoom;
    AnimVal fCameraRoll;
    AnimVec2 fCameraPanTilt;
    // The current editing tool's script name; empty with none.
    QV_String fCurrentTool;
    int32_t fWidth;
    int32_t fHeight;
    int32_t fStartFrame;
    int32_t fEndFrame;
    float fFps;
    rgb_color fBackColor;
    int32_t fNoiseGrain;
    bool fAllow3D;
    bool fDepthSort;
    bool fDistanceSort;
    bool fDepthOfField;
    float fFocusDistance;
    float fFocusRange;
    float fMaxBlur;
    float fStereoSeparation;
    bool fExtraSwfFrame;
    QV_Path fSoundtrack;
    // Where the media its layers name again at every frame (textures) were found.
    MediaLookups fMediaLookups;
    // Owned M_Style pointers, in creation order.
    QV_ArrayList fStyles;
    // Owned top-level layers, index 0 at the bottom.
    QV_ArrayList fLayers;
    bool fReadFailed;
    // What the last read of a file kept in range or left out to open it, one line per kind, as
    // said on the console ("Read note at line L of "NAME": ...").
    std::vector<std::string> fReadNotes;
    int32_t fVersion;
    bool fDirty;
    // The mark of the state (Changes), and SetDirty's count (never set back).
    uint64_t fChanges = 0;
    uint64_t fChangesMade = 0;
    Restack fRestack;
    int32_t fCurFrame;
    QV_Path fPath;
    QV_String fName;
    VornLayer* fSelLayer;
    // A layer that keeps its cached flat-and-static answer while it is selected (the selected
    // layer is otherwise tested afresh at every asking): the editor names the selected layer
    // here while it plays the document, which changes nothing then but the frame. Null else.
    VornLayer* fSteadyLayer = nullptr;
    // The top-level layers in drawing order, index 0 drawn first.
    QV_ArrayList fDepthLayers;
    QV_ArrayList fSelectedLayers;
    // The levels below this one can be undone, those from it up (with a snapshot) redone.
    int32_t fUndoLevel;
    UndoHistory fHistory;
    // The newest step (its StepsKept) while its level is the newest one made and nothing has
    // stepped past it; 0 else. Only such a step may be dropped, and only the levels it let go of
    // put back (DropUnchangedStep: a click that changes nothing costs no step of the history).
    uint64_t fOpenStep = 0;
    // Top-level layers an undo took out: the history owns them until a redo puts them back, and
    // deletes them once no level names them.
    std::vector<VornLayer*> fTakenOut;
    // The snapshot an undo or redo last read back, held until the next snapshot of the present
    // is kept: that one shares all but what changed since, and finds those pieces here instead
    // of copying the layer's whole record into fresh memory again.
    UndoSnapshot fRestored;
    // Where a snapshot is written and read as text: large only while an edit, undo or redo runs.
    UndoReader* fRedoStream;
    QV_View* fCurrentView;
    int32_t fViewSlot;
    QV_View* fSlotViews[kViewSlots];
    bool fOutsideViewOn[kViewSlots];
    float fOutsidePitch[kViewSlots];
    float fOutsideYaw[kViewSlots];
    float fOutsideDistance[kViewSlots];
    QV_Vector3 fOutsideCenter[kViewSlots];

    // Whether the document is still being read: none of its layer scripts may run yet.
    bool IsBeingRead() const { return fReadingLayers; }
    // The editor's watch over the movies it counts aside; null (the default) for any document
    // the editor does not show. Not owned; the editor unsets it before the watch goes.
    void SetMovieCountWatch(const MovieCountWatch* watch) { fMovieCountWatch = watch; }
    const MovieCountWatch* MovieCounts() const { return fMovieCountWatch; }

private:
    // Set while Read adds the layers it reads: they are put in drawing order once, after the last,
    // where a sort at every one would cost a document of many layers the square of their number.
    bool fReadingLayers = false;
    // The sort holds open (SortHold), whether the document's own list waits for its sort, and
    // the groups that wait for theirs.
    int32_t fSortHolds = 0;
    bool fSortWaiting = false;
    std::vector<GroupLayer*> fGroupsToSort;
    const MovieCountWatch* fMovieCountWatch = nullptr;

    bool ReadBody(QV_IoStream* stream);
    // The reading of one keyword of the document record: false, with the error set, when the
    // value is refused (or, for ReadDocumentKeyword, the keyword unknown).
    bool ReadVersion(QV_IoStream* stream);
    bool ReadDocumentKeyword(QV_IoStream* stream, const char* word);
    bool ReadDepthOfField(QV_IoStream* stream);
    bool ReadDocumentStyle(QV_IoStream* stream);
    bool ReadDocumentLayer(QV_IoStream* stream);
    // The layer the file selected, else the topmost visible one (shown, whatever it was).
    void SelectReadLayer(int32_t selected);
    // A layer's bone index that its parent's skeleton lacks follows no bone, as it drew: it is
    // kept as -1 and said.
    void KeepReadBonesInRange(QV_IoStream* stream);
    // A shape's style name that no style of the document has is dropped, and said.
    void DropUnknownStyleNames(QV_IoStream* stream);
    // A file of the older generation, read through the converter its reader installs.
    bool ReadConverted(QV_FileStream* stream);
    // Level 0 goes, its snapshot freed; the others move down one level.
    void DropOldestUndoLevel();
    // The levels from `first` up are let go (levels no redo can reach).
    void ForgetLevelsFrom(int32_t first);
    // The oldest levels go until the levels keep no more than the budget (the newest stays).
    void KeepUndoBudget();
    // A new level naming the layers; the redo levels above it go (held by the history). False
    // when no level could be made (no memory for its snapshot).
    bool PrepLevel(VornLayer* const* objects, int32_t count);
    // A new level keeping where the layer stands (PrepPlaceUndo) or whether it shows
    // (PrepShowUndo), and the selection; false when no level could be made or kept that.
    enum class PlacesKept { kPlace, kShown };
    bool PrepPlacesLevel(VornLayer* layer, PlacesKept kept);
    // The held levels back after a step that gave back nothing, from that step's level up; let go.
    void PutBackHeld(int32_t level);
    void LetGoHeld();
    // Swaps the top-level list and selection a level keeps with the document's (vorndoc_undo_layers.cpp);
    // false, nothing changed, without the memory for it.
    bool SwapTopLayers(int32_t level);
    // Puts the layers a level moved where it says, keeping where they stood in their place
    // (and so for the flags of the layers it showed or hid, and a switch's keys); undoing walks
    // them back from the last moved. False, nothing changed, without memory.
    bool SwapPlaces(int32_t level, bool undoing);
    // Where a layer stands now; whether it is in the tree.
    LayerPlace PlaceOf(VornLayer* layer) const;
    // Takes the layer from where it stands and puts it at the place (in fTakenOut, with room
    // made there already, when the place is in no tree).
    void MoveToPlace(VornLayer* layer, const LayerPlace& place);
    // Whether the layers a level put elsewhere, showed or hid stand as it says they stood (the
    // step would give back nothing of the tree); true for a level that moved none.
    bool PlacesAsTheyStand(int32_t level) const;
    // Deletes the taken-out layers that no level keeps any more.
    void ReleaseTakenOut();
    void WriteSnapshot(int32_t level, QV_IoStream* stream);
    // False when a record fails to read (the layers it reached hold part of the snapshot).
    bool ReadSnapshot(int32_t level, UndoReader* stream, const std::vector<uint64_t>& subLayers);
    // The present state of a level's layers and the camera, kept as a snapshot (with the
    // serials of the sub-layers it holds); false, the snapshot empty, when memory runs out.
    bool KeepPresent(int32_t level, UndoSnapshot& snapshot);
    // The redo stream back to its small size.
    void ShrinkRedoStream();
    // Undo and redo: the level's snapshot read over its layers, the present kept in its place,
    // and undoLevel the level after. False, the layers as they were, when it cannot be done.
    bool StepThrough(int32_t level, int32_t undoLevel);
    // Reads a kept snapshot over the level's layers; false when a record fails to read.
    bool ReadKept(int32_t level, const UndoSnapshot& snapshot);
    // The levels naming one of these layers, no longer alive, go: below the current level with
    // every level older than them, from the current level up with every redo level.
    void ForgetLevelsNaming(const std::vector<VornLayer*>& gone);
    // After a level was read back: the current layer becomes the one of the state it brought
    // back, and the level keeps the one it found (never one the reading let go of).
    void TradeSelection(int32_t level, const std::vector<VornLayer*>& gone);
    void SetUndoNotice(UndoNotice notice);

    UndoNotice fUndoNotice = UndoNotice::kNone;
    uint64_t fStepsKept = 0;
    // Whether the budget's dropping was said already (once per document).
    bool fUndoBudgetSaid = false;
};

// Destroys and frees a document.
void DeleteDocument(VornDoc* doc);

// The document's eye and view direction for depth sorting (the outside view of the current
// slot when it is on, else the camera); without a document the default camera looking along -Z.
void DepthSortViewer(VornDoc* doc, QV_Vector3& eye, QV_Vector3& direction);
