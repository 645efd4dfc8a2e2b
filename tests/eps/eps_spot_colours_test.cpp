// Spot colours as a flattened drawing writes them: a Separation space (or a DeviceN space of one
// ink or several) in its page's resources, its inks drawn through an exponential or sampled tint
// function into RGB or grey, and the tables of Indexed spaces.
#include <gtest/gtest.h>

#include <string>

#include "eps_spot_colours.h"

namespace {

// The objects as Ghostscript writes them before the page: a space, its function, the page's
// dictionary of colour spaces.
std::string Drawing(const std::string& alternate, const std::string& function, const std::string& space = "/Separation\n/TCL#20RED")
{
    return "%%BeginResource: file (PDF Color Space obj_7)\n7 0 obj\n[" + space + "\n" + alternate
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
        // Ghostscript's DeviceN cyan: white to (0, 173/255, 239/255) in two samples, in ASCII85.
        { "a sampled function of two samples, half way",
            Drawing("/DeviceRGB",
                "<</Filter/ASCII85Decode\n/FunctionType 0\n/Domain[0\n1]\n/Range[0\n1\n0\n1\n0\n1]\n"
                "/BitsPerSample 8\n/Size[2]/Length 10>>stream\ns8W*!XmZ~>\nendstream\n"),
            true, 0.5f, { 0.5f, (1 + 173 / 255.0f) / 2, (1 + 239 / 255.0f) / 2 } },
        { "a sampled function of 16-bit samples",
            Drawing("/DeviceRGB", "<</FunctionType 0/Range[0 1 0 1 0 1]/BitsPerSample 16/Size[2]>>stream\n"
                                  "\xff\xff\xff\xff\xff\xff\0\0\0\0\0\0\nendstream\n"),
            false, 0, {} },
        { "a DeviceN space of one ink", Drawing("/DeviceRGB", rgbFunction, "/DeviceN\n[/Cyan]"), true, 1, { 0.2f, 0.4f, 0.6f } },
        // All paints every plate: Ghostscript gives it no function of use, and shows it as black.
        { "the ink All", Drawing("/DeviceRGB", "<</FunctionType 2/C0[0 0 0]/C1[0 0 0]/N 1>>", "/Separation\n/All"), true, 0.5f,
            { 0.5f, 0.5f, 0.5f } },
        { "a CMYK alternate", Drawing("/DeviceCMYK", rgbFunction), false, 0, {} },
        { "ends of the wrong size", Drawing("/DeviceRGB", "<</FunctionType 2/C1[0 0]/N 1>>"), false, 0, {} },
        // The PostScript filter's own example of LZW, "-----A---B", as the samples of three tints.
        { "a sampled function coded by LZW",
            Drawing("/DeviceRGB", "<</Filter/LZWDecode/FunctionType 0/Range[0 1 0 1 0 1]/BitsPerSample 8/Size[3]>>stream\n"
                                  "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01\nendstream\n"),
            true, 0.5f, { 0x2d / 255.0f, 0x2d / 255.0f, 0x41 / 255.0f } },
        { "a filter not read", Drawing("/DeviceRGB", "<</Filter/FlateDecode/FunctionType 0/Range[0 1 0 1 0 1]/BitsPerSample 8/Size[2]>>stream\n"
                                                    "xxxxxx\nendstream\n"),
            false, 0, {} },
        // An Indexed space's colours are its table's entries, by number: none between.
        { "an Indexed table", "7 0 obj\n[/Indexed\n/DeviceRGB\n1 <FF0000\n0000CC> ]endobj\n9 0 obj\n<</R7\n7 0 R>>\nendobj\n",
            true, 0.6f, { 0, 0, 0.8f } },
        { "an Indexed table's first entry",
            "7 0 obj\n[/Indexed\n/DeviceGray\n2 <00 80 FF> ]endobj\n9 0 obj\n<</R7\n7 0 R>>\nendobj\n", true, 0,
            { 0, 0, 0 } },
        { "an Indexed table short of its entries",
            "7 0 obj\n[/Indexed\n/DeviceRGB\n2 <FF0000> ]endobj\n9 0 obj\n<</R7\n7 0 R>>\nendobj\n", false, 0, {} },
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

// A DeviceN space of two inks, as Ghostscript samples its tint function: the colours at every
// ink's ends, the first ink's running fastest (none white, the first cyan, the second magenta,
// both blue), and those between mixed from the four.
TEST(EPSSpotColours, InksOfADeviceNSpaceMixThroughTheirSamples)
{
    const std::string samples("\xff\xff\xff\x00\xff\xff\xff\x00\xff\x00\x00\xff", 12);
    const std::string sampled = "<</FunctionType 0\n/Domain[0\n1\n0\n1]\n/Range[0\n1\n0\n1\n0\n1]\n/BitsPerSample 8\n"
                                "/Size[2\n2]/Length 12>>stream\n"
        + samples + "\nendstream\n";
    const auto spots = ReadSpotColours(Drawing("/DeviceRGB", sampled, "/DeviceN\n[/Gold\n/Navy]"));
    ASSERT_EQ(spots.count("R7"), 1u);
    EXPECT_EQ(spots.at("R7").Inks(), 2);
    const struct {
        float tints[2];
        float rgb[3];
    } cases[] = {
        { { 0, 0 }, { 1, 1, 1 } },
        { { 1, 0 }, { 0, 1, 1 } },
        { { 0, 1 }, { 1, 0, 1 } },
        { { 1, 0.5f }, { 0, 0.5f, 1 } },
        { { 0.5f, 0.5f }, { 0.5f, 0.5f, 1 } },
        { { 2, -1 }, { 0, 1, 1 } },
    };
    for (const auto& c : cases) {
        float rgb[3] = {};
        spots.at("R7").At(c.tints, 2, rgb);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-4f) << c.tints[0] << " " << c.tints[1];
    }
    // An exponential function takes one ink's tint: a space of two is not told by one.
    EXPECT_EQ(ReadSpotColours(Drawing("/DeviceRGB", "<</FunctionType 2/C1[0 0 0]/N 1>>", "/DeviceN\n[/Gold\n/Navy]"))
                  .count("R7"),
        0u);
    // Samples fewer than the sizes ask for.
    EXPECT_EQ(ReadSpotColours(Drawing("/DeviceRGB",
                                  "<</FunctionType 0/Range[0 1 0 1 0 1]/BitsPerSample 8/Size[2 3]>>stream\n" + samples
                                      + "\nendstream\n",
                                  "/DeviceN\n[/Gold\n/Navy]"))
                  .count("R7"),
        0u);
}

} // namespace
