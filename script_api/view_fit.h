#pragma once

#include <cstdint>

// What VornView::ResetView fits the view to: the current vector layer's points, its selected
// points (all of them when fewer than two are selected), or the document frame (also when the
// layer has fewer than two points). The first two count as passes, the selected points' first.
enum ViewFit : int32_t {
    kFitLayerPoints = 0,
    kFitSelectedPoints = 1,
    kFitDocumentFrame = 2,
};
