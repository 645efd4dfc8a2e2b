/*
 * Shows the document's layers as a tree of rows of equal height and turns mouse input into changes
 * of visibility, selection, expansion and stacking. WalkRows is the shared traversal: Draw,
 * LayerAt and the drop marker go through it, so the row painted at a height is the row a click
 * there finds. MouseDown notes the layer and position, MouseMoved makes a drag of the press once
 * it has gone far enough, and MouseUp ends a click or runs Drop. Drop checks the nesting of the
 * whole set first, then records undo and moves layer by layer. Post tells the panel, when there is
 * one.
 */
#include "layer_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_ids.h"
#include "grouplayer.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "layer_nesting.h"
#include "layer_wnd.h"
#include "main_layout.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "particlelayer.h"
#include "qv_app.h"
#include "qv_base_widget.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_scrolling_view.h"
#include "qv_wnd.h"
#include "resource_images.h"
#include "switchlayer.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Menu items take consecutive command ids from CMD_SWITCH_CHOICE_FIRST, so this also bounds the
// ids used: the last is that number plus 199.
constexpr int32_t kMaxSwitchItems = 200;

QV_Font* StandardFont()
{
    return gWidgetFont;
}

int32_t LineHeightOf(QV_Font* font)
{
    return font ? font->LineHeight() : 15;
}

// A missing image counts as 0 wide, so the layout sums work without it.
int32_t ImageWidth(QV_PixelBuffer* image)
{
    return image ? image->width : 0;
}

int32_t ImageHeight(QV_PixelBuffer* image)
{
    return image ? image->height : 0;
}

// The layers of a list in the order their rows show: the top of the stack first.
struct RowList {
    VornLayer* const* items;
    int32_t count;
};

// The cast is unchecked, so the caller must have tested IsGroupLike. An ordered group gives its
// sorted list fDepthLayers, the others their stored list fLayers.
RowList ChildRows(VornLayer* layer)
{
    auto* group = static_cast<GroupLayer*>(layer);
    if (group->IsLayerOrdered())
        return { reinterpret_cast<VornLayer* const*>(group->fDepthLayers.fItems), group->fDepthLayers.fCount };
    return { reinterpret_cast<VornLayer* const*>(group->fLayers.fItems), group->fLayers.fCount };
}

// Calls visit(layer, depth) for every row in row order until it answers true.
template <typename Visit> bool WalkRows(RowList rows, int32_t depth, Visit& visit)
{
    // Lists are stored bottom first, so they are read backwards: A, B, C give the rows C, B, A.
    for (int32_t i = rows.count - 1; i >= 0; i--) {
        VornLayer* layer = rows.items[i];
        if (!layer)
            continue;
        if (visit(layer, depth))
            return true;
        // Children come right after their group and one level deeper; those of a closed group are
        // not visited and so take up no row. A true from inside ends the outer walks too.
        if (IsGroupLike(layer) && static_cast<GroupLayer*>(layer)->IsExpanded()) {
            if (WalkRows(ChildRows(layer), depth + 1, visit))
                return true;
        }
    }
    return false;
}

RowList TopRows(VornDoc* doc)
{
    return { reinterpret_cast<VornLayer* const*>(doc->fLayers.fItems), doc->fLayers.fCount };
}

QV_ArrayList* SiblingList(VornDoc* doc, VornLayer* layer)
{
    if (layer->Parent())
        return &layer->Parent()->fLayers;
    return &doc->fLayers;
}

// Strict: a layer is not its own ancestor, and a null descendant gives false.
bool IsAncestorOf(VornLayer* layer, VornLayer* descendant)
{
    for (GroupLayer* parent = descendant ? descendant->Parent() : nullptr; parent; parent = parent->Parent()) {
        if (parent == layer)
            return true;
    }
    return false;
}

// A particle layer's particles follow its sub-layers only after a pass through frame 0.
void Resettle(VornDoc* doc, VornLayer* layer)
{
    if (layer && layer->LayerType() == LT_PARTICLE) {
        layer->SetCurFrame(0);
        layer->SetCurFrame(doc->CurFrame());
    }
}

// The sums are made as int before halving, so 200 and 100 give 150 without wrapping at 255.
rgb_color Mix(rgb_color a, rgb_color b)
{
    return rgb_color { uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2),
        uint8_t((a.b + b.b) / 2), uint8_t((a.a + b.a) / 2) };
}

} // namespace

bool IsGroupLike(VornLayer* layer)
{
    if (!layer)
        return false;
    return IsGroupLayerType(layer->LayerType());
}

// The layer itself is counted too, so a result of 1 for a shown layer means it is shown alone.
int32_t CountVisibleSiblings(VornDoc* doc, VornLayer* layer)
{
    QV_ArrayList* list = SiblingList(doc, layer);
    int32_t visible = 0;
    for (int32_t i = 0; i < list->fCount; i++) {
        if (static_cast<VornLayer*>(list->fItems[i])->fVisible)
            visible++;
    }
    return visible;
}

