#pragma once

// How far the parameters of a key's interpolation reach, as the key dialogs give them.

// A noisy key's second parameter is the reciprocal of the scale the noise dialog shows, and the
// dialog takes no scale below a thousandth.
constexpr float kLeastNoiseScale = 0.001f;
constexpr double kMaxNoiseFrequency = 1000;

// A cycle key that goes back a number of frames goes back at least one and at most this many.
constexpr double kMaxCycleLength = 1000000;
