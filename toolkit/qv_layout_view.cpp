/*
 * Measures, places and aligns the views of a dialog along one main axis, with the same code
 * serving rows and columns by swapping x and y. Views go into the innermost open group, which is
 * itself a child laid out like the others. Layout works from the inside out: children settle their
 * own content, are placed one after another, then aligned across, and the view takes its preferred
 * size. Arrange keeps the sizes given from outside and only redoes the alignment across the axis.
 */
#include "qv_layout_view.h"

#include <algorithm>

#include "screen_limits.h"

QV_LayoutView::QV_LayoutView(bool vertical, int32_t spacing, int32_t marginH, int32_t marginV)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fVertical(vertical)
    , fSpacing(spacing)
    , fIndentSum(0)
    , fMarginH(marginH)
    , fMarginV(marginV)
    , fDepth(-1)
    , fGroups {}
{
}

QV_Point QV_LayoutView::MinSize()
{
    return { 1, 1 };
}

QV_Point QV_LayoutView::MaxSize()
{
    return { 1, 1 };
}

// An fDepth of -1 means no group is open, so new views then go straight into this one.
QV_LayoutView* QV_LayoutView::Innermost()
{
    return fDepth >= 0 ? fGroups[fDepth] : this;
}

// Must agree with the placing in LayoutChildren, since Layout sizes the view from this result. Row
// example: margin 8, spacing 4, children 50 and 30 wide. The first ends at 58, the second starts
// at 62 and ends at 92, and the far margin makes 100.
QV_Point QV_LayoutView::PreferredSize()
{
    if (fChildCount == 0)
        return QV_View::PreferredSize();
    // Main axis a, cross axis b; a column swaps x and y.
    const int32_t marginA = fVertical ? fMarginV : fMarginH;
    const int32_t marginB = fVertical ? fMarginH : fMarginV;
    int32_t a = marginA;
    int32_t extentA = marginA;
    int32_t extentB = marginB;
    for (int32_t i = 0; i < fChildCount; ++i) {
        const QV_Point size = fChildren[i]->PreferredSize();
        const int32_t sizeA = fVertical ? size.y : size.x;
        const int32_t sizeB = fVertical ? size.x : size.y;
        // The extent is taken before the spacing is added, so no gap trails the last child.
        extentA = std::max(extentA, a + sizeA);
        a += sizeA + fSpacing;
        extentB = std::max(extentB, marginB + fChildren[i]->fIndent + sizeB);
    }
    if (fVertical)
        return { extentB + marginB, extentA + marginA };
    return { extentA + marginA, extentB + marginB };
}

void QV_LayoutView::Layout()
{
    LayoutChildren(false);
    const QV_Point preferred = PreferredSize();
    SetSize(preferred.x, preferred.y);
}

void QV_LayoutView::Arrange()
{
    LayoutChildren(true);
}

void QV_LayoutView::AddChild(QV_View* view)
{
    AddChild(view, ALIGN_CENTER, 0);
}

// Alignment and indent are stored in the view itself, where LayoutChildren reads them later. A
// null view is ignored.
void QV_LayoutView::AddChild(QV_View* view, int32_t alignment, int32_t extraIndent)
{
    if (!view)
        return;
    QV_LayoutView* group = Innermost();
    view->fAlign = alignment;
    // This view's indent counts inside open groups too, with the group's own on top; the test
    // keeps one sum from being added twice. The 64-bit sum cannot overflow before it is clamped.
    view->fIndent = QV_ClampToScreen(
        int64_t(QV_ClampToScreen(extraIndent)) + fIndentSum + (group != this ? group->fIndentSum : 0));
    // The base class is named explicitly in both branches. The overridden AddChild would come back
    // here, resetting the alignment and never ending.
    if (group == this)
        QV_View::AddChild(view);
    else
        group->QV_View::AddChild(view);
}

// The padding runs along the main axis of the group that receives it, and is 1 pixel across so
// that it does not widen the group.
void QV_LayoutView::AddPadding(int32_t size)
{
    const bool vertical = Innermost()->fVertical;
    size = QV_ClampExtentToScreen(size);
    AddChild(vertical ? new QV_PadView(1, size) : new QV_PadView(size, 1), ALIGN_LEFT, 0);
}

void QV_LayoutView::Indent(int32_t pixels)
{
    fIndentSum = QV_ClampToScreen(int64_t(fIndentSum) + QV_ClampToScreen(pixels));
}

void QV_LayoutView::Unindent(int32_t pixels)
{
    fIndentSum = QV_ClampToScreen(int64_t(fIndentSum) - QV_ClampToScreen(pixels));
}

void QV_LayoutView::PushH(int32_t alignment, int32_t spacing)
{
    Push(false, alignment, spacing, 0, 0);
}

