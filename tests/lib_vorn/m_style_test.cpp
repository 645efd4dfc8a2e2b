/*
 * Checks how a style is set up, written, read back and tied to its effects and brushes. The record
 * tests go through text: StyleText writes a style to a memory stream, ReadStyle parses a string
 * under a chosen file version, and hand-written strings supply the failing cases. Effects come
 * from a factory installed for the whole program, so FakeFactory sets it and takes it back within
 * a test. The brush tests share one loaded brush list, which LoadBrushes fills from a scratch
 * folder and the fixture empties after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "blend_tables.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "m_brush.h"
#include "m_shape.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "media_report.h"
#include "vorn_test_support.h"

namespace {

// An effect that remembers the type id it was made with and stores one number.
class FakeEffect : public M_ShapeStyle {
public:
    explicit FakeEffect(int32_t typeId)
        : fTypeId(typeId)
    {
    }
    // The record stores the index and the factory receives the id, so this turns one back into the
    // other. Index 4 arrives as 10207 and is written as 4 again.
    int32_t StyleType() override { return fTypeId - kFirstShapeStyleId; }
    // The result of ReadFloat is passed on, so a value that is no number fails the whole style
    // record.
    bool ReadRecord(QV_IoStream* stream) override { return stream->ReadFloat(fValue); }
    void WriteRecord(QV_IoStream* stream) override { stream->WriteFloat(fValue); }
    // Indexes 9 and 10 count as position dependent among the eleven fake kinds; 0 to 8 do not.
    bool IsPositionDependent() override { return fTypeId >= kFirstShapeStyleId + 9; }

    int32_t fTypeId;
    float fValue = 0;
};

M_ShapeStyle* MakeFake(int32_t typeId)
{
    return new FakeEffect(typeId);
}

// As many fake kinds as the program has effect kinds, so index 11 is one too many.
constexpr int32_t kFakeKindCount = 11;

// Installs the fake effects while it lives.
struct FakeFactory {
    FakeFactory() { SetShapeStyleFactory(MakeFake, kFakeKindCount); }
    // Without this the fake kinds would outlive their test, and a test that expects effects to be
    // unreadable would depend on the order the tests run in.
    ~FakeFactory() { SetShapeStyleFactory(nullptr, 0); }
};

std::string StyleText(M_Style& style)
{
    QV_MemStream stream;
    stream.Open(0);
    style.WriteRecord(&stream);
    return StreamText(stream);
}

// The version has to be set before ReadRecord runs, because it decides which fields the reader
// expects in the text.
bool ReadStyle(M_Style& style, const std::string& text, int32_t version = 19)
{
    QV_MemStream stream;
    FillStream(stream, text);
    stream.fVersion = version;
    return style.ReadRecord(&stream);
}

// A style record up to the flag for brush variation. A test appends the rest: the tint flag from
// version 17 on, then three effect slots, where -1 is an empty slot and an index is followed by
// that effect's values.
const char* kStyleHead = "\"S\" true [ ] false 0.02 true [ ] \"b.png\" true 1 0.5 false";

TEST(MStyle, NewStyleDefinesEverything)
{
    M_Style style(0);
    EXPECT_TRUE(style.fDefineFillCol);
    EXPECT_TRUE(style.fDefineLineWidth);
    EXPECT_TRUE(style.fDefineLineCol);
    EXPECT_FLOAT_EQ(style.fLineWidth, 0.008230452f);
    // Compared exactly as well, so the default has to be this very quotient and not a rounded
    // decimal near it.
    EXPECT_EQ(style.fLineWidth, 4.0f / 486.0f);
    EXPECT_EQ(style.fFillCol.value.r, 255);
    EXPECT_EQ(style.fFillCol.value.a, 255);
    EXPECT_EQ(style.fLineCol.value.r, 0);
    EXPECT_EQ(style.fLineCol.value.a, 255);
    EXPECT_TRUE(style.fBrushName.IsEmpty());
    EXPECT_EQ(style.fBrushMask, nullptr);
    EXPECT_FLOAT_EQ(style.fBrushAngle, 6.2831855f);
    EXPECT_FLOAT_EQ(style.fBrushSpacing, 0.25f);
    EXPECT_TRUE(style.fBrushVaries);
    EXPECT_TRUE(style.fBrushTint);
    for (M_ShapeStyle* effect : style.fEffects)
        EXPECT_EQ(effect, nullptr);

    // The constructor's argument is the frame of the first colour key, so a style made at frame 30
    // has its single key there and not at 0.
    M_Style later(30);
    EXPECT_EQ(later.fFillCol.CountKeys(), 1);
    EXPECT_EQ(later.fFillCol.GetKeyWhen(0), 30);
    EXPECT_EQ(later.fLineCol.GetCurFrame(), 30);
}

TEST(MStyle, RecordRoundTrip)
{
    M_Style style(0);
    style.fName = "Outline";
    style.fDefineLineWidth = false;
    style.fLineWidth = 0.015f;
    // A key at a later frame makes the line colour animated, so the round trip covers a list of
    // keys too.
    style.fLineCol.SetValue(12, rgb_color { 255, 0, 0, 255 });
    style.fBrushName = "chalk.png";
    style.fBrushAlign = true;
    style.fBrushTint = false;
    const std::string text = StyleText(style);
    // Sixteen characters: nine for the quoted name, a line break, a tab, four for the word true
    // and another line break.
    EXPECT_EQ(text.substr(0, 16), "\"Outline\"\n\ttrue\n");
    EXPECT_NE(text.find("\tfalse 0.015\n"), std::string::npos);
    EXPECT_NE(text.find("\t\"chalk.png\"\n\ttrue\n\t6.283185\n\t0.25\n\ttrue\n\tfalse\n\t-1\n\t-1\n\t-1\n"),
        std::string::npos)
        << text;

    M_Style copy(0);
    ASSERT_TRUE(ReadStyle(copy, text));
    // Comparing the two texts covers each field that is written, including those not checked by
    // name here.
    EXPECT_EQ(StyleText(copy), text);
    EXPECT_FALSE(copy.fBrushTint);
}

TEST(MStyle, TintLineOnlyFromVersion17)
{
    M_Style style(0);
    ASSERT_TRUE(ReadStyle(style, std::string(kStyleHead) + " -1 -1 -1", 16));
    EXPECT_TRUE(style.fBrushTint);
    EXPECT_FALSE(style.fDefineLineWidth);
    EXPECT_FLOAT_EQ(style.fBrushAngle, 1);
    // From version 17 the reader expects the tint flag where this text has its first -1, so the
    // record fails instead of shifting the slots by one.
    EXPECT_FALSE(ReadStyle(style, std::string(kStyleHead) + " -1 -1 -1", 17));
    ASSERT_TRUE(ReadStyle(style, std::string(kStyleHead) + " false -1 -1 -1", 17));
    EXPECT_FALSE(style.fBrushTint);
}

TEST(MStyle, EffectSlotsGoThroughTheFactory)
{
    M_Style style(0);
    // Without the effect kinds, a record that names an effect cannot be read.
    EXPECT_FALSE(ReadStyle(style, std::string(kStyleHead) + " true 4 0.5 -1 -1"));

    FakeFactory factory;
    // After the tint flag, slot 0 takes index 4 with value 0.5, slot 1 is empty, and slot 2 takes
    // index 9 with value 0.25.
    ASSERT_TRUE(ReadStyle(style, std::string(kStyleHead) + " true 4 0.5 -1 9 0.25"));
    ASSERT_NE(style.fEffects[0], nullptr);
    // Index 4 added to the first id, 10203, gives 10207; index 9 in slot 2 gives 10212 the same
    // way.
    EXPECT_EQ(static_cast<FakeEffect*>(style.fEffects[0])->fTypeId, 10207);
    EXPECT_FLOAT_EQ(static_cast<FakeEffect*>(style.fEffects[0])->fValue, 0.5f);
    EXPECT_EQ(style.fEffects[1], nullptr);
    EXPECT_EQ(static_cast<FakeEffect*>(style.fEffects[2])->fTypeId, 10212);

    const std::string text = StyleText(style);
    EXPECT_NE(text.find("\t4\n\t\t0.5\n\t-1\n\t9\n\t\t0.25\n"), std::string::npos) << text;

    // An index no effect kind has, or an effect whose values do not read, fails the record.
    EXPECT_FALSE(ReadStyle(style, std::string(kStyleHead) + " true 11 0.5 -1 -1"));
    // The largest 32-bit integer: adding the first id to it would overflow, so the index must be
    // refused before the sum is made.
    EXPECT_FALSE(ReadStyle(style, std::string(kStyleHead) + " true 2147483647 0.5 -1 -1"));
    EXPECT_FALSE(ReadStyle(style, std::string(kStyleHead) + " true 3 x -1 -1"));
    EXPECT_EQ(CreateShapeStyle(kNoShapeStyleId), nullptr);
}

// A shape answers for its own style and for the shared one it points to. An index 9 effect in the
// shared style counts until the pointer is cleared; index 2 in the shape's own style does not.
TEST(MStyle, PositionDependentEffectsOfAShape)
{
    FakeFactory factory;
    M_Shape shape(0);
    EXPECT_FALSE(shape.HasPositionDependentStyles());
    M_Style shared(0);
    shape.fStyle2 = &shared;
    shared.fEffects[1] = CreateShapeStyle(kFirstShapeStyleId + 9);
    EXPECT_TRUE(shape.HasPositionDependentStyles());
    shape.fStyle2 = nullptr;
    shape.fMyStyle.fEffects[0] = CreateShapeStyle(kFirstShapeStyleId + 2);
    EXPECT_FALSE(shape.HasPositionDependentStyles());
}

TEST(MStyle, SetDefaultsKeepsNameAndEmptiesSlots)
{
    FakeFactory factory;
    M_Style style(0);
    style.fName = "Kept";
    style.fLineWidth = 1;
    style.fEffects[2] = CreateShapeStyle(kFirstShapeStyleId);
    style.SetDefaults(5);
    EXPECT_STREQ(style.fName.CString(), "Kept");
    EXPECT_FLOAT_EQ(style.fLineWidth, 4.0f / 486.0f);
    EXPECT_EQ(style.fEffects[2], nullptr);
}

// A brushes folder with a tiny PNG and a file that is no image.
class BrushFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Toolkit start-up builds these before any image is composited.
        BuildBlendTables();
        ImageFormatRegistry::Init();
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(2, 1, 32), 0);
        uint8_t* p = image.buffer.pixels;
        // A black pixel and a white one, both opaque (bytes blue, green, red, alpha).
        const uint8_t pixels[8] = { 0, 0, 0, 255, 255, 255, 255, 255 };
        // Two pixels of four bytes in a single row, so the eight bytes can be copied in one run
        // without minding row padding.
        std::copy(pixels, pixels + 8, p);
        ASSERT_EQ(SaveImageFile(image, fFolder.File("Chalk.png").c_str(), PngWriterIndex), 0);
        // Half transparent red: the alpha marks the brush as coloured.
        const uint8_t faded[8] = { 0, 0, 255, 128, 0, 0, 255, 128 };
        std::copy(faded, faded + 8, p);
        ASSERT_EQ(SaveImageFile(image, fFolder.File("faded.png").c_str(), PngWriterIndex), 0);
        fFolder.Put("notes.txt", "not a brush");
        // This one has an image's name but not its content, so loading tries it and reports it,
        // while notes.txt is passed over silently.
        fFolder.Put("broken.png", "not a png either");
    }
    // The list is global; a test that expects no brushes at its start relies on this.
    void TearDown() override { FreeBrushes(); }

    ScratchFolder fFolder;
};

TEST_F(BrushFolder, MaskTakesItsAlphaFromTheDarkness)
{
    M_Brush brush;
    ASSERT_TRUE(brush.Load(fFolder.File("Chalk.png").c_str()));
    EXPECT_STREQ(brush.fName.CString(), "Chalk.png");
    EXPECT_FALSE(brush.fHasAlpha);
    const uint8_t* mask = brush.fMask.buffer.pixels;
    // The mask's colour becomes white and its alpha is 255 minus the grey, so the black pixel gets
    // 255 and the white one 0.
    EXPECT_EQ(mask[0], 255);
    EXPECT_EQ(mask[2], 255);
    EXPECT_EQ(mask[3], 255);
    EXPECT_EQ(mask[7], 0);
    EXPECT_EQ(brush.fMaskCopy.buffer.pixels[3], 255);
    EXPECT_EQ(brush.fMaskCopy.buffer.pixels[7], 0);

    M_Brush faded;
    ASSERT_TRUE(faded.Load(fFolder.File("faded.png").c_str()));
    EXPECT_TRUE(faded.fHasAlpha);
    // Red at half strength over white: grey (2 x 255 + 2 x 127 + 127) / 5 = 178, alpha 255 - 178.
    EXPECT_NEAR(faded.fMask.buffer.pixels[3], 77, 2);

    M_Brush missing;
    EXPECT_FALSE(missing.Load(fFolder.File("none.png").c_str()));
}

TEST_F(BrushFolder, ListHoldsTheImagesThatLoadAndFindsThemExactly)
{
    LoadBrushes(fFolder.Path().c_str());
    ASSERT_EQ(gBrushList.fCount, 2);
    EXPECT_STREQ(static_cast<M_Brush*>(gBrushList.fItems[0])->fName.CString(), "Chalk.png");
    EXPECT_NE(FindBrush("Chalk.png"), nullptr);
    // Lookup minds case and needs the extension, and a null name finds nothing.
    EXPECT_EQ(FindBrush("chalk.png"), nullptr);
    EXPECT_EQ(FindBrush("Chalk"), nullptr);
    EXPECT_EQ(FindBrush(nullptr), nullptr);

    M_Style style(0);
    style.fBrushName = "faded.png";
    style.ResolveBrush();
    ASSERT_NE(style.fBrushMask, nullptr);
    EXPECT_EQ(style.fBrush, FindBrush("faded.png"));
    // The style borrows pointers into the listed brush and makes no copy of the mask, so they
    // belong to the brush list.
    EXPECT_EQ(style.fBrushMask, &style.fBrush->fMask);
    EXPECT_EQ(style.fBrushMaskCopy, &style.fBrush->fMaskCopy);
    EXPECT_TRUE(style.fBrushHasAlpha);
}

// Brushes that do not load are kept with why, to be said once the window has its console; the
// others are listed all the same.
TEST_F(BrushFolder, BrushesThatDoNotLoadAreKeptWithWhy)
{
    // Forty bytes keep the PNG signature (8) and the header chunk (25) and break off 7 bytes into
    // the next chunk, so the file is recognised as a PNG but has no picture.
    fFolder.Put("Cut.png", fFolder.Get("Chalk.png").substr(0, 40));
    fFolder.Put("Words.png", "just words\n");
    fFolder.Put("Empty.jpg", "");
    std::filesystem::create_directory(fFolder.File("Folder.png"));
    LoadBrushes(fFolder.Path().c_str());
    EXPECT_EQ(gBrushList.fCount, 2);
    std::vector<std::string> said;
    for (const UnreadableBrush& brush : UnreadableBrushes())
        said.push_back(brush.path + ": " + brush.reason);
    // The order ignores case: by plain byte values broken.png would come after the capitalised
    // names.
    EXPECT_EQ(said,
        (std::vector<std::string> {
            fFolder.File("broken.png") + ": this is not a PNG file",
            fFolder.File("Cut.png") + ": the PNG file ends before its picture does",
            fFolder.File("Empty.jpg") + ": the JPEG file is empty",
            fFolder.File("Folder.png") + ": it is a folder, not a brush",
            fFolder.File("Words.png") + ": this is not a PNG file",
        }));
}

// The brushes loaded again (the reload key) say their trouble again, not only at the start.
TEST_F(BrushFolder, BrushesLoadedAgainSayTheirTroubleAgain)
{
    std::filesystem::create_directory(fFolder.File("Folder.png"));
    const std::vector<std::string> said {
        "The brush " + fFolder.File("broken.png") + " could not be read: this is not a PNG file.",
        "The brush " + fFolder.File("Folder.png") + " could not be read: it is a folder, not a brush.",
    };
    ConsoleCapture console;
    for (int load = 0; load < 2; load++) {
        SCOPED_TRACE(load);
        console.lines.clear();
        FreeBrushes();
        LoadBrushes(fFolder.Path().c_str());
        ReportUnreadableBrushes();
        // Equality with the full list catches both a second load that stays silent and one that
        // repeats the troubles of the first.
        EXPECT_EQ(console.lines, said);
    }
}

TEST_F(BrushFolder, MissingBrushIsLookedUpAgain)
{
    M_Style style(0);
    style.fBrushName = "Chalk.png";
    // No brushes are loaded yet, so the lookup misses. The miss must not be remembered, or the
    // second call below would leave the mask null.
    style.ResolveBrush();
    EXPECT_EQ(style.fBrushMask, nullptr);
    LoadBrushes(fFolder.Path().c_str());
    style.ResolveBrush();
    EXPECT_NE(style.fBrushMask, nullptr);
}

} // namespace
