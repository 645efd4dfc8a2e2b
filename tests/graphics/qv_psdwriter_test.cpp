/*
 * Checks the PackBits row packer and the layered PSD files that QV_PSDWriter produces. Unpack and
 * ParsePsd form an independent reader: it walks the written bytes from start to end, compares each
 * stored length with the data found, and collects layers and merged planes for the tests to
 * compare with the source rasters. A writer is driven in a fixed order: Open, WriteHeader, the
 * AddLayer calls, WriteLayerImage in the same layer order, then Finish, which gives the file its
 * final name. Some tests also let ImageMagick read the result.
 */
#include "qv_psdwriter.h"

#include <algorithm>
#include <cstring>

#include "image_test_support.h"

namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& row)
{
    // The packer writes without being told the room it has, so the buffer must have the full bound
    // first. It is then cut to the size returned.
    std::vector<uint8_t> out(PackBitsBound(int32_t(row.size())));
    out.resize(PackBitsRow(row.data(), int32_t(row.size()), out.data()));
    return out;
}

// Decodes PackBits; false when the data does not give exactly n bytes.
bool Unpack(const uint8_t* data, size_t size, size_t n, std::vector<uint8_t>& out)
{
    out.clear();
    size_t at = 0;
    while (at < size) {
        // The header byte is signed. A count from 0 to 127 announces count + 1 literal bytes, and
        // -1 to -127 announces 1 - count copies of the next byte. For example 0xF7 is -9 and gives
        // 10 copies. -128 is skipped.
        const int8_t count = int8_t(data[at++]);
        if (count >= 0) {
            // Checked before copying, so a truncated literal fails instead of reading past the
            // data.
            if (at + size_t(count) + 1 > size)
                return false;
            out.insert(out.end(), data + at, data + at + count + 1);
            at += size_t(count) + 1;
        } else if (count != -128) {
            if (at >= size)
                return false;
            out.insert(out.end(), size_t(1 - count), data[at++]);
        }
    }
    return out.size() == n;
}

TEST(PackBitsRowTest, RunsAndLiterals)
{
    EXPECT_EQ(Pack(std::vector<uint8_t>(10, 0xFF)), (std::vector<uint8_t> { 0xF7, 0xFF }));
    // A run holds at most 128 bytes, so 200 splits into 128 (0x81 is -127) and 72 (0xB9 is -71).
    EXPECT_EQ(Pack(std::vector<uint8_t>(200, 0xFF)), (std::vector<uint8_t> { 0x81, 0xFF, 0xB9, 0xFF }));
    EXPECT_EQ(Pack({ 1, 2, 3 }), (std::vector<uint8_t> { 0x02, 1, 2, 3 }));
    // Two literals, then 0xFD, which is -3 and so means four copies, then a single literal with
    // header 0.
    EXPECT_EQ(Pack({ 1, 2, 5, 5, 5, 5, 9 }), (std::vector<uint8_t> { 0x01, 1, 2, 0xFD, 5, 0x00, 9 }));
    EXPECT_EQ(Pack({}), (std::vector<uint8_t> {}));

    // Whatever the row, the packed form decodes back to it and stays within the bound.
    uint32_t seed = 12345;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> row(size_t(seed % 400));
        for (auto& b : row) {
            // Unsigned arithmetic wraps, so the sequence is the same in each run and a failing
            // trial can be repeated.
            seed = seed * 1103515245 + 12345;
            // Every third trial uses only two values and so gives longer runs, while the others
            // use seven and give more literals. The high bits are used because the low bits of
            // such a generator repeat quickly.
            b = uint8_t((seed >> 16) % (trial % 3 == 0 ? 2 : 7));
        }
        const std::vector<uint8_t> packed = Pack(row);
        std::vector<uint8_t> back;
        EXPECT_TRUE(Unpack(packed.data(), packed.size(), row.size(), back));
        EXPECT_EQ(back, row);
        EXPECT_LE(packed.size(), PackBitsBound(int32_t(row.size())));
    }
}

