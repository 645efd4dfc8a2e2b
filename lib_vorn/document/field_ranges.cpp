#include "field_ranges.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio_limits.h"
#include "binding_modes.h"
#include "composite_modes.h"
#include "document_read_notes.h"
#include "effect_limits.h"
#include "frame_limits.h"
#include "gradient_kinds.h"
#include "group_masks.h"
#include "interp_limits.h"
#include "interpsetting.h"
#include "layer_nesting_limit.h"
#include "masking_modes.h"
#include "mesh_extra_lines.h"
#include "point_width.h"
#include "qv_baseimage.h"
#include "qv_color.h"
#include "qv_iostream.h"
#include "timing_offset.h"
#include "tracking_limits.h"

namespace {

// Each side of the frame at most this many pixels: a frame of both fits one raster.
constexpr int32_t kMaxDocumentSide = 16384;
static_assert(int64_t(kMaxDocumentSide) * kMaxDocumentSide <= QV_BaseImage::kMaxPixels);

// Keys stand at their layer's frames: the document's, shifted by the layer's timing offset and by
// those of the groups over it. Spans between two of them still fit 32 bits.
constexpr int32_t kMaxKeyFrame = kMaxDocumentFrame + kMaxLayerNesting * kMaxLayerTimingOffset;
static_assert(2 * int64_t(kMaxKeyFrame) <= INT32_MAX);

// The largest number the layer settings' number fields take.
constexpr double kMaxSettingsNumber = 1000000;

// A grain of this spread moves a pixel's channels anywhere from black to white; beyond it the
// spread outgrows the random numbers that make it, until every pixel is only darkened.
constexpr double kMaxNoiseGrain = 512;

// The least camera zoom: a thousandth, far past the widest view the 3D camera's field of view
// allows (160 degrees, a zoom of 0.375).
constexpr double kLeastCameraZoom = 0.001;

// In the order of RangedField.
const FieldRange kFieldRanges[] = {
    { "the blend mode", BM_NORMAL, BM_LUMINOSITY, BM_NORMAL },
    { "the masking mode", MM_MASKED, MM_CLEAR_ADD_MASK, MM_MASKED },
    { "the interpolation", INTERP_LINEAR, INTERP_EASE_OUT, INTERP_LINEAR },
    { "the interpolation", INTERP_LINEAR, INTERP_EASE_OUT, INTERP_STEP },
    { "the key frame", -kMaxKeyFrame, kMaxKeyFrame, kNearerEnd },
    { "the frame size", 1, kMaxDocumentSide, kNearerEnd },
    { "the frame rate", 1, 120, kNearerEnd },
    { "the group mask", GROUP_MASK_NONE, GROUP_MASK_HIDE_ALL, GROUP_MASK_NONE },
    // Binding neither way, the points would not follow the bones, while the editor drew them
    // bound as new skeletons bind them.
    { "the binding mode", FLEXI_BINDING, REGION_BINDING, FLEXI_BINDING },
    { "the count of extra lines", 0, kMaxMeshExtraLines, kNearerEnd },
    { "the frame range", -kMaxDocumentFrame, kMaxDocumentFrame, kNearerEnd },
    // A byte, written as a signed one; whether an end lies on an open strand is worked out again
    // from the points.
    { "an edge's flags", -128, 127, 0 },
    { "a colour component", 0, 255, kNearerEnd },
    { "the timing offset", -kMaxLayerTimingOffset, kMaxLayerTimingOffset, kNearerEnd },
    { "the particle count", 0, kMaxSettingsNumber, kNearerEnd },
    { "the particle lifetime", 0, kMaxSettingsNumber, kNearerEnd },
    { "the particle velocity", 0, kMaxSettingsNumber, kNearerEnd },
    { "the damping", 0, kMaxSettingsNumber, kNearerEnd },
    // What a record holds: a 32-bit integer.
    { "the random seed", INT32_MIN, INT32_MAX, kNearerEnd },
    // 0 plays the movie at its own rate.
    { "the movie rate", 0, kMaxSettingsNumber, kNearerEnd },
    // Drawing takes an opacity below 0 as none and above 1 as whole.
    { "an opacity", 0, 1, kNearerEnd },
    // A zoom of 0 or less would shrink the picture to a point or turn it over.
    { "the camera zoom", kLeastCameraZoom, kMaxSettingsNumber, kNearerEnd },
    // Drawing takes a component below 0 as none and above 1 as full.
    { "a colour component", 0, 1, kNearerEnd },
    // Distances are fractions of the frame's height: the largest settings number is far beyond
    // any frame.
    { "a blur radius", 0, kMaxSettingsNumber, kNearerEnd },
    { "the auto shading radius", 0, kMaxSettingsNumber, kNearerEnd },
    { "a shadow's or shading's offset", 0, kMaxSettingsNumber, kNearerEnd },
    { "a shadow's expansion or shading's contraction", 0, kMaxSettingsNumber, kNearerEnd },
    { "a shadow's or shading's noise amount", 0, kMaxSettingsNumber, kNearerEnd },
    // No frames drawn at 0, as below it.
    { "the motion blur frame count", 0, kMaxMotionBlurFrames, kNearerEnd },
    { "the motion blur frame skip", 1, kMaxMotionBlurSkip, kNearerEnd },
    { "a noisy key's amplitude", 0, kMaxSettingsNumber, kNearerEnd },
    { "a noisy key's frequency", 0, kMaxNoiseFrequency, kNearerEnd },
    { "the frames a cycle key goes back", 1, kMaxCycleLength, kNearerEnd },
    { "the frame a cycle key goes back to", 0, kMaxKeyFrame, kNearerEnd },
    { "a point's width", kNoOwnWidth, kMaxSettingsNumber, kNearerEnd },
    { "a bone's strength", 0, kMaxSettingsNumber, kNearerEnd },
    { "the edge offset", 0, 1, kNearerEnd },
    { "the focus range", 0, kMaxSettingsNumber, kNearerEnd },
    { "the depth of field blur", 0, kMaxSettingsNumber, kNearerEnd },
    { "the particle source's size", 0, kMaxSettingsNumber, kNearerEnd },
    { "the particles' spread", 0, kMaxSettingsNumber, kNearerEnd },
    { "the particles' acceleration", 0, kMaxSettingsNumber, kNearerEnd },
    { "the audio level", 0, kMaxAudioLevel, kNearerEnd },
    { "a style's line width", 0, kMaxSettingsNumber, kNearerEnd },
    { "the noise grain", 0, kMaxNoiseGrain, kNearerEnd },
    { "the stereo separation", -1, kMaxSettingsNumber, kNearerEnd },
    // Lengths are fractions of the frame's height, as the effects' distances are.
    { "a bone's length", 0, kMaxSettingsNumber, kNearerEnd },
    // A factor beyond moves a bone past any frame at the least motion of its control.
    { "a control bone's factor", -kMaxSettingsNumber, kMaxSettingsNumber, kNearerEnd },
    { "a bone's dynamics force", 0, kMaxSettingsNumber, kNearerEnd },
    { "a shape effect's scale", -kMaxSettingsNumber, kMaxSettingsNumber, kNearerEnd },
    { "the movie rate", -1, kMaxSettingsNumber, kNearerEnd },
    { "an image's size", -1, kMaxSettingsNumber, kNearerEnd },
    { "the preview particle count", 0, kMaxSettingsNumber, kNearerEnd },
    { "the compare radius", 0, kMaxCompareRadius, kNearerEnd },
    // The step reaches no further than the picture whatever the radius: no bound but the
    // settings' own.
    { "the search radius", 0, kMaxSettingsNumber, kNearerEnd },
    { "a shape effect's size", 0, kMaxSettingsNumber, kNearerEnd },
    // Huge magnitudes saturate every colour level; below 0 the noise only turns over.
    { "the splotches' magnitude", 0, kMaxSettingsNumber, kNearerEnd },
    { "the gradient kind", kGradientLinear, kGradientAngle, kGradientLinear },
    { "a texture's fill", 0, 1, 1 },
    { "a noise scale", 0, kMaxSettingsNumber, kNearerEnd },
};

static_assert(sizeof kFieldRanges / sizeof kFieldRanges[0] == size_t(RangedField::kNoiseScale) + 1);

double KeptIn(const FieldRange& range, double value)
{
    if (value >= range.low && value <= range.high)
        return value;
    return range.instead != kNearerEnd ? range.instead : value < range.low ? range.low : range.high;
}

std::string BeyondWords(const FieldRange& range, double value)
{
    return std::string(range.what) + " " + ShownValue(value) + " is beyond " + ShownValue(range.low) + " to "
        + ShownValue(range.high);
}

double Kept(QV_IoStream* stream, const FieldRange& range, double value)
{
    const double kept = KeptIn(range, value);
    if (kept != value)
        NoteDocumentRead(
            stream, range.what, BeyondWords(range, value) + "; it is read as " + ShownValue(kept));
    return kept;
}

FieldRange EndedAt(RangedField field, int32_t high)
{
    FieldRange range = RangeOf(field);
    range.high = std::max(range.low, std::min(range.high, double(high)));
    return range;
}

} // namespace

