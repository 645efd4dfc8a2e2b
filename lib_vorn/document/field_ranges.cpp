#include "field_ranges.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "binding_modes.h"
#include "composite_modes.h"
#include "document_read_notes.h"
#include "frame_limits.h"
#include "group_masks.h"
#include "interpsetting.h"
#include "masking_modes.h"
#include "mesh_extra_lines.h"
#include "qv_baseimage.h"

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
    { "the frame rate", 1, 120, kNearerEnd },
    { "the group mask", GROUP_MASK_NONE, GROUP_MASK_HIDE_ALL, GROUP_MASK_NONE },
    // Binding neither way, the points would not follow the bones, while the editor drew them
    // bound as new skeletons bind them.
    { "the binding mode", FLEXI_BINDING, REGION_BINDING, FLEXI_BINDING },
    { "the count of extra lines", 0, kMaxMeshExtraLines, kNearerEnd },
};

static_assert(sizeof kFieldRanges / sizeof kFieldRanges[0] == size_t(RangedField::kExtraLines) + 1);

// A value as a person would write it: whole numbers without a point, a rate to a float's digits.
std::string Shown(double value)
{
    char text[32];
    if (std::fabs(value) < 1e10 && value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

double Kept(QV_IoStream* stream, RangedField field, double value)
{
    const FieldRange& range = RangeOf(field);
    if (value >= range.low && value <= range.high)
        return value;
    const double kept = range.instead != kNearerEnd ? range.instead : value < range.low ? range.low : range.high;
    NoteDocumentRead(stream, range.what,
        std::string(range.what) + " " + Shown(value) + " is beyond " + Shown(range.low) + " to " + Shown(range.high)
            + "; it is read as " + Shown(kept));
    return kept;
}

} // namespace

const FieldRange& RangeOf(RangedField field)
{
    return kFieldRanges[static_cast<int>(field)];
}

int32_t KeepInRange(QV_IoStream* stream, RangedField field, int32_t value)
{
    return int32_t(Kept(stream, field, value));
}

float KeepInRange(QV_IoStream* stream, RangedField field, float value)
{
    return float(Kept(stream, field, value));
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
