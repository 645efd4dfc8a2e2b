// Pictures of every variant the readers take, cut in their headers and in their data: a header
// cut is refused, a data cut draws the rows or passes held and says so, judged by ImageMagick
// against the same rows of the whole file. (A cut BMP is refused whole, in the same words.)

#include <functional>

#include "image_file.h"
#include "image_format_registry.h"
#include "image_test_support.h"

namespace {

class CutPictureVariantsTest : public testing::Test {
protected:
    void SetUp() override { ImageFormatRegistry::Init(); }
    void TearDown() override { ImageFormatRegistry::Free(); }
    ScratchFolder fFolder;
};

struct Variant {
    const char* file;
    const char* options;
    const char* kind;
    // Largest RMSE (0..1) of the rows drawn against the whole file's: rounding to 8 bits for
    // lossless rows, more where interlaced passes stand in for rows not yet given.
    double tolerance;
};

TEST_F(CutPictureVariantsTest, HeaderCutsAreRefusedAndDataCutsDrawWhatTheyHold)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    REQUIRE_IMAGEMAGICK(compare, "compare");
    const Variant variants[] = {
        { "rgb.png", "", "PNG", 0 },
        { "deep.png", "-depth 16", "PNG", 0 },
        { "palette.png", "-colors 64 PNG8:", "PNG", 0 },
        { "interlaced.png", "-interlace PNG", "PNG", 0.3 },
        { "plain.gif", "", "GIF", 0 },
        { "interlaced.gif", "-interlace GIF", "GIF", 0.3 },
        { "baseline.jpg", "-quality 90", "JPEG", 0.02 },
        { "grey.jpg", "-colorspace Gray", "JPEG", 0.02 },
        { "progressive.jpg", "-interlace JPEG", "JPEG", 0.3 },
        { "raw.tga", "", "Targa", 0 },
        { "rle.tga", "-compress RLE", "Targa", 0 },
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        const std::string whole = fFolder / v.file;
        ASSERT_EQ(RunCommand(convert + " -size 64x48 gradient:red-blue -fill lime -draw 'rectangle 4,4 30,20' -seed 7 +noise "
                      "Uniform " + v.options + (std::string(v.options).ends_with(':') ? "" : " ") + "'" + whole + "'").status,
            0);
        const std::vector<uint8_t> bytes = ReadBytes(whole);
        const std::string endsEarly = std::string("the ") + v.kind + " file ends before its picture does";
        for (const int percent : { 0, 50, 85 }) {
            SCOPED_TRACE(percent);
            const size_t keep = percent == 0 ? 10 : bytes.size() * size_t(percent) / 100;
            const std::string cut = fFolder / ("cut-" + std::string(v.file));
            WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(keep)));
            QV_BaseImage loaded;
            QV_String failure, inPart;
            testing::internal::CaptureStderr();
            const int32_t status = LoadImageFile(cut.c_str(), loaded, 0, &failure, &inPart);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            if (percent == 0) {
                EXPECT_NE(status, 0);
                EXPECT_EQ(std::string(failure.CString()), endsEarly);
                continue;
            }
            ASSERT_EQ(status, 0) << failure.CString();
            EXPECT_EQ(std::string(inPart.CString()), endsEarly);
            // The rows drawn whole, which a cut leaves at the top or (bottom-up files) the bottom.
            int32_t first = -1, last = -1;
            for (int32_t y = 0; y < loaded.Height(); ++y)
                if (PixelAt(loaded.buffer, 0, y).a == 255 && PixelAt(loaded.buffer, loaded.Width() - 1, y).a == 255) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            // A JPEG of one scan is drawn down to the rows given before the band the file ended
            // in; the decoder's look-ahead may hold back the one before it too.
            if (first < 0 && std::string(v.kind) == "JPEG")
                continue;
            ASSERT_GE(first, 0) << "no row drawn";
            const std::string ours = fFolder / "ours.png";
            ASSERT_EQ(SaveImageFile(loaded, ours.c_str(), PngWriterIndex), 0);
            const std::string crop = " -auto-orient -alpha off -crop 64x" + std::to_string(last - first + 1) + "+0+"
                + std::to_string(first) + " +repage ";
            ASSERT_EQ(RunCommand(convert + " '" + whole + "'" + crop + "'" + (fFolder / "a.png") + "'").status, 0);
            ASSERT_EQ(RunCommand(convert + " '" + ours + "'" + crop + "'" + (fFolder / "b.png") + "'").status, 0);
            CommandResult rmse = RunCommand(
                compare + " -metric RMSE '" + (fFolder / "a.png") + "' '" + (fFolder / "b.png") + "' null:");
            const size_t open = rmse.output.find('(');
            ASSERT_NE(open, std::string::npos) << rmse.output;
            EXPECT_LE(std::stod(rmse.output.substr(open + 1)), v.tolerance + 0.005)
                << "rows " << first << ".." << last << ": " << rmse.output;
        }
    }
}

