#pragma once

#include "qv_string.h"

// The folder of a file path as an absolute path, links and "." or ".." resolved when the folder
// exists; a relative path is taken from the working folder, a file in the root gives "/".
// Paths stored in documents are made absolute through it, so that they name the same file
// wherever the document is saved next.
QV_String AbsoluteFolder(const char* path);
