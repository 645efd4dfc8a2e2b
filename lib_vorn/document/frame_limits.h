#pragma once

#include <cstdint>

// Document frames reach at most this far either way: the current frame is kept within it and a
// stored frame range beyond it is refused, so that frames, spans and steps between them stay far
// within what 32 bits add (over 48 days at 24 frames a second).
constexpr int32_t kMaxDocumentFrame = 100000000;
