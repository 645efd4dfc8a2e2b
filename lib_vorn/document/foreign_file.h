#pragma once
// What a file that is not a document seems to be, for the message that refuses it.

#include <cstddef>

#include "qv_string.h"

// The bytes as text a person can read and copy: printable ASCII as it is, a backslash doubled,
// every other byte as \xNN; at most `limit` bytes are shown, then "...".
QV_String ReadableBytes(const char* bytes, size_t count, size_t limit = 40);

// "this is a PNG picture: use File > Import > Image" and the like, from the file's first bytes;
// empty when they match no kind of file the program knows.
QV_String ForeignFileHint(const unsigned char* head, size_t count);
