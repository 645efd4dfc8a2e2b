/*
 * Tests the BMP reader on files assembled byte by byte, and the writer by looking at the bytes it
 * produces. A test edits a BmpLayout, MakeBmp turns it into a file image, and the fixture's Read
 * stores that in a scratch folder and opens it through OpenBmp; pixels and messages are then
 * compared. ImageMagick serves as a second opinion in both directions. ImageReadInPart is asked
 * separately from the result, so it has to be called before the next read.
 */
#include "bmp_codec.h"

#include "image_test_support.h"

namespace {

// The defaults describe a valid 2 x 2 picture of 24 bits, so a test changes only what it is about.
// Nothing ties the fields together: coloursUsed goes into the header while paletteEntries sets
// what is really written, which lets a header lie about its file. A header size of 12 selects the
// short OS/2 form, which has no room for compression or coloursUsed.
struct BmpLayout {
    uint32_t headerSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    uint32_t planes = 1;
    uint32_t bits = 24;
    uint32_t compression = 0;
    int32_t coloursUsed = 0;
    // Palette entries written (blue, green, red, [pad]); for 8-bit files.
    int paletteEntries = 0;
    // Pixel data offset; 0 computes the real one.
    uint32_t dataOffset = 0;
};

// A bitmap file whose rows are given top row first in file order (bottom-up for positive heights
// is the caller's business); each row is padded to 4 bytes here.
std::vector<uint8_t> MakeBmp(const BmpLayout& layout, const std::vector<std::vector<uint8_t>>& fileRows,
    const std::vector<uint32_t>& palette = {})
{
    // The 12-byte header goes with colour entries of three bytes; the longer ones add a fourth,
    // unused byte.
    const int entrySize = layout.headerSize == 12 ? 3 : 4;
    ByteBuilder info;
    info.Le32(layout.headerSize);
    if (layout.headerSize == 12) {
        info.Le16(uint32_t(layout.width)).Le16(uint32_t(layout.height)).Le16(layout.planes).Le16(layout.bits);
    } else {
        // A negative height is stored as its two's complement, so -3 becomes 0xFFFFFFFD.
        info.Le32(uint32_t(layout.width)).Le32(uint32_t(layout.height)).Le16(layout.planes).Le16(layout.bits);
        // The image size is left at 0 even for run-length data, so the reader has to find the end
        // of the rows by itself.
        info.Le32(layout.compression).Le32(0).Le32(2835).Le32(2835).Le32(uint32_t(layout.coloursUsed)).Le32(0);
        if (layout.headerSize > 40)
            info.Fill(layout.headerSize - 40, 0);
    }
    ByteBuilder map;
    for (int i = 0; i < layout.paletteEntries; ++i) {
        const uint32_t rgb = i < int(palette.size()) ? palette[size_t(i)] : 0;
        // Colours are given as 0xRRGGBB and written lowest byte first, so 0x102030 becomes 30 20
        // 10. Entries beyond the given palette are black.
        map.U8(rgb).U8(rgb >> 8).U8(rgb >> 16);
        if (entrySize == 4)
            map.U8(0);
    }
    ByteBuilder pixels;
    for (const auto& row : fileRows) {
        pixels.Append(row);
        // The outer remainder keeps a row that already fits from getting four more bytes: 6 bytes
        // get 2, 8 bytes get 0.
        pixels.Fill((4 - row.size() % 4) % 4, 0);
    }
    // For 24 bits this is 14 + 40 = 54, and with 256 four-byte colours 54 + 1024 = 1078. A forced
    // offset changes only the header; the pixels still follow the map directly.
    const uint32_t offset
        = layout.dataOffset ? layout.dataOffset : uint32_t(14 + info.bytes.size() + map.bytes.size());
    ByteBuilder file;
    file.Text("BM").Le32(uint32_t(offset + pixels.bytes.size())).Le32(0).Le32(offset);
    file.Append(info.bytes).Append(map.bytes).Append(pixels.bytes);
    return file.bytes;
}

class BmpCodecTest : public testing::Test {
protected:
    // Every call overwrites the same in.bmp, so a result has to be complete when this returns.
    SourceReadResult Read(const std::vector<uint8_t>& bytes)
    {
        const std::string path = fFolder / "in.bmp";
        WriteBytes(path, bytes);
        return ReadWithSource(OpenBmp, path);
    }
    ScratchFolder fFolder;
};

// A count of 0 stands for all 256 colours at 8 bits. Taken literally it would leave an empty map,
// and index 255 would not find its colour.
TEST_F(BmpCodecTest, EightBitWithColoursUsedZeroReadsAFullMapAndDeliversTheTopRowFirst)
{
    BmpLayout layout;
    layout.bits = 8;
    layout.paletteEntries = 256;
    std::vector<uint32_t> palette(256);
    palette[1] = 0x102030; // red 0x10, green 0x20, blue 0x30 as 0xRRGGBB
    palette[255] = 0xA0B0C0; // only reachable through a 256-entry map
    // Bottom-up: the first file row is the bottom of the picture.
    SourceReadResult result = Read(MakeBmp(layout, { { 1, 1 }, { 255, 0 } }, palette));
    ASSERT_TRUE(result.opened) << result.messages;
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), (Rgba { 0xA0, 0xB0, 0xC0, 255 }));
    EXPECT_EQ(result.At(1, 0), (Rgba { 0, 0, 0, 255 }));
    EXPECT_EQ(result.At(0, 1), (Rgba { 0x10, 0x20, 0x30, 255 }));
}