// What a reader finds in one of our files.
struct PsdLayer {
    int32_t top, left, bottom, right;
    std::string blendKey;
    int opacity;
    std::string name;
    // Counts the length byte, the characters and the padding.
    size_t nameFieldSize;
    // Decoded channels -1, 0, 1, 2.
    std::vector<uint8_t> channels[4];
};

struct PsdFile {
    int32_t width = 0, height = 0;
    std::vector<PsdLayer> layers;
    // Red, green and blue. The merged image has no alpha plane.
    std::vector<uint8_t> merged[3];
};

// Reads the file the way a document reader does, checking every length on the way.
::testing::AssertionResult ParsePsd(const std::vector<uint8_t>& b, PsdFile& psd)
{
    // The fixed part takes 44 bytes: a 26-byte header, two empty sections of 4 bytes each, two
    // section lengths of 4 bytes and the 2-byte layer count.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "8BPS")
        return ::testing::AssertionFailure() << "no signature";
    // Version 1, three channels, 8 bits per channel and RGB mode, followed by zero lengths for the
    // colour mode data and the image resources. The offsets used below hold only because both of
    // those are empty.
    if (Big16(b, 4) != 1 || Big16(b, 12) != 3 || Big16(b, 22) != 8 || Big16(b, 24) != 3 || Big32(b, 26) != 0
        || Big32(b, 30) != 0)
        return ::testing::AssertionFailure() << "bad header fields";
    psd.height = int32_t(Big32(b, 14));
    psd.width = int32_t(Big32(b, 18));
    // A stored length counts from the end of its own field, so the field at 34 is measured from 38
    // and the one at 38 from 42.
    const size_t layerAndMaskEnd = 38 + Big32(b, 34);
    const size_t layerInfoEnd = 42 + Big32(b, 38);
    const int count = int16_t(Big16(b, 42));
    size_t at = 44;
    std::vector<std::array<uint32_t, 4>> lengths;
    for (int i = 0; i < count; ++i) {
        PsdLayer layer;
        layer.top = int32_t(Big32(b, at));
        layer.left = int32_t(Big32(b, at + 4));
        layer.bottom = int32_t(Big32(b, at + 8));
        layer.right = int32_t(Big32(b, at + 12));
        at += 16;
        if (Big16(b, at) != 4)
            return ::testing::AssertionFailure() << "layer " << i << " channel count";
        at += 2;
        std::array<uint32_t, 4> length {};
        const int ids[4] = { -1, 0, 1, 2 };
        for (int c = 0; c < 4; ++c) {
            if (int16_t(Big16(b, at)) != ids[c])
                return ::testing::AssertionFailure() << "layer " << i << " channel id";
            // Each channel entry is a 2-byte id and a 4-byte length. The lengths are kept because
            // the pixel data they describe comes only after the records of all the layers.
            length[size_t(c)] = Big32(b, at + 2);
            at += 6;
        }
        lengths.push_back(length);
        if (std::string(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 4)) != "8BIM")
            return ::testing::AssertionFailure() << "layer " << i << " 8BIM";
        layer.blendKey.assign(b.begin() + ptrdiff_t(at + 4), b.begin() + ptrdiff_t(at + 8));
        layer.opacity = b.at(at + 8);
        // Skips the signature, the blend key, the opacity byte and three further bytes that are
        // not checked.
        at += 12;
        const size_t extra = Big32(b, at);
        const size_t extraEnd = at + 4 + extra;
        // The extra data starts with the lengths of the layer mask and the blending ranges. Both
        // must be zero, which puts the name at a fixed place, 12 bytes on.
        if (Big32(b, at + 4) != 0 || Big32(b, at + 8) != 0)
            return ::testing::AssertionFailure() << "layer " << i << " mask or ranges";
        // The name is a Pascal string: one length byte, then the characters without a terminator.
        const size_t n = b.at(at + 12);
        layer.name.assign(b.begin() + ptrdiff_t(at + 13), b.begin() + ptrdiff_t(at + 13 + n));
        layer.nameFieldSize = extraEnd - (at + 12);
        // Length byte and characters are padded to a multiple of 4 with at most 3 bytes, so just
        // one size is accepted. A name of 13 characters takes 14 bytes and must fill 16.
        if (layer.nameFieldSize % 4 != 0 || layer.nameFieldSize < 1 + n || layer.nameFieldSize > 1 + n + 3)
            return ::testing::AssertionFailure() << "layer " << i << " name padding " << layer.nameFieldSize;
        at = extraEnd;
        psd.layers.push_back(layer);
    }
    // Pixel data follows in the order of the records, channel by channel, so a single running
    // position is enough.
    for (int i = 0; i < count; ++i) {
        PsdLayer& layer = psd.layers[size_t(i)];
        const size_t w = size_t(layer.right - layer.left), h = size_t(layer.bottom - layer.top);
        for (int c = 0; c < 4; ++c) {
            const size_t start = at;
            if (Big16(b, at) != 1)
                return ::testing::AssertionFailure() << "layer " << i << " compression";
            // A channel is a 2-byte compression code, one 2-byte packed size per row, then the
            // rows themselves.
            size_t data = at + 2 + 2 * h;
            for (size_t row = 0; row < h; ++row) {
                const size_t rowSize = Big16(b, at + 2 + 2 * row);
                std::vector<uint8_t> bytes;
                if (data + rowSize > b.size() || !Unpack(b.data() + data, rowSize, w, bytes))
                    return ::testing::AssertionFailure()
                        << "layer " << i << " channel " << c << " row " << row;
                layer.channels[c].insert(layer.channels[c].end(), bytes.begin(), bytes.end());
                data += rowSize;
            }
            at = data;
            // The length in the record includes the compression code and the table of row sizes,
            // not just the packed rows.
            if (at - start != lengths[size_t(i)][size_t(c)])
                return ::testing::AssertionFailure() << "layer " << i << " channel " << c << " length";
        }
    }
    if (at != layerInfoEnd)
        return ::testing::AssertionFailure()
            << "layer info length " << layerInfoEnd << " but data ends at " << at;
    // A zero length for the global mask closes the section, 4 bytes after the layer data.
    if (Big32(b, at) != 0 || at + 4 != layerAndMaskEnd)
        return ::testing::AssertionFailure() << "layer and mask length";
    at += 4;
    if (Big16(b, at) != 1)
        return ::testing::AssertionFailure() << "merged compression";
    // Unlike the layers, the merged image has one compression code and one size table for its
    // three planes, 3 x height entries of 2 bytes, ahead of all the rows.
    size_t data = at + 2 + 6 * size_t(psd.height);
    for (int c = 0; c < 3; ++c)
        for (int32_t row = 0; row < psd.height; ++row) {
            // Table entries run plane by plane: in an image 3 rows high, row 1 of the second plane
            // is entry 1 x 3 + 1 = 4.
            const size_t rowSize = Big16(b, at + 2 + 2 * (size_t(c) * size_t(psd.height) + size_t(row)));
            std::vector<uint8_t> bytes;
            if (!Unpack(b.data() + data, rowSize, size_t(psd.width), bytes))
                return ::testing::AssertionFailure() << "merged row";
            psd.merged[c].insert(psd.merged[c].end(), bytes.begin(), bytes.end());
            data += rowSize;
        }
    if (data != b.size())
        return ::testing::AssertionFailure() << "file continues after the merged image";
    return ::testing::AssertionSuccess();
}

