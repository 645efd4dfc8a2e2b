#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

// A spot colour space as a flattened drawing names it in its page's resources: its ink drawn in
// the colour its alternate space gives, by an exponential tint function (PostScript's and
// PDF's FunctionType 2): at tint t, c0 + t^n (c1 - c0).
// A sampled tint function (FunctionType 0) gives the colours at evenly spaced tints instead,
// drawn between them by straight lines; a DeviceN space's function samples every ink so, the
// colours between found from the nearest samples on every side (multilinear).
struct EPSSpotColour {
    float c0[3] = { 1, 1, 1 };
    float c1[3] = { 0, 0, 0 };
    float n = 1;
    // The samples' count along each ink's tints, the first ink's running fastest; empty for an
    // exponential function (of one ink).
    std::vector<int32_t> size;
    // Each ink's tints (low, high) and the places among its samples they come to, in pairs.
    std::vector<float> domain;
    std::vector<float> encode;
    std::vector<std::array<float, 3>> samples;
    // An Indexed space's table: a colour is the entry its number names, none between.
    bool indexed = false;
    // How many inks the space mixes: the operands a colour in it takes.
    int32_t Inks() const { return size.empty() ? 1 : int32_t(size.size()); }
    // The colour at tint t (0 to 1) in RGB, channels 0 to 1.
    void At(float t, float rgb[3]) const { At(&t, 1, rgb); }
    // The colour of the inks' tints, one for each ink (count of them).
    void At(const float* tints, int32_t count, float rgb[3]) const;
};

// The spot colour spaces of a drawing written in Ghostscript's resource objects ("7 0 obj
// [/Separation /Name /DeviceRGB 6 0 R] endobj" and a tint function object, or a DeviceN space of
// one ink or several), by the resource name the page selects them with (R7 for "/R7 cs"). The
// ink All is every plate's: its tint is that much black, whatever function the space gives.
// An Indexed space of RGB or grey colours is listed as the table of its colours. Spaces whose
// alternate is not RGB or grey, or whose tint function is of another type (or an exponential one
// of several inks), are not listed: the reader says it could not tell them.
std::map<std::string, EPSSpotColour> ReadSpotColours(const std::string& text);