// Index 200 has no entry in a map of two; it must give opaque black and not whatever lies behind
// the map.
TEST_F(BmpCodecTest, IndicesBeyondTheFilesColoursAreBlack)
{
    BmpLayout layout;
    layout.bits = 8;
    layout.width = 3;
    layout.height = 1;
    layout.coloursUsed = 2;
    layout.paletteEntries = 2;
    SourceReadResult result = Read(MakeBmp(layout, { { 0, 1, 200 } }, { 0xFFFFFF, 0x00FF00 }));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), (Rgba { 255, 255, 255, 255 }));
    EXPECT_EQ(result.At(1, 0), (Rgba { 0, 255, 0, 255 }));
    EXPECT_EQ(result.At(2, 0), (Rgba { 0, 0, 0, 255 }));
}

TEST_F(BmpCodecTest, Os2HeadersReadSixteenBitSizes)
{
    BmpLayout layout;
    layout.headerSize = 12;
    layout.width = 2;
    layout.height = 1;
    SourceReadResult result = Read(MakeBmp(layout, { { 1, 2, 3, 4, 5, 6 } }));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.width, 2);
    EXPECT_EQ(result.height, 1);
    EXPECT_EQ(result.At(0, 0), (Rgba { 3, 2, 1, 255 }));
    EXPECT_EQ(result.At(1, 0), (Rgba { 6, 5, 4, 255 }));

    // Index 7 starts 21 bytes into a map of three-byte entries; a reader stepping by four would
    // look at byte 28 and get another colour.
    layout.bits = 8;
    layout.paletteEntries = 256; // OS/2 files always carry 256 three-byte entries
    std::vector<uint32_t> palette(256);
    palette[7] = 0x112233;
    result = Read(MakeBmp(layout, { { 7, 0 } }, palette));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.At(0, 0), (Rgba { 0x11, 0x22, 0x33, 255 }));
}

// The later Windows headers, which picture programs write by default, add colour masks and
// colour spaces after the first header's fields: their rows read the same.
TEST_F(BmpCodecTest, LaterWindowsHeadersReadAsTheFirst)
{
    for (uint32_t size : { 40u, 52u, 56u, 64u, 108u, 124u }) {
        SCOPED_TRACE(size);
        BmpLayout layout;
        layout.headerSize = size;
        layout.width = 2;
        layout.height = 1;
        SourceReadResult result = Read(MakeBmp(layout, { { 1, 2, 3, 4, 5, 6 } }));
        ASSERT_TRUE(result.read) << result.messages;
        EXPECT_EQ(result.At(0, 0), (Rgba { 3, 2, 1, 255 }));
        EXPECT_EQ(result.At(1, 0), (Rgba { 6, 5, 4, 255 }));
        // The map begins after the whole header, at 14 + size, so 138 for a size of 124. A reader
        // that assumed 40 bytes would take header fields for colours, which the 24-bit rows above
        // cannot show because they are found by the data offset.
        layout.bits = 8;
        layout.paletteEntries = 256;
        std::vector<uint32_t> palette(256);
        palette[7] = 0x112233;
        result = Read(MakeBmp(layout, { { 7, 0 } }, palette));
        ASSERT_TRUE(result.read) << result.messages;
        EXPECT_EQ(result.At(0, 0), (Rgba { 0x11, 0x22, 0x33, 255 }));
    }
}

