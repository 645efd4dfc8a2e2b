#pragma once

#include <cstdint>

// Masking modes within the parent group's mask.
constexpr int32_t MM_MASKED = 0;
constexpr int32_t MM_NOTMASKED = 1;
constexpr int32_t MM_ADD_MASK = 2;
constexpr int32_t MM_SUB_MASK = 3;
constexpr int32_t MM_ADD_MASK_INVIS = 4;
constexpr int32_t MM_SUB_MASK_INVIS = 5;
constexpr int32_t MM_CLEAR_ADD_MASK = 6;
