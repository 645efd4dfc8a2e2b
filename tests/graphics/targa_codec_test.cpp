/*
 * Checks the Targa reader and writer against files built byte by byte. Reading tests describe a
 * header with TgaLayout, let MakeTga turn it into bytes, and pass them through the fixture's Read,
 * which stores them in a scratch folder and opens them with OpenTarga. Three outcomes are kept
 * apart: a file refused at opening, one read completely, and one read in part with the reason
 * available from ImageReadInPart. Writing tests compare the stored bytes, and the last two
 * exchange files with ImageMagick.
 */
#include "targa_codec.h"

#include "image_test_support.h"

namespace {

// The defaults describe a complete 2 x 1 picture: uncompressed, 24 bits, top row first, no colour
// map. A test changes only the fields it is about, so a different result can be put down to them.
struct TgaLayout {
    int imageType = 2;
    int bits = 24;
    int width = 2;
    int height = 1;
    int descriptor = 0x20;
    int mapType = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 24;
    int idLength = 0;
};

// Lays out the fixed 18-byte header with 16-bit values low byte first, then the ID field as
// filler, then the body. The body must bring its own colour map, if the layout has one, ahead of
// the pixels. Nothing checks that body and layout agree, which is how the tests make short and
// contradictory files.
std::vector<uint8_t> MakeTga(const TgaLayout& layout, const std::vector<uint8_t>& body)
{
    ByteBuilder b;
    b.U8(uint32_t(layout.idLength)).U8(uint32_t(layout.mapType)).U8(uint32_t(layout.imageType));
    b.Le16(uint32_t(layout.mapFirst)).Le16(uint32_t(layout.mapLength)).U8(uint32_t(layout.mapEntryBits));
    b.Le16(0).Le16(0).Le16(uint32_t(layout.width)).Le16(uint32_t(layout.height));
    b.U8(uint32_t(layout.bits)).U8(uint32_t(layout.descriptor));
    b.Fill(size_t(layout.idLength), 'i');
    b.Append(body);
    return b.bytes;
}

class TargaCodecTest : public testing::Test {
protected:
    // Each call overwrites the same scratch file, so a test can read many variants in turn.
    SourceReadResult Read(const std::vector<uint8_t>& bytes)
    {
        const std::string path = fFolder / "in.tga";
        WriteBytes(path, bytes);
        return ReadWithSource(OpenTarga, path);
    }
    ScratchFolder fFolder;
};

TEST_F(TargaCodecTest, FifteenAndSixteenBitPixelsExpandFiveBitChannels)
{
    for (int bits : { 15, 16 }) {
        TgaLayout layout;
        layout.bits = bits;
        layout.width = 3;
        // Red 31, green 31 with bit 15 set (ignored), blue 16.
        SourceReadResult result
            = Read(MakeTga(layout, ByteBuilder().Le16(0x7C00).Le16(0x83E0).Le16(0x0010).bytes));
        ASSERT_TRUE(result.read) << bits << ": " << result.messages;
        EXPECT_EQ(result.At(0, 0), (Rgba { 255, 0, 0, 255 })) << bits;
        EXPECT_EQ(result.At(1, 0), (Rgba { 0, 255, 0, 255 })) << bits;
        // Five bits widen to eight by repeating their top bits: 16 gives 16 * 8 + 16 / 4 = 132,
        // and 31 gives 248 + 7 = 255. A plain shift would stop at 248 and never reach full
        // brightness.
        EXPECT_EQ(result.At(2, 0), (Rgba { 0, 0, 132, 255 })) << bits;
    }
}

TEST_F(TargaCodecTest, RunLengthPacketsRepeatOrCarryLiterals)
{
    TgaLayout layout;
    layout.imageType = 10;
    layout.width = 8;
    ByteBuilder body;
    // The top bit of a packet header marks a repeated pixel, and the low seven bits hold the count
    // less one: 0x83 is four repeats, 0x03 four literals. Pixels are stored blue, green, red, so
    // 1, 2, 3 reads back as red 3, green 2, blue 1.
    body.U8(0x83).U8(1).U8(2).U8(3); // one pixel four times
    body.U8(0x03); // four literal pixels
    for (int i = 0; i < 4; ++i)
        body.U8(uint32_t(10 * i)).U8(20).U8(30);
    SourceReadResult result = Read(MakeTga(layout, body.bytes));
    ASSERT_TRUE(result.read) << result.messages;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(result.At(x, 0), (Rgba { 3, 2, 1, 255 })) << x;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(result.At(4 + x, 0), (Rgba { 30, 20, 10 * x, 255 })) << x;
}

TEST_F(TargaCodecTest, BottomUpAndTopDownFilesBothDeliverTheTopRowFirst)
{
    for (int descriptor : { 0x00, 0x20 }) {
        TgaLayout layout;
        layout.width = 1;
        layout.height = 3;
        layout.descriptor = descriptor;
        ByteBuilder body;
        for (int row = 0; row < 3; ++row)
            body.U8(0).U8(0).U8(uint32_t(100 + row)); // red = 100 + file row
        SourceReadResult result = Read(MakeTga(layout, body.bytes));
        ASSERT_TRUE(result.read) << result.messages;
        for (int y = 0; y < 3; ++y) {
            // Bit 0x20 of the descriptor says the top row comes first. Without it the file starts
            // at the bottom, so output row 0 is file row 2, with red 102.
            const int fileRow = descriptor & 0x20 ? y : 2 - y;
            EXPECT_EQ(result.At(0, y).r, 100 + fileRow) << "descriptor " << descriptor << " row " << y;
        }
    }
}

TEST_F(TargaCodecTest, GreyAndColourMappedFiles)
{
    TgaLayout grey;
    grey.imageType = 3;
    grey.bits = 8;
    grey.width = 2;
    SourceReadResult result = Read(MakeTga(grey, { 7, 200 }));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), (Rgba { 7, 7, 7, 255 }));
    EXPECT_EQ(result.At(1, 0), (Rgba { 200, 200, 200, 255 }));

    TgaLayout mapped;
    mapped.imageType = 9; // run-length colour-mapped
    mapped.bits = 8;
    mapped.width = 3;
    mapped.mapType = 1;
    mapped.mapLength = 2;
    // A non-empty ID field pushes the colour map from byte 18 to byte 23, so a reader that ignores
    // the length would take filler for colours.
    mapped.idLength = 5;
    ByteBuilder body;
    body.U8(30).U8(20).U8(10).U8(3).U8(2).U8(1); // entries blue, green, red
    body.U8(0x02).U8(1).U8(0).U8(77); // index 77 lies beyond the two entries
    result = Read(MakeTga(mapped, body.bytes));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), (Rgba { 1, 2, 3, 255 }));
    EXPECT_EQ(result.At(1, 0), (Rgba { 10, 20, 30, 255 }));
    // An index past the map gives opaque black and does not fail the read.
    EXPECT_EQ(result.At(2, 0), (Rgba { 0, 0, 0, 255 }));
}

