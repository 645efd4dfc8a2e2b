#pragma once

#include <cstdint>

// How points that are not bound to one bone follow the skeleton; stored and seen by scripts.
constexpr int32_t FLEXI_BINDING = 1;
constexpr int32_t REGION_BINDING = 2;
