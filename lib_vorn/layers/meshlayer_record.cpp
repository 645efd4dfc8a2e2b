// The vector layer record: the common layer part, the layer-wide drawing options and the mesh.

#include <cstring>

#include "field_ranges.h"
#include "layer_record.h"
#include "meshlayer.h"
#include "model_prefs.h"

namespace {

// Records before this carry no gap filling of their own: the preference decides.
constexpr int32_t kGapFillingVersion = 14;
// The read-error texts name fixed places per keyword, the same in every build.
constexpr const char* kSourceFile = "lib_vorn/meshlayer";
constexpr int32_t kLineWord = 87;

// One keyword whose value is a bool: the pointer to member lets ReadRecord set the right field in
// one loop, and the line is the place reported for that keyword.
struct BoolField {
    const char* keyword;
    bool MeshLayer::*field;
    int32_t line;
};

// Lookup is by keyword, so the order here is free. A keyword added here also needs its line in
// WriteRecord, or the setting is not saved.
constexpr BoolField kBools[] = { { "noisy_shapes", &MeshLayer::fNoisyShapes, 99 },
    { "noisy_lines", &MeshLayer::fNoisyLines, 100 }, { "animated_noise", &MeshLayer::fAnimatedNoise, 101 },
    { "extra_sketchy", &MeshLayer::fExtraSketchy, 102 }, { "gap_filling", &MeshLayer::fGapFilling, 106 },
    { "exclude_lines_from_mask", &MeshLayer::fExcludeLinesFromMask, 107 } };

// The value goes in only when it was read whole.
template <class T, class Read> bool ReadInto(T& field, Read read)
{
    // Stays unset until the read succeeds, so a failed read must leave before the assignment; the
    // field then keeps its earlier value.
    T value;
    if (!read(value))
        return false;
    field = value;
    return true;
}

} // namespace

void MeshLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_VECTOR, [&] {
        RecordBoolLine(s, "noisy_shapes", fNoisyShapes);
        RecordBoolLine(s, "noisy_lines", fNoisyLines);
        RecordBoolLine(s, "animated_noise", fAnimatedNoise);
        RecordBoolLine(s, "extra_sketchy", fExtraSketchy);
        RecordFloatLine(s, "noise_amp", fNoiseAmp);
        // Passes through the same named range that ReadRecord applies to this keyword.
        RecordFloatLine(s, "noise_scale", float(KeptValue(RangedField::kNoiseScale, fNoiseScale)));
        RecordIntLine(s, "extra_lines", fExtraLines);
        RecordBoolLine(s, "gap_filling", fGapFilling);
        RecordBoolLine(s, "exclude_lines_from_mask", fExcludeLinesFromMask);
        RecordPathLine(s, "fill_texture", fFillTexture);
        RecordPathLine(s, "line_texture", fLineTexture);
        RecordLine(s, "mesh");
        fMesh.WriteRecord(s);
    });
}

bool MeshLayer::ReadRecord(QV_IoStream* stream)
{
    // Must come before the keywords are read, so that a gap_filling line in the record still wins.
    // Version 13 takes the preference; version 14 leaves the field as it was.
    if (stream->fVersion < kGapFillingVersion)
        fGapFilling = ModelPrefBool("GapFilling", false);
    // -1 makes IsFlatAndStatic work out its answer again; an answer kept from the earlier mesh and
    // keys could be wrong for the ones read here.
    fStaticState = -1;
    // Resetting and emptying come before ReadLayerRecord, since afterwards they would wipe out
    // what it had read.
    ResetGenericValues(this);
    fFillTextureImage.Free();
    fLineTextureImage.Free();
    fMesh.Empty();

    // Called with a keyword, the lambda either reads its value and reports success or failure
    // through OwnKeyword, or declines the word.
    return ReadLayerRecord(this, stream, kSourceFile, kLineWord, [&](const char* word) {
        for (const BoolField& entry : kBools) {
            if (std::strcmp(word, entry.keyword) == 0)
                return OwnKeyword(ReadInto(this->*entry.field, [&](bool& v) { return stream->ReadBool(v); }), entry.line);
        }
        const auto readFloat = [&](float& v) { return stream->ReadFloat(v); };
        if (std::strcmp(word, "noise_amp") == 0)
            return OwnKeyword(ReadInto(fNoiseAmp, readFloat), 103);
        if (std::strcmp(word, "noise_scale") == 0) {
            if (!ReadInto(fNoiseScale, readFloat))
                return OwnKeyword(false, 104);
            // Ranged only after a whole read: on failure the earlier scale stays untouched.
            fNoiseScale = KeepInRange(stream, RangedField::kNoiseScale, fNoiseScale);
            return OwnKeyword(true, 104);
        }
        if (std::strcmp(word, "extra_lines") == 0) {
            // Read into a local first, so the field never holds a count that has not been through
            // its range.
            int32_t lines;
            if (!stream->ReadInt(lines))
                return OwnKeyword(false, 105);
            fExtraLines = KeepInRange(stream, RangedField::kExtraLines, lines);
            return OwnKeyword(true, 105);
        }
        if (std::strcmp(word, "fill_texture") == 0)
            return OwnKeyword(stream->ReadPath(fFillTexture), 111);
        if (std::strcmp(word, "line_texture") == 0)
            return OwnKeyword(stream->ReadPath(fLineTexture), 117);
        if (std::strcmp(word, "mesh") == 0)
            return OwnKeyword(fMesh.ReadRecord(stream, false), 123);
        // Not a failure: it tells ReadLayerRecord that the word is none of the vector layer's own.
        return kNotOwnKeyword;
    });
}
