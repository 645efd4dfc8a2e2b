// The bone layer's frame update: the bones' channels and constraints, the lock pass, and the
// dynamics that let a bone lag behind and swing back as its layer moves.

#include <algorithm>
#include <cmath>

#include "bonelayer.h"
#include "vorndoc.h"

namespace {

// Seconds per step when there is no document or its frame rate is not positive.
constexpr float kDefaultStep = 1.0f / 24.0f;
// Compared with a squared distance, so the base has to move at least 0.001 units to count as
// moving.
constexpr float kStillDistance = 0.000001f;
constexpr float kMaxAccel = 10000.0f;

// The channel's value at its first key: the rest the constraints are measured from.
float RestAngle(AnimVal& angle)
{
    return angle.GetValue(angle.fKeyCount > 0 ? angle.fKeyFrames[0] : 0);
}

QV_Vector3 Placed(const QV_Matrix& bone, const QV_Matrix& layer, float x, float y)
{
    QV_Vector3 v { x, y, 0 };
    bone.TransformAffine(v);
    layer.TransformAffine(v);
    return v;
}

} // namespace

void BoneLayer::SetCurFrame(int32_t frame)
{
    const int32_t offset = TotalTimingOffset();
    const int32_t t = LayerFrameOf(frame);
    const int32_t start = fDoc ? fDoc->StartFrame() : 1;
    fSkeleton.fLayerTimingOffset = offset;

    // The order is fixed: channels give the pose, locks adjust it, and the matrices are built from
    // the result. StepDynamics reads those matrices, so it has to follow.
    UpdateBoneChannels(t);
    if (frame > 0)
        fSkeleton.ApplyIKLocks(t, frame);
    fSkeleton.UpdateBoneMatrix(-1);
    // fCurFrame still holds the previous update's layer frame: only a single step forward moves
    // the simulation, so playing from the start gives the same motion every time.
    if (int64_t(t) == int64_t(fCurFrame) + 1 || t <= start)
        StepDynamics(frame, t <= start);

    // Last, because the test above needs the old fCurFrame, and so that the group's update finds
    // the bones already posed.
    GroupLayer::SetCurFrame(frame);
}

void BoneLayer::UpdateBoneChannels(int32_t t)
{
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        M_Bone* bone = fSkeleton.GetBone(i);
        if (!bone)
            continue;
        bone->fAnimPos.SetCurFrame(t);
        bone->fAnimAngle.SetCurFrame(t);
        bone->fAnimScale.SetCurFrame(t);
        bone->fIKLock.SetCurFrame(t);
        bone->fIKParentTarget.SetCurFrame(t);
        bone->fIKGlobalAngle.SetCurFrame(t);
        // Read before the channel moves on, so that a switch can be noticed. The simulation then
        // starts at rest from fAngle, which still holds the angle of the previous update because
        // it is assigned only further down.
        const bool wasDynamic = bone->fBoneDynamics.value;
        bone->fBoneDynamics.SetCurFrame(t);
        if (bone->fBoneDynamics.value != wasDynamic) {
            bone->fDynAngle = bone->fAngle;
            bone->fDynAccel = 0;
            bone->fDynVelocity = 0;
        }
        bone->fAngle = bone->fAnimAngle.value;
        bone->fPos = bone->fAnimPos.value;
        bone->fScale = bone->fAnimScale.value;
        if (bone->fConstraints) {
            // The limits are relative to the rest angle: with rest 0.3, minimum -0.2 and maximum
            // 0.5, the angle is kept between 0.1 and 0.8.
            const float rest = RestAngle(bone->fAnimAngle);
            if (bone->fAngle < rest + bone->fMinConstraint)
                bone->fAngle = rest + bone->fMinConstraint;
            else if (bone->fAngle > rest + bone->fMaxConstraint)
                bone->fAngle = rest + bone->fMaxConstraint;
        }
    }
}

