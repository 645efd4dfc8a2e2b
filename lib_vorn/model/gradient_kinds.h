#pragma once

#include <cstdint>

// The kinds of a colour-stop gradient effect; any other value draws as linear.
constexpr int32_t kGradientLinear = 0;
constexpr int32_t kGradientRadial = 1;
constexpr int32_t kGradientReflected = 2;
constexpr int32_t kGradientAngle = 3;
