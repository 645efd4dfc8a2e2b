#pragma once

#include <string>

#include <sndfile.h>

// Opens a sound file for reading or writing. A failed open leaves its reason in process-wide
// buffers of the sound file library, which every failing open writes: render and export threads
// open the sounds of their own copies of a document at the same moment, so opens go one at a time.
SNDFILE* OpenSoundFile(const char* path, int mode, SF_INFO* info);
SNDFILE* OpenSoundFileVirtual(SF_VIRTUAL_IO* calls, int mode, SF_INFO* info, void* user);
// Opens the file for reading as OpenSoundFile does; a failed open gives the library's reason.
SNDFILE* OpenSoundFileForReading(const char* path, SF_INFO* info, std::string& failure);
