/*
 * Builds small GIF files byte by byte, reads them through OpenGif and compares pixels and messages
 * with what the bytes say. CodeWriter packs LZW codes into sub-blocks, LiteralCodes uses it to
 * encode plain index lists, and MakeGif wraps the resulting blocks in a header, colour tables and
 * an image descriptor. The fixture writes those bytes to a scratch file and returns the result of
 * reading it. Ramp colours give every index its own colour, so a wrong index shows as a wrong
 * pixel.
 */
#include "gif_source.h"

#include "image_test_support.h"

namespace {

// LZW codes packed least significant bit first into data sub-blocks, terminated by a zero block.
struct CodeWriter {
    std::vector<uint8_t> data;
    uint32_t accumulator = 0;
    int bits = 0;

    // New codes go in above the bits still waiting, and full bytes leave from the low end. Codes
    // 4, 1, 6 at width 3 make 0x18C: byte 0x8C goes out and one bit stays behind.
    void Put(int code, int width)
    {
        accumulator |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            data.push_back(uint8_t(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    std::vector<uint8_t> Blocks()
    {
        // A last partial byte goes out with zeros in its upper bits.
        if (bits > 0)
            data.push_back(uint8_t(accumulator));
        // With no bits left over, calling Blocks again returns the same bytes; endsEarly below
        // relies on this, as its blocks are taken three times.
        bits = 0;
        std::vector<uint8_t> out;
        // A sub-block's length is a single byte, so 600 bytes of data would split into 255, 255
        // and 90.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + n));
        }
        out.push_back(0);
        return out;
    }
};

// Every index as a literal code, with a clear code often enough that the code width never grows.
std::vector<uint8_t> LiteralCodes(const std::vector<int>& indices, int minCodeSize)
{
    // For a minimum code size of 4, clear is 16, end is 17, the first free entry is 18 and codes
    // are 5 bits wide.
    const int clear = 1 << minCodeSize;
    const int width = minCodeSize + 1;
    CodeWriter writer;
    int inGroup = clear - 2; // forces a clear first
    for (int index : indices) {
        // A decoder adds an entry for each code after the first since a clear. 14 literals add
        // entries 18 to 30, so entry 31, the last that 5 bits can hold, is never filled.
        if (inGroup == clear - 2) {
            writer.Put(clear, width);
            inGroup = 0;
        }
        writer.Put(index, width);
        inGroup++;
    }
    writer.Put(clear + 1, width);
    return writer.Blocks();
}

// Writes each 0xRRGGBB colour as three bytes in the order red, green, blue, with nothing between
// entries.
std::vector<uint8_t> Palette(int entries, uint32_t (*colour)(int))
{
    ByteBuilder b;
    for (int i = 0; i < entries; ++i) {
        const uint32_t c = colour(i);
        b.U8(c >> 16).U8(c >> 8).U8(c);
    }
    return b.bytes;
}

// Blue equals the index, which keeps all entries distinct. Entry 3 is (60, 252, 3).
uint32_t Ramp(int i)
{
    return uint32_t(i * 20) << 16 | uint32_t(255 - i) << 8 | uint32_t(i);
}

// What MakeGif varies between tests. The defaults describe a 1 x 1 picture with a global table
// only, and a test changes just the fields it is about. minCodeSize has to agree with the width
// the codes were packed at, unless the mismatch is the point.
struct GifLayout {
    int width = 1;
    int height = 1;
    int minCodeSize = 4;
    bool globalTable = true;
    bool localTable = false;
    bool interlaced = false;
    std::vector<uint8_t> beforeImage; // extension blocks and the like
};

// A GIF of 16-colour tables (the Ramp colours) holding the given LZW data sub-blocks.
std::vector<uint8_t> MakeGif(const GifLayout& layout, const std::vector<uint8_t>& data)
{
    ByteBuilder b;
    b.Text("GIF89a").Le16(uint32_t(layout.width)).Le16(uint32_t(layout.height));
    // 0x80 says that a table follows, and the low three bits n give its size as 2 to the power n +
    // 1, so 3 means 16 entries.
    b.U8(layout.globalTable ? 0x80 | 3 : 0).U8(0).U8(0);
    if (layout.globalTable)
        b.Append(Palette(16, Ramp));
    b.Append(layout.beforeImage);
    // The comma opens the image descriptor: position 0, 0 and the same size as the screen.
    b.Text(",").Le16(0).Le16(0).Le16(uint32_t(layout.width)).Le16(uint32_t(layout.height));
    b.U8((layout.localTable ? 0x80 | 3 : 0) | (layout.interlaced ? 0x40 : 0));
    // Local colours are (i, i, i + 0x40), unlike any Ramp colour at the same index, so a pixel
    // tells which table it came from.
    if (layout.localTable)
        b.Append(Palette(16, [](int i) { return uint32_t(i) * 0x010101u + 0x000040u; }));
    b.U8(uint32_t(layout.minCodeSize)).Append(data).Text(";");
    return b.bytes;
}

Rgba RampRgba(int i)
{
    // Each channel is cut to its low byte. Ramp(15) has red 300, which counts as 44.
    const uint32_t c = Ramp(i);
    return Rgba { int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255), 255 };
}

class GifSourceTest : public testing::Test {
protected:
    SourceReadResult Read(const std::vector<uint8_t>& bytes)
    {
        const std::string path = fFolder / "in.gif";
        WriteBytes(path, bytes);
        return ReadWithSource(OpenGif, path);
    }
    ScratchFolder fFolder;
};

TEST_F(GifSourceTest, DecodesThroughTheGlobalTableAndSkipsExtensions)
{
    GifLayout layout;
    layout.width = 5;
    layout.height = 2;
    // A graphic control extension and a comment come before the image.
    ByteBuilder extensions;
    // Each extension is an introducer, a label, a sub-block with its length in front, and a
    // closing zero. The reader has to step over them by those lengths to find the image.
    extensions.Text("!").U8(0xF9).U8(4).Fill(4, 0).U8(0);
    extensions.Text("!").U8(0xFE).U8(3).Text("hey").U8(0);
    layout.beforeImage = extensions.bytes;
    SourceReadResult result = Read(MakeGif(layout, LiteralCodes({ 0, 1, 2, 3, 4, 15, 14, 13, 12, 11 }, 4)));
    ASSERT_TRUE(result.opened) << result.messages;
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), RampRgba(0));
    EXPECT_EQ(result.At(4, 0), RampRgba(4));
    EXPECT_EQ(result.At(0, 1), RampRgba(15));
    EXPECT_EQ(result.At(4, 1), RampRgba(11));
}

