/*
 * Takes a reading of the document's edit mark, layer, frame, tool and selection, and compares two
 * such readings. Point places and selection flags are folded into one 64-bit digest, so a reading
 * stays small however large the mesh is.
 */
#include "tool_key_witness.h"

#include <cstring>

#include "layer_kinds.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"

namespace {

// FNV-1a over the bytes of each value mixed in.
class Digest {
public:
    template <typename T> void Mix(const T& value)
    {
        // Hashes the raw bytes, so any difference in representation counts: 0.0 and -0.0 give
        // different digests, which costs a redraw at most.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes)
            fValue = (fValue ^ b) * 1099511628211ull;
    }
    uint64_t Value() const { return fValue; }

private:
    uint64_t fValue = 14695981039346656037ull;
};

uint64_t SelectionDigest(const M_Mesh& mesh)
{
    Digest d;
    d.Mix(mesh.fNumPoints);
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        const M_Point* point = mesh.fPoints[i];
        d.Mix(point->fPos.x);
        d.Mix(point->fPos.y);
        d.Mix(point->fSelected);
    }
    d.Mix(mesh.fNumShapes);
    for (int32_t i = 0; i < mesh.fNumShapes; i++) {
        d.Mix(mesh.fShapes[i]->fSelected);
        d.Mix(mesh.fShapes[i]->fHidden);
    }
    return d.Value();
}

} // namespace

ToolKeyWitness ToolKeyWitness::Take(VornDoc* doc, ToolScript* tool)
{
    ToolKeyWitness w;
    if (!doc)
        return w;
    w.fLayer = doc->GetSelectedLayer();
    if (!w.fLayer || w.fLayer->LayerType() != LT_VECTOR)
        return w;
    // Set only past both early returns; a reading without a document or vector layer stays
    // unknown.
    w.fKnown = true;
    w.fMark = doc->MarkEdit();
    w.fFrame = doc->CurFrame();
    w.fTool = tool;
    w.fSelection = SelectionDigest(static_cast<MeshLayer*>(w.fLayer)->fMesh);
    return w;
}

bool ToolKeyWitness::Same(const ToolKeyWitness& other) const
{
    // Both must be known, so two unknown readings do not match even though their fields may be
    // equal.
    return fKnown && other.fKnown && fMark.steps == other.fMark.steps && fMark.dirty == other.fMark.dirty
        && fMark.changes == other.fMark.changes && fLayer == other.fLayer && fFrame == other.fFrame
        && fTool == other.fTool && fSelection == other.fSelection;
}
