#pragma once

#include <cstdint>
#include <vector>

#include "animstring.h"
#include "group_masks.h"
#include "qv_arraylist.h"
#include "qv_baseimage.h"
#include "vornlayer.h"

struct KeywordRead;

// Where a group kind's read errors point for each group keyword; a keyword whose code is 0 is not
// one the kind reads (the common part of the record gets it).
struct GroupKeywordCodes {
    int32_t expanded = 0;
    int32_t groupMask = 0;
    int32_t depthSort = 0;
    int32_t distanceSort = 0;
    int32_t animatedOrder = 0;
    int32_t layerOrdering = 0;
    int32_t layerType = 0;
};

// The layer that holds other layers: an ordered list of owned sub-layers and a second list in
// drawing order (by depth or by the animated layer ordering). Bone, switch and particle layers
// derive from it. The document passes the frame and itself down the tree through it.
//
// A layer ordering text lists sub-layer indices, each followed by '|' ("2|0|1|"): position i
// names the sub-layer drawn at drawing position i.
class GroupLayer : public VornLayer {
public:
    // While one lives on a thread, a group record read there over a live group (undo) takes
    // back, for each sub-layer record, the sub-layer of the serial listed for it, when the group
    // still holds that one and it is of the record's kind: whatever names the sub-layer (an undo
    // level, the selection) still names a live layer holding that record. The serials are listed
    // in the order the records are read (ListSubLayers).
    class SubLayersKept {
    public:
        explicit SubLayersKept(const std::vector<uint64_t>& serials);
        ~SubLayersKept();
        SubLayersKept(const SubLayersKept&) = delete;
        SubLayersKept& operator=(const SubLayersKept&) = delete;

    private:
        const std::vector<uint64_t>* fOuter;
        size_t fOuterNext;
    };
    // Appends the serials of every layer under this one, in the order its record holds them
    // (depth first); false when memory runs out.
    static bool ListSubLayers(VornLayer* layer, std::vector<uint64_t>& serials);

    GroupLayer();
    ~GroupLayer() override;

    int32_t LayerType() override;
    // The group keywords, then every sub-layer as its type code and record.
    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void SetDocument(VornDoc* doc) override;
    // The base frame update, the layer script, then every shown sub-layer gets the document
    // frame (not the group's own).
    void SetCurFrame(int32_t frame) override;
    bool ContainsLayer(VornLayer* layer) override;
    // The sub-layers in drawing order (grouplayer_draw.cpp).
    void Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode, VornLayer* currentLayer,
        RenderSettings* settings, CanvasFrame* frame) override;
    int32_t CountRenderItems() override;
    // Renders one sub-layer in drawing order through its own pass and the group mask
    // (grouplayer_render.cpp).
    void RenderItem(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target, QV_PixelBuffer* scratch,
        int32_t item, RenderSettings* settings) override;
    int32_t AnimDuration() override;
    int32_t CountChannels() override;
    void GetChannelInfo(int32_t row, ChannelInfo& info) override;
    AnimChannel* GetChannel(int32_t row, int32_t sub, VornDoc* doc) override;

    // The three operations group-like kinds add to the virtual interface.
    virtual bool AddLayer(VornLayer* layer);
    // Neither deletes the layer nor adjusts the layer ordering.
    virtual void RemoveLayer(VornLayer* layer);
    // Does not set the layer's frame.
    virtual void InsertLayer(VornLayer* layer, VornLayer* sibling, bool after);

    int32_t CountLayers() const { return fLayers.fCount; }
    VornLayer* Layer(int32_t index);
    VornLayer* LayerByDepth(int32_t index);
    // Direct sub-layers only.
    VornLayer* LayerByName(const char* name);
    int32_t LayerIndex(VornLayer* layer) const;
    // The document becomes the sort document; null sorts with the last one given.
    void FullDepthSort(VornDoc* doc);
    void DepthSort(VornDoc* doc);

    bool IsLayerOrdered();
    void ClearLayerOrdering();
    // Called after a sub-layer went in at index: every ordering key makes room for it.
    void InsertIntoLayerOrdering(int32_t index);

    bool IsExpanded() const { return fExpanded; }
    void Expand(bool on) { fExpanded = on; }
    int32_t GetGroupMask() const { return fGroupMask; }
    // Scripts may store any number; rendering takes one that names no mask as none.
    void SetGroupMask(int32_t mask) { fGroupMask = mask; }
    int32_t RenderGroupMask() const
    {
        return fGroupMask == GROUP_MASK_SHOW_ALL || fGroupMask == GROUP_MASK_HIDE_ALL ? fGroupMask : GROUP_MASK_NONE;
    }
    bool IsDepthSorted() const { return fDepthSort; }
    void SetDepthSorted(bool on);
    bool IsDistanceSorted() const { return fDistanceSort; }
    void SetDistanceSorted(bool on);
    bool IsLayerOrderingEnabled() const { return fAnimatedLayerOrder; }
    // Switching off also clears the ordering.
    void EnableLayerOrdering(bool on);

    // The group's document frame: its own frame less its total timing offset.
    int32_t DocumentFrame() const;

    // Owned sub-layers, index 0 at the bottom.
    QV_ArrayList fLayers;
    // The sub-layers set aside while a record is read over the group (null where taken back).
    QV_ArrayList fSpareLayers;
    bool fExpanded;
    int32_t fGroupMask;
    bool fDepthSort;
    bool fDistanceSort;
    bool fAnimatedLayerOrder;
    AnimString fLayerOrdering;
    // The sub-layers in drawing order, index 0 drawn first.
    QV_ArrayList fDepthLayers;
    VornDoc* fSortDoc;
    // Noted for a sort when its document's sort hold goes (VornDoc::SortLater).
    bool fSortWaiting = false;
    QV_BaseImage fMaskImage;
    bool fLoading;
    // The skeleton that bone and switch layers offer their sub-layers; null for plain groups.
    BoneParent* fBoneParent;