// Sets the layer's own flag as well; MouseDown therefore turns the layer back on after hiding the
// list.
void SetSiblingsVisible(VornDoc* doc, VornLayer* layer, bool visible)
{
    QV_ArrayList* list = SiblingList(doc, layer);
    for (int32_t i = 0; i < list->fCount; i++)
        static_cast<VornLayer*>(list->fItems[i])->fVisible = visible;
}

void ClickEye(VornDoc* doc, VornLayer* layer, bool alt)
{
    QV_ArrayList* siblings = SiblingList(doc, layer);
    const bool layerAfter = alt || !layer->fVisible;
    // Alt on a shown layer shows it alone, or, alone already, with all its siblings again.
    const bool solo = alt && layer->fVisible;
    // With three siblings shown, an Alt click on one finds a count of 3 and hides the other two; a
    // second Alt click finds 1 and shows them again.
    const bool othersAfter = solo && CountVisibleSiblings(doc, layer) <= 1;
    const auto after = [&](VornLayer* sibling) {
        return sibling == layer ? layerAfter : solo ? othersAfter : sibling->fVisible;
    };
    // One step keeps the flags of all the layers the click changes, and only theirs.
    bool first = true;
    bool kept = false;
    bool partial = false;
    // Has to run before the loop that writes the flags, as the undo step must see the old ones. If
    // the first layer cannot be recorded there is no step and none of the others is added; after
    // one failed addition no more are tried.
    for (int32_t i = 0; i < siblings->fCount; i++) {
        auto* sibling = static_cast<VornLayer*>(siblings->fItems[i]);
        if (after(sibling) == sibling->fVisible)
            continue;
        if (first)
            kept = doc->PrepShowUndo(sibling);
        else if (kept && !partial)
            partial = !doc->AddShowUndo(sibling);
        first = false;
    }
    for (int32_t i = 0; i < siblings->fCount; i++) {
        auto* sibling = static_cast<VornLayer*>(siblings->fItems[i]);
        sibling->fVisible = after(sibling);
    }
    // A step that holds only some of the click's layers would take back part of it: without the
    // memory for all, the history goes, said so.
    if (partial)
        doc->ForgetUndo();
}

// Writes the group's new order, bottom first, as indices from LayerIndex. With layers 0, 1, 2 in
// that order, moving 0 above 2 skips 0, writes "1|", then "2|0|". Dropping 0 on the group itself
// gives "1|2|0", with the moved layer last and no bar after it. The size must be at least 1, as
// the terminator is written at once.
void LayerOrderKey(VornLayer* groupLayer, VornLayer* moved, VornLayer* target, bool above, char* text, int32_t size)
{
    auto* group = static_cast<GroupLayer*>(groupLayer);
    int32_t used = 0;
    auto append = [&](VornLayer* layer, bool bar) {
        const int32_t index = group->LayerIndex(layer);
        if (used < size)
            used += std::snprintf(text + used, size_t(size - used), bar ? "%d|" : "%d", int(index));
        // snprintf returns the length the full text would have had, which may pass the buffer.
        // Holding used at size - 1 keeps the next write inside it, so a text that is too long is
        // cut off but stays terminated.
        used = std::min(used, size - 1);
    };
    text[0] = 0;
    for (int32_t i = 0; i < group->fDepthLayers.fCount; i++) {
        auto* layer = static_cast<VornLayer*>(group->fDepthLayers.fItems[i]);
        if (layer == moved)
            continue;
        if (target != groupLayer && layer == target) {
            if (above) {
                append(target, true);
                append(moved, true);
            } else {
                append(moved, true);
                append(target, true);
            }
        } else {
            append(layer, true);
        }
    }
    if (target == groupLayer)
        append(moved, false);
}

LayerView::LayerView(QV_ScrollingView* scroller)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fDoc(nullptr)
    , fRowCount(0)
    , fRowHeight(0)
    , fIndent(0)
    , fMargin(0)
    , fContentWidth(32)
    , fScroller(scroller)
    , fOptionsMenu(nullptr)
    , fPressed(false)
    , fOpenSettings(false)
    , fMoved(false)
    , fLastX(0)
    , fLastY(0)
    , fPressedLayer(nullptr)
    , fClicked(false)
    , fPanel(nullptr)
{
    // Sizes follow from the font by whole-number division: a line of 15 gives rows of 15 + 7 = 22,
    // an indent of 11 + 5 = 16 and a margin of 5.
    const int32_t line = LineHeightOf(StandardFont());
    fRowHeight = line + line / 2;
    fIndent = fRowHeight / 2 + fRowHeight / 4;
    fMargin = fRowHeight / 4;
    fEyeImage = GetResourceImage("visible_icon");
    fExpandedImage = GetResourceImage("expanded");
    fCollapsedImage = GetResourceImage("unexpanded");
    // The list is indexed by layer type, so a type without an icon still adds a null to keep the
    // later ones in place.
    for (int32_t type = 0; type < LayerCodeLimit(); type++) {
        const char* icon = FindLayerKind(type)->icon;
        fTypeImages.push_back(icon ? GetResourceImage(icon) : nullptr);
    }
    // Owned by the view and deleted in its destructor.
    fOptionsMenu = new QV_Menu("Layer Options");
    fOptionsMenu->fTarget = this;
    QV_View::ResizeTo(32, 32);
}

