#pragma once

#include <cstdint>
#include <vector>

#include "plat_time.h"
#include "qv_view.h"

class GroupLayer;
class LayerWnd;
class QV_ArrayList;
class QV_Menu;
class QV_ScrollingView;
class VornDoc;
class VornLayer;
struct QV_PixelBuffer;

// The tree of the document's layers inside the Layers panel: one row per shown layer, the top
// of the stack first. It changes the document itself and tells the panel (and through it the
// main window) what changed.
class LayerView : public QV_View {
public:
    explicit LayerView(QV_ScrollingView* scroller);
    ~LayerView() override;

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;

    // The layer whose row holds the point (view coordinates), with that row's origin; null
    // below the last row, whose origin is then reported.
    VornLayer* LayerAt(int32_t x, int32_t y, int32_t& rowX, int32_t& rowTop);
    // Redraws and refreshes the scrolling view.
    void Redraw();

    VornDoc* fDoc;
    int32_t fRowCount;
    int32_t fRowHeight;
    int32_t fIndent;
    int32_t fMargin;
    int32_t fContentWidth;
    QV_ScrollingView* fScroller;
    QV_Menu* fOptionsMenu;
    bool fPressed;
    bool fOpenSettings;
    bool fMoved;
    int32_t fLastX;
    int32_t fLastY;
    VornLayer* fPressedLayer;
    // When the last press that opened no settings happened.
    PlatEventTime fClickTime;
    bool fClicked;
    QV_PixelBuffer* fEyeImage;
    QV_PixelBuffer* fExpandedImage;
    QV_PixelBuffer* fCollapsedImage;
    // By layer type code: the kind's icon, or null.
    std::vector<QV_PixelBuffer*> fTypeImages;
    // The panel that carries out the tree's commands and passes its notices on; null in a
    // tree on its own, which then tells nobody.
    LayerWnd* fPanel;

private:
    void Post(int32_t what);
    int32_t DrawRow(class QV_Graphics* graphics, VornLayer* layer, int32_t depth, int32_t y);
    void DrawDropMarker();
    void Drop();
    void DropOne(VornLayer* moved, VornLayer* target, bool above, bool atBottom);
    // The history's one step for a drop of several layers: taken at the first layer moved, the
    // group whose order key it keeps, and whether the step cannot follow the drop.
    struct DropStep {
        bool taken = false;
        GroupLayer* keyed = nullptr;
        bool lost = false;
    };
    bool TakesOrderKey(VornLayer* layer) const;
    // Whether the layer may be dropped at the target at all (not on itself, nor inside itself).
    bool Droppable(VornLayer* layer, VornLayer* target) const;
    // The group a layer dropped at the target goes into; null: the document's own list.
    static GroupLayer* DropDestination(VornLayer* target, bool above, bool atBottom);
    // Whether every layer the drop moves still stands within the nesting a file may hold.
    bool DropNests(const QV_ArrayList& moved, VornLayer* target, bool above, bool atBottom) const;
    void TakeDropStep(DropStep& step, VornLayer* layer);
    void OpenOptionsMenu(VornLayer* layer, int32_t x, int32_t y);
};

// Group, bone, switch and particle layers hold sub-layers.
bool IsGroupLike(VornLayer* layer);
// How many of the layer's siblings (the layer itself included) are visible, and the list of
// those siblings.
int32_t CountVisibleSiblings(VornDoc* doc, VornLayer* layer);
void SetSiblingsVisible(VornDoc* doc, VornLayer* layer, bool visible);
// The eye box clicked, as one step of the history: without Alt the layer is shown or hidden;
// with Alt a hidden layer is shown, and a shown one is shown alone among its siblings or, alone
// already, with them all again.
void ClickEye(VornDoc* doc, VornLayer* layer, bool alt);
// The "i|j|" key that puts the moved layer next to the target in its ordered group's depth
// order (the moved layer last when the target is the group itself).
void LayerOrderKey(VornLayer* group, VornLayer* moved, VornLayer* target, bool above, char* text, int32_t size);
