/*
 * Numbers a group's masking choices, with 0 for no mask.
 */
#pragma once

#include <cstdint>

// Group masks.
constexpr int32_t GROUP_MASK_NONE = 0;
constexpr int32_t GROUP_MASK_SHOW_ALL = 1;
constexpr int32_t GROUP_MASK_HIDE_ALL = 2;