LayerView::~LayerView()
{
    delete fOptionsMenu;
}

// Without a panel the notice is dropped.
void LayerView::Post(int32_t what)
{
    if (fPanel)
        fPanel->TreeNotice(what);
}

void LayerView::Redraw()
{
    Draw();
    if (fScroller)
        fScroller->Refresh();
}

VornLayer* LayerView::LayerAt(int32_t x, int32_t y, int32_t& rowX, int32_t& rowTop)
{
    (void)x;
    rowX = 0;
    rowTop = 0;
    if (!fDoc)
        return nullptr;
    // A point above the list counts as the top row, so a drag past the upper edge still has a
    // target.
    if (y < 0) {
        const RowList top = TopRows(fDoc);
        return top.count > 0 ? top.items[top.count - 1] : nullptr;
    }
    int32_t top = 0;
    VornLayer* found = nullptr;
    auto visit = [&](VornLayer* layer, int32_t depth) {
        // Set for each row passed, so a point below the last row returns null yet leaves that
        // row's place behind. With three rows of 22, y = 30 finds the second with rowTop 22, and y
        // = 100 finds none with rowTop 44. DrawDropMarker relies on this to place its line under
        // the list.
        rowX = depth * fIndent;
        rowTop = top;
        if (y >= top && y < top + fRowHeight) {
            found = layer;
            return true;
        }
        top += fRowHeight;
        return false;
    };
    WalkRows(TopRows(fDoc), 0, visit);
    return found;
}

void LayerView::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    const QV_Rect bounds = Bounds();
    if (graphics) {
        graphics->SetColorStruct(WindowBackground);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    if (!fDoc)
        return;
    // DrawRow adds to both totals again from their start values, so the old ones are kept to see
    // below whether the view must change size.
    const int32_t oldRows = fRowCount;
    const int32_t oldWidth = fContentWidth;
    fRowCount = 0;
    fContentWidth = 4 * fRowHeight;
    // Rows scrolled out of sight are counted and measured, not painted.
    QV_Rect visible = bounds;
    if (graphics && ClipToVisible(visible)) {
        // Takes the view's top off the clip, so that it can be compared with row heights: a clip
        // of 50 to 250 with the view's top at -100 becomes 150 to 350.
        const QV_Rect frame = FrameInLayer();
        visible.top -= frame.top;
        visible.bottom -= frame.top;
    } else {
        // With a bottom of -1 no row passes the test below, as rows start at 0; the walk then only
        // measures.
        visible = QV_Rect { 0, 0, -1, -1 };
    }
    int32_t y = 0;
    auto visit = [&](VornLayer* layer, int32_t depth) {
        // A row partly in sight counts as shown. DrawRow is called for hidden rows too, with null
        // graphics, since the total height and width depend on them.
        const bool shown = y <= visible.bottom && y + fRowHeight - 1 >= visible.top;
        y = DrawRow(shown ? graphics : nullptr, layer, depth, y);
        return false;
    };
    WalkRows(TopRows(fDoc), 0, visit);
    // Drawn after the rows, so that they do not cover it. A press that has not left its layer
    // shows no marker, as DrawDropMarker returns on the pressed layer.
    if (fPressed)
        DrawDropMarker();
    const int32_t visibleWidth = fScroller ? RectWidth(fScroller->fClipView->Frame()) : RectWidth(bounds);
    fContentWidth = std::max(fContentWidth, visibleWidth);
    if (fRowCount != oldRows || fContentWidth != oldWidth) {
        const QV_Point size = Size();
        // Leaves one empty row under the last, where a drop means the bottom of the document: 3
        // rows of 22 make a height of 88.
        const int32_t height = (fRowCount + 1) * fRowHeight;
        QV_View::ResizeTo(fContentWidth, height);
        // A view that grew has an area this pass did not paint, so it is drawn again. The second
        // pass finds the same rows and width as the first and does not resize again, which ends
        // the recursion.
        if (fContentWidth > size.x || height > size.y)
            Draw();
        if (fScroller)
            fScroller->UpdateScrollBars();
    }
}

