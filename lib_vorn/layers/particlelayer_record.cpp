// The particle layer record.

#include <cstring>

#include "field_ranges.h"
#include "layer_record.h"
#include "particlelayer.h"

namespace {

constexpr const char* kSource = "lib_vorn/particlelayer";
constexpr int32_t kErrorWord = 85;
// A particle layer reads no group keywords but these two.
constexpr GroupKeywordCodes kGroupCodes { .expanded = 97, .layerType = 121 };
// Each keyword hands its code to OwnKeyword together with the outcome of its read, so every field
// keeps a code of its own.
constexpr int32_t kErrorCount = 99;
constexpr int32_t kErrorPreview = 100;
constexpr int32_t kErrorLifetime = 101;
constexpr int32_t kErrorSeed = 102;
constexpr int32_t kErrorSourceShape = 107;
constexpr int32_t kErrorStartFull = 115;
constexpr int32_t kErrorActivation = 117;

// One on/off setting of the record. The writer and the reader both walk the table of these, so a
// new row is saved and loaded without further code.
struct BoolField {
    const char* keyword;
    bool ParticleLayer::*field;
    int32_t check;
};

constexpr BoolField kBoolFields[] = {
    { "orient_particles", &ParticleLayer::fOrient, 103 },
    { "free_floating", &ParticleLayer::fFreeFloating, 104 },
    { "evenly_spaced", &ParticleLayer::fEvenlySpaced, 105 },
    { "random_start_time", &ParticleLayer::fRandomStartTime, 106 },
};

// One number of the record, with the range it is held to. When ranged is false the range is only a
// filler and must not be used.
struct FloatField {
    const char* keyword;
    float ParticleLayer::*field;
    int32_t check;
    // The directions have no range.
    bool ranged;
    RangedField range;
};

// The order of the rows is the order in which the lines are written; the reader looks them up by
// name.
constexpr FloatField kFloatFields[] = {
    { "start_dir", &ParticleLayer::fStartDir, 108, false, {} },
    { "start_spread", &ParticleLayer::fStartSpread, 109, true, RangedField::kParticleSpread },
    { "velocity", &ParticleLayer::fVelocity, 110, true, RangedField::kParticleVelocity },
    { "velocity_spread", &ParticleLayer::fVelocitySpread, 111, true, RangedField::kParticleVelocity },
    { "damping", &ParticleLayer::fDamping, 112, true, RangedField::kParticleDamping },
    { "accel_angle", &ParticleLayer::fAccelAngle, 113, false, {} },
    { "accel_rate", &ParticleLayer::fAccelRate, 114, true, RangedField::kParticleAcceleration },
};

// Works on a copy, so saving a document does not change the layer's own dimensions.
QV_Vector3 KeptSourceShape(QV_Vector3 shape)
{
    for (float* side : { &shape.x, &shape.y, &shape.z })
        *side = float(KeptValue(RangedField::kParticleSource, *side));
    return shape;
}

// The source's width, height and depth, each kept in range.
bool ReadSourceShape(QV_IoStream* stream, QV_Vector3& shape)
{
    // Sides are stored as they are read: if the second one fails, the first has already been
    // replaced.
    for (float* side : { &shape.x, &shape.y, &shape.z }) {
        if (!stream->ReadFloat(*side))
            return false;
        *side = KeepInRange(stream, RangedField::kParticleSource, *side);
    }
    return true;
}

} // namespace

// Ranged values are brought into range on their way out while the fields stay as they are, so the
// record can differ from a layer holding values out of range.
void ParticleLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_PARTICLE, [&] {
        RecordBoolLine(s, "expanded", fExpanded);
        RecordIntLine(s, "num_particles", fNumParticles);
        // Has to follow num_particles, because the reader limits the preview count by the particle
        // count it holds at that moment.
        RecordIntLine(s, "preview_particles",
            KeptValueUpTo(RangedField::kPreviewParticles, fPreviewParticles, fNumParticles));
        RecordIntLine(s, "particle_lifetime", int32_t(KeptValue(RangedField::kParticleLifetime, fLifetime)));
        RecordIntLine(s, "seed", fSeed);
        for (const BoolField& f : kBoolFields)
            RecordBoolLine(s, f.keyword, this->*f.field);
        RecordKeyword(s, "source_shape");
        s->WriteVector3(KeptSourceShape(fSourceShape));
        s->WriteNewline();
        // The two directions go out unchanged, since they have no range.
        for (const FloatField& f : kFloatFields)
            RecordFloatLine(s, f.keyword, f.ranged ? float(KeptValue(f.range, this->*f.field)) : this->*f.field);
        RecordBoolLine(s, "start_full", fStartFull);
        RecordKeyword(s, "particle_activation");
        s->WriteNewline();
        fActivation.WriteRecord(s, true);
        s->WriteNewline();
        WriteSubLayers(s);
    });
}

