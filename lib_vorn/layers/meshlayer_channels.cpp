// The vector layer's 14 channel rows in front of the 20 layer rows: points, curvatures, fill and
// line colours, shape effect transforms and effects, line widths, each for all elements and for
// the selection.

#include <algorithm>
#include <iterator>

#include "animchannel.h"
#include "channelinfo.h"
#include "console_sink.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "mesh_point_rows.h"
#include "meshlayer.h"
#include "style_panel_refs.h"

namespace {

// The base layer's rows start at this number, so base row 0 shows up here as row 14. The table
// below, the row switches and the slot arithmetic in TakeWalkPointRow all rely on it.
constexpr int32_t kMeshRows = 14;

struct RowLook {
    int32_t id;
    const char* icon;
    const char* label;
    // Copied to the row's info, and also read by GetRowChannels to decide whether unselected
    // points are left out.
    bool selectionOnly;
    bool single;
    bool separator;
};

// An entry's position is its row number, and the switches below name rows by literal number: even
// rows cover all elements, the odd row after each covers the selection. Moving or inserting an
// entry means renumbering the cases in GetChannelInfo, GetChannel and GetRowChannels.
const RowLook kRows[kMeshRows] = {
    { CHANNEL_POINT, "channel_point", "/Animation/Channels/PointMotion=Point Motion", false, false, false },
    { CHANNEL_POINT_SEL, "channel_point_sel", "/Animation/Channels/SelectedPointMotion=Selected Point Motion",
        true, true, false },
    { CHANNEL_CURVE, "channel_curve", "/Animation/Channels/PointCurvature=Point Curvature", false, false,
        false },
    { CHANNEL_CURVE_SEL, "channel_curve_sel",
        "/Animation/Channels/SelectedPointCurvature=Selected Point Curvature", true, true, false },
    { CHANNEL_FILL, "channel_fill", "/Animation/Channels/FillColor=Fill Color", false, false, false },
    { CHANNEL_FILL_SEL, "channel_fill_sel", "/Animation/Channels/SelectedFillColor=Selected Fill Color", true,
        false, false },
    { CHANNEL_SHAPEFX_XFORM, "channel_shapefxxform",
        "/Animation/Channels/ShapeEffectTransforms=Shape Effect Transforms", false, false, false },
    { CHANNEL_SHAPEFX_XFORM_SEL, "channel_shapefxxform_sel",
        "/Animation/Channels/SelectedShapeEffectTransform=Selected Shape Effect Transform", true, false,
        false },
    { CHANNEL_SHAPEFX, "channel_shapefx", "/Animation/Channels/ShapeEffects=Shape Effects", false, false,
        false },
    { CHANNEL_SHAPEFX_SEL, "channel_shapefx_sel",
        "/Animation/Channels/SelectedShapeEffects=Selected Shape Effects", true, false, false },
    { CHANNEL_LINE, "channel_line", "/Animation/Channels/LineColor=Line Color", false, false, false },
    { CHANNEL_LINE_SEL, "channel_line_sel", "/Animation/Channels/SelectedLineColor=Selected Line Color", true,
        false, false },
    { CHANNEL_WIDTH, "channel_width", "/Animation/Channels/LineWidth=Line Width", false, false, false },
    { CHANNEL_WIDTH_SEL, "channel_width_sel", "/Animation/Channels/SelectedLineWidth=Selected Line Width",
        true, true, true },
};

// With several shapes selected, the first in mesh order stands for the selection and the rest are
// ignored. CountRowContents picks its shape by the same rule, so a row gives the same answer
// inside and outside a walk.
M_Shape* FirstSelectedShape(M_Mesh& mesh)
{
    for (int32_t s = 0; s < mesh.fNumShapes; s++) {
        if (mesh.fShapes[s]->fSelected)
            return mesh.fShapes[s];
    }
    return nullptr;
}

// The k-th point (the k-th selected one with selected), or null.
M_Point* NthPoint(M_Mesh& mesh, int32_t k, bool selected)
{
    // Without the selection filter k is a plain index, and a bad one is reported on the console;
    // the selected branch returns null silently.
    if (!selected) {
        if (k < 0 || k >= mesh.fNumPoints) {
            PrintOutOfRange("M_Mesh:Point");
            return nullptr;
        }
        return mesh.fPoints[k];
    }
    for (int32_t i = 0; i < mesh.fNumPoints && k >= 0; i++) {
        // The && lets k drop only on selected points. With points 2 and 5 selected and k = 1,
        // point 2 takes k to 0 and point 5 is returned. A negative k never enters the loop.
        if (mesh.fPoints[i]->fSelected && k-- == 0)
            return mesh.fPoints[i];
    }
    return nullptr;
}

int32_t CountPoints(M_Mesh& mesh, bool selected)
{
    if (!selected)
        return mesh.fNumPoints;
    int32_t n = 0;
    for (int32_t i = 0; i < mesh.fNumPoints; i++)
        n += mesh.fPoints[i]->fSelected ? 1 : 0;
    return n;
}

// Curvature belongs to a point's place on a curve, so a point adds one for each curve it lies on:
// a point on two curves counts twice.
int32_t CountCurvatures(M_Mesh& mesh, bool selected)
{
    int32_t n = 0;
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        if (!selected || mesh.fPoints[i]->fSelected)
            n += mesh.fPoints[i]->GetNumCurves();
    }
    return n;
}

