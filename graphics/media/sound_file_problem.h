#pragma once

#include <string>

// Why a sound file gives a layer no samples, in words for the person who chose it: "is a folder",
// "the file is empty", "the WAV file ends inside its header", "the WAV header is damaged (...)".
// Asked after a load failed or gave nothing; reads only the file's first bytes and header.
std::string SoundFileProblem(const char* path);
