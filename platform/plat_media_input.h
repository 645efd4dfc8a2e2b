#pragma once

struct AVFormatContext;

// Opens a media file for demuxing, as avformat_open_input does (its result). A fragmented MP4
// or MOV cut inside the header of a fragment is refused whole by the demuxer, which reads every
// fragment's header before the first picture: such a file is opened again as far as its last
// whole box, so that what it holds is read (the cut is still said, from the file itself).
int PlatOpenMediaInput(AVFormatContext** format, const char* path);

// Closes what PlatOpenMediaInput opened, with the file it may read through.
void PlatCloseMediaInput(AVFormatContext** format);
