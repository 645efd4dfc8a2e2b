#include "layer_kinds.h"

#include <iterator>
#include <new>

#include "audiolayer.h"
#include "bonelayer.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "mesh3dlayer.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "particlelayer.h"
#include "switchlayer.h"

namespace {

template <class Kind> VornLayer* Make()
{
    return new (std::nothrow) Kind;
}

// By type code: row i has code i.
constexpr LayerKind kLayerKinds[] = {
    { LT_UNKNOWN, nullptr, nullptr, false, false, true, Make<MeshLayer> },
    { LT_VECTOR, "### mesh layer values", "mesh_type", false, true, true, Make<MeshLayer> },
    { LT_IMAGE, "### image layer values", "image_type", false, true, true, Make<ImageLayer> },
    { LT_GROUP, "### group layer values", "group_type", true, false, true, Make<GroupLayer> },
    { LT_BONE, "### bone layer values", "bone_type", true, false, true, Make<BoneLayer> },
    { LT_SWITCH, "### switch layer values", "switch_type", true, false, true, Make<SwitchLayer> },
    { LT_PARTICLE, "### particle layer values", "particle_type", true, false, true, Make<ParticleLayer> },
    // A new note is edit-only, but renders once its "Don't render" is cleared.
    { LT_NOTE, "### note layer values", "note_type", false, false, true, Make<NoteLayer> },
    { LT_3D, "### mesh3d layer values", "mesh3d_type", false, true, true, Make<Mesh3DLayer> },
    { LT_AUDIO, "### audio layer values", "audio_type", false, false, true, Make<AudioLayer> },
};

constexpr bool InCodeOrder()
{
    for (int32_t i = 0; i < int32_t(std::size(kLayerKinds)); i++) {
        if (kLayerKinds[i].code != i)
            return false;
    }
    return true;
}
static_assert(InCodeOrder(), "the layer kinds stand in type code order from 0");

} // namespace

const LayerKind* FindLayerKind(int32_t code)
{
    return code >= 0 && code < LayerCodeLimit() ? &kLayerKinds[code] : nullptr;
}

int32_t LayerCodeLimit()
{
    return int32_t(std::size(kLayerKinds));
}

bool IsGroupLayerType(int32_t type)
{
    const LayerKind* kind = FindLayerKind(type);
    return kind && kind->groupLike;
}

bool IsPlainGroupType(int32_t type)
{
    return type == LT_GROUP || type == LT_BONE;
}
