#pragma once

#include <cstdint>

class VornDoc;

// The options of render_frames besides its positional arguments.
struct RenderOptions {
    // The movie codec, null for the default.
    const char* codec = nullptr;
    // The movie's soundtrack, null for the document's own audio.
    const char* sound = nullptr;
    // Render threads (RenderSettings::fWorkers): 0 as many as the machine allows.
    int32_t workers = 0;
};

// Whether the path names a movie render_frames writes (".avi" or ".mov", any case).
bool IsMoviePath(const char* path);

// Renders frames first to last of the document through the frame render job into one movie at
// the document's frame rate: AVI or MOV by the path's extension, with the codec named (one the
// codec dialog offers for the kind, by its encoder name, by a MOV's four-character code such as
// "mp4v", "jpeg", "png", "rle", or for an AVI as "uncompressed"; any other is refused with the
// list; null for the default), then adds the sound file as soundtrack (without one, the document's audio layers mixed over
// the rendered range, when it has any) and closes. Prints the failure and
// answers 1 on any failure, else 0.
// Renders on the options' number of threads.
int RenderMovie(VornDoc& doc, int32_t first, int32_t last, const char* path, const RenderOptions& options);

// Takes "--codec NAME", "--sound FILE" and "--workers N" out of the arguments, wherever they
// stand, leaving the others in order. False when an option lacks its value or the count is not a
// number from 0 to 256.
bool TakeRenderOptions(int& argc, char** argv, RenderOptions& options);
