#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The sample rate a WAV or AIFF header stores, weighed before the sound library reads it: the
// library turns a rate it cannot hold into one of its own (an AIFF's 0 into 1, its infinity into
// 2^26) and plays a sound that has nothing to do with the file, or refuses the file in words of
// its own. A file whose rate is no rate a sound may have is refused in words a person reads.

// Samples a second a sound may have: from 1 to the most an int holds, as the sound library and
// the audio devices take them.
constexpr double kLeastSampleRate = 1;
constexpr double kMostSampleRate = 2147483647.0;

// Why the rate the header in the file's first bytes stores is none a sound may have, as
// "its header names a sample rate of 0"; empty for a rate that may be, and for files of other
// kinds or whose rate lies beyond the bytes given.
std::string StoredSampleRateProblem(const uint8_t* head, size_t count);
// The same of the file's first bytes; empty for a file that does not open.
std::string StoredSampleRateProblem(const char* path);