// Measures the row and, given graphics, paints it; returns the top of the next row. The count and
// the width come before the test for graphics, so that rows out of sight add to them as well.
int32_t LayerView::DrawRow(QV_Graphics* graphics, VornLayer* layer, int32_t depth, int32_t y0)
{
    fRowCount++;
    const int32_t rowX = depth * fIndent;
    const int32_t y1 = y0 + fRowHeight - 1;
    const int32_t middle = y0 + fRowHeight / 2;
    QV_Font* standard = StandardFont();
    QV_Font* nameFont = standard;
    if (layer == fDoc->GetSelectedLayer())
        nameFont = gMenuFont ? gMenuFont : standard;
    else if (layer->fRenderOnly)
        nameFont = gPanelFont ? gPanelFont : standard;
    const int32_t eyeWidth = ImageWidth(fEyeImage);
    // The eye column stays at the left edge and only what follows is indented: margin 5, eye 16,
    // indent 16 and depth 2 give 5 + 16 + 5 + 32 = 58.
    int32_t x = fMargin + eyeWidth + fMargin + rowX;
    // The arrow's width is set aside for every layer, group or not, so names at one depth line up
    // where the icons are equally wide.
    x += ImageWidth(fCollapsedImage) + fMargin;
    const int32_t type = layer->LayerType();
    QV_PixelBuffer* typeImage = type >= 0 && type < int32_t(fTypeImages.size()) ? fTypeImages[type] : nullptr;
    x += typeImage ? ImageWidth(typeImage) + fMargin : fMargin;
    const int32_t nameWidth = nameFont ? nameFont->StringWidth(layer->fName.CString()) : 0;
    fContentWidth = std::max(fContentWidth, x + nameWidth + fMargin);
    if (!graphics)
        return y0 + fRowHeight;

    const QV_Rect bounds = Bounds();
    const int32_t radius = ScaledMetric3();
    if (layer == fDoc->GetSelectedLayer()) {
        graphics->SetColorStruct(Selection);
        graphics->FillRoundRect(radius, bounds.left, y0, bounds.right, y1);
    } else if (layer->fSecondarySelection) {
        // One third fill and two thirds selection colour, added up as int: a fill of 90 and a
        // selection of 180 give (90 + 360) / 3 = 150.
        graphics->SetColorStruct(rgb_color { uint8_t((WidgetFill.r + 2 * Selection.r) / 3),
            uint8_t((WidgetFill.g + 2 * Selection.g) / 3), uint8_t((WidgetFill.b + 2 * Selection.b) / 3),
            WidgetFill.a });
        graphics->FillRoundRect(radius, bounds.left, y0, bounds.right, y1);
    } else {
        graphics->FillGradientRect(
            radius, true, WidgetFill, Mix(WidgetFill, WidgetShadow), bounds.left, y0, bounds.right, y1);
    }
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRoundRect(radius, bounds.left, y0, bounds.right, y1);

    // The eye box: a sunken frame the picture sits in.
    const int32_t eyeHeight = ImageHeight(fEyeImage);
    // The frame lies one pixel outside the picture on each side: with a margin of 5 and an eye 16
    // wide it spans 4 to 21 around 5 to 20.
    const int32_t bx0 = fMargin - 1;
    const int32_t by0 = middle - eyeHeight / 2 - 1;
    const int32_t bx1 = fMargin + eyeWidth;
    const int32_t by1 = by0 + eyeHeight + 1;
    graphics->SetColorStruct(WidgetFill);
    graphics->FillRect(bx0, by0, bx1, by1);
    graphics->SetColorStruct(WidgetOutline);
    graphics->FrameRect(bx0, by0, bx1, by1);
    graphics->SetColorStruct(WidgetShadow);
    graphics->DrawHLine(bx0 + 1, bx1 - 1, by0 + 1);
    graphics->DrawVLine(by0 + 1, by1 - 1, bx0 + 1);
    graphics->SetColorStruct(WidgetHighlight);
    graphics->DrawHLine(bx0 + 1, bx1 - 1, by1 - 1);
    graphics->DrawVLine(by0 + 1, by1 - 1, bx1 - 1);
    if (layer->fVisible && fEyeImage)
        graphics->DrawImageAlpha(fEyeImage, float(fMargin), float(by0 + 1), true);

    // Starts the same sum as the measuring part above again. The two have to change together, or
    // the content width no longer fits what is painted; the arrow's click area in MouseDown
    // depends on it too.
    x = fMargin + eyeWidth + fMargin + rowX;
    if (IsGroupLike(layer)) {
        QV_PixelBuffer* image
            = static_cast<GroupLayer*>(layer)->IsExpanded() ? fExpandedImage : fCollapsedImage;
        if (image)
            graphics->DrawImageAlpha(image, float(x), float(middle - ImageHeight(image) / 2), true);
    }
    x += ImageWidth(fCollapsedImage) + fMargin;
    if (typeImage) {
        const int32_t iconTop = middle - ImageHeight(typeImage) / 2;
        graphics->DrawImageAlpha(typeImage, float(x), float(iconTop), true);
        // Puts a red dot on the icon's top left corner, after the icon so that it lies on top.
        if ((type == LT_VECTOR || type == LT_IMAGE) && layer->IsFlatAndStatic()) {
            graphics->SetColor(192, 0, 0, 255);
            graphics->FillEllipse(x, iconTop, x + 2, iconTop + 2);
        }
        x += ImageWidth(typeImage) + fMargin;
    } else {
        x += fMargin;
    }
    if (nameFont) {
        // Selection wins over the greyed text of a render-only or edit-only layer.
        if (layer == fDoc->GetSelectedLayer())
            graphics->SetColorStruct(SelectedText);
        else if (layer->fRenderOnly || layer->fEditOnly)
            graphics->SetColorStruct(DisabledText);
        else
            graphics->SetColorStruct(Text);
        graphics->SetFont(nameFont);
        // Sets the baseline below the middle by three eighths of the ascent, 6 pixels for an
        // ascent of 16, so that the letters sit about centred.
        graphics->MoveTo(x, middle + nameFont->Ascent() * 3 / 8);
        graphics->DrawText(layer->fName.CString(), 0);
    }
    return y0 + fRowHeight;
}