// With a negative height the first file row is the top one, and the height reported is positive.
// The third byte of each pixel is its red.
TEST_F(BmpCodecTest, NegativeHeightReadsTopDown)
{
    BmpLayout layout;
    layout.width = 1;
    layout.height = -3;
    SourceReadResult result = Read(MakeBmp(layout, { { 0, 0, 10 }, { 0, 0, 20 }, { 0, 0, 30 } }));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(result.height, 3);
    EXPECT_EQ(result.At(0, 0).r, 10);
    EXPECT_EQ(result.At(0, 1).r, 20);
    EXPECT_EQ(result.At(0, 2).r, 30);
}

TEST_F(BmpCodecTest, RefusedFilesFailToOpenWithTheirCodes)
{
    struct Case {
        const char* what;
        BmpLayout layout;
        const char* message;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh valid layout, so the one change made to it is what gets the
    // file refused.
    auto add = [&](const char* what, auto change, const char* message) {
        BmpLayout layout;
        change(layout);
        cases.push_back({ what, layout, message });
    };
    add(
        "compressed with JPEG",
        [](BmpLayout& s) {
            s.bits = 24;
            s.compression = 4;
        },
        "compressed BMP pictures are not supported");
    add(
        "run-length compressed, top-down",
        [](BmpLayout& s) {
            s.bits = 8;
            s.compression = 1;
            s.paletteEntries = 256;
            // Run-length rows are only defined bottom-up, so the sign of the height alone makes
            // this header invalid.
            s.height = -s.height;
        },
        "the BMP header is damaged or of a kind that is not supported");
    add(
        "data offset inside the colour map",
        [](BmpLayout& s) {
            s.bits = 8;
            s.paletteEntries = 256;
            // The map ends at 54 + 1024, so this offset points into its last entry.
            s.dataOffset = 54 + 1020;
        },
        "the BMP header is damaged or of a kind that is not supported");
    add(
        "info header size 20", [](BmpLayout& s) { s.headerSize = 20; }, "the BMP header is damaged or of a kind that is not supported");
    add(
        "info header size 100", [](BmpLayout& s) { s.headerSize = 100; }, "the BMP header is damaged or of a kind that is not supported");
    // Only the start of the message is compared, because the text goes on after it.
    add(
        "16 bits", [](BmpLayout& s) { s.bits = 16; }, "BMP pictures of ");
    add(
        "2 planes", [](BmpLayout& s) { s.planes = 2; }, "a BMP picture must have one plane");
    add(
        "300 colours",
        [](BmpLayout& s) {
            s.bits = 8;
            s.coloursUsed = 300;
            s.paletteEntries = 300;
        },
        "the BMP colour map holds more than 256 colours");
    add(
        "zero width", [](BmpLayout& s) { s.width = 0; }, "the picture's width or height is 0 or too large");
    // At four bytes a pixel this would be 2^32 bytes, one more than 32 bits can count.
    add(
        "32768 x 32768",
        [](BmpLayout& s) {
            s.width = 32768;
            s.height = 32768;
        },
        "the picture's width or height is 0 or too large");
    // INT32_MIN has no positive counterpart in 32 bits, so it must be turned away before the sign
    // is flipped.
    add(
        "the smallest negative height", [](BmpLayout& s) { s.height = INT32_MIN; }, "the picture's width or height is 0 or too large");
    // All cases get the same two short rows. The huge picture is still refused for its size and
    // not for missing data, so the header is judged before the file's length.
    for (const Case& c : cases) {
        SourceReadResult result = Read(MakeBmp(c.layout, { { 1, 2, 3, 4, 5, 6 }, { 1, 2, 3, 4, 5, 6 } }));
        EXPECT_FALSE(result.opened) << c.what;
        EXPECT_NE(result.messages.find(c.message), std::string::npos) << c.what << ": " << result.messages;
    }

    std::vector<uint8_t> notBmp = MakeBmp(BmpLayout {}, { { 1, 2, 3, 4, 5, 6 } });
    notBmp[0] = 'X';
    SourceReadResult result = Read(notBmp);
    EXPECT_FALSE(result.opened);
    EXPECT_NE(result.messages.find("this is not a BMP file"), std::string::npos) << result.messages;
}

// A file cut in its rows draws the rows it holds, the bottom ones of a bottom-up file; one that
// holds not a whole row is refused before a forged size costs a buffer.
TEST_F(BmpCodecTest, AFileTooShortForItsRowsIsRefusedBeforeAnyBufferIsMade)
{
    BmpLayout layout;
    layout.height = 4;
    SourceReadResult result = Read(MakeBmp(layout, { { 1, 2, 3, 4, 5, 6 }, { 7, 8, 9, 10, 11, 12 } }));
    ASSERT_TRUE(result.read) << result.messages;
    EXPECT_EQ(ImageReadInPart(), "the BMP file ends before its picture does");
    // Of four rows the file holds two: the first lands at y = 3 and the second at y = 2. The rows
    // above them keep alpha 0, which tells a missing pixel from a black one, whose alpha is 255.
    EXPECT_EQ(result.At(0, 3), (Rgba { 3, 2, 1, 255 }));
    EXPECT_EQ(result.At(1, 2), (Rgba { 12, 11, 10, 255 }));
    EXPECT_EQ(result.At(0, 1).a, 0);
    EXPECT_EQ(result.At(1, 0).a, 0);

    // A tiny file that claims 16000 x 16000 pixels: within the largest image, but no file of
    // 60 bytes holds them.
    layout.width = 16000;
    layout.height = 16000;
    // One row would take 48000 bytes and the file has 8 for pixels, so opening already fails,
    // whereas two whole rows out of four were enough above.
    result = Read(MakeBmp(layout, { { 1, 2, 3, 4, 5, 6 } }));
    EXPECT_FALSE(result.opened);
    EXPECT_NE(result.messages.find("the BMP file ends before its picture does"), std::string::npos) << result.messages;
}

TEST_F(BmpCodecTest, WriteBmpOfThreeByTwoWritesPaddedBottomUpRows)
{
    OwnedRaster raster = PatternRaster(3, 2, true);
    const std::string path = fFolder / "out.bmp";
    ASSERT_TRUE(WriteBmp(raster.buffer, path.c_str()));
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Three pixels take 9 bytes, padded to 12; two such rows after 54 bytes of headers make 78.
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(Little32(bytes, 2), 78u);
    EXPECT_EQ(Little32(bytes, 10), 54u);
    EXPECT_EQ(Little32(bytes, 14), 40u);
    EXPECT_EQ(Little32(bytes, 22), 2u); // positive height: bottom-up
    // The first file row is the raster's last row: blue, green, red, then 3 zero bytes.
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bytes[54 + size_t(3 * x + c)], raster.At(x, 1)[c]);
    // Bytes 63 to 65 pad the first file row.
    EXPECT_EQ(bytes[63], 0);
    EXPECT_EQ(bytes[65], 0);

    SourceReadResult back = ReadWithSource(OpenBmp, path);
    ASSERT_TRUE(back.read);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            Rgba want = PixelAt(raster.buffer, x, y);
            // The file holds no alpha and the reader answers 255, so the raster's own alpha cannot
            // come back.
            want.a = 255;
            EXPECT_EQ(back.At(x, y), want);
        }
}