protected:
    // A sub-layer's step of a pass other than the edit pass: drawn when the pass shows it (its
    // visibility on or it is the current layer), and the mode turned to DRAW_CURRENT for it when
    // it is the current layer and to DRAW_ABOVE after it, unless the pass keeps its mode.
    static void DrawSubLayer(VornLayer* layer, VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch,
        int32_t& drawMode, VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame);
    // What group kinds add to the group's editor drawing (grouplayer_draw.cpp): after the layer
    // script ran; the edit pass of the layer itself as the current layer (the origin marker);
    // and after the edit pass of a sub-layer that is the current layer.
    virtual void DrawPrepared();
    virtual void DrawEditOverlays(VornDoc* doc, XGraphics* graphics);
    virtual void DrawAfterCurrentSubLayer(VornDoc* doc, XGraphics* graphics, VornLayer* current);
    // The edit pass: this layer's overlays when it is the current layer; otherwise the current
    // sub-layer and every group-like one, in list order, the current one followed, when
    // afterCurrent, by DrawAfterCurrentSubLayer.
    void DrawEditPass(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
        VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame, bool afterCurrent);

    // The pieces of the record that the group kinds share (grouplayer_record.cpp).
    // "expanded" to "layer_ordering" with the ordering's record.
    void WriteGroupValues(QV_IoStream* stream);
    // "### sub-layers", then each sub-layer as its type code and record.
    void WriteSubLayers(QV_IoStream* stream);
    // Resets the common values a record may leave out and sets every sub-layer aside, before a
    // record is read into the layer.
    void DiscardForReading();
    // After "layer_type": the code, then the sub-layer's record, read into the sub-layer set aside
    // that it was written from (SubLayersKept) or else a new one; appends the sub-layer. False on
    // failure, with the sub-layer's own error text on the stream when it has one.
    bool ReadSubLayer(QV_IoStream* stream);
    // Once the record is read: the sub-layers set aside that it did not take back are deleted;
    // when it failed they stay in the group, for a reading of what was there to find again.
    void EndReading(bool read);
    // Once the record is read: the ordering flag, and the sub-layers' drawing order and frame.
    void SettleAfterReading();
    // One of the group keywords the codes name, its value read into this group ("layer_type":
    // the sub-layer).
    KeywordRead ReadGroupKeyword(QV_IoStream* stream, const char* word, const GroupKeywordCodes& codes);
    // True while a sub-layer's record is read on this thread: the layer read is part of a tree
    // that is brought to its frame as a whole once finished.
    static bool ReadingSubLayer();

private:
    void ApplyLayerOrdering();
};