void LayerView::DrawDropMarker()
{
    QV_Graphics* graphics = GetGraphics();
    if (!graphics || !fDoc)
        return;
    int32_t rowX = 0;
    int32_t rowTop = 0;
    VornLayer* target = LayerAt(fLastX, fLastY, rowX, rowTop);
    // No marker over the pressed layer itself, as Droppable refuses a layer as its own target.
    if (target && target == fPressedLayer)
        return;
    const QV_Rect bounds = Bounds();
    // Walks the rows again because the layer to tint may be a parent, whose row is not the one
    // under the pointer. A layer without a row gets no tint.
    auto highlight = [&](VornLayer* layer) {
        int32_t top = 0;
        bool found = false;
        auto visit = [&](VornLayer* row, int32_t) {
            if (row == layer) {
                found = true;
                return true;
            }
            top += fRowHeight;
            return false;
        };
        WalkRows(TopRows(fDoc), 0, visit);
        if (!found)
            return;
        graphics->SetColor(255, 0, 0, 64);
        graphics->FillRect(bounds.left, top, bounds.right, top + fRowHeight - 1);
    };
    auto highlightParent = [&](VornLayer* layer) {
        GroupLayer* parent = layer->Parent();
        if (parent && parent != fPressedLayer && parent->IsExpanded())
            highlight(parent);
    };
    int32_t y;
    int32_t x = rowX;
    if (!target) {
        // Below the last row: the line goes under the whole list at full width, and Drop puts the
        // layers beneath the document's lowest one.
        y = rowTop + fRowHeight;
        x = bounds.left;
    } else if (fLastY < rowTop + fRowHeight / 2 + 1) {
        // Upper half of the row, a drop above it. The limit has to match the one in Drop: for a
        // row 22 high with its top at 44, y up to 55 is above and 56 is below.
        highlightParent(target);
        y = rowTop;
    } else if (IsGroupLike(target) && static_cast<GroupLayer*>(target)->IsExpanded()) {
        // Lower half of an open group: the drop goes into the group, as DropDestination decides,
        // so the group itself is tinted and not its parent.
        highlight(target);
        y = rowTop + fRowHeight;
    } else {
        highlightParent(target);
        y = rowTop + fRowHeight;
    }
    graphics->SetColor(255, 0, 0, 255);
    const int32_t right = bounds.right;
    graphics->DrawHLine(x, right, y);
    graphics->DrawHLine(x, right, y - 1);
    // Three upright strokes of 8, 6 and 4 pixels at each end form arrowheads pointing inwards
    // around the double line.
    for (int32_t i = 0; i < 3; i++) {
        graphics->DrawVLine(y - 4 + i, y + 3 - i, x + i);
        graphics->DrawVLine(y - 4 + i, y + 3 - i, right - i);
    }
}

