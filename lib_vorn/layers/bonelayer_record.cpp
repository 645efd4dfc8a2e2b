// The bone layer record: the common layer part, the group values, the skeleton and the
// sub-layers.

#include <cstring>

#include "bonelayer.h"
#include "layer_record.h"

namespace {

constexpr const char* kSource = "lib_vorn/bonelayer";

// Where the error text says a read failed, one place per keyword.
constexpr int32_t kErrorWord = 48;
constexpr GroupKeywordCodes kGroupCodes { .expanded = 60, .groupMask = 61, .depthSort = 62, .distanceSort = 63,
    .animatedOrder = 64, .layerOrdering = 65, .layerType = 69 };
constexpr int32_t kErrorSkeleton = 86;

} // namespace

void BoneLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_BONE, [&] {
        WriteGroupValues(s);
        WriteSkeletonAndSubLayers(s);
    });
}

void BoneLayer::WriteSkeletonAndSubLayers(QV_IoStream* s)
{
    RecordLine(s, "skeleton");
    fSkeleton.WriteRecord(s);
    s->WriteNewline();
    WriteSubLayers(s);
}

KeywordRead BoneLayer::ReadBoneKeyword(
    QV_IoStream* stream, const char* word, const GroupKeywordCodes& codes, int32_t skeletonCode)
{
    if (std::strcmp(word, "skeleton") == 0)
        return OwnKeyword(fSkeleton.ReadRecord(stream), skeletonCode);
    return ReadGroupKeyword(stream, word, codes);
}

void BoneLayer::SettleBonesAfterReading()
{
    // Sub-layers settled below already follow the bones read here.
    fSkeleton.UpdateBoneMatrix(-1);
    SettleAfterReading();
}

bool BoneLayer::ReadRecord(QV_IoStream* stream)
{
    fLoading = true;
    DiscardForReading();
    // Written only while on: read over a live group (undo), a record without it means off.
    fAnimatedLayerOrder = false;
    fSkeleton.DeleteAllBones();
    const bool read = ReadLayerRecord(this, stream, kSource, kErrorWord,
        [&](const char* word) { return ReadBoneKeyword(stream, word, kGroupCodes, kErrorSkeleton); });
    EndReading(read);
    fLoading = false;
    if (!read)
        return false;
    SettleBonesAfterReading();
    return true;
}
