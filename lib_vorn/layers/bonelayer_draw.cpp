// The bone layer in the editor view: the setup frame's pose, the bones as thin diamonds
// coloured by their state, and their binding regions while a bone tool works at the setup frame.

#include <cmath>

#include "bonelayer.h"
#include "meshlayer_draw_colors.h"
#include "model_prefs.h"
#include "tool_drawing.h"
#include "vorndoc.h"
#include "xgraphics.h"

namespace {

constexpr rgb_color kParentOfSelection { 102, 152, 203, 255 };
constexpr uint8_t kRegionAlpha = 32;
// Half the diamond's width as a share of the bone's length, and also how far from the base its
// widest place lies.
constexpr float kDiamondWidth = 0.075f;

bool ToolIs(VornDoc* doc, const char* tool)
{
    return doc && doc->fCurrentTool == tool;
}

// The tools that show and move bones as they are at the setup frame.
bool BoneTool(VornDoc* doc)
{
    return BoneToolCurrent(doc);
}

// Without a document the frame counts as 0, the setup frame.
int32_t DocFrame(VornDoc* doc)
{
    return doc ? doc->fCurFrame : 0;
}

// Bones driven by others or by dynamics can be hidden once the animation runs.
bool HiddenAsControlled(const M_Bone& bone, int32_t layerFrame)
{
    // The preference defaults to 0, so controlled bones stay visible unless it is turned on, and
    // they show in any case before layer frame 1. Scale control alone does not hide a bone, though
    // Controlled counts it for the colour.
    if (layerFrame < 1 || ModelPrefInt("HideControlledBones", 0) == 0)
        return false;
    return bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 || bone.fBoneDynamics.value;
}

bool Locked(const M_Bone& bone)
{
    return bone.fIKLock.value;
}

bool Controlled(const M_Bone& bone)
{
    return bone.fAngleControlParent >= 0 || bone.fPosControlParent >= 0 || bone.fScaleControlParent >= 0;
}

QV_Vector2 Turned(QV_Vector2 p, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return QV_Vector2 { p.x * c - p.y * s, p.x * s + p.y * c };
}

QV_Vector2 Through(const QV_Matrix& matrix, QV_Vector2 p)
{
    // p is a copy, so the caller's point keeps its place in bone space.
    matrix.Transform(p);
    return p;
}

void Line(XGraphics* graphics, QV_Vector2 a, QV_Vector2 b)
{
    graphics->DrawLine(a.x, a.y, b.x, b.y);
}

} // namespace

void BoneLayer::ShowRestPoseForTools(VornDoc* doc)
{
    if (DocFrame(doc) != 0 || ToolIs(doc, "QV_ManipulateBones") || ToolIs(doc, "QV_BoneStrength"))
        return;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        M_Bone* bone = fSkeleton.GetBone(i);
        if (!bone)
            continue;
        // Read straight from the channels, which drops any limit or lock already applied to these
        // fields. The matrices still hold the earlier pose until DrawPrepared rebuilds them.
        bone->fPos = bone->fAnimPos.GetValue(fCurFrame);
        bone->fAngle = bone->fAnimAngle.GetValue(fCurFrame);
        bone->fScale = bone->fAnimScale.GetValue(fCurFrame);
    }
}

void BoneLayer::Draw(VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* scratch, int32_t& drawMode,
    VornLayer* currentLayer, RenderSettings* settings, CanvasFrame* frame)
{
    if (!graphics)
        return;
    // The update has to come before the rest pose, which overwrites the pose fields the update
    // leaves behind.
    UpdateToDocFrame(doc);
    ShowRestPoseForTools(doc);
    GroupLayer::Draw(doc, graphics, scratch, drawMode, currentLayer, settings, frame);
}

void BoneLayer::DrawPrepared()
{
    fSkeleton.UpdateBoneMatrix(-1);
}

void BoneLayer::DrawEditOverlays(VornDoc* doc, XGraphics* graphics)
{
    // Regions are drawn first so that the bones lie on top of them.
    if (DocFrame(doc) == 0 && BoneTool(doc))
        DrawStrengthRegions(graphics, doc, true);
    DrawSkeleton(graphics, doc, true);
    GroupLayer::DrawEditOverlays(doc, graphics);
}

void BoneLayer::DrawAfterCurrentSubLayer(VornDoc* doc, XGraphics* graphics, VornLayer* current)
{
    bool highlight = false;
    if (ToolIs(doc, "QV_BindLayer")) {
        // With this tool the skeleton's selection is replaced to show the sub-layer's binding. A
        // sub-layer bound to no single bone has -1 here, which matches no index, so the selection
        // is cleared and nothing is highlighted by this step.
        const int32_t bound = current->fLayerParentBone;
        for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
            if (M_Bone* bone = fSkeleton.GetBone(i))
                bone->fSelected = i == bound;
        }
        highlight = bound >= 0;
    }
    if (current->LayerType() == LT_VECTOR || ToolIs(doc, "QV_ManipulateBones") || ToolIs(doc, "QV_OffsetBone"))
        highlight = true;
    // Both the view and this layer must have overlays on. The selection change above has already
    // happened by then, so it does not depend on what is drawn.
    if ((ViewQualityFlags() & fQualityFlags & QUALITY_EDIT_OVERLAYS) == 0)
        return;
    if ((ToolIs(doc, "QV_ManipulateBones") || ToolIs(doc, "QV_OffsetBone")) && DocFrame(doc) == 0)
        DrawStrengthRegions(graphics, doc, highlight);
    DrawSkeleton(graphics, doc, highlight);
}

