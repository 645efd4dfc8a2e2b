#pragma once

#include <cstdint>

#include "gradient_kinds.h"
#include "qv_arraylist.h"
#include "qv_color.h"
#include "shape_effect.h"

struct GradientStop;

// Style index 9: a gradient of any number of colour stops (linear, radial, reflected or around
// an angle) laid out in the layer between the shape's two effect handles. It follows the layer's
// transform and the parent skeleton's deformation, so it depends on the shape's position and has
// an on-canvas handle.
class SS_Gradient2 : public ShapeEffect {
public:
    // Linear, white at 0 and black at 1.
    SS_Gradient2();
    ~SS_Gradient2() override;

    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void ApplyEffect(const EffectPass& pass) override;
    int32_t Duration() override;
    bool IsPositionDependent() override;
    bool HasHandle() override;
    // Two per stop.
    int32_t CountChannels() override;
    // 2k the position of stop k, 2k + 1 its colour.
    AnimChannel* Channel(int32_t index) override;

    int32_t CountStops() const { return fStops.fCount; }
    GradientStop* Stop(int32_t index) const;
    // Takes ownership; appended at the end (SortStops puts it in place).
    void AppendStop(GradientStop* stop);
    // Removes and deletes the stop.
    void DeleteStop(GradientStop* stop);
    void DeleteAllStops();

    // Brings every stop to the frame and sorts them, unless they are there already.
    void SetFrame(int32_t frame);
    // Stable: each stop moves in front of the first earlier stop whose position is greater.
    void SortStops();
    // The colour at t from the stops' current values (fractions); white without stops.
    QV_ColorVector ColourAt(float t) const;
    // ColourAt as bytes, the angle type wrapping t beyond 1 back by 1.
    rgb_color LookupColour(float t) const;

    int32_t fType;
    // Owned GradientStop pointers, sorted by their current positions.
    QV_ArrayList fStops;
    // The frame the stops were last brought to; -1 for none.
    int32_t fCachedFrame;

private:
    float Parameter(
        const QV_Vector2& point, const QV_Vector2& origin, const QV_Vector2& direction, float length) const;
};
