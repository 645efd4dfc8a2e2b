#include "field_ranges.h"

#include <string>

#include "composite_modes.h"
#include "document_read_notes.h"
#include "frame_limits.h"
#include "interpsetting.h"
#include "qv_baseimage.h"
#include "vornlayer.h"

namespace {

// Each side of the frame at most this many pixels: a frame of both fits one raster.
constexpr int32_t kMaxDocumentSide = 16384;
static_assert(int64_t(kMaxDocumentSide) * kMaxDocumentSide <= QV_BaseImage::kMaxPixels);

// In the order of RangedField.
const FieldRange kFieldRanges[] = {
    { "the blend mode", BM_NORMAL, BM_LUMINOSITY, BM_NORMAL },
    { "the masking mode", MM_MASKED, MM_CLEAR_ADD_MASK, MM_MASKED },
    { "the interpolation", INTERP_LINEAR, INTERP_EASE_OUT, INTERP_LINEAR },
    { "the interpolation", INTERP_LINEAR, INTERP_EASE_OUT, INTERP_STEP },
    { "the key frame", -kMaxDocumentFrame, kMaxDocumentFrame, kNearerEnd },
    { "the frame size", 1, kMaxDocumentSide, kNearerEnd },
};

static_assert(sizeof kFieldRanges / sizeof kFieldRanges[0] == size_t(RangedField::kDocumentSide) + 1);

} // namespace

const FieldRange& RangeOf(RangedField field)
{
    return kFieldRanges[static_cast<int>(field)];
}

int32_t KeepInRange(QV_IoStream* stream, RangedField field, int32_t value)
{
    const FieldRange& range = RangeOf(field);
    if (value >= range.low && value <= range.high)
        return value;
    const int32_t kept = range.instead != kNearerEnd ? range.instead : value < range.low ? range.low : range.high;
    NoteDocumentRead(stream, range.what,
        std::string(range.what) + " " + std::to_string(value) + " is beyond " + std::to_string(range.low) + " to "
            + std::to_string(range.high) + "; it is read as " + std::to_string(kept));
    return kept;
}

int32_t KeepEndFrameInRange(QV_IoStream* stream, int32_t start, int32_t end)
{
    if (end == 0 || end >= start)
        return end;
    const int32_t kept = end < 0 ? 0 : start;
    NoteDocumentRead(stream, "the end frame",
        "the end frame " + std::to_string(end) + " is before the start frame " + std::to_string(start)
            + "; it is read as " + std::to_string(kept) + (kept == 0 ? " (up to the last key)" : ""));
    return kept;
}
