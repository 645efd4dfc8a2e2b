#pragma once

#include <cstdint>

#include "m_shapestyle.h"

// What every effect kind has alike: its style index, fixed when it is made, and its edit dialog,
// which the kind's row in the factory's table gives by that index (shape_style_factory.cpp). A
// kind adds only its own values, its record and its drawing (ApplyEffect, or Apply for effects
// that work on the shape image alone).
class ShapeEffect : public M_ShapeStyle {
public:
    int32_t StyleType() override;
    void Edit(rgb_color sampleColor, rgb_color backgroundColor, float lineWidth, QV_Wnd* window,
        StyleDocument* doc) override;

protected:
    explicit ShapeEffect(int32_t styleType);

private:
    int32_t fStyleType;
};
