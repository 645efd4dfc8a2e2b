// What a document read can judge only once the whole document is read: the references of its
// layers to bones of their parents.

#include <string>

#include "bonelayer.h"
#include "document_read_notes.h"
#include "grouplayer.h"
#include "vorndoc.h"

namespace {

// Walks the layer tree depth first, from the top-level list down through each group, and sets a
// parent bone that its layer does not hold to -1, with a note for each. The notes collector must
// be current during the walk; without one, nothing is checked or changed. The parent passed along
// must be the group that owns the list, or null at the top level.
void KeepBonesInRange(QV_IoStream* stream, QV_ArrayList& layers, GroupLayer* parent, DocumentReadNotes& notes)
{
    // Used only to word the note; ParentBoneHeld alone decides whether an index stands.
    const int32_t bones
        = parent && parent->IsBoneType() ? static_cast<BoneLayer*>(parent)->Skeleton()->GetNumBones() : 0;
    for (int32_t i = 0; i < layers.fCount; i++) {
        VornLayer* layer = static_cast<VornLayer*>(layers.fItems[i]);
        const int32_t bone = layer->fLayerParentBone;
        if (!layer->ParentBoneHeld()) {
            std::string what = "the parent bone " + std::to_string(bone) + " of the layer \"" + layer->Name().CString()
                + "\" is ";
            // Under a bone layer of 5 bones, an unheld 7 is "beyond the 5 bones"; -4 is "no bone
            // index" under any parent.
            what += bone < -3 ? "no bone index"
                : bones > 0   ? "beyond the " + std::to_string(bones) + " bones of its bone layer"
                              : "a bone of no bone layer";
            what += "; it follows no bone";
            notes.Add("parent bone", notes.LineOf(stream, layer), what);
            layer->fLayerParentBone = -1;
        }
        if (layer->IsGroupType()) {
            GroupLayer* group = static_cast<GroupLayer*>(layer);
            KeepBonesInRange(stream, group->fLayers, group, notes);
        }
    }
}

} // namespace

void VornDoc::KeepReadBonesInRange(QV_IoStream* stream)
{
    DocumentReadNotes* notes = DocumentReadNotes::Current();
    if (notes)
        KeepBonesInRange(stream, fLayers, nullptr, *notes);
}
