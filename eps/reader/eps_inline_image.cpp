// A mask of one colour with no holes is a rectangle, not a picture: reading its few bytes tells.

#include "eps_inline_image.h"

#include "eps_lzw.h"
#include "eps_process_colour.h"

#include <algorithm>
#include <cmath>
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
    // A mask that gives no depth passes the one-bit test in SolidMask, while a picture has to
    // state 8 to get through Decoded.
    int64_t bits = 1;
    bool inverted = false;
    // Holds the first filter name alone, which is the one SolidMask tests; Decoded walks the whole
    // chain in filters.
    std::string filter;
    // The filters in the order they decode, and the samples' colour channels (0: a space not read).
    std::vector<std::string> filters;
    int64_t channels = 0;
};

// The keys of an inline image's dictionary, short and long, which end a list of filters.
bool IsKey(const std::string& word)
{
    for (const char* key : { "/IM", "/ImageMask", "/W", "/Width", "/H", "/Height", "/BPC", "/BitsPerComponent", "/D",
             "/Decode", "/F", "/Filter", "/CS", "/ColorSpace", "/I", "/Interpolate", "/DP", "/DecodeParms" })
        if (word == key)
            return true;
    return false;
}

// Works on words: a key takes the word after it. Keys not given keep the defaults of MaskDict, so
// an empty text yields a dictionary that is no mask and that Decoded turns down.
MaskDict ReadDict(const std::string& text)
{
    // Names run together (/F/A85): apart, each is a word.
    std::string spaced;
    for (const char c : text) {
        if (c == '/' || c == '[' || c == ']')
            spaced += ' ';
        // Brackets vanish but the slash stays with its name, so "/D[1 0]" splits into "/D", "1"
        // and "0", and the word after the key is the first number of the pair.
        spaced += c == '[' || c == ']' ? ' ' : c;
    }
    std::istringstream in(spaced);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    MaskDict dict;
    // Stops one word early because a key needs a value after it. It moves by one word, not two, so
    // values are compared with the keys as well; numbers and "true" match none of them.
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
        else if (key == "/F" || key == "/Filter") {
            dict.filter = value;
            // The names run on until a word without a slash or the next key: "/F[/A85/LZW]/CS/RGB"
            // gives "/A85" and "/LZW" and ends at "/CS". The stream never yields an empty word, so
            // words[k][0] exists.
            for (size_t k = i + 1; k < words.size() && words[k][0] == '/' && (k == i + 1 || !IsKey(words[k])); k++)
                dict.filters.push_back(words[k]);
        } else if (key == "/CS" || key == "/ColorSpace")
            dict.channels = value == "/RGB" || value == "/DeviceRGB" ? 3
                : value == "/G" || value == "/DeviceGray"             ? 1
                : value == "/CMYK" || value == "/DeviceCMYK"          ? 4
                                                                      : 0;
    }
    return dict;
}


// Appends to bytes without clearing them. Characters that are not hex digits are skipped, so bad
// text shows up as too few bytes in the callers' size tests, not as a failure here.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes)
{
    // The high digit waiting for its partner; -1 stands for none, since 0 is itself a digit.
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
    // An odd digit at the end counts as the high half with a low half of 0: "4F7>" gives 0x4F and
    // 0x70.
    if (half >= 0)
        bytes.push_back(uint8_t(half * 16));
    return true;
}

// False means either that a sample leaves a hole or that the data could not be read, so true is
// given only after all samples have been looked at.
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
    // A mask 10 wide and 3 high needs 2 bytes a row, 6 in all. Spare bytes after that are ignored,
    // and fewer would let the loop read past the end.
    if (int64_t(bytes.size()) < rowBytes * dict.height)
        return false;
    const int32_t paint = dict.inverted ? 1 : 0;
    for (int64_t y = 0; y < dict.height; y++)
        for (int64_t x = 0; x < dict.width; x++) {
            const uint8_t byte = bytes[size_t(y * rowBytes + x / 8)];
            // The leftmost sample is the top bit: x = 9 is in the row's second byte, shifted by 6.
            // The filling bits after the width are never tested.
            if (((byte >> (7 - x % 8)) & 1) != paint)
                return false;
        }
    return true;
}

// Pictures larger than this many bytes of samples are not looked into.
constexpr int64_t kMaxPictureBytes = int64_t(16) << 20;

// The samples as 8-bit RGB; CMYK as the screen shows it (eps_process_colour.h).
void ToRGB(const MaskDict& dict, const std::vector<uint8_t>& bytes, EPSGradient& out)
{
    out.width = int32_t(dict.width);
    out.height = int32_t(dict.height);
    const size_t count = size_t(dict.width * dict.height);
    out.rgb.resize(count * 3);
    for (size_t i = 0; i < count; i++) {
        // Counts on Decoded having returned true: that ensures 1, 3 or 4 channels and enough bytes
        // for this step from pixel to pixel.
        const uint8_t* v = &bytes[i * size_t(dict.channels)];
        uint8_t* o = &out.rgb[i * 3];
        if (dict.channels == 1)
            o[0] = o[1] = o[2] = v[0];
        else if (dict.channels == 3)
            o[0] = v[0], o[1] = v[1], o[2] = v[2];
        else {
            float rgb[3] = {};
            EPSProcessColour(float(v[0]) / 255, float(v[1]) / 255, float(v[2]) / 255, float(v[3]) / 255, rgb);
            for (int32_t c = 0; c < 3; c++)
                o[c] = uint8_t(std::lround(rgb[c] * 255));
        }
    }
}