// The refusal must also leave no empty or partial file in the folder.
TEST_F(BmpCodecTest, WriteBmpRefusesRastersThatAreNotThirtyTwoBit)
{
    OwnedRaster raster(3, 2, 24);
    EXPECT_FALSE(WriteBmp(raster.buffer, (fFolder / "out.bmp").c_str()));
    EXPECT_TRUE(fFolder.Names().empty());
}

TEST_F(BmpCodecTest, ImageMagickFilesReadTheSame)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    struct Case {
        const char* format;
        const char* options;
    };
    const Case cases[] = {
        { "BMP2", "-type TrueColor" }, // OS/2 header
        { "BMP3", "-type TrueColor" },
        { "BMP3", "-type Palette -compress None" },
    };
    for (const Case& c : cases) {
        // The case's index is part of the name because two cases share the format BMP3. It comes
        // from the address of c, which therefore has to stay a reference into the array.
        const std::string path
            = fFolder / (std::string(c.format) + "-" + std::to_string(&c - cases) + ".bmp");
        // The gradient runs from top to bottom and would look the same mirrored; the single lime
        // point off the centre gives away a picture flipped either way. Nine pixels make 27 bytes,
        // so the rows need padding too.
        CommandResult made
            = RunCommand(convert + " -size 9x20 gradient:red-blue -fill lime -draw 'point 2,1' " + c.options
                + " " + c.format + ":'" + path + "'");
        ASSERT_EQ(made.status, 0) << made.output;
        SourceReadResult result = ReadWithSource(OpenBmp, path);
        ASSERT_TRUE(result.read) << c.format << " " << c.options << ": " << result.messages;
        ExpectSameAsImageMagick(convert, path, result.raster.buffer);
    }
}

