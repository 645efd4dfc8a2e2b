// Spot colours in a drawing flattened by Ghostscript: it keeps a Separation colour space as
// one even when converting every other colour to RGB, so the reader finds the colour the ink
// stands for in the objects written before the page.

#include "eps_spot_colours.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "eps_inline_image.h"
#include "eps_lzw.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every "N 0 obj ... endobj" of the text, by its number.
std::map<long, std::string> Objects(const std::string& text)
{
    std::map<long, std::string> objects;
    size_t at = 0;
    while ((at = text.find(" 0 obj", at)) != std::string::npos) {
        size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])))
            start--;
        const size_t bodyStart = at + 6;
        const size_t end = text.find("endobj", bodyStart);
        if (start == at || (start > 0 && !IsSpace(text[start - 1])) || end == std::string::npos) {
            at = bodyStart;
            continue;
        }
        objects[std::strtol(text.c_str() + start, nullptr, 10)] = text.substr(bodyStart, end - bodyStart);
        at = end;
    }
    return objects;
}

// The words of an object's body: names, numbers, brackets and "R" apart.
std::vector<std::string> Words(const std::string& body)
{
    std::vector<std::string> words;
    std::string word;
    auto flush = [&]() {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (char c : body) {
        if (IsSpace(c)) {
            flush();
        } else if (c == '[' || c == ']' || c == '/' || c == '<' || c == '>') {
            flush();
            if (c == '[' || c == ']' || c == '/')
                word = c;
            if (c != '/')
                flush();
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// The numbers of the array after key (as "/C0 [1 1 1]"); empty when there is none.
std::vector<float> Array(const std::vector<std::string>& words, const char* key)
{
    std::vector<float> values;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        if (words[i] != key || words[i + 1] != "[")
            continue;
        for (size_t j = i + 2; j < words.size() && words[j] != "]"; j++)
            values.push_back(std::strtof(words[j].c_str(), nullptr));
        break;
    }
    return values;
}

// The bytes of an object's stream, through its filters (ASCII85 and LZW, as Ghostscript writes
// them, one or both); false for a stream in another filter, with parameters for one, or longer
// than most bytes once read.
bool StreamBytes(const std::string& body, const std::vector<std::string>& words, size_t most, std::vector<uint8_t>& bytes)
{
    std::vector<std::string> filters;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        if (words[i] == "/DecodeParms")
            return false;
        if (words[i] != "/Filter")
            continue;
        if (words[i + 1] != "[") {
            filters.push_back(words[i + 1]);
            continue;
        }
        for (size_t j = i + 2; j < words.size() && words[j] != "]"; j++)
            filters.push_back(words[j]);
    }
    const size_t start = body.find("stream"), end = body.find("endstream");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return false;
    size_t from = start + 6;
    while (from < end && (body[from] == '\r' || body[from] == '\n'))
        from++;
    bytes.assign(body.begin() + std::ptrdiff_t(from), body.begin() + std::ptrdiff_t(end));
    // A stream coded many times over comes from no writer.
    if (filters.size() > 4)
        return false;
    for (const std::string& filter : filters) {
        std::vector<uint8_t> read;
        if (filter == "/ASCII85Decode" || filter == "/A85") {
            if (!EPSFromAscii85(std::string(bytes.begin(), bytes.end()), read))
                return false;
        } else if (filter == "/LZWDecode" || filter == "/LZW") {
            if (!EPSFromLZW(bytes, read, most))
                return false;
        } else {
            return false;
        }
        bytes.swap(read);
    }
    return true;
}

// Inks past this many, or more samples than this in all, are no drawing's colour: a damaged
// function, which would cost the reader its memory.
constexpr size_t kMostInks = 16;
constexpr size_t kMostSamples = 65536;

// A sampled tint function (FunctionType 0) of 8-bit samples, of as many inputs as the space has
// inks, its stream plain or in ASCII85, into the alternate space's channels.
bool Sampled(const std::string& body, const std::vector<std::string>& words, size_t inks, size_t channels,
    EPSSpotColour& spot)
{
    bool eightBits = false;
    for (size_t i = 0; i + 1 < words.size(); i++)
        if (words[i] == "/BitsPerSample")
            eightBits = words[i + 1] == "8";
    const std::vector<float> size = Array(words, "/Size"), range = Array(words, "/Range");
    const std::vector<float> decode = Array(words, "/Decode");
    std::vector<float> domain = Array(words, "/Domain"), encode = Array(words, "/Encode");
    if (!eightBits || size.size() != inks || inks > kMostInks || range.size() != 2 * channels
        || (!decode.empty() && decode.size() != 2 * channels) || (!domain.empty() && domain.size() != 2 * inks)
        || (!encode.empty() && encode.size() != 2 * inks))
        return false;
    size_t count = 1;
    for (float s : size) {
        if (!(s >= 2 && s <= float(kMostSamples)))
            return false;
        count *= size_t(s);
        if (count > kMostSamples)
            return false;
    }
    // Without them, every ink's tints run from 0 to 1 over all its samples.
    if (domain.empty())
        for (size_t i = 0; i < inks; i++)
            domain.insert(domain.end(), { 0.0f, 1.0f });
    if (encode.empty())
        for (size_t i = 0; i < inks; i++)
            encode.insert(encode.end(), { 0.0f, size[i] - 1 });
    for (float v : domain)
        if (!std::isfinite(v))
            return false;
    for (float v : encode)
        if (!std::isfinite(v))
            return false;
    std::vector<uint8_t> bytes;
    if (!StreamBytes(body, words, kMostSamples * 3, bytes) || bytes.size() < count * channels)
        return false;
    const std::vector<float>& to = decode.empty() ? range : decode;
    spot.samples.clear();
    for (size_t s = 0; s < count; s++) {
        std::array<float, 3> colour {};
        for (size_t i = 0; i < 3; i++) {
            const size_t ch = channels == 1 ? 0 : i;
            const float v = float(bytes[s * channels + ch]) / 255.0f;
            colour[i] = std::clamp(to[2 * ch] + v * (to[2 * ch + 1] - to[2 * ch]), range[2 * ch], range[2 * ch + 1]);
        }
        spot.samples.push_back(colour);
    }
    spot.size.clear();
    for (float s : size)
        spot.size.push_back(int32_t(s));
    spot.domain = domain;
    spot.encode = encode;
    return true;
}

// A tint function of type 2 (of one ink) or 0 into the alternate space (grey or RGB, with as
// many channels).
bool Function(const std::string& body, size_t inks, size_t channels, EPSSpotColour& spot)
{
    const std::vector<std::string> words = Words(body);
    bool exponential = false, sampled = false;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        if (words[i] == "/FunctionType") {
            exponential = words[i + 1] == "2";
            sampled = words[i + 1] == "0";
        }
        if (words[i] == "/N")
            spot.n = std::strtof(words[i + 1].c_str(), nullptr);
    }
    if (sampled)
        return Sampled(body, words, inks, channels, spot);
    if (inks != 1 || !exponential || !(spot.n >= 0) || !std::isfinite(spot.n))
        return false;
    std::vector<float> c0 = Array(words, "/C0"), c1 = Array(words, "/C1");
    if (c0.empty())
        c0.assign(channels, 0);
    if (c1.empty())
        c1.assign(channels, 1);
    if (c0.size() != channels || c1.size() != channels)
        return false;
    for (size_t i = 0; i < 3; i++) {
        spot.c0[i] = c0[channels == 1 ? 0 : i];
        spot.c1[i] = c1[channels == 1 ? 0 : i];
    }
    return true;
}

// An Indexed space's table of colours, written out in hex ([/Indexed /DeviceRGB 1 <FF0000 0000FF>])
// or as a stream (... 1 8 0 R]).
bool Indexed(const std::vector<std::string>& w, const std::map<long, std::string>& objects, EPSSpotColour& spot)
{
    if (w.size() < 6 || w[0] != "[" || w[1] != "/Indexed")
        return false;
    const size_t channels = w[2] == "/DeviceRGB" ? 3 : w[2] == "/DeviceGray" ? 1 : 0;
    char* end = nullptr;
    const long highest = std::strtol(w[3].c_str(), &end, 10);
    if (channels == 0 || *end != '\0' || highest < 0 || highest > 4095)
        return false;
    const size_t entries = size_t(highest) + 1;
    std::vector<uint8_t> table;
    if (w.size() >= 7 && w[5] == "0" && w[6] == "R") {
        const auto stream = objects.find(std::strtol(w[4].c_str(), nullptr, 10));
        if (stream == objects.end() || !StreamBytes(stream->second, Words(stream->second), kMostSamples * 3, table))
            return false;
    } else {
        std::string hex;
        for (size_t i = 4; i < w.size() && w[i] != "]"; i++)
            hex += w[i];
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
                return false;
            table.push_back(uint8_t(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
        }
    }
    if (table.size() < entries * channels)
        return false;
    spot.indexed = true;
    spot.samples.clear();
    for (size_t e = 0; e < entries; e++) {
        std::array<float, 3> colour {};
        for (size_t c = 0; c < 3; c++)
            colour[c] = float(table[e * channels + (channels == 1 ? 0 : c)]) / 255.0f;
        spot.samples.push_back(colour);
    }
    return true;
}

} // namespace

void EPSSpotColour::At(const float* tints, int32_t count, float rgb[3]) const
{
    auto tint = [&](size_t i) { return i < size_t(count) && std::isfinite(tints[i]) ? tints[i] : 0.0f; };
    if (indexed && !samples.empty()) {
        const float entry = std::clamp(std::round(tint(0)), 0.0f, float(samples.size() - 1));
        for (size_t c = 0; c < 3; c++)
            rgb[c] = samples[size_t(entry)][c];
        return;
    }
    size_t held = size.empty() ? 0 : 1;
    for (int32_t s : size)
        held = s >= 2 && size.size() <= kMostInks && held <= kMostSamples ? held * size_t(s) : 0;
    if (held == 0 || held != samples.size()) {
        const float t = std::pow(std::clamp(tint(0), 0.0f, 1.0f), n);
        for (int i = 0; i < 3; i++)
            rgb[i] = std::clamp(c0[i] + t * (c1[i] - c0[i]), 0.0f, 1.0f);
        return;
    }
    // Each ink's place among its samples: the sample below it and the share of the way to the
    // next.
    const size_t inks = size.size();
    std::vector<size_t> low(inks), stride(inks);
    std::vector<float> along(inks);
    size_t step = 1;
    for (size_t i = 0; i < inks; i++) {
        const bool given = domain.size() == 2 * inks && encode.size() == 2 * inks;
        const float d0 = given ? domain[2 * i] : 0, d1 = given ? domain[2 * i + 1] : 1;
        const float e0 = given ? encode[2 * i] : 0, e1 = given ? encode[2 * i + 1] : float(size[i] - 1);
        const float x = std::clamp(tint(i), std::min(d0, d1), std::max(d0, d1));
        const float e = d1 != d0 ? e0 + (x - d0) * (e1 - e0) / (d1 - d0) : e0;
        const float place = std::clamp(e, 0.0f, float(size[i] - 1));
        low[i] = std::min(size_t(place), size_t(size[i] - 2));
        along[i] = place - float(low[i]);
        stride[i] = step;
        step *= size_t(size[i]);
    }
    // The samples at the corners of the cell the tints fall in, each weighed by its nearness.
    float mixed[3] = {};
    for (size_t corner = 0; corner < (size_t(1) << inks); corner++) {
        float weight = 1;
        size_t at = 0;
        for (size_t i = 0; i < inks; i++) {
            const bool high = (corner >> i) & 1;
            weight *= high ? along[i] : 1 - along[i];
            at += (low[i] + (high ? 1 : 0)) * stride[i];
        }
        if (weight == 0)
            continue;
        for (int c = 0; c < 3; c++)
            mixed[c] += weight * samples[at][size_t(c)];
    }
    for (int c = 0; c < 3; c++)
        rgb[c] = std::clamp(mixed[c], 0.0f, 1.0f);
}

std::map<std::string, EPSSpotColour> ReadSpotColours(const std::string& text)
{
    const std::map<long, std::string> objects = Objects(text);
    // The Separation spaces by object number: [/Separation /Name /DeviceRGB 6 0 R].
    std::map<long, EPSSpotColour> spaces;
    for (const auto& [number, body] : objects) {
        std::vector<std::string> w = Words(body);
        EPSSpotColour table;
        if (Indexed(w, objects, table)) {
            spaces[number] = table;
            continue;
        }
        // A DeviceN space is a Separation space of its inks: [/DeviceN [/Ink /Ink] /DeviceRGB 6 0 R].
        size_t inks = 1;
        if (w.size() >= 9 && w[0] == "[" && w[1] == "/DeviceN" && w[2] == "[") {
            const size_t close = size_t(std::find(w.begin() + 3, w.end(), "]") - w.begin());
            if (close == 3 || close + 4 >= w.size())
                continue;
            inks = close - 3;
            w = { w[0], "/Separation", inks == 1 ? w[3] : "/", w[close + 1], w[close + 2], w[close + 3], w[close + 4] };
        }
        if (w.size() < 7 || w[0] != "[" || w[1] != "/Separation" || w[6] != "R")
            continue;
        EPSSpotColour spot;
        // All is every plate's ink: Ghostscript shows its tint as that much black.
        if (w[2] == "/All") {
            spaces[number] = spot;
            continue;
        }
        const size_t channels = w[3] == "/DeviceRGB" ? 3 : w[3] == "/DeviceGray" ? 1 : 0;
        const auto function = objects.find(std::strtol(w[4].c_str(), nullptr, 10));
        if (channels > 0 && function != objects.end() && Function(function->second, inks, channels, spot))
            spaces[number] = spot;
    }
    // The resource dictionaries: /R7 7 0 R.
    std::map<std::string, EPSSpotColour> named;
    for (const auto& [number, body] : objects) {
        const std::vector<std::string> w = Words(body);
        for (size_t i = 0; i + 3 < w.size(); i++) {
            if (w[i].size() < 2 || w[i][0] != '/' || w[i + 3] != "R")
                continue;
            const auto space = spaces.find(std::strtol(w[i + 1].c_str(), nullptr, 10));
            if (space != spaces.end())
                named[w[i].substr(1)] = space->second;
        }
    }
    return named;
}