// Numbers the curvatures point by point, with base holding how many came before point i. For
// points on 1, 2 and 1 curves, k = 2 passes the first point (base becomes 1) and lands on the
// second, as its curve number 1.
AnimChannel* Curvature(M_Mesh& mesh, int32_t k, bool selected)
{
    if (k < 0)
        return nullptr;
    int32_t base = 0;
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        M_Point* point = mesh.fPoints[i];
        if (selected && !point->fSelected)
            continue;
        const int32_t n = point->GetNumCurves();
        if (k < base + n) {
            int32_t position = -1;
            M_Curve* curve = point->GetCurve(k - base, &position);
            // The position is checked against the curve's point count before it indexes
            // fCurvature; a failed lookup gives null.
            if (!curve || position < 0 || position >= curve->fNumPoints)
                return nullptr;
            return curve->fCurvature[position];
        }
        base += n;
    }
    return nullptr;
}

int32_t CountEffectChannels(M_Shape* shape)
{
    int32_t n = 0;
    for (M_ShapeStyle* effect : shape->fMyStyle.fEffects) {
        if (effect)
            n += effect->CountChannels();
    }
    return n;
}

// k is taken by reference and reduced by the channels of each effect passed over, so the caller
// can carry what is left into the next shape. With effects of 2 and 3 channels, k = 6 becomes 4,
// then 1, and the search goes on for channel 1 of the following shape.
AnimChannel* EffectChannel(M_Shape* shape, int32_t& k)
{
    for (M_ShapeStyle* effect : shape->fMyStyle.fEffects) {
        if (!effect)
            continue;
        const int32_t n = effect->CountChannels();
        if (k < n)
            return effect->Channel(k);
        k -= n;
    }
    return nullptr;
}

// Walks the effects in the same order as EffectChannel and skips the same null slots, so a
// channel's place in the list agrees with its sub number.
void AppendEffectChannels(M_Shape* shape, ChannelList& channels)
{
    for (M_ShapeStyle* effect : shape->fMyStyle.fEffects) {
        for (int32_t k = 0; effect && k < effect->CountChannels(); k++)
            channels.push_back(effect->Channel(k));
    }
}

// Fixes the order scale, rotation, offset for rows 6 and 7. The null for other numbers is also the
// upper bound check for row 7, where GetChannel tests only for a negative sub.
AnimChannel* EffectTransform(M_Shape* shape, int32_t which)
{
    switch (which) {
    case 0:
        return &shape->fEffectScale;
    case 1:
        return &shape->fEffectRotation;
    case 2:
        return &shape->fEffectOffset;
    default:
        return nullptr;
    }
}

} // namespace