// The picture's samples, one byte a channel, rows from the top; false for a picture in bits,
// a space or a filter not read here.
bool Decoded(const MaskDict& dict, const std::string& data, std::vector<uint8_t>& bytes)
{
    // The size limit counts channels too: 2048 by 2048 in CMYK is exactly at it and passes. Zero
    // channels must stop here, as Smooth divides by that number.
    if (dict.bits != 8 || dict.channels == 0 || dict.width < 2 || dict.height < 1
        || dict.width * dict.height * dict.channels > kMaxPictureBytes || dict.filters.empty())
        return false;
    // Each filter reads bytes and writes a fresh buffer, which is then swapped in as input for the
    // next: with "/A85" and "/LZW", text becomes packed bytes, then samples.
    bytes.assign(data.begin(), data.end());
    for (const std::string& filter : dict.filters) {
        std::vector<uint8_t> out;
        if (filter == "/A85" || filter == "/ASCII85Decode") {
            if (!EPSFromAscii85(std::string(bytes.begin(), bytes.end()), out))
                return false;
        } else if (filter == "/AHx" || filter == "/ASCIIHexDecode") {
            FromHex(std::string(bytes.begin(), bytes.end()), out);
        } else if (filter == "/LZW" || filter == "/LZWDecode") {
            if (!EPSFromLZW(bytes, out, size_t(kMaxPictureBytes)))
                return false;
        } else {
            return false;
        }
        bytes.swap(out);
    }
    return int64_t(bytes.size()) >= dict.width * dict.channels * dict.height;
}

// True when no sample differs from its left or upper neighbour by more than kEPSSmoothStep and
// some channel still spans kEPSGradientSpread over the whole picture. The second test keeps a
// nearly flat colour from passing as a gradient.
bool Smooth(const MaskDict& dict, const std::vector<uint8_t>& bytes)
{
    const int64_t row = dict.width * dict.channels;
    // Starting from the opposite ends lets the first sample of a channel set both its low and its
    // high.
    int32_t low[4] = { 255, 255, 255, 255 }, high[4] = {};
    for (int64_t y = 0; y < dict.height; y++)
        for (int64_t x = 0; x < row; x++) {
            const int32_t v = bytes[size_t(y * row + x)];
            const int64_t c = x % dict.channels;
            low[c] = std::min(low[c], v);
            high[c] = std::max(high[c], v);
            // Channels are interleaved, so the same channel of the pixel to the left is that many
            // bytes back; the first pixel of a row has none.
            if (x >= dict.channels
                && std::abs(v - bytes[size_t(y * row + x - dict.channels)]) > kEPSSmoothStep)
                return false;
            if (y > 0 && std::abs(v - bytes[size_t((y - 1) * row + x)]) > kEPSSmoothStep)
                return false;
        }
    for (int64_t c = 0; c < dict.channels; c++)
        if (high[c] - low[c] >= kEPSGradientSpread)
            return true;
    return false;
}

} // namespace

// Five characters make a number in base 85, written as four bytes, high byte first. Bytes are
// appended as they are read, so after a false return those of earlier groups remain in the vector.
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
        // Shorthand for four zero bytes, valid only between groups; within one it falls through to
        // the range test and fails, as 'z' lies above 'u'.
        if (c == 'z' && count == 0) {
            bytes.insert(bytes.end(), 4, 0);
            continue;
        }
        if (c < '!' || c > 'u')
            return false;
        group = group * 85 + uint32_t(c - '!');
        if (++count == 5) {
            for (int32_t k = 3; k >= 0; k--)
                bytes.push_back(uint8_t(group >> (8 * k)));
            group = 0;
            count = 0;
        }
    }
    // One character carries 85 values at most, too few for a byte.
    if (count == 1)
        return false;
    if (count > 0) {
        // Filling with the highest digit makes up for the bytes cut off below. "!<" has digits 0
        // and 27: filled with 84 its top byte is 1, while filled with zeros it would fall just
        // short and give 0.
        for (int32_t k = count; k < 5; k++)
            group = group * 85 + 84;
        for (int32_t k = 0; k < count - 1; k++)
            bytes.push_back(uint8_t(group >> (8 * (3 - k))));
    }
    return true;
}

// The gradient may be null. It is filled for a picture that could be decoded, even when the answer
// is kPicture because the samples are not smooth; for masks and undecoded pictures it is left
// untouched.
EPSInlineImage EPSReadInlineImage(const std::string& dictText, const std::string& data, EPSGradient* gradient)
{
    const MaskDict dict = ReadDict(dictText);
    if (!dict.mask) {
        std::vector<uint8_t> bytes;
        if (!Decoded(dict, data, bytes))
            return EPSInlineImage::kPicture;
        if (gradient)
            ToRGB(dict, bytes, *gradient);
        return Smooth(dict, bytes) ? EPSInlineImage::kGradient : EPSInlineImage::kPicture;
    }
    // A mask that cannot be read is reported as kMask, the same as one with holes.
    return SolidMask(dict, data) ? EPSInlineImage::kSolidMask : EPSInlineImage::kMask;
}
