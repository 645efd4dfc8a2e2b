#pragma once

#include <cstdint>
#include <string>

class QV_IoStream;
struct rgb_color;

// The ranges of the record values that a document may hold out of range, one table for every
// reader: a value outside is kept in range (the value drawing already treated it as, where there
// is one) and said once per field while a document file is read (document_read_notes.h).
//
// The ranges are built from the limits of the layers and the document, so field_ranges.cpp includes
// only leaf headers, each holding a limit and nothing of the classes: every reader includes this
// one, and a class header here would tie the animation channels, the layers and the document into
// one knot of includes.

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
    // The play range's ends: a range beyond is refused, not kept (no frame of it could be shown).
    kPlayFrame,
    // A shape edge's flags byte.
    kEdgeFlags,
    // One byte of an 8-bit colour.
    kColorByte,
    // A layer's shift in time: beyond, refused as the play range is.
    kTimingOffset,
    // Of the particle settings: the count at the script doors only (a document's reader sizes
    // the particles by it, and refuses an impossible one), the others at both.
    kParticleCount,
    kParticleLifetime,
    kParticleVelocity,
    kParticleDamping,
    kRandomSeed,
    kMovieRate,
    // The float channels whose keys have a natural range, each declared where its owner makes it
    // (AnimVal::KeepValuesIn), and every colour channel's components: a key read beyond is kept
    // as the nearest value drawing gives it, and a key held beyond is written so.
    kOpacity,
    kCameraZoom,
    kColorComponent,
    // The layer effects, each channel declared where the layer makes it: a radius, distance or
    // amount below 0 is drawn as none, the motion blur's frames as the layer settings take them.
    kEffectRadius,
    kAutoShading,
    kEffectOffset,
    kEffectSpread,
    kEffectNoiseAmount,
    kMotionBlurFrames,
    kMotionBlurSkip,
    // A key's interpolation parameters, by its interpolation: a noisy key's amplitude (none below
    // 0) and frequency, and where a cycle key goes back to: a count of frames, or a frame.
    kNoiseAmplitude,
    kNoiseFrequency,
    kCycleLength,
    kCycleFrame,
    // A point's own width: any width below 0 draws the style's, as -1 does.
    kPointWidth,
    // A bone's strength: below 0, a bone moves no point, as at 0.
    kBoneStrength,
    // The 3D layer's edge offset, a fraction of the depth.
    kEdgeOffset,
    // The depth of field's range around the focus and its largest blur.
    kFocusRange,
    kFocusBlur,
    // The particles' source size, spread and acceleration, none below 0.
    kParticleSource,
    kParticleSpread,
    kParticleAcceleration,
    // An audio layer's level: below 0 it plays silent, as at 0.
    kAudioLevel,
    // A style's line width: at 0 or below, shapes have no line.
    kLineWidth,
    // The spread of the grain added to every rendered frame, none below 1.
    kNoiseGrain,
    // The distance between the eyes of a stereo render: at 0 or below there is none.
    kStereoSeparation,
    // A bone's length: a bone of 0 moves no point; one below would weigh points against it.
    kBoneLength,
    // The factor of a control bone's angle, position or scale, either way.
    kControlScale,
    // The dynamics' torque, spring and damping: below 0 a swing would feed itself.
    kDynamicsForce,
    // The length of a shape effect's handle against the shape's size, either way.
    kEffectScale,
    // An image layer's movie rate as its record holds it: at 0 or below the movie plays at its
    // own rate (-1: none given).
    kInterpretedRate,
    // An image layer's width and height: below 0 worked out from the picture, as -1 is.
    kImageShapeSide,
    // The particles drawn while editing: at most the particle count read before.
    kPreviewParticles,
    // A tracking point's compare radius, and how far its step searches.
    kCompareRadius,
    kSearchRadius,
    // The shape effects' radii, offsets, blurs, spot sizes and spacings, fractions of the frame's
    // height: below 0 each draws as 0 does.
    kStyleSize,
    // The splotches' magnitude: the settings give none below 1.
    kSplotchMagnitude,
    // A colour-stop gradient's kind: another draws as linear.
    kGradientKind,
    // A texture's fill: 0 tiles, any other stretches it over the shape, as 1 does.
    kTextureFill,
    // The wavelength of a vector layer's noisy lines and of a shadow's or shading's noise, a
    // fraction of the frame's height: the settings give none below a pixel.
    kNoiseScale,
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

// As KeepInRange, the range ending at high where that lies below the field's own end: a count
// bounded by one read before it.
int32_t KeepInRangeUpTo(QV_IoStream* stream, RangedField field, int32_t value, int32_t high);

// The value kept in the field's range ended at high, as KeepInRangeUpTo keeps it.
int32_t KeptValueUpTo(RangedField field, int32_t value, int32_t high);

// The end of the frame range read after its start: 0 or less plays up to the last key, and is
// kept as 0; one before the start is kept as the start (as the project settings keep it). Said as
// KeepInRange says.
int32_t KeepEndFrameInRange(QV_IoStream* stream, int32_t start, int32_t end);

// Four integers read as a colour's bytes, each kept in 0 to 255 and said as KeepInRange says.
bool ReadKeptColor(QV_IoStream* stream, rgb_color& color);

// The value when it lies in the field's range; otherwise the value kept instead.
double KeptValue(RangedField field, double value);

// Whether the value lies in the field's range.
bool IsInRange(RangedField field, double value);

// A value as a person would write it: whole numbers without a point, a rate to a float's digits.
std::string ShownValue(double value);

// "WHAT VALUE is beyond LOW to HIGH", the words of every door that refuses a value the reader
// would not keep as it is.
std::string BeyondRangeWords(RangedField field, double value);

// For a writer: false, with the stream's error set (the first one wins), when the value is not
// one the reader keeps as it is; a save, a copy or a snapshot that meets one is not made.
bool CheckStoredValue(QV_IoStream* stream, RangedField field, double value);

// Whether a play range keeps its end as it is when read: 0 (up to the last key) or from the start on.
inline bool PlayEndKept(int32_t start, int32_t end)
{
    return end == 0 || end >= start;
}
