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

// A sampled tint function of one input (FunctionType 0) of 8-bit samples, its stream plain or in
// ASCII85, into the alternate space's channels.
bool Sampled(const std::string& body, const std::vector<std::string>& words, size_t channels, EPSSpotColour& spot)
{
    bool ascii85 = false, eightBits = false, otherFilter = false;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        if (words[i] == "/Filter")
            (words[i + 1] == "/ASCII85Decode" ? ascii85 : otherFilter) = true;
        if (words[i] == "/BitsPerSample")
            eightBits = words[i + 1] == "8";
    }
    const std::vector<float> size = Array(words, "/Size"), range = Array(words, "/Range");
    const std::vector<float> decode = Array(words, "/Decode");
    const size_t start = body.find("stream"), end = body.find("endstream");
    if (otherFilter || !eightBits || size.size() != 1 || !(size[0] >= 2 && size[0] <= 4096)
        || range.size() != 2 * channels || (!decode.empty() && decode.size() != 2 * channels) || start == std::string::npos
        || end == std::string::npos || end < start)
        return false;
    size_t from = start + 6;
    while (from < end && (body[from] == '\r' || body[from] == '\n'))
        from++;
    std::string bytes = body.substr(from, end - from);
    if (ascii85) {
        std::vector<uint8_t> decoded;
        if (!EPSFromAscii85(bytes, decoded))
            return false;
        bytes.assign(decoded.begin(), decoded.end());
    }
    const size_t count = size_t(size[0]);
    if (bytes.size() < count * channels)
        return false;
    const std::vector<float>& to = decode.empty() ? range : decode;
    spot.samples.clear();
    for (size_t s = 0; s < count; s++) {
        std::array<float, 3> colour {};
        for (size_t i = 0; i < 3; i++) {
            const size_t ch = channels == 1 ? 0 : i;
            const float v = float(static_cast<unsigned char>(bytes[s * channels + ch])) / 255.0f;
            colour[i] = std::clamp(to[2 * ch] + v * (to[2 * ch + 1] - to[2 * ch]), range[2 * ch], range[2 * ch + 1]);
        }
        spot.samples.push_back(colour);
    }
    return true;
}

// A tint function of type 2 or 0 into the alternate space (grey or RGB, with as many channels).
bool Function(const std::string& body, size_t channels, EPSSpotColour& spot)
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
        return Sampled(body, words, channels, spot);
    if (!exponential || !(spot.n >= 0) || !std::isfinite(spot.n))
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

} // namespace

void EPSSpotColour::At(float t, float rgb[3]) const
{
    const float at = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
    if (samples.size() >= 2) {
        const float place = at * float(samples.size() - 1);
        const size_t low = std::min(size_t(place), samples.size() - 2);
        const float along = place - float(low);
        for (int i = 0; i < 3; i++)
            rgb[i] = std::clamp(samples[low][i] + along * (samples[low + 1][i] - samples[low][i]), 0.0f, 1.0f);
        return;
    }
    const float tint = std::pow(at, n);
    for (int i = 0; i < 3; i++)
        rgb[i] = std::clamp(c0[i] + tint * (c1[i] - c0[i]), 0.0f, 1.0f);
}

std::map<std::string, EPSSpotColour> ReadSpotColours(const std::string& text)
{
    const std::map<long, std::string> objects = Objects(text);
    // The Separation spaces by object number: [/Separation /Name /DeviceRGB 6 0 R].
    std::map<long, EPSSpotColour> spaces;
    for (const auto& [number, body] : objects) {
        std::vector<std::string> w = Words(body);
        // A DeviceN space of one ink is a Separation space: [/DeviceN [/Ink] /DeviceRGB 6 0 R].
        if (w.size() >= 9 && w[0] == "[" && w[1] == "/DeviceN" && w[2] == "[" && w[4] == "]")
            w = { w[0], "/Separation", w[3], w[5], w[6], w[7], w[8] };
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
        if (channels > 0 && function != objects.end() && Function(function->second, channels, spot))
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
