/*
 * Sets up, saves and loads a single bone. WriteRecord and ReadRecord go through the same fields in
 * the same order, so a change to one needs the matching change in the other, plus a version check
 * where older documents lack the new form. Values with a limited range pass through the range
 * helpers on both sides. References to other bones are written as plain indices and shifted by the
 * id base on reading.
 */
#include "m_bone.h"

#include <cstdint>
#include <initializer_list>

#include "field_ranges.h"
#include "qv_iostream.h"
#include "script_object_record.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
// -70 and +70 degrees.
constexpr float kDefaultMinConstraint = -1.2217305f;
constexpr float kDefaultMaxConstraint = 1.2217305f;

// Leaves the value keyed at the given frame alone. For frame 24 the value is set at 24 and the key
// at 0 is then deleted; for frame 0 the key at 0 is the value just set, so it must stay.
template <class Channel, class Value> void StartChannel(Channel& channel, int32_t frame, const Value& value)
{
    channel.SetCurFrame(frame);
    channel.SetValue(frame, value);
    if (frame != 0)
        channel.DeleteKey(0);
}

void WriteBool(QV_IoStream* stream, bool value)
{
    stream->WriteText(value ? "true" : "false");
}

void WriteVector2(QV_IoStream* stream, const QV_Vector2& v)
{
    stream->WriteFloat(v.x);
    stream->WriteSpace();
    stream->WriteFloat(v.y);
}

// The value as a document holds it: one held beyond its range is written as the reader keeps it.
float Kept(RangedField field, float value)
{
    return float(KeptValue(field, value));
}

// A bone reference as stored: the id base moves the references of appended records.
bool ReadReference(QV_IoStream* stream, int32_t idBase, int32_t& reference)
{
    int32_t value;
    if (!stream->ReadInt(value))
        return false;
    // Negative references mean no bone and must not be shifted: with an id base of 5, a stored 2
    // becomes 7 but -1 stays -1. The sum is made in 64 bits because adding 5 to INT32_MAX would
    // overflow an int32_t.
    if (value >= 0) {
        // A reference this large cannot name a bone; leaving it out of range lets the
        // skeleton's check refuse it instead of wrapping around to a valid index.
        const int64_t moved = int64_t(value) + idBase;
        value = moved > INT32_MAX ? INT32_MAX : int32_t(moved);
    }
    reference = value;
    return true;
}

} // namespace

M_Bone::M_Bone(int32_t frame)
    : fSelected(false)
    , fParent(-1)
    , fAngleControlParent(-1)
    , fAngleControlScale(1)
    , fPosControlParent(-1)
    , fPosControlScale { 1, 1 }
    , fScaleControlParent(-1)
    , fScaleControlScale(1)
    , fLength(0.25f)
    , fStrength(1)
    , fConstraints(false)
    , fMinConstraint(kDefaultMinConstraint)
    , fMaxConstraint(kDefaultMaxConstraint)
    , fAngle(kHalfPi)
    , fScale(1)
    , fTempLength(0)
    , fTempAngle(0)
    , fTempScale(0)
    , fTorqueForce(2)
    , fSpringForce(2)
    , fDampingForce(1)
    , fDynAngle(0)
    , fDynAccel(0)
    , fDynVelocity(0)
    , fMatrixUpdated(false)
    , fBindWeight(0)
    , fOwnerSkeleton(nullptr)
{
    StartChannel(fAnimPos, frame, QV_Vector2 { 0, 0 });
    // The same quarter turn that fAngle starts with, so the current value and its channel agree
    // from the start; the scale of 1 is paired with fScale in the same way.
    StartChannel(fAnimAngle, frame, kHalfPi);
    StartChannel(fAnimScale, frame, 1.0f);
    StartChannel(fIKLock, frame, false);
    StartChannel(fIKParentTarget, frame, QV_Vector2 { 0, 0 });
    StartChannel(fIKGlobalAngle, frame, 0.0f);
    // StartChannel is not used here because at any frame other than 0 it would delete the frame-0
    // key that this switch keeps.
    fBoneDynamics.SetCurFrame(frame);
    fBoneDynamics.SetValue(0, false);
}

M_Bone::~M_Bone()
{
    // The size goes along with the address so that the range covers the channels and other members
    // embedded in the bone, not just its start.
    QV_ScriptObjectsGone(this, sizeof(*this));
}

void M_Bone::SetName(const char* name)
{
    // A null name is stored as an empty one.
    fName = name ? name : "";
}

