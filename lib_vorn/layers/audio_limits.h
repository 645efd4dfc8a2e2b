#pragma once

// The loudest an audio layer plays, as the layer settings take its level: 1 plays the sound as
// recorded.
constexpr double kMaxAudioLevel = 1000;