void LayerView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    (void)message;
    if (!fDoc)
        return;
    int32_t rowX = 0;
    int32_t rowTop = 0;
    VornLayer* layer = LayerAt(x, y, rowX, rowTop);
    if (!layer)
        return;
    fOpenSettings = false;
    const int32_t eyeWidth = ImageWidth(fEyeImage);

    // A click on the eye ends here: it neither selects the layer nor begins a press that could
    // become a drag.
    if (x > fMargin && x < fMargin + eyeWidth) {
        ClickEye(fDoc, layer, (modifiers & MODIFIER_ALT) != 0);
        Post(MSG_DOCUMENT_CHANGED);
        Post(MSG_REDRAW_VIEWS);
        if (fPanel)
            fPanel->TellTimeline(MSG_DOCUMENT_CHANGED);
        return;
    }

    // Has to be read before SetSelLayer below; the double-click test needs to know whether this
    // layer was current when the press came.
    const bool wasCurrent = layer == fDoc->GetSelectedLayer();
    if (modifiers & (MODIFIER_SHIFT | MODIFIER_CTRL)) {
        if (layer->fSecondarySelection) {
            layer->fSecondarySelection = false;
            Redraw();
            return;
        }
        layer->fSecondarySelection = true;
        // The layer that was current is marked as well, since it is about to lose the main
        // selection and would otherwise fall out of the set.
        if (VornLayer* current = fDoc->GetSelectedLayer())
            current->fSecondarySelection = true;
    } else if (!layer->fSecondarySelection) {
        // Reached for a plain press outside the marked set. A press on a marked layer keeps the
        // set, so that it can be dragged as one; MouseUp clears it if no drag followed.
        fDoc->ClearSecondarySelection();
    }

    if (!wasCurrent) {
        // A shown layer stays the one shown among its siblings, and one of the same pose keeps
        // every layer's frame: then the selection alone changed, and the canvas need not draw
        // its layers again.
        const VornLayer* before = fDoc->GetSelectedLayer();
        // Has to be worked out before the flags change below: a layer that was hidden needs the
        // full refresh.
        const bool selectionOnly = layer->fVisible && before && before->CurrentPose() == layer->CurrentPose();
        // With exactly one sibling shown, the new layer takes its place: the whole list is hidden
        // here and this layer shown again below. With two or more shown, the others are left as
        // they are.
        if (CountVisibleSiblings(fDoc, layer) == 1)
            SetSiblingsVisible(fDoc, layer, false);
        Post(MSG_FOCUS_CANVAS);
        layer->fVisible = true;
        fDoc->SetSelLayer(layer);
        Redraw();
        Post(selectionOnly ? MSG_REFRESH_AFTER_SELECTION : MSG_REFRESH_PANELS);
    }

    // The click area reaches one margin beyond the arrow on both sides. With margin 5, eye 16,
    // arrow 10 and a row offset of 16 the arrow spans 42 to 52 and x from 38 to 56 counts.
    if (IsGroupLike(layer) && x > fMargin + eyeWidth + rowX
        && x < fMargin * 3 + eyeWidth + ImageWidth(fCollapsedImage) + rowX) {
        auto* group = static_cast<GroupLayer*>(layer);
        group->Expand(!group->IsExpanded());
        Post(MSG_REFRESH_PANELS);
        Post(MSG_DOCUMENT_CHANGED);
        return;
    }

    // Comes after the selection, so the menu belongs to the layer that is now current; no press is
    // noted and no drag can follow.
    if (button == 2) {
        OpenOptionsMenu(layer, x, y);
        return;
    }

    // Timed by when the presses happened: the program may get to the second long after.
    const PlatEventTime pressed = QV_PressTime(Window());
    // The second press must fall on the layer that was already current, within half a second. It
    // clears fPressed, which sends MouseUp to the branch that opens the settings; clearing
    // fClicked makes a third press count as a first.
    if (wasCurrent && fClicked && PlatSecondsBetween(fClickTime, pressed) < 0.5f) {
        fOpenSettings = true;
        fPressed = false;
        fClicked = false;
        return;
    }
    fClickTime = pressed;
    fClicked = true;
    fPressed = true;
    fMoved = false;
    // Until the drag begins these hold the point of the press, from which MouseMoved measures;
    // after that they follow the pointer.
    fLastX = x;
    fLastY = y;
    fPressedLayer = layer;
}

void LayerView::OpenOptionsMenu(VornLayer* layer, int32_t x, int32_t y)
{
    const int32_t type = layer->LayerType();
    if (type == LT_SWITCH) {
        auto* switchLayer = static_cast<SwitchLayer*>(layer);
        fOptionsMenu->RemoveAllItems();
        const QV_String value = switchLayer->GetValue(fDoc->CurFrame());
        // Caps the items at kMaxSwitchItems; sub-layers past it get none.
        const int32_t count = std::min(switchLayer->CountLayers(), kMaxSwitchItems);
        for (int32_t i = 0; i < count; i++) {
            auto* sub = static_cast<VornLayer*>(switchLayer->fLayers.fItems[i]);
            fOptionsMenu->AddItem(sub->fName.CString(), 0, CMD_SWITCH_CHOICE_FIRST + i);
            // The switch stores its choice as a name, so the mark goes by name and not by
            // position.
            if (sub->fName == value)
                fOptionsMenu->SetChecked(CMD_SWITCH_CHOICE_FIRST + i, true);
        }
    } else if (type == LT_PARTICLE) {
        auto* particles = static_cast<ParticleLayer*>(layer);
        fOptionsMenu->RemoveAllItems();
        const bool on = particles->RunningTrack()->GetValue(layer->CurFrame());
        fOptionsMenu->AddItem(on ? Localize("/Windows/Layers/ParticlesOff=Turn Particles Off")
                                 : Localize("/Windows/Layers/ParticlesOn=Turn Particles On"),
            0, CMD_TOGGLE_PARTICLES);
    } else {
        // Other layer types have no options menu.
        return;
    }
    if (QV_Wnd* window = Window()) {
        const QV_Point point = ConvertToWindow(QV_Point { x, y });
        fOptionsMenu->Popup(window, point.x, point.y);
    }
}

