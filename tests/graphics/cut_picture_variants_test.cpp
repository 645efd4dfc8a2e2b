// Pictures of every variant the readers take, cut in their headers and in their data: a header
// cut is refused, a data cut draws the rows or passes held and says so, judged by ImageMagick
// against the same rows of the whole file. (A cut BMP is refused whole, in the same words.)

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
        ASSERT_EQ(RunCommand(convert + " -size 64x48 gradient:red-blue -fill lime -draw 'rectangle 4,4 30,20' +noise "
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

} // namespace
