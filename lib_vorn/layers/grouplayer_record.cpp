// The group layer record: the common layer part, the group keywords, the layer ordering and the
// sub-layers, each as its type code and its own record.

#include <cstring>
#include <new>
#include <utility>

#include "field_ranges.h"
#include "grouplayer.h"
#include "layer_nesting.h"
#include "layer_record.h"
#include "layerfactory.h"
#include "read_error_words.h"
#include "record_runs.h"

namespace {

constexpr const char* kSourceFile = "lib_vorn/grouplayer";
constexpr int32_t kErrorWord = 141;
constexpr GroupKeywordCodes kGroupCodes { .expanded = 146, .groupMask = 158, .depthSort = 149,
    .distanceSort = 152, .animatedOrder = 155, .layerOrdering = 161, .layerType = 164 };

// Groups read inside groups read inside groups: a real rig is a few levels deep. Deeper nesting
// than kMaxLayerNesting is a damaged or hostile file.
constexpr int32_t kMaxNesting = kMaxLayerNesting;
thread_local int32_t gNesting = 0;

// The serials of the sub-layer records being read over live groups on this thread, and the one
// the next record was written from (GroupLayer::SubLayersKept).
thread_local const std::vector<uint64_t>* tKeptSerials = nullptr;
thread_local size_t tKeptNext = 0;

// Counts the groups being read on this thread (render threads read their own copies).
class NestingLevel {
public:
    NestingLevel() { gNesting++; }
    ~NestingLevel() { gNesting--; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    // The outermost group is not counted here: its reader is the document.
    bool TooDeep() const { return gNesting >= kMaxNesting; }
};

} // namespace

bool GroupLayer::ReadingSubLayer() { return gNesting > 0; }

GroupLayer::SubLayersKept::SubLayersKept(const std::vector<uint64_t>& serials)
    : fOuter(tKeptSerials)
    , fOuterNext(tKeptNext)
{
    tKeptSerials = &serials;
    tKeptNext = 0;
}

GroupLayer::SubLayersKept::~SubLayersKept()
{
    tKeptSerials = fOuter;
    tKeptNext = fOuterNext;
}

bool GroupLayer::ListSubLayers(VornLayer* layer, std::vector<uint64_t>& serials)
{
    auto* group = dynamic_cast<GroupLayer*>(layer);
    if (!group)
        return true;
    for (int32_t i = 0; i < group->fLayers.fCount; i++) {
        auto* sub = static_cast<VornLayer*>(group->fLayers.fItems[i]);
        try {
            serials.push_back(sub->fSerial);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!ListSubLayers(sub, serials))
            return false;
    }
    return true;
}

void GroupLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_GROUP, [&] {
        WriteGroupValues(s);
        WriteSubLayers(s);
    });
}

void GroupLayer::WriteGroupValues(QV_IoStream* s)
{
    RecordBoolLine(s, "expanded", fExpanded);
    s->WriteIndent();
    s->WriteText("group_mask ");
    s->WriteInt(fGroupMask);
    s->WriteNewline();
    RecordBoolLine(s, "depth_sort", fDepthSort);
    RecordBoolLine(s, "distance_sort", fDistanceSort);
    if (fAnimatedLayerOrder)
        RecordBoolLine(s, "animated_layer_order", true);
    RecordLine(s, "layer_ordering");
    fLayerOrdering.WriteRecord(s, true);
}

void GroupLayer::WriteSubLayers(QV_IoStream* s)
{
    RecordLine(s, "### sub-layers");
    for (int32_t i = 0; i < fLayers.fCount && !StreamGivingWay(s); i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        s->WriteIndent();
        s->WriteText("layer_type ");
        s->WriteInt(layer->LayerType());
        s->WriteNewline();
        layer->WriteRecord(s);
    }
}

void GroupLayer::DiscardForReading()
{
    ResetGenericValues(this);
    // Set aside, not deleted: the record may hold them again (SubLayersKept). The lists trade
    // their memory, so setting aside never fails.
    std::swap(fLayers.fItems, fSpareLayers.fItems);
    std::swap(fLayers.fCapacity, fSpareLayers.fCapacity);
    fSpareLayers.fCount = fLayers.fCount;
    fLayers.fCount = 0;
    fDepthLayers.fCount = 0;
}

namespace {

// The sub-layer set aside that the next record was written from, taken out of the list; null
// when it is not there, is of another kind, or no serials are listed.
VornLayer* TakeSpare(QV_ArrayList& spares, int32_t type, int32_t likelyAt)
{
    if (!tKeptSerials || tKeptNext >= tKeptSerials->size())
        return nullptr;
    const uint64_t serial = (*tKeptSerials)[tKeptNext++];
    const auto matches = [&spares, serial, type](int32_t i) {
        auto* layer = static_cast<VornLayer*>(spares.fItems[i]);
        return layer && layer->fSerial == serial && layer->LayerType() == type;
    };
    int32_t at = likelyAt < spares.fCount && matches(likelyAt) ? likelyAt : -1;
    for (int32_t i = 0; at < 0 && i < spares.fCount; i++) {
        if (matches(i))
            at = i;
    }
    if (at < 0)
        return nullptr;
    auto* layer = static_cast<VornLayer*>(spares.fItems[at]);
    spares.fItems[at] = nullptr;
    return layer;
}

} // namespace