void BoneLayer::DrawSkeleton(XGraphics* graphics, VornDoc* doc, bool highlight)
{
    const bool smoothing = graphics->fSmoothing;
    graphics->SetSmoothing(true);
    graphics->SetPenWidth(1);
    const int32_t selected = fSkeleton.SelectedBoneID();
    const M_Bone* only = selected >= 0 ? fSkeleton.GetBone(selected) : nullptr;
    int32_t selectedCount = 0;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        const M_Bone* bone = fSkeleton.GetBone(i);
        selectedCount += bone && bone->fSelected ? 1 : 0;
    }
    // The parent gets its own colour only when exactly one bone is selected. Otherwise this is -1,
    // which equals no index in the loop below.
    const int32_t parentOfSelection = selectedCount == 1 && only ? only->fParent : -1;
    // Selects the rest matrices for the whole skeleton. A bone tool or a timing offset switches to
    // the moved ones even at the setup frame.
    const bool atRest = DocFrame(doc) <= 0 && TotalTimingOffset() == 0 && !BoneTool(doc);

    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        M_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || HiddenAsControlled(*bone, fCurFrame))
            continue;
        rgb_color color = EditorColInac();
        if (highlight) {
            // The first match wins: a selected bone shows as selected even when it is locked or
            // controlled.
            if (bone->fSelected)
                color = EditorColSel();
            else if (i == parentOfSelection)
                color = kParentOfSelection;
            else if (Locked(*bone) || Controlled(*bone) || bone->fBoneDynamics.value)
                color = EditorColInac();
            else
                color = EditorColObj();
        }
        graphics->SetColorStruct(color);

        const float length = bone->fLength;
        const float w = kDiamondWidth * length;
        // In bone space: base, tip, the two side corners, and two points halfway along for the
        // constraint rays. A bone of length 2 has corners at (0.15, 0.15) and (0.15, -0.15) and
        // rays of length 1.
        QV_Vector2 p[6] = { { 0, 0 }, { length, 0 }, { w, w }, { w, -w }, { length / 2, 0 }, { length / 2, 0 } };
        const bool rays = bone->fSelected && bone->fConstraints;
        if (rays) {
            // Bone space turns with the bone, so its turn since frame 0 is taken off to keep the
            // rays still. With a rest angle of 0.2, a present angle of 0.5 and a maximum of 0.4,
            // the ray is turned by 0.4 - 0.3 = 0.1, which lands at 0.6, the rest angle plus the
            // maximum.
            const float turned = bone->fAngle - bone->fAnimAngle.GetValue(0);
            p[4] = Turned(p[4], bone->fMinConstraint - turned);
            p[5] = Turned(p[5], bone->fMaxConstraint - turned);
        }
        const QV_Matrix& matrix = atRest ? bone->fRestMatrix : bone->fMovedMatrix;
        for (QV_Vector2& point : p)
            point = Through(matrix, point);
        Line(graphics, p[0], p[1]);
        Line(graphics, p[0], p[2]);
        Line(graphics, p[2], p[1]);
        Line(graphics, p[0], p[3]);
        Line(graphics, p[3], p[1]);
        Line(graphics, p[2], p[3]);
        if (highlight && rays) {
            Line(graphics, p[0], p[4]);
            Line(graphics, p[0], p[5]);
        }
    }
    // Puts back the caller's smoothing, which was switched on for the thin lines.
    graphics->SetSmoothing(smoothing);
}

void BoneLayer::DrawStrengthRegions(XGraphics* graphics, VornDoc* doc, bool highlight)
{
    graphics->SetSmoothing(false);
    graphics->SetPenWidth(1);
    const bool atRest = DocFrame(doc) < 1 && !BoneTool(doc);
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        M_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || HiddenAsControlled(*bone, fCurFrame))
            continue;
        rgb_color color = EditorColInac();
        if (highlight)
            color = bone->fSelected ? EditorColSel() : Locked(*bone) ? EditorColInac() : EditorColObj();
        // Only the alpha is replaced, so the region keeps its bone's colour and the artwork shows
        // through.
        color.a = kRegionAlpha;
        graphics->SetColorStruct(color);

        const float length = bone->fLength;
        // Other binding modes draw the flexible region, the default of new skeletons.
        const float r = fSkeleton.fBindingMode == REGION_BINDING
            ? bone->fStrength * length * 0.5f
            : std::sqrt(std::sqrt(length * 4 * 0.001f)) * bone->fStrength;
        // This is 0.5625 r, close to the 0.5523 r at which a cubic Bezier curve follows a quarter
        // circle.
        const float k = r * 9 * 2 * 0.03125f;
        const QV_Matrix& matrix = atRest ? bone->fRestMatrix : bone->fMovedMatrix;
        // The outline is laid out in bone space and each point is transformed afterwards, so the
        // bone's scale shapes the capsule too.
        auto at = [&](float x, float y) { return Through(matrix, QV_Vector2 { x, y }); };
        const float l = length;
        graphics->BeginShape();
        // Two quarter curves round off the base and two the tip; the straight segments below join
        // them along the sides.
        graphics->AddCurve(at(-r, 0), at(-r, -k), at(-k, -r), at(0, -r));
        graphics->AddCurve(at(-r, 0), at(-r, k), at(-k, r), at(0, r));
        graphics->AddCurve(at(l, -r), at(l + k, -r), at(l + r, -k), at(l + r, 0));
        graphics->AddCurve(at(l, r), at(l + k, r), at(l + r, k), at(l + r, 0));
        const QV_Vector2 a = at(0, -r), b = at(l, -r), c = at(0, r), d = at(l, r);
        graphics->AddLineSegment(LineSegment { a.x, a.y, b.x, b.y });
        graphics->AddLineSegment(LineSegment { c.x, c.y, d.x, d.y });
        graphics->EndShape();
    }
}
