#pragma once

// The steps by which a layer that holds others (a group, a switch, a particle's templates)
// renders one of them into the target: its render items, its effects pass and its compositing.

class RenderSettings;
class VornDoc;
class VornLayer;
class XGraphics;
class QV_BaseImage;
struct QV_PixelBuffer;

// Every render item of the layer, in order, into target.
void RenderAllItems(VornLayer* layer, VornDoc* doc, XGraphics* graphics, QV_PixelBuffer* target,
    QV_PixelBuffer* scratch, RenderSettings* settings);

// The layer's own effects pass when it made the image (ownImage), or, for an image its holder made
// for it, its premultiplied pixels turned straight.
void FinishSubLayer(VornLayer* layer, bool ownImage, VornDoc* doc, XGraphics* graphics,
    QV_PixelBuffer* target, QV_BaseImage& image, QV_PixelBuffer* scratch, RenderSettings* settings);

// The finished image onto target by the layer's blending mode; an image of another size than the
// target (one grown by the render margin) is laid the margin up and left.
void CompositeSubLayer(VornLayer* layer, QV_BaseImage& image, QV_PixelBuffer* target, RenderSettings* settings);