void M_Bone::WriteRecord(QV_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.CString());
    stream->WriteSpace();
    stream->WriteInt(fParent);
    stream->WriteSpace();
    stream->WriteInt(fAngleControlParent);
    stream->WriteSpace();
    // Kept changes only what is written. The member itself stays as it was, so saving does not
    // alter the bone in memory.
    stream->WriteFloat(Kept(RangedField::kControlScale, fAngleControlScale));
    stream->WriteSpace();
    stream->WriteInt(fPosControlParent);
    stream->WriteSpace();
    WriteVector2(stream,
        QV_Vector2 { Kept(RangedField::kControlScale, fPosControlScale.x),
            Kept(RangedField::kControlScale, fPosControlScale.y) });
    stream->WriteSpace();
    stream->WriteInt(fScaleControlParent);
    stream->WriteSpace();
    stream->WriteFloat(Kept(RangedField::kControlScale, fScaleControlScale));
    stream->WriteSpace();
    WriteBool(stream, fSelected);
    stream->WriteSpace();
    stream->WriteFloat(Kept(RangedField::kBoneLength, fLength));
    stream->WriteSpace();
    stream->WriteFloat(Kept(RangedField::kBoneStrength, fStrength));
    stream->WriteSpace();
    WriteVector2(stream, fOffset);
    stream->WriteNewline();

    stream->WriteIndent();
    WriteBool(stream, fConstraints);
    stream->WriteSpace();
    // The angle limits are written as they are, without Kept, and ReadRecord likewise takes them
    // without a range.
    stream->WriteFloat(fMinConstraint);
    stream->WriteSpace();
    stream->WriteFloat(fMaxConstraint);
    stream->WriteNewline();

    fBoneDynamics.WriteRecord(stream, true);

    stream->WriteIndent();
    stream->WriteFloat(Kept(RangedField::kDynamicsForce, fTorqueForce));
    stream->WriteSpace();
    stream->WriteFloat(Kept(RangedField::kDynamicsForce, fSpringForce));
    stream->WriteSpace();
    stream->WriteFloat(Kept(RangedField::kDynamicsForce, fDampingForce));
    stream->WriteNewline();

    fAnimPos.WriteRecord(stream, true);
    fAnimAngle.WriteRecord(stream, true);
    fAnimScale.WriteRecord(stream, true);
    fIKLock.WriteRecord(stream, true);
    fIKParentTarget.WriteRecord(stream, true);
    fIKGlobalAngle.WriteRecord(stream, true);
}

// Values are read straight into the members, so a false return leaves the bone partly overwritten
// and unfit for use.
bool M_Bone::ReadRecord(QV_IoStream* stream, int32_t idBase)
{
    // Names are read whole, whatever their length: SetName takes any length, and a name the
    // reader refused would make the document unreadable.
    if (!stream->ReadString(fName))
        return false;
    // The operands stand in record order and the chain stops at the first failure; swapping two of
    // them would put values into the wrong members.
    if (!ReadReference(stream, idBase, fParent) || !ReadReference(stream, idBase, fAngleControlParent)
        || !stream->ReadFloat(fAngleControlScale) || !ReadReference(stream, idBase, fPosControlParent)
        || !stream->ReadVector2(fPosControlScale) || !ReadReference(stream, idBase, fScaleControlParent)
        || !stream->ReadFloat(fScaleControlScale) || !stream->ReadBool(fSelected)
        || !stream->ReadFloat(fLength) || !stream->ReadFloat(fStrength) || !stream->ReadVector2(fOffset))
        return false;
    // Ranges are applied only after the whole group has been read, so a failed read never gets
    // this far.
    for (float* scale :
        { &fAngleControlScale, &fPosControlScale.x, &fPosControlScale.y, &fScaleControlScale })
        *scale = KeepInRange(stream, RangedField::kControlScale, *scale);
    fLength = KeepInRange(stream, RangedField::kBoneLength, fLength);
    fStrength = KeepInRange(stream, RangedField::kBoneStrength, fStrength);
    if (!stream->ReadBool(fConstraints) || !stream->ReadFloat(fMinConstraint)
        || !stream->ReadFloat(fMaxConstraint))
        return false;
    // Before version 13 the dynamics switch was a single bool, not a channel record. It becomes
    // the channel's value at frame 0, and both branches leave the stream at the three forces.
    if (stream->fVersion < 13) {
        bool dynamics;
        if (!stream->ReadBool(dynamics))
            return false;
        fBoneDynamics.SetValue(0, dynamics);
    } else if (!fBoneDynamics.ReadRecord(stream, true)) {
        return false;
    }
    for (float* force : { &fTorqueForce, &fSpringForce, &fDampingForce }) {
        if (!stream->ReadFloat(*force))
            return false;
        *force = KeepInRange(stream, RangedField::kDynamicsForce, *force);
    }
    if (!fAnimPos.ReadRecord(stream, true) || !fAnimAngle.ReadRecord(stream, true)
        || !fAnimScale.ReadRecord(stream, true))
        return false;
    // The record holds no separate current pose, so these values are taken from the channels at
    // frame 0. Without this they would keep what they held before the read, at odds with the
    // channels. It has to follow the three channel reads.
    fPos = fAnimPos.GetValue(0);
    fAngle = fAnimAngle.GetValue(0);
    fScale = fAnimScale.GetValue(0);
    return fIKLock.ReadRecord(stream, true) && fIKParentTarget.ReadRecord(stream, true)
        && fIKGlobalAngle.ReadRecord(stream, true);
}
