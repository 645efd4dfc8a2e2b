#pragma once
#include <cstdint>

// CoverageRunComposite's blends eight pixels a step, on processors with the wider vector unit
// (HasWideVectorUnit). Each does a row's count pixels from d on, the last step reading and
// writing only those left, and leaves a pixel exactly as the four-pixel blend leaves it.
// colourLanes is the colour spread over 16-bit lanes with an opaque alpha.

// count covers, each through coverFade first; a run of eight whole covers blends under one
// coverage worked out once.
void WideFadedRun(uint64_t colourLanes, bool mergeAlpha, const uint8_t* coverFade, const uint8_t* covers,
    int32_t count, uint8_t* d);
// count mask bytes, each through fade first unless fade is null; clear stretches are passed over.
void WideMask(uint64_t colourLanes, bool mergeAlpha, const uint8_t* fade, const uint8_t* mask, int32_t count,
    uint8_t* d);