std::string ShownValue(double value)
{
    // 0/0 has its sign bit set here, which says nothing to a reader.
    if (std::isnan(value))
        return "nan";
    char text[40];
    if (std::fabs(value) < 1e15 && value == std::floor(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    // The fewest digits that read back as the value itself: a value refused for lying just
    // beyond an end (1000000.01 past 1000000) never reads as the end. A float's value (read from
    // a document, or taken by a binding) is read back as a float, so that 0.1 stays 0.1.
    const bool isFloat = std::isfinite(value) && std::fabs(value) <= FLT_MAX && double(float(value)) == value;
    for (int digits = 7; digits <= 17; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (isFloat ? double(std::strtof(text, nullptr)) == value : std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

const FieldRange& RangeOf(RangedField field)
{
    return kFieldRanges[static_cast<int>(field)];
}

double KeptValue(RangedField field, double value)
{
    return KeptIn(RangeOf(field), value);
}

bool IsInRange(RangedField field, double value)
{
    const FieldRange& range = RangeOf(field);
    return value >= range.low && value <= range.high;
}

std::string BeyondRangeWords(RangedField field, double value)
{
    return BeyondWords(RangeOf(field), value);
}

bool CheckStoredValue(QV_IoStream* stream, RangedField field, double value)
{
    if (IsInRange(field, value))
        return true;
    if (stream->fError.IsEmpty())
        stream->SetError(
            (BeyondRangeWords(field, value) + ", and a file holding it would not open again").c_str());
    return false;
}

int32_t KeepInRange(QV_IoStream* stream, RangedField field, int32_t value)
{
    return int32_t(Kept(stream, RangeOf(field), value));
}

float KeepInRange(QV_IoStream* stream, RangedField field, float value)
{
    return float(Kept(stream, RangeOf(field), value));
}

int32_t KeepInRangeUpTo(QV_IoStream* stream, RangedField field, int32_t value, int32_t high)
{
    return int32_t(Kept(stream, EndedAt(field, high), value));
}

int32_t KeptValueUpTo(RangedField field, int32_t value, int32_t high)
{
    return int32_t(KeptIn(EndedAt(field, high), value));
}

bool ReadKeptColor(QV_IoStream* stream, rgb_color& color)
{
    int32_t parts[4];
    for (int32_t& part : parts) {
        if (!stream->ReadInt(part))
            return false;
    }
    uint8_t* bytes[4] = { &color.r, &color.g, &color.b, &color.a };
    for (int32_t i = 0; i < 4; i++)
        *bytes[i] = uint8_t(KeepInRange(stream, RangedField::kColorByte, parts[i]));
    return true;
}

int32_t KeepEndFrameInRange(QV_IoStream* stream, int32_t start, int32_t end)
{
    if (PlayEndKept(start, end))
        return end;
    const int32_t kept = end < 0 ? 0 : start;
    NoteDocumentRead(stream, "the end frame",
        "the end frame " + std::to_string(end) + " is before the start frame " + std::to_string(start)
            + "; it is read as " + std::to_string(kept) + (kept == 0 ? " (up to the last key)" : ""));
    return kept;
}
