// Export format numbering and the Export Animation dialog's values.
#include <gtest/gtest.h>

#include "anim_dlog.h"
#include "app_prefs.h"
#include "export_formats.h"
#include "image_format_registry.h"
#include "media_presence.h"
#include "plat_beep.h"
#include "qv_check_box.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_text_control.h"
#include "render_settings.h"
#include "vorndoc.h"
#include "window_test_support.h"

namespace {

// Pins down how the export formats are numbered and how the Export Animation dialog turns its
// fields into render settings. Both fixtures set up the image format registry and force
// gQuickTimePresent on, putting the earlier value back afterwards, because format numbers shift
// with that flag. The dialog tests run without a click: ExchangeData(false) loads the fields, the
// test edits them, OnValidate corrects or accepts them, and ExchangeData(true) stores them in the
// RenderSettings, the preferences and a template kept for the document.
int gBeeps = 0;

class ExportFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImageFormatRegistry::Init();
        fWasQuickTime = gQuickTimePresent;
        gQuickTimePresent = true;
    }
    void TearDown() override { gQuickTimePresent = fWasQuickTime; }
    bool fWasQuickTime = false;
};

TEST_F(ExportFormatsTest, ListPositionsMapToFormatsKindsAndExtensions)
{
    const int32_t n = ExportWriterCount();
    ASSERT_GT(n, 0);
    struct Case {
        int32_t position;
        int32_t format;
        ExportKind kind;
        const char* extension;
    };
    // PSD takes list position n but has a format number of its own, so each format after it is
    // numbered one below its position: AVI is at position n + 1 with format n. Mixing up the two
    // numberings picks the neighbouring format.
    const Case cases[] = {
        { PngWriterIndex, PngWriterIndex, ExportKind::Images, "png" },
        { n, kRenderFormatPSD, ExportKind::LayeredPSD, "psd" },
        { n + 1, n, ExportKind::Movie, "avi" },
        { n + 2, n + 1, ExportKind::Movie, "mov" },
        { n + 3, n + 2, ExportKind::SWF, "swf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(FormatOfListPosition(c.position), c.format);
        EXPECT_EQ(ListPositionOfFormat(c.format), c.position);
        EXPECT_EQ(KindOfFormat(c.format), c.kind);
        EXPECT_STREQ(FormatExtension(c.format).CString(), c.extension);
    }
    EXPECT_EQ(AviListPosition(), n + 1);
    EXPECT_EQ(SwfListPosition(), n + 3);
    // Without the movie libraries SWF moves up one.
    gQuickTimePresent = false;
    // Format n + 1 was the QuickTime movie a moment ago; the same number now means SWF, so a
    // format number only holds for the flag it was computed under.
    EXPECT_EQ(KindOfFormat(n + 1), ExportKind::SWF);
    EXPECT_EQ(SwfListPosition(), n + 2);
}

TEST_F(ExportFormatsTest, SizesOfSwfFramesAndExportWindows)
{
    struct Case {
        int32_t width, height, swfWidth, swfHeight;
    };
    // The longer side is brought down to 1024 and the other keeps the proportion: 2000 x 1500
    // shrinks by 0.512 to 1024 x 768. In the last case 10 * 1024 / 1025 is 9.99, and the expected
    // 10 shows that the result is rounded, not cut off. Sizes within the limit stay as they are.
    for (const Case& c : { Case { 2000, 1500, 1024, 768 }, Case { 1000, 750, 1000, 750 }, Case { 600, 2400, 256, 1024 },
             Case { 1025, 10, 1024, 10 } }) {
        int32_t w = c.width;
        int32_t h = c.height;
        ClampSwfSize(w, h);
        EXPECT_EQ(w, c.swfWidth) << c.width << " x " << c.height;
        EXPECT_EQ(h, c.swfHeight) << c.width << " x " << c.height;
    }
    int32_t w = 0;
    int32_t h = 0;
    // The width 4000 does not fit and ends 96 below the 1280 available; the height 300 fits and
    // gains 32.
    ExportWindowSize(4000, 300, 1280, 1024, w, h);
    EXPECT_EQ(w, 1184);
    EXPECT_EQ(h, 332);
}

TEST_F(ExportFormatsTest, OutputBesideTheProject)
{
    const int32_t n = ExportWriterCount();
    // The last argument is a format number, not a list position, so n gives avi here.
    EXPECT_STREQ(OutputPathBeside("/a/b/walk.celv", "walk.celv", n).CString(), "/a/b/walk.avi");
    // The dot in the folder name must not be taken for the start of an extension: run has none, so
    // png is appended.
    EXPECT_STREQ(OutputPathBeside("/a/b.c/run", "run", PngWriterIndex).CString(), "/a/b.c/run.png");
    EXPECT_STREQ(OutputPathBeside("walk.celv", "walk.celv", kRenderFormatPSD).CString(), "walk.psd");
}

class AnimDlogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ImageFormatRegistry::Init();
        fWasQuickTime = gQuickTimePresent;
        gQuickTimePresent = true;
        // The preference holds a list position, not a format number.
        gPrefs.preferredFormat = AviListPosition();
        // Forgets the template's document, so that each test starts from its own document's
        // values.
        ExportTemplateDocument = nullptr;
        ExportEndAtAnimationEnd = false;
        gBeeps = 0;
        // A lambda without captures can reach only globals, which is why the count lives in
        // gBeeps.
        PlatSetBeepHook([] { gBeeps++; });
    }
    void TearDown() override
    {
        PlatSetBeepHook(nullptr);
        // The test's document is already destroyed here, so the pointer to it must not outlive the
        // test.
        ExportTemplateDocument = nullptr;
        gQuickTimePresent = fWasQuickTime;
        WindowTest::TearDown();
    }
    bool fWasQuickTime = false;
};

