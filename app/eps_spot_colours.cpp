// Spot colours in a drawing flattened by Ghostscript: it keeps a Separation colour space as
// one even when converting every other colour to RGB, so the reader finds the colour the ink
// stands for in the objects written before the page.

#include "eps_spot_colours.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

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

// A tint function of type 2 into the alternate space (grey or RGB, with as many channels).
bool Function(const std::string& body, size_t channels, EPSSpotColour& spot)
{
    const std::vector<std::string> words = Words(body);
    bool exponential = false;
    for (size_t i = 0; i + 1 < words.size(); i++) {
        if (words[i] == "/FunctionType")
            exponential = words[i + 1] == "2";
        if (words[i] == "/N")
            spot.n = std::strtof(words[i + 1].c_str(), nullptr);
    }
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
    const float tint = std::pow(std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f), n);
    for (int i = 0; i < 3; i++)
        rgb[i] = std::clamp(c0[i] + tint * (c1[i] - c0[i]), 0.0f, 1.0f);
}

std::map<std::string, EPSSpotColour> ReadSpotColours(const std::string& text)
{
    const std::map<long, std::string> objects = Objects(text);
    // The Separation spaces by object number: [/Separation /Name /DeviceRGB 6 0 R].
    std::map<long, EPSSpotColour> spaces;
    for (const auto& [number, body] : objects) {
        const std::vector<std::string> w = Words(body);
        if (w.size() < 7 || w[0] != "[" || w[1] != "/Separation" || w[6] != "R")
            continue;
        const size_t channels = w[3] == "/DeviceRGB" ? 3 : w[3] == "/DeviceGray" ? 1 : 0;
        const auto function = objects.find(std::strtol(w[4].c_str(), nullptr, 10));
        EPSSpotColour spot;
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