void GroupLayer::EndReading(bool read)
{
    for (int32_t i = 0; i < fSpareLayers.fCount; i++) {
        auto* layer = static_cast<VornLayer*>(fSpareLayers.fItems[i]);
        if (!layer)
            continue;
        if (read || fLayers.Append(layer) < 0)
            delete layer;
    }
    fSpareLayers.fCount = 0;
}

bool GroupLayer::ReadSubLayer(QV_IoStream* stream)
{
    int32_t type;
    if (!stream->ReadInt(type))
        return false;
    const NestingLevel level;
    if (level.TooDeep()) {
        // The read error that follows keeps its place in the file; this says why.
        if (stream->fError.IsEmpty()) {
            QV_String text("Read error at line ");
            text.AppendInt(stream->LineNumber());
            text.Append(": groups nest at most ");
            text.AppendInt(kMaxNesting);
            text.Append(" levels deep.");
            stream->SetError(text.CString());
        }
        return false;
    }
    VornLayer* kept = TakeSpare(fSpareLayers, type, fLayers.fCount);
    VornLayer* layer = kept ? kept : LayerFactory(type);
    if (!layer)
        return false;
    // Lines are counted only for what is said of a code of no kind: counting rereads the stream.
    const bool known = FindLayerKind(type) != nullptr;
    const int32_t typeAt = stream->Position();
    if (!layer->ReadRecord(stream)) {
        if (!known && !std::strstr(stream->fError.CString(), "is no kind of layer"))
            SayUnknownLayerType(stream, type, stream->LineNumberAt(typeAt));
        // A sub-layer taken back stays the group's, named as it was, for a reading to find again.
        if (!kept || fSpareLayers.Append(kept) < 0)
            delete layer;
        return false;
    }
    if (!known)
        NoteUnknownLayerType(stream, type, typeAt);
    // Only taken in here: the drawing order and the frame are set once for the whole tree when
    // the finished group is added, so reading stays linear in the file.
    layer->fParent = this;
    fLayers.Append(layer);
    return true;
}

void GroupLayer::SettleAfterReading()
{
    // A record holding real ordering keys wants them applied whatever its flag said.
    if (fLayerOrdering.CountKeys() > 1)
        fAnimatedLayerOrder = true;
    if (fDoc || fParent) {
        // Read again in place (undo): nobody adds this group, so it settles its tree itself.
        SetDocument(fDoc);
        FullDepthSort(nullptr);
        for (int32_t i = 0; i < fLayers.fCount; i++)
            static_cast<VornLayer*>(fLayers.fItems[i])->SetCurFrame(DocumentFrame());
    } else {
        for (int32_t i = 0; i < fLayers.fCount; i++)
            fDepthLayers.Append(fLayers.fItems[i]);
    }
}

KeywordRead GroupLayer::ReadGroupKeyword(QV_IoStream* stream, const char* word, const GroupKeywordCodes& codes)
{
    const auto is = [word](const char* keyword, int32_t code) { return code != 0 && std::strcmp(word, keyword) == 0; };
    if (is("expanded", codes.expanded))
        return OwnKeyword(stream->ReadBool(fExpanded), codes.expanded);
    if (is("group_mask", codes.groupMask)) {
        if (!stream->ReadInt(fGroupMask))
            return OwnKeyword(false, codes.groupMask);
        fGroupMask = KeepInRange(stream, RangedField::kGroupMask, fGroupMask);
        return OwnKeyword(true, codes.groupMask);
    }
    if (is("depth_sort", codes.depthSort))
        return OwnKeyword(stream->ReadBool(fDepthSort), codes.depthSort);
    if (is("distance_sort", codes.distanceSort))
        return OwnKeyword(stream->ReadBool(fDistanceSort), codes.distanceSort);
    if (is("animated_layer_order", codes.animatedOrder))
        return OwnKeyword(stream->ReadBool(fAnimatedLayerOrder), codes.animatedOrder);
    if (is("layer_ordering", codes.layerOrdering))
        return OwnKeyword(fLayerOrdering.ReadRecord(stream, false), codes.layerOrdering);
    if (is("layer_type", codes.layerType))
        return OwnKeyword(ReadSubLayer(stream), codes.layerType);
    return kNotOwnKeyword;
}

bool GroupLayer::ReadRecord(QV_IoStream* stream)
{
    fLoading = true;
    DiscardForReading();
    // Written only while on: read over a live group (undo), a record without it means off.
    fAnimatedLayerOrder = false;
    const bool read = ReadLayerRecord(this, stream, kSourceFile, kErrorWord,
        [&](const char* word) { return ReadGroupKeyword(stream, word, kGroupCodes); });
    EndReading(read);
    fLoading = false;
    if (!read)
        return false;
    SettleAfterReading();
    return true;
}
