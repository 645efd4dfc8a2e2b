#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sndfile.h>

// Opens a sound file for reading or writing. A failed open leaves its reason in process-wide
// buffers of the sound file library, which every failing open writes: render and export threads
// open the sounds of their own copies of a document at the same moment, so opens go one at a time.
SNDFILE* OpenSoundFile(const char* path, int mode, SF_INFO* info);
SNDFILE* OpenSoundFileVirtual(SF_VIRTUAL_IO* calls, int mode, SF_INFO* info, void* user);
// Opens the file for reading as OpenSoundFile does; a failed open gives the library's reason.
SNDFILE* OpenSoundFileForReading(const char* path, SF_INFO* info, std::string& failure);

// Whether the file holds MPEG audio (MP3 and its kin), by its first bytes (a tag, a frame header)
// or, as the sound library also takes it, by the name .mp3. Such sound is decoded by the movie
// libraries: they find their way past damage where the sound library's decoder stops, and its
// notes of resyncing go straight to the console.
bool IsMpegSoundFile(const char* path);
// Whether a file's first bytes are an ID3 tag or an MPEG audio frame's header.
bool StartsAsMpegSound(const uint8_t* head, size_t count);
