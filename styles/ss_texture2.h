#pragma once

#include <cstdint>

#include "shape_effect.h"
#include "texture_source.h"

// Style index 10: places an image file in the layer between the shape's two effect handles,
// centred on the first, its top row towards the second. It follows the layer's transform and the
// parent skeleton's deformation, so it depends on the shape's position and has a handle.
class SS_Texture2 : public ShapeEffect {
public:
    SS_Texture2();
    ~SS_Texture2() override;

    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void ApplyEffect(const EffectPass& pass) override;
    bool IsPositionDependent() override;
    bool HasHandle() override;

    // Fill mode 0 repeats the image, any other value stretches its edge pixels outward.
    TextureSource fSource;
};
