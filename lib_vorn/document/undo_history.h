#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animstring.h"
#include "undo_snapshot.h"

class GroupLayer;
class SwitchLayer;
class VornLayer;

// One step of the undo history, whole: the layers whose records it keeps and their snapshot (with
// the camera), or for a step that added top-level layers the list it traded, or for one that put
// layers elsewhere in the tree (or showed or hid them) where each stood. Undo and redo trade what
// it keeps with the present, so a level always holds the state the document is not in.
struct UndoLevel {
    static constexpr int32_t kObjects = 256;

    // Of a level that added top-level layers: the top-level list of the other state (before the
    // addition while it stands, after it once undone).
    struct TopLayers {
        bool kept = false;
        std::vector<VornLayer*> layers;
    };
    // Where a layer stands in that other state (vorndoc_undo_places.cpp).
    struct Place {
        VornLayer* layer = nullptr;
        // False: in no tree (the history keeps it, in the document's fTakenOut).
        bool placed = false;
        // Null for the top level.
        GroupLayer* parent = nullptr;
        int32_t index = 0;
    };
    // Whether a layer shows in that other state.
    struct Shown {
        VornLayer* layer = nullptr;
        bool visible = false;
    };
    // Of a level that put layers elsewhere or showed or hid them, in the order they were changed.
    struct Places {
        std::vector<Place> places;
        std::vector<Shown> shown;
        // A switch keyed to show a layer put into it, and its keys in that other state.
        SwitchLayer* keyedSwitch = nullptr;
        std::unique_ptr<AnimString> switchKeys;
        bool IsEmpty() const { return places.empty() && shown.empty(); }
        // Whether it names the layer as moved, shown or hidden, as a group moved into or out of,
        // or as a switch keyed.
        bool Names(const VornLayer* layer) const;
    };

    // The layers whose records the snapshot keeps, from the first; the rest null.
    VornLayer* objects[kObjects] = {};
    UndoSnapshot snapshot;
    TopLayers top;
    Places places;
    // The current layer of the other state: the one the step found while it stands, the one its
    // undo found once undone. Whatever the step kept, undo and redo give the selection back with
    // it (the selected points and bones lie in the layers' records).
    VornLayer* selected = nullptr;

    // Whether undo or redo can take it: a snapshot, and layers or a list or places to trade.
    bool Takes() const { return !snapshot.IsEmpty() && (objects[0] || top.kept || !places.IsEmpty()); }
    // Whether the layer is one the level keeps out of the tree or puts back into it.
    bool Keeps(const VornLayer* layer) const;
    // Whether its places name the layer, or it keeps the layer as the current one.
    bool Names(const VornLayer* layer) const { return selected == layer || places.Names(layer); }
};

// The levels of the undo history, oldest first, with the pieces their snapshots share; and the
// levels an edit let go of while that edit may still turn out to give back nothing: the redo
// levels above it, and the oldest level when the history was full. What a level means to the
// document (reading it back, trading the tree) is the document's (vorndoc_undo*.cpp); here the
// levels are only kept, moved and let go.
class UndoHistory {
public:
    static constexpr int32_t kLevels = 32;

    UndoHistory() = default;
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    UndoLevel& operator[](int32_t level) { return fLevels[level]; }
    const UndoLevel& operator[](int32_t level) const { return fLevels[level]; }
    UndoPieces& Pieces() { return fPieces; }

    // Level 0 goes; the others move down one level.
    void DropOldest();
    // The levels from `first` up are emptied (levels no redo can reach).
    void ForgetFrom(int32_t first);
    // Every level and everything held emptied.
    void Clear();
    // The memory the levels' snapshots keep.
    size_t Bytes() const;

    // The redo levels from `level` up (those with a snapshot) are held; without the memory to
    // hold them none is (they go as any edit lets them go).
    void HoldRedoFrom(int32_t level);
    // The oldest level is held before it is dropped.
    void HoldOldest();
    // After a step that gave back nothing was dropped from `level`, with `standing` levels left:
    // the held redo levels go back from `level` up, and the oldest held goes back under the others
    // where it still follows on from them (the history one short of full, no redo levels held).
    // Answers the levels standing then. What was held stays to be let go (LetGoHeld).
    int32_t PutBackHeld(int32_t level, int32_t standing);
    // Whether anything is held, and letting it go.
    bool Holds() const { return !fHeldRedo.empty() || fOldestHeld; }
    void LetGoHeld();
    // Whether a held level keeps the layer (as a list of top-level layers or its places).
    bool HeldKeeps(const VornLayer* layer) const;

private:
    // The pieces, then the levels: snapshots go before the pieces they share.
    UndoPieces fPieces;
    UndoLevel fLevels[kLevels];
    std::vector<UndoLevel> fHeldRedo;
    UndoLevel fHeldOldest;
    bool fOldestHeld = false;
};
