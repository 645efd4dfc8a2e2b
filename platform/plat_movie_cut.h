#pragma once

#include <cstdint>

// Whether a movie file ends before what its own container declares it holds: an AVI chunk, an
// MP4 or MOV box, a Matroska segment or element, an MPEG program stream pack or packet, or a
// transport stream packet running past the file's end. container is the reader's name for the
// kind of file ("avi", "mpegts", ...). Sizes a streaming writer left unknown declare nothing; a
// file that cannot be looked at is not said to be cut.
bool PlatMovieCutShort(const char* path, const char* container);

// For an MP4 or MOV file cut short inside one of its top-level boxes: where the whole boxes
// before the cut end. -1 for a file that is not such a file or is not cut.
int64_t PlatMovieWholeBoxesEnd(const char* path);