// Handles one keyword: first the two tables, then the fields that need handling of their own, and
// last the group's keywords. Lines may come in a different order than they are written, except
// that the preview count depends on the particle count.
KeywordRead ParticleLayer::ReadParticleKeyword(QV_IoStream* stream, const char* word)
{
    for (const BoolField& f : kBoolFields) {
        if (std::strcmp(word, f.keyword) == 0)
            return OwnKeyword(stream->ReadBool(this->*f.field), f.check);
    }
    for (const FloatField& f : kFloatFields) {
        if (std::strcmp(word, f.keyword) != 0)
            continue;
        float value;
        if (!stream->ReadFloat(value))
            return OwnKeyword(false, f.check);
        // Stored only after a successful read, so a damaged number leaves the field with its
        // earlier value.
        this->*f.field = f.ranged ? KeepInRange(stream, f.range, value) : value;
        return OwnKeyword(true, f.check);
    }
    if (std::strcmp(word, "num_particles") == 0) {
        // The count sizes the particle array: a negative or impossible one is damage.
        int32_t total;
        // SetNumParticles refuses counts below 0 or above kMaxParticles and lowers the preview
        // count to fit: with a preview of 20, a count of 10 makes it 10, and a count of 200 leaves
        // it at 20.
        return OwnKeyword(stream->ReadInt(total) && SetNumParticles(total, fPreviewParticles), kErrorCount);
    }
    if (std::strcmp(word, "preview_particles") == 0) {
        // The count is written before it: drawing shows no more of them than there are.
        int32_t preview;
        if (!stream->ReadInt(preview))
            return OwnKeyword(false, kErrorPreview);
        // If this line came before the particle count, the limit would be the count the layer had
        // until then.
        fPreviewParticles = KeepInRangeUpTo(stream, RangedField::kPreviewParticles, preview, fNumParticles);
        return OwnKeyword(true, kErrorPreview);
    }
    if (std::strcmp(word, "particle_lifetime") == 0) {
        int32_t lifetime;
        if (!stream->ReadInt(lifetime))
            return OwnKeyword(false, kErrorLifetime);
        fLifetime = KeepInRange(stream, RangedField::kParticleLifetime, lifetime);
        return OwnKeyword(true, kErrorLifetime);
    }
    if (std::strcmp(word, "seed") == 0)
        return OwnKeyword(stream->ReadInt(fSeed), kErrorSeed);
    if (std::strcmp(word, "source_shape") == 0)
        return OwnKeyword(ReadSourceShape(stream, fSourceShape), kErrorSourceShape);
    if (std::strcmp(word, "start_full") == 0)
        return OwnKeyword(stream->ReadBool(fStartFull), kErrorStartFull);
    if (std::strcmp(word, "particle_activation") == 0)
        return OwnKeyword(fActivation.ReadRecord(stream, true), kErrorActivation);
    return ReadGroupKeyword(stream, word, kGroupCodes);
}

bool ParticleLayer::ReadRecord(QV_IoStream* stream)
{
    fReading = true;
    DiscardForReading();
    const bool read = ReadLayerRecord(
        this, stream, kSource, kErrorWord, [&](const char* word) { return ReadParticleKeyword(stream, word); });
    // Runs after a failed read as well, and fReading is cleared before the result is looked at, so
    // a failure does not leave the layer marked as reading.
    EndReading(read);
    fReading = false;
    if (!read)
        return false;
    SettleAfterReading();
    // A layer inside another one being read only gets its counts settled, so that they match its
    // array, and waits for its first frame change to be seeded. An outermost one is seeded here.
    if (GroupLayer::ReadingSubLayer()) {
        SettleCounts();
        fUnseeded = true;
    } else {
        // Comes after SettleAfterReading because it seeds from the settings as they stand, then
        // steps back to the current document frame.
        FinalizeSettings();
    }
    return true;
}
