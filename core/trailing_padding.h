#pragma once

#include <cstdint>

class QV_IoStream;

// Text files kept by older tools may end in a 0x1A end-of-file mark or be padded with NUL bytes
// after their last line; such bytes there are no damage.
inline bool IsPaddingByte(int c)
{
    return c == 0 || c == 0x1a;
}

// Whether only white space, NUL bytes and 0x1A marks lie from offset to the stream's end. The
// stream's position is kept.
bool OnlyPaddingFrom(QV_IoStream* stream, int32_t offset);

// Whether the stream's last line, padding aside, lacks its line end and is neither a comment nor
// the "}" or "]" that closes a record: a file this program writes ends every line, so one whose
// last line of values stops short was cut inside it. A last line of closingWord alone (the
// older documents' "end_layer") is whole too. The stream's position is kept.
bool EndsInsideALine(QV_IoStream* stream, const char* closingWord = nullptr);

// The line (from 1) of the first NUL byte that is not trailing padding, or 0 when there is none.
// No text this program writes holds one: a NUL inside a line is damage, wherever it stands. The
// stream's position is kept.
int32_t FirstStrayNulLine(QV_IoStream* stream);