TEST_F(GifSourceTest, LocalColourTableWithoutGlobalTable)
{
    GifLayout layout;
    layout.width = 3;
    layout.globalTable = false;
    layout.localTable = true;
    SourceReadResult result = Read(MakeGif(layout, LiteralCodes({ 0, 2, 15 }, 4)));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), (Rgba { 0, 0, 0x40, 255 }));
    EXPECT_EQ(result.At(1, 0), (Rgba { 2, 2, 0x42, 255 }));
    EXPECT_EQ(result.At(2, 0), (Rgba { 15, 15, 0x4F, 255 }));
}

TEST_F(GifSourceTest, InterlacedRowsComeBackInDisplayOrder)
{
    GifLayout layout;
    layout.height = 10;
    layout.interlaced = true;
    // File row k holds colour k; display row r shows the file row of the four interlace passes.
    SourceReadResult result = Read(MakeGif(layout, LiteralCodes({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 4)));
    ASSERT_TRUE(result.read) << result.messages;
    // The passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows. Display row 4 is
    // therefore the third row in the file, which is file row 2.
    const int fileRowOfDisplayRow[10] = { 0, 5, 3, 6, 2, 7, 4, 8, 1, 9 };
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(result.At(0, r), RampRgba(fileRowOfDisplayRow[r])) << "display row " << r;
}

TEST_F(GifSourceTest, KwKwKCodeDecodesAndCodesBeyondTheTableBecomeZero)
{
    // Minimum code size 2: clear 4, end 5, first free entry 6, codes 3 bits wide.
    GifLayout layout;
    layout.width = 5;
    layout.minCodeSize = 2;
    CodeWriter kwkwk;
    // One pixel and two pairs fill the width of 5. The second 6 also defines entry 7, after which
    // codes are 4 bits wide; the end code put here with 3 bits still reads as 5, because the
    // padding bit after it is zero.
    for (int code : { 4, 1, 6, 6, 5 })
        kwkwk.Put(code, 3);
    // 1, then entry 6 = "1 1" defined by its own use, then "1 1" again.
    SourceReadResult result = Read(MakeGif(layout, kwkwk.Blocks()));
    ASSERT_TRUE(result.read) << result.messages;
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(result.At(x, 0), RampRgba(1)) << x;
    // A code used while it is being defined is valid, so it must not be reported as damage.
    EXPECT_EQ(result.messages.find("the GIF picture's data is damaged"), std::string::npos) << result.messages;

    layout.width = 3;
    CodeWriter beyond;
    // After the 1 the next free entry is 6, the only undefined code a decoder can accept there. 7
    // lies past it, which counts as damage, yet the picture still reads and keeps the pixel before
    // it.
    for (int code : { 4, 1, 7, 5 })
        beyond.Put(code, 3);
    result = Read(MakeGif(layout, beyond.Blocks()));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_NE(result.messages.find("the GIF picture's data is damaged"), std::string::npos) << result.messages;
    EXPECT_EQ(result.At(0, 0), RampRgba(1));
}

// The part of the picture its data does not reach is left out (transparent) and said: data that
// runs out, or an end code before the picture of the size the file says is whole, interlaced or not.
TEST_F(GifSourceTest, WhatTheDataDoesNotReachIsLeftOutAndSaid)
{
    const Rgba kLeftOut { 0, 0, 0, 0 };
    const char* const kEndsEarly
        = "the GIF picture's data ends before the picture of its size does; the rest is left out";
    // Both streams hold a clear and two pixels of index 3; only the second one has the end code
    // 17.
    CodeWriter runsOut;
    for (int code : { 16, 3, 3 })
        runsOut.Put(code, 5);
    CodeWriter endsEarly;
    for (int code : { 16, 3, 3, 17 })
        endsEarly.Put(code, 5);
    const struct {
        const char* name;
        int width, height;
        bool interlaced;
        std::vector<uint8_t> data;
        const char* said;
    } cases[] = {
        { "data that runs out", 4, 2, false, runsOut.Blocks(), "the GIF picture's data is damaged" },
        { "an early end code", 4, 2, false, endsEarly.Blocks(), kEndsEarly },
        { "a size far beyond the data", 65535, 3, false, endsEarly.Blocks(), kEndsEarly },
        { "interlaced", 4, 2, true, endsEarly.Blocks(), kEndsEarly },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GifLayout layout;
        layout.width = c.width;
        layout.height = c.height;
        layout.interlaced = c.interlaced;
        SourceReadResult result = Read(MakeGif(layout, c.data));
        ASSERT_TRUE(result.read) << result.messages;
        // These positions work for every case because each picture is at least 4 wide and 2 high:
        // two decoded pixels, then the rest of the first row, the last pixel and the second row.
        EXPECT_EQ(result.At(0, 0), RampRgba(3));
        EXPECT_EQ(result.At(1, 0), RampRgba(3));
        EXPECT_EQ(result.At(2, 0), kLeftOut);
        EXPECT_EQ(result.At(c.width - 1, c.height - 1), kLeftOut);
        EXPECT_EQ(result.At(0, 1), kLeftOut);
        EXPECT_NE(result.messages.find(c.said), std::string::npos) << result.messages;
    }
    // Data that fills the picture says nothing of it.
    GifLayout whole;
    whole.width = 2;
    SourceReadResult result = Read(MakeGif(whole, LiteralCodes({ 3, 3 }, 4)));
    ASSERT_TRUE(result.read);
    EXPECT_EQ(result.messages.find("ends before"), std::string::npos) << result.messages;
}

TEST_F(GifSourceTest, IndicesBeyondASmallTableAreBlack)
{
    // A 4-entry global table and index 9.
    ByteBuilder b;
    // Size bits of 1 give a table of 4 entries, while a minimum code size of 4 still allows
    // indices up to 15. The file is put together by hand because MakeGif writes tables of 16.
    b.Text("GIF87a").Le16(2).Le16(1).U8(0x80 | 1).U8(0).U8(0);
    b.Append(Palette(4, Ramp));
    b.Text(",").Le16(0).Le16(0).Le16(2).Le16(1).U8(0).U8(4).Append(LiteralCodes({ 2, 9 }, 4)).Text(";");
    SourceReadResult result = Read(b.bytes);
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), RampRgba(2));
    // The missing colour is opaque black, which sets it apart from pixels that the data never
    // reached; those are fully transparent.
    EXPECT_EQ(result.At(1, 0), (Rgba { 0, 0, 0, 255 }));
}