int32_t MeshLayer::CountChannels()
{
    return kMeshRows + VornLayer::CountChannels();
}

// Counts once per walk and keeps the result under the walk's number. Call it only inside a walk:
// both callers here first make sure RowWalk is not 0. The reference points at fRowCounts, which
// the next walk overwrites, and changes to the mesh during a walk do not show in it.
const MeshLayer::RowCounts& MeshLayer::CountRowContents()
{
    const uint32_t walk = RowWalk();
    if (fRowCounts.walk == walk)
        return fRowCounts;
    // Every point and shape is read once for all the counts: a walk of a large mesh's rows asked
    // for them row by row, and All Channels asked every row again.
    RowCounts counts;
    counts.walk = walk;
    M_Mesh& mesh = fMesh;
    // The ranges filled here are kept beyond the totals, because TakeWalkPointRow passes them to
    // GatherPointRows.
    CountPointRows(mesh, fPointRanges);
    const PointRowCounts points = SumPointRows(fPointRanges);
    counts.selectedPoints = points.selectedPoints;
    counts.curvatures = points.curvatures;
    counts.selectedCurvatures = points.selectedCurvatures;
    for (int32_t s = 0; s < mesh.fNumShapes; s++) {
        M_Shape* shape = mesh.fShapes[s];
        counts.effectChannels += CountEffectChannels(shape);
        if (!counts.selectedShape && shape->fSelected)
            counts.selectedShape = shape;
    }
    fRowCounts = counts;
    return fRowCounts;
}

// Returns true when the row's list has been put into channels, false when the caller must collect
// the row itself: outside a walk, or when the row was already handed out in this one.
bool MeshLayer::TakeWalkPointRow(int32_t row, ChannelList& channels)
{
    const uint32_t walk = RowWalk();
    if (walk == 0)
        return false;
    // Every point row of the walk is listed in one pass over the points, at the first asking.
    if (fPointRowsWalk != walk) {
        // Makes sure fPointRanges belongs to this walk before the gathering uses it; if
        // GetChannelInfo has already counted, this returns at once.
        CountRowContents();
        GatherPointRows(fMesh, fPointRanges, fPointRows);
        fPointRowsWalk = walk;
        std::fill(std::begin(fPointRowTaken), std::end(fPointRowTaken), false);
    }
    // Rows 0 to 3 are their own slots, while the width rows 12 and 13 become kWidthRow and
    // kWidthRow + 1. Only those six rows may be passed, since another number would not map to a
    // point row's slot.
    const int32_t slot = row >= kMeshRows - 2 ? kWidthRow + row - (kMeshRows - 2) : row;
    // A row listed again within the walk (All Channels lists every row) is listed afresh.
    if (fPointRowTaken[slot])
        return false;
    // Marked as taken because the swap leaves the caller's former list in the slot, which must not
    // be handed out as the row's channels.
    fPointRowTaken[slot] = true;
    // Handed over, not copied: the walk's own lists live only as long as the walk, so the
    // room they would keep here is nobody's, and a copy would be megabytes on a large mesh.
    channels.swap(fPointRows.rows[slot]);
    return true;
}

