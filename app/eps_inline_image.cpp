// A mask of one colour with no holes is a rectangle, not a picture: reading its few bytes tells.

#include "eps_inline_image.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Masks larger than this are pictures of something (bitmap glyphs, halftones), not rules.
constexpr int64_t kMaxSamples = 1 << 20;

// The dictionary's keys, each with the word or bracketed value after it.
struct MaskDict {
    bool mask = false;
    int64_t width = 0;
    int64_t height = 0;
    int64_t bits = 1;
    bool inverted = false;
    std::string filter;
};

// Each word is tried as a key with the next word as its value, so a value is itself tried as a key
// and simply matches none. A key written twice keeps its last value, and a key as the last word,
// with nothing after it, is ignored. Keys not found keep their defaults; a width or height of 0
// makes SolidMask refuse.
MaskDict ReadDict(const std::string& text)
{
    // Names run together (/F/A85): apart, each is a word.
    std::string spaced;
    for (const char c : text) {
        if (c == '/' || c == '[' || c == ']')
            spaced += ' ';
        // Brackets become spaces, so "/D[1 0]" reads as "/D", "1", "0" and the value of /D is its
        // first number.
        spaced += c == '[' || c == ']' ? ' ' : c;
    }
    std::istringstream in(spaced);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    MaskDict dict;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        if (key == "/IM" || key == "/ImageMask")
            dict.mask = value == "true";
        else if (key == "/W" || key == "/Width")
            dict.width = std::atoll(value.c_str());
        else if (key == "/H" || key == "/Height")
            dict.height = std::atoll(value.c_str());
        else if (key == "/BPC" || key == "/BitsPerComponent")
            dict.bits = std::atoll(value.c_str());
        else if (key == "/D" || key == "/Decode")
            dict.inverted = value == "1";
        else if (key == "/F" || key == "/Filter")
            dict.filter = value;
    }
    return dict;
}


// Two digits make a byte, half holding the first of the pair or -1. Characters that are not digits
// are passed over, and an odd last digit counts as followed by 0: "4F A>" gives 4F, A0.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    int32_t half = -1;
    for (const char c : text) {
        if (c == '>')
            break;
        const int32_t digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'                 ? c - 'a' + 10
            : c >= 'A' && c <= 'F'                 ? c - 'A' + 10
                                                   : -1;
        if (digit < 0)
            continue;
        if (half < 0) {
            half = digit;
        } else {
            bytes.push_back(uint8_t(half * 16 + digit));
            half = -1;
        }
    }
    if (half >= 0)
        bytes.push_back(uint8_t(half * 16));
    return true;
}

// True only when every sample is decoded and paints. An unlisted filter, another depth or data
// that ends early gives false, which the caller takes as an ordinary mask.
bool SolidMask(const MaskDict& dict, const std::string& data)
{
    if (dict.bits != 1 || dict.width <= 0 || dict.height <= 0 || dict.width * dict.height > kMaxSamples)
        return false;
    std::vector<uint8_t> bytes;
    if (dict.filter == "/A85" || dict.filter == "/ASCII85Decode") {
        if (!EPSFromAscii85(data, bytes))
            return false;
    } else if (dict.filter == "/AHx" || dict.filter == "/ASCIIHexDecode") {
        FromHex(data, bytes);
    } else {
        return false;
    }
    // A sample of 0 paints, or of 1 where the decoding is turned round; rows fill whole bytes.
    const int64_t rowBytes = (dict.width + 7) / 8;
    // A mask 10 wide and 3 high has rows of (10 + 7) / 8 = 2 bytes and needs 6. Extra bytes are
    // allowed, and the 6 filling bits of each row are never looked at.
    if (int64_t(bytes.size()) < rowBytes * dict.height)
        return false;
    const int32_t paint = dict.inverted ? 1 : 0;
    for (int64_t y = 0; y < dict.height; y++)
        for (int64_t x = 0; x < dict.width; x++) {
            const uint8_t byte = bytes[size_t(y * rowBytes + x / 8)];
            // The leftmost sample is the highest bit: x = 9 is bit 6 of the row's second byte.
            if (((byte >> (7 - x % 8)) & 1) != paint)
                return false;
        }
    return true;
}

} // namespace

// Sampled() in eps_spot_colours.cpp decodes its streams here too. The bytes are appended, and
// those decoded before a failure stay in the vector.
bool EPSFromAscii85(const std::string& text, std::vector<uint8_t>& bytes)
{
    uint32_t group = 0;
    int32_t count = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '~')
            break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f')
            continue;
        // Short for four zero bytes, and only between groups: inside one it falls to the range
        // check below and fails.
        if (c == 'z' && count == 0) {
            bytes.insert(bytes.end(), 4, 0);
            continue;
        }
        if (c < '!' || c > 'u')
            return false;
        group = group * 85 + uint32_t(c - '!');
        // "9jqo^" has the digits 24, 73, 80, 78, 61, which make 0x4D616E20: the bytes of "Man ",
        // highest first.
        if (++count == 5) {
            for (int32_t k = 3; k >= 0; k--)
                bytes.push_back(uint8_t(group >> (8 * k)));
            group = 0;
            count = 0;
        }
    }
    // A single character left over cannot hold a whole byte.
    if (count == 1)
        return false;
    if (count > 0) {
        // A short last group is filled with the highest digit, 84, and gives one byte fewer than
        // its characters: "9jqo" becomes 0x4D616E37, of which the three upper bytes, "Man", are
        // kept.
        for (int32_t k = count; k < 5; k++)
            group = group * 85 + 84;
        for (int32_t k = 0; k < count - 1; k++)
            bytes.push_back(uint8_t(group >> (8 * (3 - k))));
    }
    return true;
}

EPSInlineImage EPSReadInlineImage(const std::string& dictText, const std::string& data)
{
    const MaskDict dict = ReadDict(dictText);
    if (!dict.mask)
        return EPSInlineImage::kPicture;
    return SolidMask(dict, data) ? EPSInlineImage::kSolidMask : EPSInlineImage::kMask;
}
