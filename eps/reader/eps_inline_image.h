#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eps_gradient_bands.h"

// The bytes of ASCII85 text up to its end mark (~>); false when it holds anything else.
bool EPSFromAscii85(const std::string& text, std::vector<uint8_t>& bytes);

// What an inline image (BI dict ID data EI, as Ghostscript writes the small pictures of a
// flattened drawing) is: a picture, a mask of the fill colour with holes (a character drawn as
// a bitmap) or a mask that paints every one of its samples, a filled rectangle, as TeX's dvips
// draws its rules. dict is what stands between BI and ID, data what stands between ID and EI;
// a mask whose data is in a filter not read here is taken to have holes.
// A picture whose samples change by a few steps at most from each to the next, across and down,
// is a gradient (kGradient): Ghostscript writes a shading so, and a photograph is never that smooth.
// The samples of a picture read here (8 bits a channel, in grey, RGB or CMYK, in filters read
// here) go to `gradient` where one is given, a gradient's or not: part of a picture may be one
// (EPSSeenGradient).
enum class EPSInlineImage { kPicture, kMask, kSolidMask, kGradient };
EPSInlineImage EPSReadInlineImage(const std::string& dict, const std::string& data, EPSGradient* gradient = nullptr);