TEST_F(AnimDlogTest, ValidationClampsBeepsAndStaysOpen)
{
    VornDoc doc;
    doc.SetStartFrame(1);
    doc.SetEndFrame(24);
    RenderSettings settings;
    AnimDlog dialog(&doc, &settings, nullptr);
    dialog.ExchangeData(false);
    EXPECT_EQ(dialog.fStart->IntValue(), 1);
    EXPECT_EQ(dialog.fEnd->IntValue(), 24);

    dialog.fStart->SetValue(int32_t(5));
    dialog.fEnd->SetValue(int32_t(3));
    QV_Message ok(MSG_OK);
    // OK runs the validation: the end 3 lies before the start 5, so it is raised to 5 with a
    // single beep.
    dialog.HandleMessage(&ok);
    EXPECT_EQ(gBeeps, 1);
    EXPECT_EQ(dialog.fEnd->IntValue(), 5);

    // The range reaches as far as a document's: an end it holds is stored as it is, one beyond
    // is clamped and the dialog stays.
    dialog.fStart->SetValue(int32_t(1));
    dialog.fEnd->SetValue("2000000");
    EXPECT_TRUE(dialog.OnValidate());
    dialog.ExchangeData(true);
    EXPECT_EQ(settings.fEndFrame, 2000000);
    EXPECT_EQ(ExportSettingsTemplate().fEndFrame, 2000000);
    // One past the highest frame: the field is set to the limit, yet OnValidate still returns
    // false, so the user sees the corrected value before it is used.
    dialog.fEnd->SetValue("100000001");
    EXPECT_FALSE(dialog.OnValidate());
    EXPECT_EQ(dialog.fEnd->WideIntValue(), 100000000);
}

// The start reaches the frames before 0 of a range that begins there, and no further; a range
// that begins after 0 reaches frame 0.
TEST_F(AnimDlogTest, TheStartReachesTheDocumentsEarliestFrame)
{
    const struct {
        int32_t documentStart;
        int32_t typed;
        int32_t taken;
        bool valid;
    } cases[] = { { -10, -10, -10, true }, { -10, -4, -4, true }, { -10, -11, -10, false }, { 1, 0, 0, true },
        { 1, -1, 0, false } };
    for (const auto& c : cases) {
        VornDoc doc;
        doc.SetStartFrame(c.documentStart);
        doc.SetEndFrame(100);
        RenderSettings settings;
        AnimDlog dialog(&doc, &settings, nullptr);
        // The fields are filled directly, without ExchangeData(false); the lower bound comes from
        // the document given to the constructor.
        dialog.fStart->SetValue(c.typed);
        dialog.fEnd->SetValue(int32_t(100));
        EXPECT_EQ(dialog.OnValidate(), c.valid) << c.documentStart << " " << c.typed;
        EXPECT_EQ(dialog.fStart->WideIntValue(), c.taken) << c.documentStart << " " << c.typed;
    }
}

