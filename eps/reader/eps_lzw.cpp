// LZW as the PostScript filter codes it: each code names a string, a byte of its own or one
// made of an earlier string and the first byte of the next.

#include "eps_lzw.h"

namespace {

constexpr int32_t kClear = 256;
constexpr int32_t kEnd = 257;
constexpr int32_t kFirstMade = 258;
constexpr int32_t kCodes = 4096;

} // namespace

bool EPSFromLZW(const std::vector<uint8_t>& coded, std::vector<uint8_t>& bytes, size_t most)
{
    bytes.clear();
    // Each made string: the code of the string it extends, its last byte, its first and its length.
    std::vector<int32_t> prefix(kCodes, -1), length(kCodes, 1);
    std::vector<uint8_t> last(kCodes), first(kCodes);
    for (int32_t c = 0; c < 256; c++)
        last[size_t(c)] = first[size_t(c)] = uint8_t(c);
    int32_t next = kFirstMade, width = 9, previous = -1;
    uint32_t held = 0;
    int32_t bits = 0;
    size_t at = 0;
    std::vector<uint8_t> string;
    while (true) {
        while (bits < width && at < coded.size()) {
            held = (held << 8) | coded[at++];
            bits += 8;
        }
        // Data that ends without its end code ends with its last whole code.
        if (bits < width)
            return true;
        const int32_t code = int32_t((held >> (bits - width)) & ((1u << width) - 1));
        bits -= width;
        if (code == kEnd)
            return true;
        if (code == kClear) {
            next = kFirstMade;
            width = 9;
            previous = -1;
            continue;
        }
        if (code > next || (code == next && previous < 0))
            return false;
        // The string the previous code named with its own first byte, named before it is made.
        const bool ahead = code == next;
        const int32_t named = ahead ? previous : code;
        string.resize(size_t(length[size_t(named)]));
        for (int32_t c = named, i = length[size_t(named)] - 1; i >= 0; c = prefix[size_t(c)], i--)
            string[size_t(i)] = last[size_t(c)];
        if (ahead)
            string.push_back(first[size_t(previous)]);
        if (bytes.size() + string.size() > most)
            return false;
        bytes.insert(bytes.end(), string.begin(), string.end());
        if (previous >= 0 && next < kCodes) {
            prefix[size_t(next)] = previous;
            last[size_t(next)] = string[0];
            first[size_t(next)] = first[size_t(previous)];
            length[size_t(next)] = length[size_t(previous)] + 1;
            next++;
        }
        if (next + 1 >= (1 << width) && width < 12)
            width++;
        previous = code;
    }
}