TEST_F(GifSourceTest, RefusedFilesFailToOpenWithTheirCodes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    ByteBuilder trailerFirst;
    // 0x80 with size bits of 0 announces two colours, hence the six bytes before the trailer.
    trailerFirst.Text("GIF89a").Le16(1).Le16(1).U8(0x80).U8(0).U8(0).Fill(6, 0).Text(";");
    ByteBuilder startsWithTrailer;
    startsWithTrailer.Text(";GIF89a").Le16(1).Le16(1).U8(0).U8(0).U8(0);
    GifLayout badCodeSize;
    // Only the size byte in the file says 12; the codes are still packed for 4, since the file has
    // to be refused before any of them matter.
    badCodeSize.minCodeSize = 12;
    GifLayout huge;
    huge.width = 65535;
    huge.height = 65535;
    GifLayout zero;
    zero.width = 0;
    std::vector<uint8_t> cut = MakeGif(GifLayout {}, LiteralCodes({ 1 }, 4));
    // Keeps the 13-byte header, the 48 bytes of the 16-colour table and only 4 of the 10 bytes of
    // the image descriptor.
    cut.resize(13 + 48 + 4);
    const Case cases[] = {
        { "trailer before any image", trailerFirst.bytes, "the GIF file holds no picture" },
        { "starts with the trailer", startsWithTrailer.bytes, "this is not a GIF file" },
        { "five bytes", { 'G', 'I', 'F', '8', '9' }, "this is not a GIF file" },
        { "minimum code size 12", MakeGif(badCodeSize, LiteralCodes({ 1 }, 4)), "the GIF's code size " },
        { "65535 x 65535", MakeGif(huge, LiteralCodes({ 1 }, 4)), "the picture's width or height is 0 or too large" },
        { "zero width", MakeGif(zero, LiteralCodes({ 1 }, 4)), "the picture's width or height is 0 or too large" },
        { "cut in the image descriptor", cut, "the GIF file ends before its picture does" },
    };
    for (const Case& c : cases) {
        SourceReadResult result = Read(c.bytes);
        EXPECT_FALSE(result.opened) << c.what;
        // Messages are matched as substrings, so \"the GIF's code size \" leaves the number and
        // the rest of its wording open.
        EXPECT_NE(result.messages.find(c.message), std::string::npos) << c.what << ": " << result.messages;
    }
}

TEST_F(GifSourceTest, ImageMagickFilesReadTheSame)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    const char* const variants[] = { "-interlace None", "-interlace GIF", "-colors 7 -interlace GIF" };
    int n = 0;
    for (const char* options : variants) {
        const std::string path = fFolder / ("im" + std::to_string(n++) + ".gif");
        // 21 rows give each of the four interlace passes rows to carry. The gradient runs from top
        // to bottom, so the single lime pixel is what shows a sideways shift or mirroring.
        CommandResult made = RunCommand(convert
            + " -size 13x21 gradient:red-blue -fill lime -draw 'point 3,2' " + options + " '" + path + "'");
        ASSERT_EQ(made.status, 0) << made.output;
        SourceReadResult result = ReadWithSource(OpenGif, path);
        ASSERT_TRUE(result.read) << options << ": " << result.messages;
        ExpectSameAsImageMagick(convert, path, result.raster.buffer);
    }
}

} // namespace
