/*
 * Holds a skeleton's bones in an owned array of pointers, whose indices serve as the links between
 * bones: the parent and three control parents. Deleting a bone therefore means renumbering links,
 * at once or, when deferred, in a later compaction, and until then a slot may be null. Reading
 * builds new bones beyond the current count and adopts them only after LinksValid has checked
 * their links. Several walks along the parents also limit their steps, as a link may be changed
 * afterwards.
 */
#include "m_skeleton.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "animrecord.h"
#include "bone_math.h"
#include "console_sink.h"
#include "field_ranges.h"
#include "model_prefs.h"
#include "qv_iostream.h"
#include "record_lines.h"
#include "script_object_record.h"

using namespace bone_math;

namespace {

constexpr int32_t kWordSize = 256;

// The source lines that the skeleton reader's error texts have always named; documents and
// bug reports quote them, so they stay fixed whatever this file looks like.
constexpr int32_t kErrorLineWord = 60;
constexpr int32_t kErrorLineBindingMode = 72;
constexpr int32_t kErrorLineBoneCount = 76;
constexpr int32_t kErrorLineBoneRecord = 86;

// No bone record is shorter: a quoted name, thirteen numbers and flags, two lines of
// numbers and six bracketed channel records, all separated by white space.
constexpr int64_t kMinBoneRecordBytes = 32;

void SkeletonReadError(QV_IoStream* stream, int32_t line)
{
    ChannelReadError(stream, "lib_vorn/m_skeleton.cpp", line);
}

bool AutoNaming()
{
    return ModelPrefInt("AutoNaming", 0) != 0;
}

} // namespace

M_Skeleton::M_Skeleton()
    : fBindingMode(FLEXI_BINDING)
    , fLayerTimingOffset(0)
    , fBoneCount(0)
    , fBoneCapacity(2)
    , fBones(new M_Bone*[2]())
{
}

M_Skeleton::~M_Skeleton()
{
    DeleteAllBones();
    delete[] fBones;
    QV_ScriptObjectsGone(this, sizeof(*this));
}

void M_Skeleton::DeleteAllBones()
{
    for (int32_t i = 0; i < fBoneCount; i++) {
        // A deferred deletion may have left null slots, which delete accepts. The array itself
        // stays allocated for reuse.
        delete fBones[i];
        fBones[i] = nullptr;
    }
    fBoneCount = 0;
}

// Null means either an index outside the skeleton or a slot emptied by a deferred deletion.
M_Bone* M_Skeleton::GetBone(int32_t index) const
{
    if (index < 0 || index >= fBoneCount)
        return nullptr;
    return fBones[index];
}

int32_t M_Skeleton::GetBoneID(const M_Bone* bone) const
{
    // Without this test a null pointer would match the first empty slot and return its index.
    if (!bone)
        return -1;
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i] == bone)
            return i;
    }
    return -1;
}

int32_t M_Skeleton::SelectedBoneID() const
{
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i] && fBones[i]->fSelected)
            return i;
    }
    return -1;
}

void M_Skeleton::SelectNone()
{
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i])
            fBones[i]->fSelected = false;
    }
}

void M_Skeleton::SelectAll()
{
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i])
            fBones[i]->fSelected = true;
    }
}

void M_Skeleton::SelectInverse()
{
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i])
            fBones[i]->fSelected = !fBones[i]->fSelected;
    }
}

// Spreads the selection up to parents and down to all descendants until a pass adds nothing, which
// selects the whole tree. If bones 1 and 2 hang from bone 0, selecting 1 brings in 0 and then 2.
// The loop ends because bones are only ever added to the selection.
void M_Skeleton::SelectConnected()
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t i = 0; i < fBoneCount; i++) {
            const int32_t parent = ParentOf(i);
            // ParentOf answers -1 for an empty slot, so fBones[i] is not null once parent is 0 or
            // more.
            if (parent >= 0 && fBones[i]->fSelected && !fBones[parent]->fSelected) {
                fBones[parent]->fSelected = true;
                changed = true;
            }
        }
        for (int32_t i = 0; i < fBoneCount; i++) {
            if (!fBones[i] || !fBones[i]->fSelected)
                continue;
            for (int32_t j = 0; j < fBoneCount; j++) {
                if (fBones[j] && !fBones[j]->fSelected && IsBoneChild(i, j)) {
                    fBones[j]->fSelected = true;
                    changed = true;
                }
            }
        }
    }
}

