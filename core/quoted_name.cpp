/*
 * Walks the bytes of a name from front to back and builds its quoted form. Each step guesses a
 * sequence length from the lead byte, has IsLegalUTF8 confirm it, and only then decodes the
 * character to choose between copying it and writing an escape.
 */
#include "quoted_name.h"

#include <cstdint>
#include <cstdio>

#include "utf_convert.h"

namespace {

// A guess only: a stray continuation byte such as 0x80 gives 2, so the caller must check the
// sequence before decoding it.
size_t SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

// Needs a checked sequence, as it tests nothing itself. C3 A9 gives 3 << 6 | 0x29 = 0xE9.
uint32_t CodePoint(const std::string& text, size_t at, size_t length)
{
    const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(text[at + i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1f) << 6 | (byte(1) & 0x3f);
    case 3:
        return (byte(0) & 0x0f) << 12 | (byte(1) & 0x3f) << 6 | (byte(2) & 0x3f);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3f) << 12 | (byte(2) & 0x3f) << 6 | (byte(3) & 0x3f);
    }
}

// Characters that are not seen but act: controls, line and paragraph separators, the marks and
// overrides of writing direction, and the byte order mark.
bool Hidden(uint32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x200e && c <= 0x200f)
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

} // namespace

std::string QuotedName(const std::string& name)
{
    std::string shown = "\"";
    char escape[16];
    for (size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        const size_t length = SequenceLength(lead);
        // The bounds test comes first, so a sequence cut off by the end of the name is never read
        // past it. Only one byte is consumed, so C3 followed by 'A' shows as \xC3 and then a plain
        // A.
        if (i + length > name.size() || !IsLegalUTF8(name.data() + i, int(length))) {
            std::snprintf(escape, sizeof escape, "\\x%02X", lead);
            shown += escape;
            i++;
            continue;
        }
        const uint32_t c = CodePoint(name, i, length);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += char(c);
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (Hidden(c)) {
            std::snprintf(escape, sizeof escape, c < 0x100 ? "\\x%02X" : "\\u%04X", unsigned(c));
            shown += escape;
        } else {
            shown.append(name, i, length);
        }
        i += length;
    }
    return shown + "\"";
}