// The channel bytes a layer should hold for a raster: alpha, red, green, blue.
std::vector<uint8_t> ChannelOf(OwnedRaster& raster, int byteIndex)
{
    std::vector<uint8_t> out;
    // Goes row by row from the top, the order in which ParsePsd appends the decoded rows, so the
    // two vectors can be compared directly.
    for (int32_t y = 0; y < raster.buffer.height; ++y)
        for (int32_t x = 0; x < raster.buffer.width; ++x)
            out.push_back(raster.At(x, y)[byteIndex]);
    return out;
}

class PsdWriterTest : public testing::Test {
protected:
    // Must stay declared before fPath, whose initialiser uses it. Members are initialised in the
    // order of declaration.
    ScratchFolder fFolder;
    std::string fPath = fFolder / "out.psd";
};

TEST_F(PsdWriterTest, LayersKeepTheirNamesKeysOpacityAndPixels)
{
    OwnedRaster first = PatternRaster(7, 3, true);
    OwnedRaster second = PatternRaster(7, 3, false);
    // A single colour gives rows that are pure runs, next to the patterned first layer.
    second.Fill32(Pixel32(128, 255, 0, 0));
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(7, 3);
    writer.AddLayer("Bkg", "norm", 255);
    writer.AddLayer("Overlay layer", "mul ", 77);
    writer.WriteLayerImage(first.buffer);
    writer.WriteLayerImage(second.buffer);
    writer.WriteLayerImage(second.buffer); // one more than added: nothing is written
    EXPECT_TRUE(fFolder.Names().size() == 1 && fFolder.Names()[0] != "out.psd"); // only the temporary file
    ASSERT_EQ(writer.Finish(), 0);

    PsdFile psd;
    ASSERT_TRUE(ParsePsd(ReadBytes(fPath), psd));
    EXPECT_EQ(psd.width, 7);
    EXPECT_EQ(psd.height, 3);
    ASSERT_EQ(psd.layers.size(), 2u);
    EXPECT_EQ(psd.layers[0].name, "Bkg");
    EXPECT_EQ(psd.layers[0].nameFieldSize, 4u); // 1 + 3 needs no padding
    EXPECT_EQ(psd.layers[0].blendKey, "norm");
    EXPECT_EQ(psd.layers[0].opacity, 255);
    EXPECT_EQ(psd.layers[1].name, "Overlay layer");
    // 1 + 13 bytes, padded to 16.
    EXPECT_EQ(psd.layers[1].nameFieldSize, 16u);
    EXPECT_EQ(psd.layers[1].blendKey, "mul ");
    EXPECT_EQ(psd.layers[1].opacity, 77);
    EXPECT_EQ(psd.layers[1].bottom, 3);
    EXPECT_EQ(psd.layers[1].right, 7);
    // Pixel bytes lie in the order blue, green, red, alpha, while the file has alpha first and
    // then red, green, blue.
    const int bytes[4] = { 3, 2, 1, 0 };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(psd.layers[0].channels[c], ChannelOf(first, bytes[c])) << c;
        EXPECT_EQ(psd.layers[1].channels[c], ChannelOf(second, bytes[c])) << c;
    }
    // Finish was given no composite, so the merged image is plain white: 7 x 3 = 21 bytes per
    // plane.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(psd.merged[c], std::vector<uint8_t>(21, 0xFF));
}

