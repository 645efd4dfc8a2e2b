#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

// A spot colour space as a flattened drawing names it in its page's resources: its ink drawn in
// the colour its alternate space gives, by an exponential tint function (PostScript's and
// PDF's FunctionType 2): at tint t, c0 + t^n (c1 - c0).
// A sampled tint function (FunctionType 0) gives the colours at evenly spaced tints instead,
// drawn between them by straight lines.
struct EPSSpotColour {
    float c0[3] = { 1, 1, 1 };
    float c1[3] = { 0, 0, 0 };
    float n = 1;
    std::vector<std::array<float, 3>> samples;
    // The colour at tint t (0 to 1) in RGB, channels 0 to 1.
    void At(float t, float rgb[3]) const;
};

// The spot colour spaces of a drawing written in Ghostscript's resource objects ("7 0 obj
// [/Separation /Name /DeviceRGB 6 0 R] endobj" and a tint function object, or a DeviceN space of
// one ink), by the resource name the page selects them with (R7 for "/R7 cs"). The ink All is
// every plate's: its tint is that much black, whatever function the space gives. Spaces whose
// alternate is not RGB or grey, of several inks, or whose tint function is of another type, are
// not listed: the reader says it could not tell them.
std::map<std::string, EPSSpotColour> ReadSpotColours(const std::string& text);