void BoneLayer::StepDynamics(int32_t docFrame, bool atStart)
{
    QV_Matrix layer;
    GetFullTransform(docFrame, layer, fDoc);
    const float dt = fDoc && fDoc->Fps() > 0 ? 1.0f / fDoc->Fps() : kDefaultStep;
    bool moved = false;
    for (int32_t i = 0; i < fSkeleton.GetNumBones(); i++) {
        M_Bone* bone = fSkeleton.GetBone(i);
        if (!bone || !bone->fBoneDynamics.value)
            continue;
        moved = true;
        const QV_Vector3 b = Placed(bone->fMovedMatrix, layer, 0, 0);
        const QV_Vector3 tip = Placed(bone->fMovedMatrix, layer, bone->fLength, 0);
        const QV_Vector3 xa = Placed(bone->fMovedMatrix, layer, 1, 0);
        const QV_Vector3 ya = Placed(bone->fMovedMatrix, layer, 0, 1);
        const float xx = xa.x - b.x, xy = xa.y - b.y, yx = ya.x - b.x, yy = ya.y - b.y;
        // The sign of the determinant of the bone's transformed axes: x at (1, 0) and y at (0, -1)
        // give -1, a mirrored bone. Its angles run the other way on the page, so the torque is
        // negated below.
        const bool mirrored = yy * xx - xy * yx < 0;

        const float dx = tip.x - b.x, dy = tip.y - b.y;
        const float vx = b.x - bone->fDynBasePos.x, vy = b.y - bone->fDynBasePos.y;
        // With a still base this stays the bone's own direction, which makes the torque zero.
        float wx = dx, wy = dy;
        if (vx * vx + vy * vy >= kStillDistance) {
            // The base moved: the tip is still where it was and trails behind.
            wx = bone->fDynTipPos.x - b.x;
            wy = bone->fDynTipPos.y - b.y;
        }
        // Stored only after the old values have been used, and before the reset below leaves the
        // loop, so that the first real step has positions to compare with.
        bone->fDynBasePos = QV_Vector2 { b.x, b.y };
        bone->fDynTipPos = QV_Vector2 { tip.x, tip.y };

        if (atStart) {
            bone->fDynAngle = bone->fAngle;
            bone->fDynAccel = 0;
            bone->fDynVelocity = 0;
            continue;
        }
        const float d = std::atan2(dy, dx);
        // Turning the trailing direction by -d measures it from the bone's own direction, as a
        // signed angle. If a bone from (0, 0) to (1, 0) has its base moved to (0, 1), the trailing
        // direction is (1, -1) and the angle is -pi/4, pulling the tip back.
        const float c = std::cos(-d), s = std::sin(-d);
        float torque = std::atan2(wx * s + wy * c, wx * c - wy * s) * bone->fTorqueForce * 100.0f;
        if (mirrored)
            torque = -torque;
        // The spring pulls toward the channel's angle, the torque adds the lag, and damping works
        // against the present velocity.
        float a = bone->fSpringForce * 150.0f * (bone->fAngle - bone->fDynAngle) + torque
            - bone->fDampingForce * 3.0f * bone->fDynVelocity;
        a = std::clamp(a, -kMaxAccel, kMaxAccel);
        bone->fDynAccel = a;
        // Longer bones respond more slowly: length 0.2 gives 1 and length 0.4 gives 2. The floor
        // of 0.25 applies below length 0.05 and keeps the division from blowing up for a bone of
        // no length.
        const float inertia = std::max(bone->fLength / 0.2f, 0.25f);
        bone->fDynVelocity += a / inertia * dt;
        // Uses the velocity just updated, not the old one; swapping the two lines would make the
        // swing less stable.
        bone->fDynAngle += bone->fDynVelocity * dt;
        if (bone->fConstraints) {
            const float rest = bone->fAnimAngle.GetValue(0);
            const float lo = rest + bone->fMinConstraint, hi = rest + bone->fMaxConstraint;
            if (bone->fDynAngle < lo) {
                // Bounces off the limit by the amount it overshot: with hi at 0.5, an angle of 0.6
                // becomes 0.4 and the velocity turns round.
                bone->fDynAngle = 2 * lo - bone->fDynAngle;
                bone->fDynVelocity = -bone->fDynVelocity;
            } else if (bone->fDynAngle > hi) {
                bone->fDynAngle = 2 * hi - bone->fDynAngle;
                bone->fDynVelocity = -bone->fDynVelocity;
            }
        }
        bone->fAngle = bone->fDynAngle;
    }
    // The matrices are rebuilt once, after the loop, so each bone was stepped against the pose
    // from before this step and not against its parent's new swing.
    if (moved)
        fSkeleton.UpdateBoneMatrix(-1);
}
