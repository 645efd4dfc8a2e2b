#pragma once

#include <cstdint>

#include "shape_effect.h"
#include "texture_source.h"

// Style index 6: paints an image file over the shape, keeping its outline: tiled or stretched
// over the shape's rectangle, or, when rendered in a layer, laid over the shape's extent in the
// layer's units.
class SS_Texture : public ShapeEffect {
public:
    SS_Texture();
    ~SS_Texture() override;

    bool ReadRecord(QV_IoStream* stream) override;
    void WriteRecord(QV_IoStream* stream) override;
    void Apply(
        QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* work, StyleDocument* doc, float scale) override;
    void ApplyEffect(const EffectPass& pass) override;

    // Fill mode 0 tiles the image, any other value stretches it.
    TextureSource fSource;
};
