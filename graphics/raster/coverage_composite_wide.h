#pragma once
#include <cstdint>

// CoverageRunComposite's blends eight pixels a step, on processors with the wider vector unit
// (HasWideVectorUnit). Each does a row's pixels from d on in whole steps of eight, leaving a
// pixel exactly as the four-pixel blend leaves it, and answers how many it did; the caller does
// the rest. colourLanes is the colour spread over 16-bit lanes with an opaque alpha.

// count covers, each through coverFade first; a run of eight whole covers blends under one
// coverage worked out once.
int32_t WideFadedRun(uint64_t colourLanes, bool mergeAlpha, const uint8_t* coverFade, const uint8_t* covers,
    int32_t count, uint8_t* d);
// count mask bytes, each through fade first unless fade is null; clear stretches are passed over.
int32_t WideMask(uint64_t colourLanes, bool mergeAlpha, const uint8_t* fade, const uint8_t* mask, int32_t count,
    uint8_t* d);
