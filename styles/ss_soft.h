#pragma once

#include <cstdint>

#include "animval.h"
#include "shape_effect.h"

// Style index 2: softens the shape's outline by blurring its alpha inside the shape's rectangle.
class SS_Soft : public ShapeEffect {
public:
    SS_Soft();
    // Keys the radius at frame 0; used by M_Style::SetSoftEdge.
    explicit SS_Soft(float radius);
    ~SS_Soft() override;

    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void ApplyEffect(const EffectPass& pass) override;
    // The radius's current value.
    float Margin() override;
    int32_t CountChannels() override;
    // The radius, whatever the index.
    AnimChannel* Channel(int32_t index) override;

    // Fraction of the document height.
    AnimVal fRadius;
};