void LayerView::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    (void)modifiers;
    (void)message;
    if (!fPressed)
        return;
    // More than 3 pixels along either axis makes a drag: 3 is still a click, 4 is not. Once set,
    // the flag holds even if the pointer comes back.
    if (!fMoved && (std::abs(x - fLastX) > 3 || std::abs(y - fLastY) > 3))
        fMoved = true;
    if (fMoved) {
        fLastX = x;
        fLastY = y;
        Redraw();
    }
}

void LayerView::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message)
{
    (void)x;
    (void)y;
    (void)button;
    (void)message;
    // No press is open after an eye click, an arrow click, the options menu or a double click; of
    // these the double click alone has something left to do.
    if (!fPressed) {
        if (fOpenSettings) {
            fOpenSettings = false;
            if (fDoc && fPanel)
                fPanel->PostMessage(CMD_LAYER_SETTINGS);
        }
        return;
    }
    if (!fMoved) {
        // Shift or Ctrl keeps the set that the press just built.
        if (!(modifiers & (MODIFIER_SHIFT | MODIFIER_CTRL)) && fDoc)
            fDoc->ClearSecondarySelection();
        fPressed = false;
        fPressedLayer = nullptr;
        // The press drew whatever it changed; a release in place changes the selection alone.
        Post(MSG_DOCUMENT_CHANGED);
        Post(MSG_REFRESH_AFTER_SELECTION);
        return;
    }
    // A drag is no click: a press soon after it on the layer it moved begins another drag, not
    // the second click that opens the layer's settings.
    fClicked = false;
    // A drop that leaves every layer where it stood keeps no step and leaves the document
    // unmodified.
    VornDoc* doc = fDoc;
    const VornDoc::EditMark mark = doc ? doc->MarkEdit() : VornDoc::EditMark {};
    Drop();
    // The mark belongs to the document it was taken from, so it is used only if the view still
    // shows that one.
    if (doc && doc == fDoc)
        doc->DropUnchangedStep(mark);
    fPressed = false;
    fPressedLayer = nullptr;
    Post(MSG_DOCUMENT_CHANGED);
    Post(MSG_REDRAW_VIEWS);
}

void LayerView::Drop()
{
    if (!fDoc)
        return;
    int32_t rowX = 0;
    int32_t rowTop = 0;
    VornLayer* target = LayerAt(fLastX, fLastY, rowX, rowTop);
    bool above = false;
    bool atBottom = false;
    if (target) {
        above = fLastY < rowTop + fRowHeight / 2 + 1;
    } else {
        // Below the last row the lowest layer stands in as the target. In an empty document the
        // target stays null, which Droppable refuses.
        target = fDoc->fLayers.fCount > 0 ? static_cast<VornLayer*>(fDoc->fLayers.fItems[0]) : nullptr;
        atBottom = true;
    }
    // The gathered list is the document's own and is rebuilt by later counts: copy it.
    QV_ArrayList moved;
    if (fDoc->CountSelectedLayers() >= 2) {
        for (int32_t i = 0; i < fDoc->fSelectedLayers.fCount; i++)
            moved.Append(fDoc->fSelectedLayers.fItems[i]);
    } else if (fDoc->GetSelectedLayer()) {
        moved.Append(fDoc->GetSelectedLayer());
    }
    // A drop that would put some layer deeper than a file may hold moves none of them.
    if (!DropNests(moved, target, above, atBottom)) {
        const std::string words = TooDeepWords();
        // Makes a sentence of the words with a capital and a full stop. They must not be empty, as
        // substr(1) throws on an empty string.
        gLayerAlert(Window(), Localize("/Windows/Layers/NotMoved=The layers were not moved."),
            (char(std::toupper(words[0])) + words.substr(1) + ".").c_str(), Localize("/Strings/OK=OK"), nullptr);
        return;
    }
    DropStep step;
    bool dropped = false;
    {
        // The lists the layers leave and join are put in drawing order once, after the last move;
        // until then they are not read: the panels and views hear of the drop after it.
        const VornDoc::SortHold sorting(fDoc);
        for (int32_t n = 0; n < moved.fCount; n++) {
            // Each layer goes in beside the same target, so a drop above takes the set backwards
            // to keep its order: A, B, C above T go in as C, B, A and end as T, A, B, C from the
            // bottom.
            auto* layer = static_cast<VornLayer*>(moved.fItems[above ? moved.fCount - 1 - n : n]);
            // The first layer that cannot be dropped ends the move; those before it stay moved.
            if (!Droppable(layer, target))
                break;
            // Has to come before DropOne, as it records the place the layer is about to leave.
            TakeDropStep(step, layer);
            DropOne(layer, target, above, atBottom);
            fDoc->SetDirty();
            dropped = true;
        }
    }
    if (dropped) {
        Post(MSG_REFRESH_PANELS);
        Post(MSG_UPDATE_CONTROLS);
    }
    // A drop the history could not follow as one step leaves no step that undoes it wrongly:
    // the history goes, said so.
    if (step.lost)
        fDoc->ForgetUndo();
}