// Describes one row. fSubChannels has to agree with the sub numbers GetChannel accepts and with
// the length of the list from GetRowChannels.
void MeshLayer::GetChannelInfo(int32_t row, ChannelInfo& info)
{
    if (row >= kMeshRows || row < 0) {
        VornLayer::GetChannelInfo(row - kMeshRows, info);
        return;
    }
    info.Reset();
    const RowLook& look = kRows[row];
    info.fID = look.id;
    info.SetLook(look.icon, look.label);
    info.fSelectionOnly = look.selectionOnly;
    info.fSingleChannel = look.single;
    info.fSeparator = look.separator;
    M_Mesh& mesh = fMesh;
    // Within a walk of every row the counts are taken once; a row asked alone counts its own.
    const RowCounts* counts = RowWalk() != 0 ? &CountRowContents() : nullptr;
    M_Shape* selectedShape = counts ? counts->selectedShape : FirstSelectedShape(mesh);
    switch (row) {
    case 0:
    case 12:
        // Each point has one position and one width, so the motion and width rows share a count.
        info.fSubChannels = mesh.fNumPoints;
        break;
    case 1:
    case 13:
        info.fSubChannels = counts ? counts->selectedPoints : CountPoints(mesh, true);
        break;
    case 2:
    case 3:
        if (counts)
            info.fSubChannels = row == 3 ? counts->selectedCurvatures : counts->curvatures;
        else
            info.fSubChannels = CountCurvatures(mesh, row == 3);
        break;
    case 4:
    case 10:
        info.fSubChannels = mesh.fNumShapes;
        break;
    case 5:
    case 11:
        // These rows also serve the Style panel while it edits a document style.
        if (selectedShape) {
            info.fSubChannels = 1;
            // This query has a side effect: with a shape selected it drops the document style.
            // GetChannel looks at gCurrentDocStyle before the selection, so afterwards rows 5 and
            // 11 lead to the shape's own colours.
            gCurrentDocStyle = nullptr;
        } else {
            info.fSubChannels = gCurrentDocStyle ? 1 : 0;
        }
        break;
    case 6:
        // Scale, rotation and offset for each shape, whether or not it has any effects.
        info.fSubChannels = 3 * mesh.fNumShapes;
        break;
    case 7:
        info.fSubChannels = selectedShape ? 3 : 0;
        break;
    case 8:
        if (counts) {
            info.fSubChannels = counts->effectChannels;
            break;
        }
        info.fSubChannels = 0;
        for (int32_t s = 0; s < mesh.fNumShapes; s++)
            info.fSubChannels += CountEffectChannels(mesh.fShapes[s]);
        break;
    case 9:
        info.fSubChannels = selectedShape ? CountEffectChannels(selectedShape) : 0;
        break;
    default:
        break;
    }
}

