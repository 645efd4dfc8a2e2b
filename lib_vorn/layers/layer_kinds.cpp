/*
 * Keeps one constant table of the layer kinds, indexed directly by type code, and answers
 * questions about a code from it. Lookups go through FindLayerKind, which checks the range before
 * it indexes, so a code read from a document can be passed in as it is. The table's order is
 * proved at compile time, and its length gives LayerCodeLimit, so a new row needs no other change
 * here.
 */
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

// Gives the rows' make pointers one signature, whatever class they create.
template <class Kind> VornLayer* Make()
{
    // std::nothrow turns a failed allocation into null instead of an exception, so callers of make
    // must test the result.
    return new (std::nothrow) Kind;
}

// By type code: row i has code i.
constexpr LayerKind kLayerKinds[] = {
    { .code = LT_UNKNOWN, .heading = nullptr, .icon = nullptr, .groupLike = false, .depthOfField = false,
        .rendered = true, .drawsInBands = false, .make = Make<MeshLayer> },
    { .code = LT_VECTOR, .heading = "### mesh layer values", .icon = "mesh_type", .groupLike = false,
        .depthOfField = true, .rendered = true, .drawsInBands = true, .make = Make<MeshLayer> },
    { .code = LT_IMAGE, .heading = "### image layer values", .icon = "image_type", .groupLike = false,
        .depthOfField = true, .rendered = true, .drawsInBands = false, .make = Make<ImageLayer> },
    { .code = LT_GROUP, .heading = "### group layer values", .icon = "group_type", .groupLike = true,
        .depthOfField = false, .rendered = true, .drawsInBands = true, .make = Make<GroupLayer> },
    { .code = LT_BONE, .heading = "### bone layer values", .icon = "bone_type", .groupLike = true,
        .depthOfField = false, .rendered = true, .drawsInBands = false, .make = Make<BoneLayer> },
    { .code = LT_SWITCH, .heading = "### switch layer values", .icon = "switch_type", .groupLike = true,
        .depthOfField = false, .rendered = true, .drawsInBands = false, .make = Make<SwitchLayer> },
    { .code = LT_PARTICLE, .heading = "### particle layer values", .icon = "particle_type", .groupLike = true,
        .depthOfField = false, .rendered = true, .drawsInBands = false, .make = Make<ParticleLayer> },
    // A new note is edit-only, but renders once its "Don't render" is cleared.
    { .code = LT_NOTE, .heading = "### note layer values", .icon = "note_type", .groupLike = false,
        .depthOfField = false, .rendered = true, .drawsInBands = false, .make = Make<NoteLayer> },
    { .code = LT_3D, .heading = "### mesh3d layer values", .icon = "mesh3d_type", .groupLike = false,
        .depthOfField = true, .rendered = true, .drawsInBands = false, .make = Make<Mesh3DLayer> },
    { .code = LT_AUDIO, .heading = "### audio layer values", .icon = "audio_type", .groupLike = false,
        .depthOfField = false, .rendered = true, .drawsInBands = true, .make = Make<AudioLayer> },
};

// Compares each row's code with its index. Were the image row (code 2) moved to index 3, the
// comparison there would fail and the build would stop, rather than every lookup of code 3
// answering with the wrong kind.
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
    // With the ten rows from 0 to 9, code 9 gives the audio row, while 10 and -1 give null.
    return code >= 0 && code < LayerCodeLimit() ? &kLayerKinds[code] : nullptr;
}

int32_t LayerCodeLimit()
{
    return int32_t(std::size(kLayerKinds));
}

bool IsGroupLayerType(int32_t type)
{
    const LayerKind* kind = FindLayerKind(type);
    // An unknown code has no row and so counts as no group.
    return kind && kind->groupLike;
}

bool IsPlainGroupType(int32_t type)
{
    return type == LT_GROUP || type == LT_BONE;
}
