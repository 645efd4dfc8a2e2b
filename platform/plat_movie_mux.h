#pragma once
#include <string>

extern "C" {
#include <libavutil/dict.h>
}

struct PlatSoundTrack;

// The muxer options every movie of the container is written with (the caller frees them): MOV
// keeps the video's own time scale rather than a finer one of its choosing.
AVDictionary* PlatMovieMuxOptions(const char* container, int timeScale);

// Writes the finished movie `video` again with the sound beside its frames (16-bit PCM at the
// sound's own rate and channels), through the file writer onto the target. False, with no new
// file left and `failure` saying why, on failure; `video` itself is left for the caller.
bool PlatMuxSoundtrack(const std::string& video, const std::string& target, const char* container,
    const PlatSoundTrack& track, std::string* failure);
