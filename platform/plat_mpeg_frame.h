#pragma once
#include <cstdint>

// The length in bytes of the MPEG audio frame (layer I, II or III; MPEG 1, 2 or 2.5) whose header
// starts at bytes, as the header gives it; 0 when the bytes are no such header or the frame's
// length is left to the stream (free format). A packet shorter than this was cut.
int PlatMpegFrameBytes(const uint8_t* bytes, int size);