// A JPEG that lost only its end marker (one byte or both) holds its whole picture: it is drawn
// whole, every row the decoder gave, and nothing is said. A whole JPEG whose scan data is garbled
// (here into what reads as a marker whose length runs past the file's end) is damaged, not cut.
TEST_F(CutPictureVariantsTest, JpegsMissingOnlyTheirEndMarkerAreWholeAndGarbledOnesDamaged)
{
    REQUIRE_IMAGEMAGICK(convert, "convert");
    REQUIRE_IMAGEMAGICK(compare, "compare");
    const Variant variants[] = {
        { "baseline.jpg", "-quality 90", "JPEG", 0 },
        { "subsampled.jpg", "-quality 80 -sampling-factor 2x2", "JPEG", 0 },
        { "grey.jpg", "-colorspace Gray", "JPEG", 0 },
        { "progressive.jpg", "-interlace JPEG", "JPEG", 0 },
    };
    const auto rmse = [&](const std::string& a, const std::string& b) {
        CommandResult result = RunCommand(compare + " -metric RMSE '" + a + "' '" + b + "' null: 2>&1");
        const size_t open = result.output.find('(');
        return open == std::string::npos ? -1.0 : std::stod(result.output.substr(open + 1));
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        const std::string whole = fFolder / v.file;
        ASSERT_EQ(RunCommand(convert + " -size 64x48 gradient:red-blue -fill lime -draw 'rectangle 4,4 30,20' -seed 7 +noise "
                      "Uniform " + v.options + " '" + whole + "'").status,
            0);
        QV_BaseImage reference;
        ASSERT_EQ(LoadImageFile(whole.c_str(), reference, 0), 0);
        const std::string referencePng = fFolder / "reference.png";
        ASSERT_EQ(SaveImageFile(reference, referencePng.c_str(), PngWriterIndex), 0);
        const std::vector<uint8_t> bytes = ReadBytes(whole);
        for (const size_t lost : { 1, 2 }) {
            SCOPED_TRACE(lost);
            const std::string cut = fFolder / ("cut-" + std::string(v.file));
            WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - ptrdiff_t(lost)));
            QV_BaseImage loaded;
            QV_String failure, inPart;
            testing::internal::CaptureStderr();
            ASSERT_EQ(LoadImageFile(cut.c_str(), loaded, 0, &failure, &inPart), 0) << failure.CString();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_STREQ(inPart.CString(), "");
            const std::string ours = fFolder / "ours.png";
            ASSERT_EQ(SaveImageFile(loaded, ours.c_str(), PngWriterIndex), 0);
            EXPECT_EQ(rmse(referencePng, ours), 0.0);
        }
        if (std::string(v.file) != "baseline.jpg")
            continue;
        // Three quarters into the file, in the scan data: bytes of no pattern, and bytes that
        // read as a table marker of 65,535 bytes, running past the file's end. Bytes of no pattern
        // can decode as valid codes and fall back into step with the blocks, which no decoder can
        // tell from a picture; the seeded noise keeps this picture one where they do not.
        uint32_t state = 12345;
        const std::function<uint8_t(size_t)> garbles[] = {
            [&](size_t) { return uint8_t((state = state * 1103515245u + 12345u) >> 24); },
            [](size_t i) { return uint8_t(i % 4 == 1 ? 0xC4 : 0xFF); },
        };
        for (const auto& garble : garbles) {
            std::vector<uint8_t> garbled = bytes;
            for (size_t i = 0; i < 64; i++)
                garbled[garbled.size() * 3 / 4 + i] = garble(i);
            const std::string damaged = fFolder / "garbled.jpg";
            WriteBytes(damaged, garbled);
            QV_BaseImage loaded;
            QV_String failure, inPart;
            testing::internal::CaptureStderr();
            ASSERT_EQ(LoadImageFile(damaged.c_str(), loaded, 0, &failure, &inPart), 0) << failure.CString();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_STREQ(inPart.CString(), "the JPEG picture's data is damaged");
            EXPECT_EQ(PixelAt(loaded.buffer, 0, 0).a, 255) << "the rows before the damage are not drawn";
        }
    }
}

} // namespace