TEST_F(PsdWriterTest, TheMergedImageIsTheGivenCompositeOverWhite)
{
    // 3 x 2, the left column opaque (10, 20, 30), the middle one half transparent (200, 100, 0),
    // the right one transparent; the composite is a column narrower than the document.
    OwnedRaster composite(3, 2, 32);
    for (int32_t y = 0; y < 2; ++y) {
        uint8_t* row = composite.buffer.pixels + ptrdiff_t(y) * composite.buffer.rowBytes;
        // Blue, green, red, alpha for each of the three pixels. The transparent one carries colour
        // 9, which must not show in the result.
        const uint8_t pixels[12] = { 30, 20, 10, 255, 0, 100, 200, 128, 9, 9, 9, 0 };
        std::memcpy(row, pixels, sizeof pixels);
    }
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(4, 2);
    writer.AddLayer("Only", "norm", 255);
    writer.WriteLayerImage(composite.buffer);
    ASSERT_EQ(writer.Finish(&composite.buffer), 0);

    PsdFile psd;
    ASSERT_TRUE(ParsePsd(ReadBytes(fPath), psd));
    // c x a / 255 + 255 x (255 - a) / 255, rounded.
    const std::vector<uint8_t> red { 10, 227, 255, 255, 10, 227, 255, 255 };
    // The half transparent pixel has alpha 128: green is 100 x 128 / 255 + 255 x 127 / 255 = 50.2
    // + 127, so 177, and red likewise 100.4 + 127, so 227. The fourth value in each row is the
    // column that the composite does not cover, which stays white.
    const std::vector<uint8_t> green { 20, 177, 255, 255, 20, 177, 255, 255 };
    const std::vector<uint8_t> blue { 30, 127, 255, 255, 30, 127, 255, 255 };
    EXPECT_EQ(psd.merged[0], red);
    EXPECT_EQ(psd.merged[1], green);
    EXPECT_EQ(psd.merged[2], blue);
}