void QV_LayoutView::PushV(int32_t alignment, int32_t spacing)
{
    Push(true, alignment, spacing, 0, 0);
}

// A negative spacing takes this view's spacing, not that of the enclosing group. The new group
// becomes a child at once, so its place among its siblings is fixed before it has content.
bool QV_LayoutView::Push(bool vertical, int32_t alignment, int32_t spacing, int32_t marginH, int32_t marginV)
{
    if (fDepth + 1 >= kMaxGroups)
        return false;
    auto* group = new QV_LayoutView(
        vertical, spacing < 0 ? fSpacing : QV_ClampExtentToScreen(spacing), marginH, marginV);
    group->fAlign = alignment;
    if (fDepth < 0) {
        group->fIndent = fIndentSum;
        QV_View::AddChild(group);
    } else {
        QV_LayoutView* outer = fGroups[fDepth];
        group->fIndent = outer->fIndentSum;
        outer->QV_View::AddChild(group);
    }
    fGroups[++fDepth] = group;
    return true;
}

// Only ends the adding: the group stays a child of its parent and is laid out with it.
bool QV_LayoutView::Pop()
{
    if (fDepth < 0)
        return false;
    fGroups[fDepth--] = nullptr;
    return true;
}

void QV_LayoutView::LayoutChildren(bool arrangeOnly)
{
    if (fChildCount == 0)
        return;
    // Children go first, because their preferred sizes may depend on their own content being laid
    // out.
    for (int32_t i = 0; i < fChildCount; ++i) {
        if (arrangeOnly)
            fChildren[i]->Arrange();
        else
            fChildren[i]->Layout();
    }
    const int32_t marginA = fVertical ? fMarginV : fMarginH;
    const int32_t marginB = fVertical ? fMarginH : fMarginV;
    int32_t largestEnd = marginB;
    int32_t a = marginA;
    for (int32_t i = 0; i < fChildCount; ++i) {
        QV_View* child = fChildren[i];
        if (!arrangeOnly) {
            if (fVertical)
                child->MoveTo(marginB + child->fIndent, a);
            else
                child->MoveTo(a, marginB + child->fIndent);
            const QV_Point preferred = child->PreferredSize();
            child->SetSize(preferred.x, preferred.y);
        }
        const QV_Rect frame = child->fFrame;
        if (fVertical)
            a += frame.bottom - frame.top + 1 + fSpacing;
        else
            a += frame.right - frame.left + 1 + fSpacing;
        // Frame edges are inclusive, so 1 is added to get the position just past the child.
        largestEnd = std::max(largestEnd, (fVertical ? frame.right : frame.bottom) + 1);
    }
    const QV_Point size = Size();
    const int32_t available
        = arrangeOnly ? (fVertical ? size.x : size.y) - 1 - 2 * marginB : largestEnd - marginB;
    // Aligning needs a second pass, as the widest child is known only after the first. With
    // marginB 8 and a largest end of 108, 100 is available: a child 40 across is centred at 38 and
    // right-aligned at 68. Children that already span the room stay put.
    for (int32_t i = 0; i < fChildCount; ++i) {
        QV_View* child = fChildren[i];
        const QV_Point childSize = child->Size();
        const int32_t cross = fVertical ? childSize.x : childSize.y;
        if (child->fAlign == 0 || cross >= available)
            continue;
        const QV_Rect frame = child->fFrame;
        switch (child->fAlign) {
        case ALIGN_CENTER:
            if (fVertical)
                child->MoveTo(marginB + (available - cross) / 2, frame.top);
            else
                child->MoveTo(frame.left, marginB + (available - cross) / 2);
            break;
        case ALIGN_RIGHT:
            if (fVertical)
                child->MoveTo(marginB + available - cross, frame.top);
            else
                child->MoveTo(frame.left, marginB + available - cross);
            break;
        // The indent is taken off so that the filled child still ends at the common edge: with 100
        // available and an indent of 16 it becomes 84.
        case ALIGN_FILL:
            if (fVertical)
                child->SetSize(available - child->fIndent, childSize.y);
            else
                child->SetSize(childSize.x, available - child->fIndent);
            // The child was laid out at its preferred size, so its content has to be aligned again
            // within the new one.
            if (!arrangeOnly)
                child->Arrange();
            break;
        default:
            break;
        }
    }
}

// The frame gets its size here already, so it is right even before a layout pass.
QV_PadView::QV_PadView(int32_t width, int32_t height)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fPadWidth(width)
    , fPadHeight(height)
{
    ResizeTo(width, height);
}

QV_Point QV_PadView::MinSize()
{
    return { fPadWidth, fPadHeight };
}

QV_Point QV_PadView::PreferredSize()
{
    return { fPadWidth, fPadHeight };
}

QV_Point QV_PadView::MaxSize()
{
    return { fPadWidth, fPadHeight };
}