TEST_F(TargaCodecTest, RefusedFilesFailToOpenWithTheirCodes)
{
    // Each case starts from the default layout and applies one change to it. The lambdas capture
    // nothing, which lets them be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*change)(TgaLayout&);
        const char* message;
    };
    const Case cases[] = {
        { "16-bit colour map",
            [](TgaLayout& s) {
                s.imageType = 1;
                s.bits = 8;
                s.mapType = 1;
                s.mapLength = 2;
                // Only the map's entry size is unusual here; the pixels remain 8-bit indices.
                s.mapEntryBits = 16;
            },
            "the Targa colour map is damaged" },
        { "300 map entries",
            [](TgaLayout& s) {
                s.imageType = 1;
                s.bits = 8;
                s.mapType = 1;
                // An 8-bit index reaches at most 256 entries.
                s.mapLength = 300;
            },
            "the Targa colour map is damaged" },
        { "map starting at entry 1",
            [](TgaLayout& s) {
                s.imageType = 1;
                s.bits = 8;
                s.mapType = 1;
                s.mapLength = 2;
                // The map has two entries as in a readable file, but they would be numbered from
                // 1.
                s.mapFirst = 1;
            },
            "the Targa colour map is damaged" },
        { "colour map type 1 without entries", [](TgaLayout& s) { s.mapType = 1; }, "this kind of Targa picture is not supported" },
        { "colour map type 2", [](TgaLayout& s) { s.mapType = 2; }, "this kind of Targa picture is not supported" },
        { "12 bits", [](TgaLayout& s) { s.bits = 12; }, "this kind of Targa picture is not supported" },
        { "48 bits", [](TgaLayout& s) { s.bits = 48; }, "this kind of Targa picture is not supported" },
        { "interleaved", [](TgaLayout& s) { s.descriptor = 0x60; }, "this kind of Targa picture is not supported" },
        { "image type 5", [](TgaLayout& s) { s.imageType = 5; }, "this kind of Targa picture is not supported" },
        { "16-bit colour-mapped pixels",
            [](TgaLayout& s) {
                // The map itself is acceptable in this case; it is the 16-bit index size that is
                // refused, hence the different message.
                s.imageType = 1;
                s.bits = 16;
                s.mapType = 1;
                s.mapLength = 2;
            },
            "this kind of Targa picture is not supported" },
        { "zero height", [](TgaLayout& s) { s.height = 0; }, "the picture's width or height is 0 or too large" },
        { "65535 x 65535",
            [](TgaLayout& s) {
                // The largest size that the two 16-bit header fields can express.
                s.width = 65535;
                s.height = 65535;
            },
            "the picture's width or height is 0 or too large" },
        { "ID field cut", [](TgaLayout& s) { s.idLength = 255; }, "the Targa file ends before its picture does" },
    };
    for (const Case& c : cases) {
        TgaLayout layout;
        c.change(layout);
        std::vector<uint8_t> bytes = MakeTga(layout, std::vector<uint8_t>(16, 1));
        // The whole file would be 18 + 255 + 16 = 289 bytes. Cutting it to 40 ends it 22 bytes
        // into the ID field.
        if (layout.idLength == 255)
            bytes.resize(40);
        SourceReadResult result = Read(bytes);
        // The refusal must come from opening, before any pixel is asked for.
        EXPECT_FALSE(result.opened) << c.what;
        EXPECT_NE(result.messages.find(c.message), std::string::npos) << c.what << ": " << result.messages;
    }
    // Five bytes do not even fill the 18-byte header.
    SourceReadResult result = Read({ 0, 0, 2, 0, 0 });
    EXPECT_FALSE(result.opened);
    EXPECT_NE(result.messages.find("the Targa file ends before its picture does"), std::string::npos) << result.messages;
}