TEST_F(PsdWriterTest, ADocumentWithoutLayersGetsOneTransparentEmptyLayer)
{
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(4, 2);
    // No layer was added, so Finish supplies one itself, with zero in its alpha and colour
    // channels.
    ASSERT_EQ(writer.Finish(), 0);
    PsdFile psd;
    ASSERT_TRUE(ParsePsd(ReadBytes(fPath), psd));
    ASSERT_EQ(psd.layers.size(), 1u);
    EXPECT_EQ(psd.layers[0].name, "Empty Layer");
    EXPECT_EQ(psd.layers[0].blendKey, "norm");
    EXPECT_EQ(psd.layers[0].opacity, 255);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(psd.layers[0].channels[c], std::vector<uint8_t>(8, 0));
}

TEST_F(PsdWriterTest, NamesArePaddedAndCutAt255Bytes)
{
    const std::string longName(300, 'n');
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(2, 2);
    writer.AddLayer("", "scrn", 10);
    writer.AddLayer("ab", "over", 20);
    writer.AddLayer(longName.c_str(), "diff", 30);
    ASSERT_EQ(writer.Finish(), 0); // layers without data get transparent data
    PsdFile psd;
    ASSERT_TRUE(ParsePsd(ReadBytes(fPath), psd));
    ASSERT_EQ(psd.layers.size(), 3u);
    EXPECT_EQ(psd.layers[0].name, "");
    EXPECT_EQ(psd.layers[0].nameFieldSize, 4u);
    EXPECT_EQ(psd.layers[1].nameFieldSize, 4u);
    // The length byte cannot hold more than 255, so the name of 300 is cut. With the length byte
    // it fills 256 bytes, a multiple of 4, and needs no padding.
    EXPECT_EQ(psd.layers[2].name, longName.substr(0, 255));
    EXPECT_EQ(psd.layers[2].nameFieldSize, 256u);
}

TEST_F(PsdWriterTest, MoreThan256LayersAllArrive)
{
    OwnedRaster raster = PatternRaster(3, 2, true);
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(3, 2);
    for (int i = 0; i < 300; ++i)
        writer.AddLayer((std::string("L") + std::to_string(i)).c_str(), "norm", i % 256);
    for (int i = 0; i < 300; ++i) {
        // Marks the red byte of the first pixel with the low 8 bits of the layer number, so layer
        // 299 carries 43. Layers 256 apart share a mark, but their names still differ.
        raster.At(0, 0)[2] = uint8_t(i);
        writer.WriteLayerImage(raster.buffer);
    }
    ASSERT_EQ(writer.Finish(), 0);
    PsdFile psd;
    ASSERT_TRUE(ParsePsd(ReadBytes(fPath), psd));
    ASSERT_EQ(psd.layers.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(psd.layers[size_t(i)].name, std::string("L") + std::to_string(i));
        EXPECT_EQ(psd.layers[size_t(i)].channels[1][0], uint8_t(i)) << i;
    }
    // This cross-check runs only where the tool is found. The parser checks above do not depend on
    // it.
    const std::string identify = ImageMagickTool("identify");
    if (!identify.empty()) {
        CommandResult listed = RunCommand(identify + " -format '%[label]\\n' '" + fPath + "'");
        ASSERT_EQ(listed.status, 0) << listed.output;
        // One label line per layer (the merged image has none).
        std::vector<std::string> labels;
        size_t start = 0;
        for (size_t end; (end = listed.output.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = listed.output.substr(start, end - start);
            // Keeps only lines that begin with L and a digit, so blank lines and messages mixed
            // into the output do not upset the count.
            if (line.size() > 1 && line[0] == 'L' && isdigit(static_cast<unsigned char>(line[1])))
                labels.push_back(line);
        }
        ASSERT_EQ(labels.size(), 300u) << listed.output;
        EXPECT_EQ(labels.front(), "L0");
        EXPECT_EQ(labels.back(), "L299");
    }
}

TEST_F(PsdWriterTest, RastersOfAnotherSizeAreCroppedOrPadded)
{
    OwnedRaster large = PatternRaster(6, 5, true);
    OwnedRaster small = PatternRaster(2, 1, true);
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(4, 3);
    writer.AddLayer("large", "norm", 255);
    writer.AddLayer("small", "norm", 255);
    // Images are aligned at the top left corner: the large one loses its right columns and lower
    // rows, and the small one is surrounded by transparent zero pixels.
    writer.WriteLayerImage(large.buffer);
    writer.WriteLayerImage(small.buffer);
    ASSERT_EQ(writer.Finish(), 0);
    PsdFile psd;
    ASSERT_TRUE(ParsePsd(ReadBytes(fPath), psd));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const size_t i = size_t(y * 4 + x);
            EXPECT_EQ(psd.layers[0].channels[1][i], large.At(x, y)[2]);
            // The small raster covers only columns 0 and 1 of row 0.
            const bool inside = x < 2 && y < 1;
            EXPECT_EQ(psd.layers[1].channels[0][i], inside ? small.At(x, y)[3] : 0);
            EXPECT_EQ(psd.layers[1].channels[1][i], inside ? small.At(x, y)[2] : 0);
        }
}

