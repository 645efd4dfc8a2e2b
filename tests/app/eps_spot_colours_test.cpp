// Spot colours as a flattened drawing writes them: a Separation space in its page's resources,
// its ink drawn through an exponential tint function into RGB or grey.
#include <gtest/gtest.h>

#include <string>

#include "eps_spot_colours.h"

namespace {

// The objects as Ghostscript writes them before the page: a space, its function, the page's
// dictionary of colour spaces.
std::string Drawing(const std::string& alternate, const std::string& function)
{
    return "%%BeginResource: file (PDF Color Space obj_7)\n7 0 obj\n[/Separation\n/TCL#20RED\n" + alternate
        + "\n6 0 R]endobj\n%%EndResource\n9 0 obj\n<</R7\n7 0 R>>\nendobj\n6 0 obj\n" + function + "endobj\n"
        + "<</Type/Page/MediaBox [0 0 595 842]\n/ColorSpace 9 0 R\n>>\n";
}

TEST(EPSSpotColours, TintsFollowTheFunctionOrAreNotListed)
{
    struct Case {
        const char* what;
        std::string text;
        bool listed;
        float tint;
        float rgb[3];
    };
    const std::string rgbFunction = "<</FunctionType 2\n/Domain[0\n1]\n/C0[1\n1\n1]\n/C1[0.2\n0.4\n0.6]\n/N 1>>";
    const Case cases[] = {
        { "full ink", Drawing("/DeviceRGB", rgbFunction), true, 1, { 0.2f, 0.4f, 0.6f } },
        { "half ink", Drawing("/DeviceRGB", rgbFunction), true, 0.5f, { 0.6f, 0.7f, 0.8f } },
        { "a tint past 1 is full ink", Drawing("/DeviceRGB", rgbFunction), true, 3, { 0.2f, 0.4f, 0.6f } },
        { "grey, squared, with the default ends",
            Drawing("/DeviceGray", "<</FunctionType 2/Domain[0 1]/N 2>>"), true, 0.5f, { 0.25f, 0.25f, 0.25f } },
        { "a sampled function", Drawing("/DeviceRGB", "<</FunctionType 0/Domain[0 1]/Size[2]>>"), false, 0, {} },
        { "a CMYK alternate", Drawing("/DeviceCMYK", rgbFunction), false, 0, {} },
        { "ends of the wrong size", Drawing("/DeviceRGB", "<</FunctionType 2/C1[0 0]/N 1>>"), false, 0, {} },
        { "a space no dictionary names",
            "7 0 obj\n[/Separation\n/Ink\n/DeviceRGB\n6 0 R]endobj\n6 0 obj\n" + rgbFunction + "endobj\n", false, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto spots = ReadSpotColours(c.text);
        ASSERT_EQ(spots.count("R7"), c.listed ? 1u : 0u);
        if (!c.listed)
            continue;
        float rgb[3] = {};
        spots.at("R7").At(c.tint, rgb);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-4f);
    }
}

} // namespace