// Finds one channel by its place in the row, or null when this layer's row has none there. The
// numbering must stay in step with the order in which GetRowChannels lists the row.
AnimChannel* MeshLayer::GetChannel(int32_t row, int32_t sub, VornDoc* doc)
{
    if (row >= kMeshRows || row < 0)
        return VornLayer::GetChannel(row - kMeshRows, sub, doc);
    M_Mesh& mesh = fMesh;
    switch (row) {
    case 0:
    case 1: {
        M_Point* point = NthPoint(mesh, sub, row == 1);
        return point ? &point->fAnimPos : nullptr;
    }
    case 12:
    case 13: {
        M_Point* point = NthPoint(mesh, sub, row == 13);
        return point ? &point->fWidth : nullptr;
    }
    case 2:
    case 3:
        return Curvature(mesh, sub, row == 3);
    case 4:
    case 10:
        if (sub < 0 || sub >= mesh.fNumShapes)
            return nullptr;
        return row == 4 ? static_cast<AnimChannel*>(&mesh.fShapes[sub]->fMyStyle.fFillCol)
                        : static_cast<AnimChannel*>(&mesh.fShapes[sub]->fMyStyle.fLineCol);
    case 5:
    case 11: {
        // The selection's colour rows hold a single channel, so only sub 0 is valid.
        if (sub != 0)
            return nullptr;
        M_Style* style = gCurrentDocStyle;
        if (!style) {
            M_Shape* shape = FirstSelectedShape(mesh);
            style = shape ? &shape->fMyStyle : nullptr;
        }
        if (!style)
            return nullptr;
        return row == 5 ? static_cast<AnimChannel*>(&style->fFillCol) : static_cast<AnimChannel*>(&style->fLineCol);
    }
    case 6:
        // Three subs per shape: sub 7 is shape 2, transform 1, its rotation. The negative test is
        // needed because division truncates toward zero, so -1 / 3 would pass as shape 0.
        if (sub < 0 || sub / 3 >= mesh.fNumShapes)
            return nullptr;
        return EffectTransform(mesh.fShapes[sub / 3], sub % 3);
    case 7: {
        M_Shape* shape = FirstSelectedShape(mesh);
        return shape && sub >= 0 ? EffectTransform(shape, sub) : nullptr;
    }
    case 8: {
        if (sub < 0)
            return nullptr;
        // A working copy that EffectChannel counts down from shape to shape.
        int32_t k = sub;
        for (int32_t s = 0; s < mesh.fNumShapes; s++) {
            if (AnimChannel* channel = EffectChannel(mesh.fShapes[s], k))
                return channel;
        }
        return nullptr;
    }
    case 9: {
        M_Shape* shape = FirstSelectedShape(mesh);
        int32_t k = sub;
        return shape && sub >= 0 ? EffectChannel(shape, k) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Lists a whole row in one pass, where calling GetChannel for each sub would search the points or
// effects from the start every time.
void MeshLayer::GetRowChannels(int32_t row, VornDoc* doc, ChannelList& channels)
{
    if (row >= kMeshRows || row < 0) {
        VornLayer::GetRowChannels(row, doc, channels);
        return;
    }
    // Emptied first, because the cases below append and TakeWalkPointRow swaps this list into the
    // walk's storage.
    channels.clear();
    M_Mesh& mesh = fMesh;
    const bool selected = kRows[row].selectionOnly;
    switch (row) {
    case 0:
    case 1:
    case 12:
    case 13:
        // Within a walk the list gathered for all point rows is used; otherwise the loop below
        // collects this row alone.
        if (TakeWalkPointRow(row, channels))
            break;
        for (int32_t i = 0; i < mesh.fNumPoints; i++) {
            M_Point* point = mesh.fPoints[i];
            if (!selected || point->fSelected)
                channels.push_back(row <= 1 ? static_cast<AnimChannel*>(&point->fAnimPos) : &point->fWidth);
        }
        break;
    case 2:
    case 3:
        if (TakeWalkPointRow(row, channels))
            break;
        for (int32_t i = 0; i < mesh.fNumPoints; i++) {
            M_Point* point = mesh.fPoints[i];
            if (selected && !point->fSelected)
                continue;
            for (int32_t j = 0; j < point->GetNumCurves(); j++) {
                int32_t position = -1;
                M_Curve* curve = point->GetCurve(j, &position);
                const bool held = curve && position >= 0 && position < curve->fNumPoints;
                // A curvature that cannot be found still takes a place, as null, so later entries
                // keep their sub numbers and the length matches CountCurvatures. Users of the list
                // must expect nulls.
                channels.push_back(held ? curve->fCurvature[position] : nullptr);
            }
        }
        break;
    case 4:
    case 10:
        for (int32_t s = 0; s < mesh.fNumShapes; s++)
            channels.push_back(GetChannel(row, s, doc));
        break;
    case 6:
        // Shape by shape, then transform by transform, which is the order GetChannel undoes with
        // sub / 3 and sub % 3.
        for (int32_t s = 0; s < mesh.fNumShapes; s++) {
            for (int32_t which = 0; which < 3; which++)
                channels.push_back(EffectTransform(mesh.fShapes[s], which));
        }
        break;
    case 7:
        if (M_Shape* shape = FirstSelectedShape(mesh)) {
            for (int32_t which = 0; which < 3; which++)
                channels.push_back(EffectTransform(shape, which));
        }
        break;
    case 8:
        for (int32_t s = 0; s < mesh.fNumShapes; s++)
            AppendEffectChannels(mesh.fShapes[s], channels);
        break;
    case 9:
        if (M_Shape* shape = FirstSelectedShape(mesh))
            AppendEffectChannels(shape, channels);
        break;
    // Only rows 5 and 11 get here; a null channel leaves the list empty.
    default:
        // The selection's colours: one channel when there is a shape or style to show.
        if (AnimChannel* channel = GetChannel(row, 0, doc))
            channels.push_back(channel);
        break;
    }
}
