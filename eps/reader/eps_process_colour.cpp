// Every process colour of the EPS reader turns into RGB here, Illustrator's k and x, PostScript's
// setcmykcolor and the samples of CMYK pictures alike: one conversion, which Ghostscript's flattening
// matches. The profile is Ghostscript's own default CMYK one, read through LittleCMS by relative
// colorimetric intent with black point compensation, as Ghostscript converts to the screen's sRGB.

#include "eps_process_colour.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plat_unblocking_output.h"

namespace {

constexpr const char* kProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// The conversion is worked out once at this many steps along each ink (16 steps of 1/16 hold
// every whole and half ink exactly) and drawn between them: a drawing's thousands of colours,
// and each sample of a picture, then cost a few multiplications each.
constexpr int32_t kSteps = 17;
constexpr int32_t kEntries = kSteps * kSteps * kSteps * kSteps;

// The table of RGB triples, cyan running slowest and black fastest; empty without the profile.
std::vector<float> MakeTable()
{
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kProfile, "r");
    if (!cmyk) {
        PlatErrorLine("Celvane: the colour profile %s could not be read; CMYK colours in drawings are "
                      "converted without colour management\n",
            kProfile);
        return {};
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = srgb ? cmsCreateTransform(cmyk, TYPE_CMYK_FLT, srgb, TYPE_RGB_FLT,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION)
                                   : nullptr;
    std::vector<float> table;
    if (transform) {
        // LittleCMS takes floating point inks in percent.
        std::vector<float> inks(size_t(kEntries) * 4);
        for (int32_t i = 0; i < kEntries; i++)
            for (int32_t ink = 0, rest = i; ink < 4; ink++, rest /= kSteps)
                inks[size_t(i) * 4 + size_t(3 - ink)] = float(rest % kSteps) * 100.0f / float(kSteps - 1);
        table.resize(size_t(kEntries) * 3);
        cmsDoTransform(transform, inks.data(), table.data(), cmsUInt32Number(kEntries));
        // The paper is the screen's white (the intent maps it there, but for a rounding that
        // would leave it a shade off white once made bytes).
        const float paper[3] = { table[0], table[1], table[2] };
        for (size_t i = 0; i < table.size(); i++)
            table[i] = std::clamp(paper[i % 3] > 0.9f ? table[i] / paper[i % 3] : table[i], 0.0f, 1.0f);
        cmsDeleteTransform(transform);
    } else {
        PlatErrorLine("Celvane: the colour profile %s could not be used; CMYK colours in drawings are "
                      "converted without colour management\n",
            kProfile);
    }
    if (srgb)
        cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
    return table;
}

const std::vector<float>& Table()
{
    static const std::vector<float> table = MakeTable();
    return table;
}

float Ink(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }

} // namespace

void EPSProcessColour(float c, float m, float y, float k, float rgb[3])
{
    const float inks[4] = { Ink(c), Ink(m), Ink(y), Ink(k) };
    const std::vector<float>& table = Table();
    if (table.empty()) {
        for (int32_t i = 0; i < 3; i++)
            rgb[i] = (1 - inks[i]) * (1 - inks[3]);
        return;
    }
    // The cell of the table the inks fall in, and how far along each of its sides.
    int32_t low[4] = {};
    float along[4] = {};
    for (int32_t i = 0; i < 4; i++) {
        const float at = inks[i] * float(kSteps - 1);
        low[i] = std::min(int32_t(at), kSteps - 2);
        along[i] = at - float(low[i]);
    }
    // Each of the cell's 16 corners weighed by its nearness on every side.
    float mixed[3] = {};
    for (int32_t corner = 0; corner < 16; corner++) {
        float weight = 1;
        int32_t index = 0;
        for (int32_t i = 0; i < 4; i++) {
            const bool high = (corner >> i) & 1;
            weight *= high ? along[i] : 1 - along[i];
            index = index * kSteps + low[i] + (high ? 1 : 0);
        }
        if (weight == 0)
            continue;
        for (int32_t ch = 0; ch < 3; ch++)
            mixed[ch] += weight * table[size_t(index) * 3 + size_t(ch)];
    }
    for (int32_t ch = 0; ch < 3; ch++)
        rgb[ch] = std::clamp(mixed[ch], 0.0f, 1.0f);
}
