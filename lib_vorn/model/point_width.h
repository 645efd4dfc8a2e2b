#pragma once

// The width of a point that has none of its own: its stroke takes the style's line width, as it
// does for any width below 0.
constexpr float kNoOwnWidth = -1;
