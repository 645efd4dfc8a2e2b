#pragma once

#include <cstdint>
#include <string>

class QV_IoStream;

// Where the PostScript of an EPS file lies and what is wrong with the file as a whole, found
// before any of it is read: a file with a binary preview header keeps its PostScript at an
// offset the header gives, and a file can be empty, no text at all, or cut short.
struct EPSFileCheck {
    // Why the file holds no drawing to read at all; empty when it does.
    std::string refused;
    // The PostScript: from at, length bytes.
    int32_t at = 0;
    int32_t length = 0;
    // The file ends before its PostScript does: its last line is broken off, or its preview
    // header gives the PostScript a length past the file's end.
    bool cutShort = false;
};

// Looks at the stream's head and tail; its position is left at the start.
EPSFileCheck CheckEPSFile(QV_IoStream* stream);
