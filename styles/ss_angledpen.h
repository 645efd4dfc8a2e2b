#pragma once

#include <cstdint>

#include "shape_effect.h"

// Style index 8: imitates a broad pen held at an angle: the coverage is blurred along one
// direction and sharpened again through the pen alpha table. Colours never change.
class SS_AngledPen : public ShapeEffect {
public:
    SS_AngledPen();
    ~SS_AngledPen() override;

    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void Apply(
        QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* work, StyleDocument* doc, float scale) override;

    // Length of the pen stroke, a fraction of the document height.
    float fRadius;
    // Direction of the stroke, radians.
    float fAngle;
};

// The stroke direction in whole degrees, as the kernel builder takes it: the angle rounded half
// away from zero and brought into 0..359 (angles of any size, the non-finite as 0).
int32_t PenDirectionDegrees(float radians);
