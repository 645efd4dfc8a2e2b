#pragma once

#include <cstdint>

class QV_IoStream;

// The ranges of the record values that a document may hold out of range, one table for every
// reader: a value outside is kept in range (the value drawing already treated it as, where there
// is one) and said once per field while a document file is read (document_read_notes.h).

enum class RangedField {
    kBlendMode,
    kMaskingMode,
    // Of the numeric channels, which draw an unknown code as linear, and of the others (true or
    // false, texts), which hold their key's value to the next key.
    kNumericInterpolation,
    kSteppedInterpolation,
    kKeyFrame,
    kDocumentSide,
    // The rates the project settings offer: the movie writers keep no other rate they are given.
    kFrameRate,
    kGroupMask,
    kBindingMode,
    kExtraLines,
};

struct FieldRange {
    // What the note calls the value: "the blend mode".
    const char* what;
    double low;
    double high;
    // The value kept instead of one outside; kNearerEnd: the nearer end of the range.
    double instead;
};

constexpr double kNearerEnd = -1e300;

const FieldRange& RangeOf(RangedField field);

// The value when it lies in the field's range; otherwise the value kept instead, said at the
// stream's line when a document file is being read.
int32_t KeepInRange(QV_IoStream* stream, RangedField field, int32_t value);
float KeepInRange(QV_IoStream* stream, RangedField field, float value);

// The end of the frame range read after its start: 0 or less plays up to the last key, and is
// kept as 0; one before the start is kept as the start (as the project settings keep it). Said as
// KeepInRange says.
int32_t KeepEndFrameInRange(QV_IoStream* stream, int32_t start, int32_t end);