// The skeleton owns the new bone, and the returned pointer is good only until that bone is
// deleted.
M_Bone* M_Skeleton::AddBone(int32_t frame)
{
    M_Bone* bone = new M_Bone(frame);
    AppendBone(bone);
    return bone;
}

// Takes ownership of the bone, which must not belong to another skeleton's array, since both would
// delete it.
void M_Skeleton::AppendBone(M_Bone* bone)
{
    if (!bone)
        return;
    if (fBoneCount >= fBoneCapacity)
        GrowBones(fBoneCapacity > 0 ? fBoneCapacity * 2 : 2);
    if (AutoNaming() && bone->fName.IsEmpty()) {
        QV_String name;
        // The name is the bone's place counted from 1, so the third bone becomes 3. A bone that
        // already has a name keeps it.
        name.SetInt(fBoneCount + 1);
        bone->SetName(name.CString());
    }
    bone->fOwnerSkeleton = this;
    fBones[fBoneCount++] = bone;
}

void M_Skeleton::GrowBones(int32_t capacity)
{
    // A smaller capacity is accepted as long as the counted bones still fit.
    if (capacity == fBoneCapacity || capacity < fBoneCount || capacity < 1)
        return;
    M_Bone** bones = new M_Bone*[size_t(capacity)]();
    // Every old slot moves: the reader keeps the bones it has read so far beyond the count.
    for (int32_t i = 0; i < fBoneCapacity && i < capacity; i++)
        bones[i] = fBones[i];
    delete[] fBones;
    fBones = bones;
    fBoneCapacity = capacity;
}

// Gives the child a new parent without moving it in the rest pose: its base and tip are taken to
// skeleton space, then into the new parent's space, and position and angle follow from them.
// Without a new parent they stay in skeleton space. Only the keys at frame 0 are set.
void M_Skeleton::ReparentChild(M_Bone& child, int32_t newParent)
{
    QV_Vector2 base = Transformed(child.fRestMatrix, QV_Vector2 { 0, 0 });
    QV_Vector2 tip = Transformed(child.fRestMatrix, QV_Vector2 { child.fLength, 0 });
    if (newParent >= 0) {
        QV_Matrix inverse = fBones[newParent]->fRestMatrix;
        inverse.Invert();
        inverse.Transform(base);
        inverse.Transform(tip);
    }
    child.fAnimPos.SetValue(0, base);
    // The angle is the direction from base to tip: (1, 1) and (1, 3) give atan2(2, 0), a quarter
    // turn.
    child.fAnimAngle.SetValue(0, WrapAngle(std::atan2(tip.y - base.y, tip.x - base.x)));
    child.fParent = newParent;
    // Has to follow each move, because the next child to be moved is computed from the rest
    // matrices.
    UpdateBoneMatrix(-1);
}

void M_Skeleton::DeleteBone(int32_t index, bool defer)
{
    if (index < 0 || index >= fBoneCount) {
        PrintOutOfRange("M_Skeleton:DeleteBone");
        return;
    }
    M_Bone* doomed = fBones[index];
    if (doomed) {
        // The children pass to this bone, or become roots when it is -1. Control links are not
        // passed on in this way but cleared.
        const int32_t grandparent = ParentOf(index);
        bool reparented = true;
        while (reparented) {
            reparented = false;
            for (int32_t i = 0; i < fBoneCount; i++) {
                M_Bone* bone = fBones[i];
                if (!bone)
                    continue;
                if (bone->fAngleControlParent == index)
                    bone->fAngleControlParent = -1;
                if (bone->fPosControlParent == index)
                    bone->fPosControlParent = -1;
                if (bone->fScaleControlParent == index)
                    bone->fScaleControlParent = -1;
                if (bone->fParent == index) {
                    ReparentChild(*bone, grandparent);
                    reparented = true;
                }
            }
        }
        // The bone goes only after no link names it. Until then its slot stays filled, since
        // moving a child updates the bone matrices.
        delete doomed;
        fBones[index] = nullptr;
    }
    // Deferring keeps the other indices valid while a caller deletes several bones. A last call
    // without defer compacts the array, even if its own slot is already empty.
    if (!defer)
        RemoveEmptySlots();
}

