#pragma once

#include <cstdint>
#include <string>

#include <sndfile.h>

// Why a sound file gives a layer no samples, in words for the person who chose it: "is a folder",
// "the file is empty", "the WAV file ends inside its header", "the WAV header is damaged (...)".
// Asked after a load failed or gave nothing; reads only the file's first bytes and header.
std::string SoundFileProblem(const char* path);

// True when an opened sound file ended before the sound its header promised: fewer frames came
// than it named (a length it leaves unknown promises nothing), its samples' chunk is said longer
// than what follows it (a size of "unknown", as a stream writer leaves, is not), or an Ogg stream
// ends without its last page.
bool SoundFileEndsEarly(SNDFILE* file, const SF_INFO& info, int64_t framesRead);

// True when the library passed over parts of an opened file it was reading (damaged Ogg pages)
// and read on: sound is missing within, without a read error to tell it.
bool SoundFileHasHoles(SNDFILE* file);