TEST_F(AnimDlogTest, EndFollowsTheKeysAndTheTemplateIsKeptPerDocument)
{
    VornDoc doc;
    doc.SetStartFrame(1);
    // With an end frame of 0 the dialog takes its end from AnimDuration(), here the camera key at
    // 48.
    doc.SetEndFrame(0);
    doc.fCameraTrack.AddKey(48);
    ASSERT_EQ(doc.AnimDuration(), 48);
    {
        RenderSettings settings;
        AnimDlog dialog(&doc, &settings, nullptr);
        dialog.ExchangeData(false);
        EXPECT_EQ(dialog.fEnd->IntValue(), 48);
        dialog.fStart->SetValue(int32_t(3));
        dialog.fHalfSize->SetValue(true);
        // Storing also fills the template, the only place these values survive once the dialog and
        // settings of this block are gone.
        dialog.ExchangeData(true);
    }
    {
        // The same document again: the last values.
        RenderSettings settings;
        // The constructor alone copies the template into the settings; no ExchangeData is needed.
        AnimDlog dialog(&doc, &settings, nullptr);
        EXPECT_EQ(settings.fStartFrame, 3);
        EXPECT_TRUE(settings.fHalfSize);
    }
    // Declared while doc is still alive, so the two have different addresses and the template
    // cannot be taken for this one's.
    VornDoc other;
    other.SetStartFrame(2);
    other.SetEndFrame(10);
    RenderSettings settings;
    AnimDlog dialog(&other, &settings, nullptr);
    EXPECT_EQ(settings.fStartFrame, 2);
    EXPECT_EQ(settings.fEndFrame, 10);
    EXPECT_FALSE(settings.fHalfSize);
}

TEST_F(AnimDlogTest, SwfDisablesTheRasterOptionsAndAFormatNotOfferedFallsBackToAvi)
{
    VornDoc doc;
    doc.SetEndFrame(10);
    RenderSettings settings;
    // This position is not among those the dialog's menu offers, so AVI is checked instead. Menu
    // messages are kAnimDlogFormatFirst plus the list position.
    gPrefs.preferredFormat = PngWriterIndex;
    AnimDlog dialog(&doc, &settings, nullptr);
    dialog.ExchangeData(false);
    EXPECT_EQ(dialog.fFormatMenu->FirstCheckedMsg(), kAnimDlogFormatFirst + AviListPosition());
    EXPECT_TRUE(dialog.fLayerEffects->IsEnabled());

    dialog.ChooseListPosition(SwfListPosition());
    EXPECT_FALSE(dialog.fLayerEffects->IsEnabled());
    EXPECT_FALSE(dialog.fExtraSmooth->IsEnabled());
    EXPECT_TRUE(dialog.fHalfSize->IsEnabled());
    dialog.ExchangeData(true);
    // One choice is stored in two numberings: the settings get the format number, the preference
    // the list position.
    EXPECT_EQ(KindOfFormat(settings.fFormat), ExportKind::SWF);
    EXPECT_EQ(gPrefs.preferredFormat, SwfListPosition());

    dialog.ChooseListPosition(AviListPosition());
    EXPECT_TRUE(dialog.fLayerEffects->IsEnabled());
    EXPECT_TRUE(dialog.fExtraSmooth->IsEnabled());
}

TEST_F(AnimDlogTest, ProposedNameTakesTheFormatsExtensionInTheDocumentsFolder)
{
    VornDoc doc;
    doc.SetPath("/home/someone/films/walk.celv");
    QV_String name;
    QV_String folder;
    // Format n + 1 is the QuickTime movie only while gQuickTimePresent is set, as the fixture
    // does. The folder comes back without a trailing slash.
    ProposedExportName(&doc, ExportWriterCount() + 1, name, folder);
    EXPECT_STREQ(name.CString(), "walk.mov");
    EXPECT_STREQ(folder.CString(), "/home/someone/films");
}

} // namespace