TEST_F(BmpCodecTest, ImageMagickReadsOurFiles)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    // Five pixels make 15 bytes, so a wrong padding byte would shift the rows ImageMagick reads.
    OwnedRaster raster = PatternRaster(5, 3, false);
    const std::string path = fFolder / "ours.bmp";
    ASSERT_TRUE(WriteBmp(raster.buffer, path.c_str()));
    ExpectSameAsImageMagick(convert, path, raster.buffer);
}

} // namespace

namespace {

// Run-length rows: runs, pixels as they stand, row ends and moves, in 8 and 4 bits; a run past
// its row's end is damage, said, and the rows from it on left out.
TEST_F(BmpCodecTest, RunLengthRowsAreReadAndDamagedRunsSaid)
{
    // Entry i is the grey i x 16, so a pixel's level tells which index was decoded.
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(i * 0x101010);
    struct Case {
        const char* what;
        uint32_t bits;
        std::vector<uint8_t> data;
        // Grey levels (index x 16) of the top row, then the bottom row; -1 left out.
        std::vector<int> top, bottom;
        const char* said;
    };
    // Data comes in pairs of count and value. After a count of 0 comes a code: 0 ends the row, 1
    // ends the picture, 2 moves by the next two bytes, and a larger number announces that many
    // literal pixels. In the first case 2 1 2 2 fills the bottom row with 1 1 2 2, 0 0 ends it,
    // and 0 4 brings 3 4 5 6 for the top. At 4 bits a byte holds two pixels, so 4 0x12 gives 1 2 1
    // 2.
    const Case cases[] = {
        { "8-bit runs and literal pixels", 8, { 2, 1, 2, 2, 0, 0, 0, 4, 3, 4, 5, 6, 0, 1 }, { 3, 4, 5, 6 },
            { 1, 1, 2, 2 }, "" },
        { "4-bit runs and literal pixels", 4, { 4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1 }, { 3, 4, 5, 6 },
            { 1, 2, 1, 2 }, "" },
        // A move of two pixels right and one row up; what no run reaches is colour 0.
        { "a move", 8, { 0, 2, 2, 1, 2, 7, 0, 1 }, { 0, 0, 7, 7 }, { 0, 0, 0, 0 }, "" },
        { "a run past its row", 8, { 4, 1, 0, 0, 9, 2, 0, 1 }, { -1, -1, -1, -1 }, { 1, 1, 1, 1 },
            "the BMP picture's data is damaged" },
        { "cut in literal pixels", 8, { 4, 1, 0, 0, 0, 4, 3, 4 }, { 3, 4, -1, -1 }, { 1, 1, 1, 1 },
            "the BMP file ends before its picture does" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpLayout layout;
        layout.width = 4;
        layout.bits = c.bits;
        layout.compression = c.bits == 8 ? 1 : 2;
        layout.paletteEntries = 16;
        // Without this count an 8-bit file would claim 256 colours, and the data offset after only
        // 16 entries would fall inside the map.
        layout.coloursUsed = 16;
        std::vector<uint8_t> bytes = MakeBmp(layout, { c.data }, palette);
        // MakeBmp took the data for a single row and padded it; the same number of bytes comes off
        // again, 2 for the 14 of the first case, so that the file ends with its last code.
        bytes.resize(bytes.size() - (4 - c.data.size() % 4) % 4);
        SourceReadResult result = Read(bytes);
        ASSERT_TRUE(result.read) << result.messages;
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y) {
                const int want = (y == 0 ? c.top : c.bottom)[size_t(x)];
                const Rgba got = result.At(x, y);
                // Alpha 0 marks a pixel left out; one that a move skipped is opaque black instead,
                // so the two cannot be confused.
                if (want < 0)
                    EXPECT_EQ(got.a, 0) << x << "," << y;
                else
                    EXPECT_EQ(got, (Rgba { want * 16, want * 16, want * 16, 255 })) << x << "," << y;
            }
        // Empty for a whole picture. Damage and a cut file both still count as read, and only this
        // message tells them apart.
        EXPECT_EQ(ImageReadInPart(), c.said);
    }
}

} // namespace
