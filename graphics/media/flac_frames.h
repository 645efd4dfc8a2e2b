#pragma once

#include <cstddef>
#include <cstdint>

// What a FLAC file's frames hold, read from their headers without decoding them. The stream's
// header may claim fewer samples than its frames hold, and the sound library stops at the claim:
// the frames are the file's own word on its length.

// The samples the frames of the FLAC file in bytes hold, by the first frame's block size and the
// last frame's number and block size; -1 when the bytes hold no frame this can read.
int64_t FlacFrameSamples(const uint8_t* bytes, size_t count);

// The same of the file at the path, reading its head and its last 64 KB; -1 for a file that does
// not open or is no FLAC file.
int64_t FlacFrameSamples(const char* path);