// Closes one gap per round, lowest first, and lowers the links that pointed above it. If slot 2 of
// 5 is empty, bones 3 and 4 become 2 and 3, a link to 4 becomes 3 and a link to 1 stays.
void M_Skeleton::RemoveEmptySlots()
{
    for (;;) {
        int32_t empty = -1;
        for (int32_t i = 0; i < fBoneCount; i++) {
            if (!fBones[i]) {
                empty = i;
                break;
            }
        }
        if (empty < 0)
            return;
        for (int32_t i = empty; i + 1 < fBoneCount; i++)
            fBones[i] = fBones[i + 1];
        fBones[--fBoneCount] = nullptr;
        for (int32_t i = 0; i < fBoneCount; i++) {
            M_Bone* bone = fBones[i];
            if (!bone)
                continue;
            for (int32_t* link : { &bone->fParent, &bone->fAngleControlParent, &bone->fPosControlParent,
                     &bone->fScaleControlParent }) {
                // No link equals empty here, because DeleteBone has moved or cleared those that
                // did.
                if (*link > empty)
                    (*link)--;
            }
        }
    }
}

int32_t M_Skeleton::ParentOf(int32_t index) const
{
    const M_Bone* bone = GetBone(index);
    if (!bone)
        return -1;
    const int32_t parent = bone->fParent;
    // A link to an empty slot or outside the skeleton counts as no parent, so callers can use any
    // result of 0 or more as an index directly.
    return GetBone(parent) ? parent : -1;
}

bool M_Skeleton::IsFree(int32_t index) const
{
    const M_Bone* bone = GetBone(index);
    if (!bone)
        return false;
    // The ordinary parent plays no part in this. The dynamics switch is read at its current value.
    return bone->fAngleControlParent < 0 && bone->fPosControlParent < 0 && bone->fScaleControlParent < 0
        && !bone->fBoneDynamics.value;
}

int32_t M_Skeleton::CountBoneChildren(int32_t index, bool freeOnly) const
{
    if (index < 0 || index >= fBoneCount) {
        PrintOutOfRange("M_Skeleton:CountBoneChildren");
        return 0;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i] && fBones[i]->fParent == index && (!freeOnly || IsFree(i)))
            count++;
    }
    return count;
}

int32_t M_Skeleton::GetFirstChildBone(int32_t index, bool freeOnly) const
{
    if (index < 0 || index >= fBoneCount) {
        PrintOutOfRange("M_Skeleton:GetFirstChildBone");
        return -1;
    }
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i] && fBones[i]->fParent == index && (!freeOnly || IsFree(i)))
            return i;
    }
    return -1;
}

// Walks up from bone, so it finds descendants at any depth, and a bone counts as its own child.
// SetBoneParent and RemapBoneID both rely on that.
bool M_Skeleton::IsBoneChild(int32_t ancestor, int32_t bone) const
{
    if (ancestor < 0 || bone < 0)
        return false;
    // A chain longer than the bone count can only be a cycle that a script made.
    for (int32_t steps = 0; bone >= 0 && steps <= fBoneCount; steps++) {
        if (bone == ancestor)
            return true;
        bone = ParentOf(bone);
    }
    return false;
}

bool M_Skeleton::IsBoneParent(int32_t bone, int32_t ancestor) const
{
    return IsBoneChild(ancestor, bone);
}

// False only when the chain reaches a root without meeting a selected bone; the bone's own
// selection is not looked at. An invalid index, a broken link and a cycle all answer true.
bool M_Skeleton::IsAncestorSelected(int32_t index) const
{
    if (!GetBone(index)) {
        PrintOutOfRange("M_Skeleton:IsAncestorSelected");
        return true;
    }
    int32_t bone = index;
    for (int32_t steps = 0; steps <= fBoneCount; steps++) {
        const int32_t parent = fBones[bone]->fParent;
        if (parent == -1)
            return false;
        if (!GetBone(parent) || fBones[parent]->fSelected)
            return true;
        bone = parent;
    }
    return true;
}

// Tells which index a bone will have once the removed bone and its descendants are gone, without
// changing anything. If 1 hangs from 0, 2 from 1 and 3 from 0, removing 1 takes away 1 and 2, so 3
// maps to 3 - 2 = 1. A negative removed leaves the index as it is.
int32_t M_Skeleton::RemapBoneID(int32_t index, int32_t removed) const
{
    if (index < 0 || index >= fBoneCount)
        return -1;
    auto isRemoved = [this, removed](int32_t bone) { return removed >= 0 && IsBoneChild(removed, bone); };
    // A bone that is itself going away is replaced by its nearest remaining ancestor, so 2 in that
    // example maps to 0. With no such ancestor the answer is -1.
    for (int32_t steps = 0; isRemoved(index); steps++) {
        index = ParentOf(index);
        if (index < 0 || steps > fBoneCount)
            return -1;
    }
    int32_t below = 0;
    for (int32_t i = 0; i < index; i++) {
        if (isRemoved(i))
            below++;
    }
    return index - below;
}