TEST_F(PsdWriterTest, FailuresAreReported)
{
    QV_PSDWriter writer;
    EXPECT_EQ(writer.Finish(), -5); // nothing open
    EXPECT_EQ(writer.Open((fFolder / "missing/out.psd").c_str()), -5);
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(0, 10);
    // A document of zero width is reported here, at Finish, and the temporary file is gone as
    // well.
    EXPECT_EQ(writer.Finish(), -7);
    EXPECT_TRUE(fFolder.Names().empty());

    // An unfinished file never appears under its name.
    {
        QV_PSDWriter abandoned;
        ASSERT_EQ(abandoned.Open(fPath.c_str()), 0);
        abandoned.WriteHeader(2, 2);
        // The writer goes out of scope without Finish, and its destructor has to remove the
        // temporary file.
        abandoned.AddLayer("x", "norm", 255);
    }
    EXPECT_TRUE(fFolder.Names().empty());
}

TEST_F(PsdWriterTest, ImageMagickSeesTheLayers)
{
    REQUIRE_IMAGEMAGICK(identify, "identify");
    REQUIRE_IMAGEMAGICK(convert, "convert");
    OwnedRaster raster = PatternRaster(9, 6, true);
    QV_PSDWriter writer;
    ASSERT_EQ(writer.Open(fPath.c_str()), 0);
    writer.WriteHeader(9, 6);
    writer.AddLayer("Background art", "norm", 255);
    writer.AddLayer("Shadows", "mul ", 128);
    writer.WriteLayerImage(raster.buffer);
    writer.WriteLayerImage(raster.buffer);
    ASSERT_EQ(writer.Finish(), 0);
    CommandResult result = RunCommand(identify + " -verbose '" + fPath + "'");
    ASSERT_EQ(result.status, 0) << result.output;
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(result.output.find("rror"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("label: Background art"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("label: Shadows"), std::string::npos) << result.output;
    // Shows that the key "mul ", with its trailing space, is recognised as a blend mode by another
    // reader.
    EXPECT_NE(result.output.find("Compose: Multiply"), std::string::npos) << result.output;
    // ImageMagick scales the opacity byte to 16 bits (x 257).
    EXPECT_NE(result.output.find("psd:layer.opacity: 65535"), std::string::npos) << result.output;
    // 128 x 257 = 32896, the opacity of the second layer.
    EXPECT_NE(result.output.find("psd:layer.opacity: 32896"), std::string::npos) << result.output;
    // The first layer's colours as ImageMagick decodes them ([0] is the merged image).
    ExpectSameAsImageMagick(convert, fPath + "[1]", raster.buffer);
}

} // namespace