// Pixel data followed by the closing signature of a whole file (no extension or developer area).
std::vector<uint8_t> WithSignature(std::vector<uint8_t> data)
{
    // Eight zero bytes stand for the two 32-bit offsets, zero meaning that the area is absent.
    // With the 17 characters and the closing zero the footer is 26 bytes long.
    data.insert(data.end(), 8, 0);
    for (const char* c = "TRUEVISION-XFILE."; *c; ++c)
        data.push_back(uint8_t(*c));
    data.push_back(0);
    return data;
}

// What a cut file does not hold is left out (transparent), its packets' headers as its pixels.
// A run-length file whose packets end with their rows and then one runs on into the next row
// is damaged there, not cut: the rows from that one on are left out, and that is what is said.
TEST_F(TargaCodecTest, CutDataIsLeftOutAndDamagedRunsAreSaidAsDamage)
{
    struct Case {
        const char* what;
        int imageType;
        int width;
        int height;
        std::vector<uint8_t> data;
        // Opaque pixels expected in file order; the rest must be left out.
        int drawn;
        const char* said;
    };
    // The cases keep pointers into these two strings, so both must outlive the table.
    const std::string cut = "the Targa file ends before its picture does";
    const std::string damaged = "the Targa picture's data is damaged";
    // Pixel 0 is stored as 1, 2, 3 in every case, so one check of its colour serves them all. In
    // the crossing case 0x81 fills row 0 and 0x82 asks for three pixels in a row of two: only the
    // first 2 pixels are drawn, and row 2 stays clear although its own packets start out intact.
    const Case cases[] = {
        { "cut in a pixel", 2, 2, 1, { 1, 2, 3, 4 }, 1, cut.c_str() },
        { "cut after a packet header", 10, 2, 1, { 0x80, 1, 2, 3 }, 1, cut.c_str() },
        { "cut before a packet header", 10, 3, 1, { 0x01, 1, 2, 3, 4, 5, 6 }, 2, cut.c_str() },
        // Row 0 ends its packet at the row's end; row 1's first packet runs 3 pixels into a row of 2.
        { "a packet crossing rows", 10, 2, 3, { 0x81, 1, 2, 3, 0x82, 4, 5, 6, 0x80, 7, 8, 9 }, 2, damaged.c_str() },
        // A packet of 4 pixels in a picture of 2.
        { "a packet past the end", 10, 2, 1, { 0x83, 1, 2, 3 }, 2, damaged.c_str() },
        // A file with the closing signature is whole: data that runs into it is damaged.
        { "data short of the signature", 2, 2, 1, WithSignature({ 1, 2, 3 }), 1, damaged.c_str() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TgaLayout layout;
        layout.imageType = c.imageType;
        layout.width = c.width;
        layout.height = c.height;
        layout.descriptor = 0x20;
        SourceReadResult result = Read(MakeTga(layout, c.data));
        // Incomplete data still counts as a successful read; only the message and the clear pixels
        // tell the difference.
        ASSERT_TRUE(result.read) << result.messages;
        // The files are stored top row first, so file order and output order are the same and a
        // single running index covers both.
        for (int i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(result.At(i % c.width, i / c.width).a, i < c.drawn ? 255 : 0) << "pixel " << i;
        EXPECT_EQ(result.At(0, 0), (Rgba { 3, 2, 1, 255 }));
        EXPECT_EQ(ImageReadInPart(), c.said);
    }
}

TEST_F(TargaCodecTest, WriteTargaStoresATopDownThirtyTwoBitFileWithAlpha)
{
    OwnedRaster raster = PatternRaster(3, 2, true);
    const std::string path = fFolder / "out.tga";
    ASSERT_TRUE(WriteTarga(raster.buffer, path.c_str()));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // 18 header bytes and two rows of 3 * 4 = 12 bytes: row 0 fills bytes 18 to 29, row 1 bytes 30
    // to 41.
    ASSERT_EQ(bytes.size(), 18u + 3 * 2 * 4);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 18);
    // Type 2 with no map, width 3 and height 2 low byte first, 32 bits per pixel, and 0x20 for top
    // row first.
    EXPECT_EQ(header, (std::vector<uint8_t> { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x20 }));
    EXPECT_TRUE(std::equal(bytes.begin() + 18, bytes.begin() + 30, raster.Row(0)));
    EXPECT_TRUE(std::equal(bytes.begin() + 30, bytes.end(), raster.Row(1)));

    // Read back: colours survive, and every pixel read is opaque.
    SourceReadResult back = ReadWithSource(OpenTarga, path);
    ASSERT_TRUE(back.read) << back.messages;
    Rgba want = PixelAt(raster.buffer, 2, 1);
    want.a = 255;
    EXPECT_EQ(back.At(2, 1), want);

    // A width of 70000 does not fit the header's 16-bit field, whose limit is 65535. The 24-bit
    // raster below is refused for its pixel size.
    OwnedRaster wide(70000, 1, 32);
    EXPECT_FALSE(WriteTarga(wide.buffer, path.c_str()));
    OwnedRaster rgb(2, 2, 24);
    EXPECT_FALSE(WriteTarga(rgb.buffer, path.c_str()));
    EXPECT_EQ(ReadBytes(path), bytes); // failed writes leave the file as it was
}

TEST_F(TargaCodecTest, ImageMagickFilesReadTheSame)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    // Together these cover run-length and plain data, a colour map, grey pixels and a file stored
    // bottom row first.
    const char* const variants[] = { "-compress RLE", "-compress None", "-compress RLE -type Palette",
        "-compress RLE -colorspace Gray", "-flip -orient BottomLeft" };
    int n = 0;
    for (const char* options : variants) {
        const std::string path = fFolder / ("im" + std::to_string(n++) + ".tga");
        CommandResult made
            = RunCommand(convert + " -size 13x21 gradient:red-blue -fill lime -draw 'rectangle 3,2 9,4' "
                + options + " '" + path + "'");
        // A failed conversion ends the test here with the tool's own output, rather than later as
        // a confusing read error.
        ASSERT_EQ(made.status, 0) << made.output;
        SourceReadResult result = ReadWithSource(OpenTarga, path);
        ASSERT_TRUE(result.read) << options << ": " << result.messages;
        ExpectSameAsImageMagick(convert, path, result.raster.buffer);
    }
}

TEST_F(TargaCodecTest, ImageMagickReadsOurFiles)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    OwnedRaster raster = PatternRaster(5, 3, false);
    const std::string path = fFolder / "ours.tga";
    ASSERT_TRUE(WriteTarga(raster.buffer, path.c_str()));
    ExpectSameAsImageMagick(convert, path, raster.buffer);
}

} // namespace