int32_t M_Skeleton::NearestBone(const QV_Vector2& point) const
{
    int32_t nearest = -1;
    // Bones at this distance or farther are not found, so the answer can be -1 even when there are
    // bones.
    float best = 1000000.0f;
    for (int32_t i = 0; i < fBoneCount; i++) {
        const M_Bone* bone = fBones[i];
        if (!bone)
            continue;
        const QV_Vector2 a = bone->fRestBase, b = bone->fRestTip;
        const float length = Sub(b, a).Mag();
        // A bone of length 0 passes 0 in place of the inverse length, which avoids a division by
        // zero.
        const float d = SegmentDistance(point, a, b, length > 0 ? 1 / length : 0);
        // The strict comparison gives a tie to the bone with the lower index.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

bool M_Skeleton::SetBoneParent(int32_t index, int32_t parent)
{
    M_Bone* bone = GetBone(index);
    if (!bone)
        return false;
    // IsBoneChild refuses the bone itself as well as its descendants, either of which would close
    // a cycle. A parent of -1 makes the bone a root.
    if (parent != -1 && (!GetBone(parent) || IsBoneChild(index, parent)))
        return false;
    // Only the link changes; position, angle and matrices are not recomputed as they are in
    // ReparentChild.
    bone->fParent = parent;
    return true;
}

void M_Skeleton::WriteRecord(QV_IoStream* stream)
{
    const int32_t depth = stream->fIndent;
    int32_t present = 0;
    for (int32_t i = 0; i < fBoneCount; i++) {
        if (fBones[i])
            present++;
    }
    stream->WriteIndent();
    stream->WriteText("[");
    stream->WriteNewline();
    stream->fIndent = depth + 1;
    stream->WriteIndent();
    stream->WriteText("binding_mode ");
    stream->WriteInt(fBindingMode);
    stream->WriteNewline();
    stream->WriteIndent();
    stream->WriteText("bones ");
    stream->WriteInt(present);
    stream->WriteNewline();
    stream->fIndent = depth + 2;
    // Between deferred deletions the links still count the empty slots: the record holds the
    // skeleton as the compacting deletion will leave it, so that it reads back whole. No link
    // names an empty slot, since deletion moves the children and clears the control links.
    std::vector<int32_t> emptyBelow(size_t(fBoneCount) + 1, 0);
    // Entry i counts the empty slots before slot i. With slot 1 of 4 empty the entries are 0, 0,
    // 1, 1, 1, so a link to 3 is written as 2 while a link to 0 stays.
    for (int32_t i = 0; i < fBoneCount; i++)
        emptyBelow[size_t(i) + 1] = emptyBelow[size_t(i)] + (fBones[i] ? 0 : 1);
    auto compacted = [&](int32_t link) {
        return link >= 0 && link < fBoneCount ? link - emptyBelow[size_t(link)] : link;
    };
    for (int32_t i = 0; i < fBoneCount; i++) {
        M_Bone* bone = fBones[i];
        if (!bone)
            continue;
        int32_t* links[] = { &bone->fParent, &bone->fAngleControlParent, &bone->fPosControlParent,
            &bone->fScaleControlParent };
        // The bone writes its own links, so they hold the compacted numbers during the call and
        // are put back straight after it, leaving the skeleton as it was.
        int32_t kept[4];
        for (int32_t k = 0; k < 4; k++) {
            kept[k] = *links[k];
            *links[k] = compacted(kept[k]);
        }
        bone->WriteRecord(stream);
        for (int32_t k = 0; k < 4; k++)
            *links[k] = kept[k];
    }
    stream->fIndent = depth;
    stream->WriteIndent();
    stream->WriteText("]");
    stream->WriteNewline();
}

bool M_Skeleton::LinksValid(int32_t first, int32_t count) const
{
    const int32_t total = first + count;
    auto valid = [total](int32_t link) { return link == -1 || (link >= 0 && link < total); };
    // The range is checked first because the walk below uses the links as indices.
    for (int32_t i = first; i < total; i++) {
        const M_Bone* bone = fBones[i];
        if (!valid(bone->fParent) || !valid(bone->fAngleControlParent) || !valid(bone->fPosControlParent)
            || !valid(bone->fScaleControlParent))
            return false;
    }
    // Parent chains must end: each walk stops at a root or at a bone already known to reach
    // one, so every bone is visited once. Appended bones only point at appended bones.
    enum : char { kUnknown, kOnPath, kReachesRoot };
    std::vector<char> state(size_t(count), kUnknown);
    std::vector<int32_t> path;
    for (int32_t i = first; i < total; i++) {
        path.clear();
        int32_t bone = i;
        while (bone >= 0 && state[size_t(bone - first)] == kUnknown) {
            state[size_t(bone - first)] = kOnPath;
            path.push_back(bone);
            bone = fBones[bone]->fParent;
        }
        // Meeting a bone of the current path again means a cycle: with 5 pointing to 6 and 6 to 5,
        // the third step is back at 5.
        if (bone >= 0 && state[size_t(bone - first)] == kOnPath)
            return false;
        for (int32_t visited : path)
            state[size_t(visited - first)] = kReachesRoot;
    }
    return true;
}

// Frees bones that a failed read has stored beyond fBoneCount. The destructor deletes counted
// bones only, so they would leak otherwise.
void M_Skeleton::DiscardSlots(int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; i++) {
        delete fBones[i];
        fBones[i] = nullptr;
    }
}

bool M_Skeleton::ReadRecord(QV_IoStream* stream)
{
    // New bones go after the existing ones, and each bone's reader gets this index as its base. A
    // failed read leaves the earlier bones in place.
    const int32_t base = fBoneCount;
    int32_t added = 0;
    char word[kWordSize];
    // The keywords may come in any order and more than once; added runs on over several groups of
    // bones.
    for (;;) {
        const RecordWord next = NextRecordWord(stream, kWordSize, word, '[', ']');
        if (next == RecordWord::kUnreadable) {
            SkeletonReadError(stream, kErrorLineWord);
            DiscardSlots(base, added);
            return false;
        }
        if (next == RecordWord::kEnd)
            break;
        if (std::strcmp(word, "binding_mode") == 0) {
            if (!stream->ReadInt(fBindingMode)) {
                SkeletonReadError(stream, kErrorLineBindingMode);
                DiscardSlots(base, added);
                return false;
            }
            fBindingMode = KeepInRange(stream, RangedField::kBindingMode, fBindingMode);
            continue;
        }
        if (std::strcmp(word, "bones") == 0) {
            int32_t n;
            // A count below 0, or more bones than the rest of the stream could hold, can only
            // come from a damaged record; refusing it keeps the count from sizing the array.
            const int64_t left = int64_t(stream->Size()) - stream->Position();
            // Ten bones, for example, need at least 10 x 32 = 320 bytes to be left.
            if (!stream->ReadCount(n) || n < 0 || int64_t(n) * kMinBoneRecordBytes > left) {
                SkeletonReadError(stream, kErrorLineBoneCount);
                DiscardSlots(base, added);
                return false;
            }
            // Computed in 64 bits because twice this number becomes an int32_t capacity. With 3
            // bones present and 5 to read, needed is 8, and a capacity of 4 grows to 16.
            const int64_t needed = int64_t(base) + added + n;
            if (2 * needed > INT32_MAX) {
                SkeletonReadError(stream, kErrorLineBoneCount);
                DiscardSlots(base, added);
                return false;
            }
            if (needed >= fBoneCapacity)
                GrowBones(int32_t(2 * needed));
            for (int32_t k = 0; k < n; k++) {
                M_Bone* bone = new M_Bone(0);
                bone->fOwnerSkeleton = this;
                // Stored and counted before it is read, so that DiscardSlots also frees a bone
                // whose own record fails.
                fBones[base + added] = bone;
                added++;
                if (!bone->ReadRecord(stream, base)) {
                    SkeletonReadError(stream, kErrorLineBoneRecord);
                    DiscardSlots(base, added);
                    return false;
                }
            }
            continue;
        }
        UnknownKeywordError(stream, word);
        DiscardSlots(base, added);
        return false;
    }
    // Every later operation follows these links without checking them again.
    if (!LinksValid(base, added)) {
        SkeletonReadError(stream, kErrorLineBoneRecord);
        DiscardSlots(base, added);
        return false;
    }
    // Until this line GetBone does not see the new bones, so no other method meets links that are
    // unchecked.
    fBoneCount += added;
    return true;
}