bool LayerView::Droppable(VornLayer* layer, VornLayer* target) const
{
    // Refuses a null target, the layer itself, anything inside the layer, which would make a group
    // its own descendant, and a target that is marked as part of the selection.
    return target && layer != target && !IsAncestorOf(layer, target) && !target->fSecondarySelection;
}

// Null stands for the document's top level. The lower half of an open group means inside it; any
// other drop lands in the list the target is in.
GroupLayer* LayerView::DropDestination(VornLayer* target, bool above, bool atBottom)
{
    if (IsGroupLike(target) && static_cast<GroupLayer*>(target)->IsExpanded() && !atBottom && !above)
        return static_cast<GroupLayer*>(target);
    return target->Parent();
}

bool LayerView::DropNests(const QV_ArrayList& moved, VornLayer* target, bool above, bool atBottom) const
{
    for (int32_t n = 0; n < moved.fCount; n++) {
        // Walks the set in the same order as Drop and stops at the same refused layer, so layers
        // that Drop will not reach cannot block the move. The two loops have to change together.
        auto* layer = static_cast<VornLayer*>(moved.fItems[above ? moved.fCount - 1 - n : n]);
        if (!Droppable(layer, target))
            return true;
        // A layer a group orders by keys only changes its place in that group.
        if (!TakesOrderKey(layer) && !NestsWithin(layer, DropDestination(target, above, atBottom)))
            return false;
    }
    return true;
}

bool LayerView::TakesOrderKey(VornLayer* layer) const
{
    GroupLayer* parent = layer->Parent();
    // At frame 0 even an ordered group has its layers really moved, so this is false there.
    // DropOne makes the same test, and the two have to agree or the undo step does not fit the
    // move.
    return parent && parent->IsLayerOrdered() && fDoc->CurFrame() > 0;
}

void LayerView::TakeDropStep(DropStep& step, VornLayer* layer)
{
    if (step.lost)
        return;
    // A group that orders its layers by keys away from frame 0 takes a key: the step is the
    // group's own. Any other move says where the layer stood, so that its undo puts it back.
    GroupLayer* keyed = TakesOrderKey(layer) ? layer->Parent() : nullptr;
    // The first layer opens the step and fixes its kind: the group's own state for a keyed move,
    // the layer's place for any other.
    if (!step.taken) {
        step.taken = true;
        step.keyed = keyed;
        if (keyed)
            fDoc->PrepUndo(keyed);
        else
            step.lost = !fDoc->PrepPlaceUndo(layer);
        return;
    }
    // One step holds one kind. Two layers of the same ordered group at frame 12 share the group's
    // step and add nothing; a layer from a plain group after them has a null keyed, so the step is
    // lost and Drop forgets the history.
    if (keyed != step.keyed || (!keyed && !fDoc->AddPlaceUndo(layer)))
        step.lost = true;
}

void LayerView::DropOne(VornLayer* layer, VornLayer* target, bool above, bool atBottom)
{
    GroupLayer* parent = layer->Parent();
    // Here the layer stays in the group's list and only the order key at the current frame
    // changes. SetCurFrame comes after the key is set and before the sort, so that the sort works
    // from the new order.
    if (parent && parent->IsLayerOrdered() && fDoc->CurFrame() > 0) {
        char key[1024];
        LayerOrderKey(parent, layer, target, above, key, int32_t(sizeof(key)));
        parent->fLayerOrdering.SetValue(fDoc->CurFrame(), QV_String(key));
        parent->SetCurFrame(fDoc->CurFrame());
        parent->FullDepthSort(fDoc);
        return;
    }
    if (parent) {
        parent->RemoveLayer(layer);
        Resettle(fDoc, parent);
    } else {
        fDoc->RemoveLayer(layer);
    }
    // Asked after the removal, which is sound because Droppable keeps the target out of the moved
    // layer's own subtree.
    GroupLayer* destination = DropDestination(target, above, atBottom);
    if (destination == target)
        destination->AddLayer(layer);
    else if (destination)
        destination->InsertLayer(layer, target, above);
    else
        fDoc->InsertLayer(layer, target, above);
    // Does nothing for a null destination or one that is not a particle layer.
    Resettle(fDoc, destination);
}
