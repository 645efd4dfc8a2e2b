// The preference store: the version gate, reading rules and the texts written back.
#include <gtest/gtest.h>

#include <string>

#include "animval.h"
#include "app_prefs.h"
#include "document_shell.h"
#include "layer_script_trust.h"
#include "image_format_registry.h"
#include "media_presence.h"
#include "model_prefs.h"
#include "qv_filestream.h"
#include "qv_message.h"
#include "shape_style_factory.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "../core/scratch_folder.h"

namespace {

// A missing key gives "<absent>", which a comparison can tell from a key stored with an empty
// text.
std::string Text(const QV_Message& settings, const char* key)
{
    QV_String text;
    return settings.FindString(key, text) ? text.CString() : "<absent>";
}

// Preferences live in the global gPrefs, so every test starts and ends with a reset. Tests fill
// gPrefs directly or through ReadOne, then look at gPrefs, at the message WritePreferences fills,
// or at what the model reads through a ShellPrefSource.
class ShellPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPreferences(); }
    void TearDown() override
    {
        // The sources are locals of the test bodies and already gone here, so the global pointer
        // is cleared before anything else runs.
        SetModelPrefSource(nullptr);
        ResetPreferences();
    }
    // Reads the one stored entry, as start-up does.
    void ReadOne(const char* key, const char* text)
    {
        // Holds a single entry. Preferences whose keys are absent keep their present values, which
        // lets a test build up several settings by calling this repeatedly.
        QV_Message settings;
        settings.AddString(key, text);
        ReadPreferences(settings);
    }
};

TEST_F(ShellPrefsTest, QualityFlagsKeepTheirDrawingBitsAndLoseThePreviewOnes)
{
    // Some bits are forced on and others off. 0 gains 542 (0x21E), 65535 loses 257 (0x101) to
    // leave 65278, and 1646 lacks only the 16 among the forced bits, giving 1662. A text that is
    // no number leaves the default, also 1662.
    const struct {
        const char* stored;
        int32_t read;
    } cases[] = { { "0", 542 }, { "65535", 65278 }, { "1646", 1662 }, { "none", 1662 } };
    for (const auto& c : cases) {
        ResetPreferences();
        ReadOne("QualityFlags", c.stored);
        EXPECT_EQ(gPrefs.qualityFlags, c.read) << c.stored;
    }
}

// The layer scripts preference reaches the layers' trust; a value no build writes asks.
TEST_F(ShellPrefsTest, LayerScriptsPreferenceSetsThePolicy)
{
    const struct {
        const char* stored;
        LayerScriptPolicy policy;
    } cases[] = { { "1", LayerScriptPolicy::kAlways }, { "2", LayerScriptPolicy::kNever },
        { "0", LayerScriptPolicy::kAsk }, { "3", LayerScriptPolicy::kAsk }, { "-1", LayerScriptPolicy::kAsk },
        { "always", LayerScriptPolicy::kAsk } };
    for (const auto& c : cases) {
        ResetPreferences();
        // Starts from the most permissive policy, so the rows that expect kAsk show that reading
        // sets it and does not merely leave it alone.
        SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAlways);
        ReadOne("LayerScripts", c.stored);
        EXPECT_EQ(SharedLayerScriptTrust().Policy(), c.policy) << c.stored;
        EXPECT_EQ(gPrefs.layerScripts, int32_t(c.policy)) << c.stored;
    }
    // The shared trust object outlives the test and TearDown does not touch it, so the policy is
    // put back by hand.
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
}

// Whatever is stored, the preference reads as off, and the file then gets FALSE in place of the
// TRUE it held.
TEST_F(ShellPrefsTest, GapFillingIsReadAndWrittenOff)
{
    ReadOne("GapFilling", "TRUE");
    EXPECT_FALSE(gPrefs.gapFilling);
    QV_Message out;
    WritePreferences(out);
    EXPECT_EQ(Text(out, "GapFilling"), "FALSE");
}

TEST_F(ShellPrefsTest, ValuesReadAsTheirKindsAndWriteBackInTheirForms)
{
    ReadOne("ProjFPS", "29.97");
    EXPECT_FLOAT_EQ(gPrefs.projFps, 29.97f);
    ReadOne("ProjFPS", "nan");
    // A text that gives no finite number is passed over, so the rate read just before stays.
    EXPECT_FLOAT_EQ(gPrefs.projFps, 29.97f);
    ReadOne("VornColFill", "300 -5 10 255");
    // Each colour part is clamped to 0 to 255 by itself: 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(gPrefs.colFill.r, 255);
    EXPECT_EQ(gPrefs.colFill.g, 0);
    EXPECT_EQ(gPrefs.colFill.b, 10);
    EXPECT_EQ(gPrefs.colFill.a, 255);
    // There is no reset between the rows, so "yes" following "1" shows that an unknown text turns
    // the flag off and does not keep it.
    for (const auto& c : { std::pair { "1", true }, { "yes", false }, { "True", true }, { "FALSE", false } }) {
        ReadOne("SMPTE", c.first);
        EXPECT_EQ(gPrefs.smpte, c.second) << c.first;
    }
    QV_Message out;
    WritePreferences(out);
    // Numbers are written with six decimals, and the float nearest to 29.97 prints as 29.969999.
    EXPECT_EQ(Text(out, "ProjFPS"), "29.969999");
    EXPECT_EQ(Text(out, "VornColFill"), "255 0 10 255");
    // This and the two entries after it were not read in this test, so they show that defaults are
    // written out as well.
    EXPECT_EQ(Text(out, "ProjDofBlur"), "0.050000");
    EXPECT_EQ(Text(out, "QualityFlags"), "1662");
    EXPECT_EQ(Text(out, "InsertTextText"), "Text");
}

TEST_F(ShellPrefsTest, AnotherSettingsVersionDropsEveryEntry)
{
    QV_Message old;
    old.AddString("VornVersion", "20080101");
    old.AddString("RecentFile1", "/home/someone/a.celv");
    old.AddString("LayerWnd_Docked", "FALSE");
    ApplySettingsVersion(old);
    // All three old entries are gone, the old version included; the one left is the new version
    // stamp.
    EXPECT_EQ(old.Count(), 1);
    EXPECT_EQ(Text(old, "VornVersion"), "20090526");

    // Settings with no version count as another version and lose their entries too.
    QV_Message none;
    none.AddString("RecentFile1", "/a.celv");
    ApplySettingsVersion(none);
    EXPECT_EQ(Text(none, "RecentFile1"), "<absent>");

    QV_Message current;
    current.AddString("VornVersion", "20090526");
    current.AddString("RecentFile1", "/a.celv");
    ApplySettingsVersion(current);
    EXPECT_EQ(Text(current, "RecentFile1"), "/a.celv");
}

TEST_F(ShellPrefsTest, PreferredFormatFollowsTheImageWriters)
{
    // The flag is global, so it is saved here and put back at the end. The checks between are
    // non-fatal and cannot skip that last line.
    const bool quickTime = gQuickTimePresent;
    gQuickTimePresent = false;
    // The default is worked out during the reset, so each change of the flag needs a new one. With
    // N image writers it is N + 1 without QuickTime and N + 2 with it.
    ResetPreferences();
    EXPECT_EQ(gPrefs.preferredFormat, ImageFormatRegistry::CountWriters() + 1);
    gQuickTimePresent = true;
    ResetPreferences();
    EXPECT_EQ(gPrefs.preferredFormat, ImageFormatRegistry::CountWriters() + 2);
    gQuickTimePresent = quickTime;
}

// A place in the export list is kept; one beyond it reads as a first start's, since the batch
// window would show its first format checked and export another.
TEST_F(ShellPrefsTest, PreferredFormatBeyondTheExportListReadsAsAFirstStart)
{
    const bool quickTime = gQuickTimePresent;
    gQuickTimePresent = true;
    ResetPreferences();
    // The highest place with QuickTime present. It and 0 are kept, while last + 1 and -1, the
    // nearest values outside, fall back to the default.
    const int32_t last = ImageFormatRegistry::CountWriters() + 3;
    // Taken from a fresh reset and not written as a number, since it depends on how many writers
    // are registered.
    const int32_t first = gPrefs.preferredFormat;
    const struct {
        std::string stored;
        int32_t read;
    } cases[] = { { "0", 0 }, { std::to_string(last), last }, { std::to_string(last + 1), first }, { "-1", first },
        { "-2147483648", first }, { "2147483647", first }, { "x", first } };
    for (const auto& c : cases) {
        ResetPreferences();
        ReadOne("PreferredFormat", c.stored.c_str());
        EXPECT_EQ(gPrefs.preferredFormat, c.read) << c.stored;
    }
    gQuickTimePresent = quickTime;
}

TEST_F(ShellPrefsTest, UploadTextsAreStoredScrambledAndReadBackPlain)
{
    gPrefs.ytu = "someone@example.org";
    gPrefs.ytp = "p4ss w\xC3\xB6rd";
    QV_Message out;
    WritePreferences(out);
    const std::string stored = Text(out, "YTU");
    EXPECT_NE(stored, "someone@example.org");
    // The scrambling changes bytes one for one, so the stored text has the length of the plain
    // one.
    EXPECT_EQ(stored.size(), std::string("someone@example.org").size());
    // Writing must scramble a copy; the preference in memory stays readable for the rest of the
    // session.
    EXPECT_EQ(gPrefs.ytu, "someone@example.org");
    // Empties the fields so that the texts checked below can only come from the message.
    ResetPreferences();
    ReadPreferences(out);
    EXPECT_EQ(gPrefs.ytu, "someone@example.org");
    EXPECT_EQ(gPrefs.ytp, "p4ss w\xC3\xB6rd");
}

// Whatever a user types as the upload account comes back from the settings file, though its
// stored form may hold quotes (the scrambling turns R into one).
TEST_F(ShellPrefsTest, EveryUploadAccountSurvivesTheSettingsFile)
{
    std::string printable;
    // Codes 32 to 126, all of printable ASCII, so the quote and the backslash are among them.
    for (char c = 32; c < 127; c++)
        printable += c;
    const std::string texts[] = { "R", "RRR", "Robert Roe", "say \"hi\"", "\"", "back\\slash\\", "Ab\\\"R",
        " padded ", printable, "Gr\xC3\xBC\xC3\x9F R\xE2\x82\xAC \xF0\x9F\x8E\xAC", "" };
    ScratchFolder folder;
    const std::string path = folder.File("account.settings");
    for (const std::string& text : texts) {
        ResetPreferences();
        gPrefs.ytu = text.c_str();
        // The added R and quote give the second field one character that turns into a quote and
        // one that is a quote, whatever the row holds.
        gPrefs.ytp = (text + "R\"").c_str();
        QV_Message out;
        // Stamps the version before anything is written. Without it the same call after reading
        // would drop every entry, the account included.
        ApplySettingsVersion(out);
        WritePreferences(out);
        // Stored after the account, so a quote that ended an account text too early would damage
        // this entry as well.
        out.AddString("RecentFile1", "/after/the/account.celv");
        ASSERT_TRUE(out.WriteFile(path.c_str()));

        // From here on the values can come only from the file, which every round writes again
        // under the same path.
        ResetPreferences();
        QV_Message in;
        in.ReadFile(path.c_str());
        ApplySettingsVersion(in);
        ReadPreferences(in);
        EXPECT_EQ(gPrefs.ytu, text.c_str()) << text;
        EXPECT_EQ(gPrefs.ytp, (text + "R\"").c_str()) << text;
        EXPECT_EQ(Text(in, "RecentFile1"), "/after/the/account.celv") << text;
    }
}

TEST_F(ShellPrefsTest, AVanishedExportedMovieIsForgotten)
{
    ReadOne("PreviousExportedMovie", "/no/such/movie.mov");
    EXPECT_TRUE(gPrefs.previousExportedMovie.IsEmpty());
    // The path exists but is a folder, so being present is not enough for a movie to be
    // remembered.
    ReadOne("PreviousExportedMovie", "/tmp");
    EXPECT_TRUE(gPrefs.previousExportedMovie.IsEmpty());
}

TEST_F(ShellPrefsTest, TheModelReadsThePreferencesByKey)
{
    // The source looks into gPrefs and gToggles at the time of each call, so values set after it
    // is installed are seen. The fallbacks passed below differ from the values set, so a key that
    // was not found would show.
    ShellPrefSource source;
    SetModelPrefSource(&source);
    gPrefs.defaultInterp = 3;
    gPrefs.autoNaming = true;
    gPrefs.projDofBlur = 0.25f;
    gPrefs.colSel = { 1, 2, 3, 4 };
    gToggles.hideControlledBones = true;
    EXPECT_EQ(ModelPrefInt("DefaultInterp", 1), 3);
    EXPECT_TRUE(ModelPrefBool("AutoNaming", false));
    // The view's flags are the default 1662 less 16.
    EXPECT_EQ(ViewQualityFlags(), 1646);
    EXPECT_FLOAT_EQ(ModelPrefFloat("ProjDofBlur", 0), 0.25f);
    EXPECT_EQ(ModelPrefColor("VornColSel", rgb_color {}).b, 3);
    EXPECT_TRUE(ModelPrefBool("HideControlledBones", false));
    // An unknown key gives back the caller's fallback.
    EXPECT_EQ(ModelPrefInt("NoSuchKey", 17), 17);
}

// Keys are found however the table orders them: its first and last, neighbours, and names that
// only resemble a key.
TEST_F(ShellPrefsTest, EveryKeyIsFoundAndNoOtherName)
{
    ShellPrefSource source;
    SetModelPrefSource(&source);
    // Every value set here differs from the fallback of its lookup, so a failed search cannot pass
    // for a hit.
    gPrefs.colBack = { 9, 8, 7, 6 };
    gPrefs.welcomeScreen = false;
    gPrefs.projEnd = 99;
    gPrefs.projEnable3D = false;
    gPrefs.insertTextCenterH = false;
    EXPECT_EQ(ModelPrefColor("VornColBack", rgb_color {}).r, 9);
    EXPECT_FALSE(ModelPrefBool("WelcomeScreen", true));
    EXPECT_EQ(ModelPrefInt("ProjEnd", 0), 99);
    EXPECT_FALSE(ModelPrefBool("ProjEnable3D", true));
    EXPECT_FALSE(ModelPrefBool("InsertText_CenterH", true));
    EXPECT_FLOAT_EQ(ModelPrefFloat("ProjFPS", 0), 24.0f);
    // Covers names that sort before and after the keys, a key cut short or with a character added,
    // another letter case and a trailing space. YTU is a key of the settings file, yet the model
    // gets only its fallback.
    for (const char* name : { "", "AAA", "zzz", "Proj", "DefaultInterpX", "defaultinterp", "ProjEnd ", "YTU" })
        EXPECT_EQ(ModelPrefInt(name, -5), -5) << '"' << name << '"';
    // A key of another kind is not read as an integer.
    EXPECT_EQ(ModelPrefInt("ProjFPS", -5), -5);
}

// A key made after the default interpolation changes in the dialog takes the new mode at once.
TEST_F(ShellPrefsTest, ANewKeyTakesTheDefaultInterpolationOfTheMoment)
{
    ShellPrefSource source;
    SetModelPrefSource(&source);
    AnimVal channel;
    for (int32_t mode : { INTERP_LINEAR, INTERP_STEP, INTERP_SMOOTH }) {
        gPrefs.defaultInterp = mode;
        // Each mode gets a frame of its own, so SetValue makes a new key every time and does not
        // change one that already has a mode.
        const int32_t frame = 5 + mode * 10;
        channel.SetValue(frame, 1.0f);
        ASSERT_TRUE(channel.HasKey(frame));
        EXPECT_EQ(channel.GetKeyInterpMode(frame), mode);
    }
}

// A hand-edited settings file makes documents that open as they were saved: a new document's
// numbers and its keys' interpolation read back the same and without a note, and the settings
// written back read the same at the next start.
TEST_F(ShellPrefsTest, HandEditedSettingsMakeDocumentsThatOpenAsSaved)
{
    // The styles are registered before the first document is made or read.
    RegisterShapeStyles();
    ShellPrefSource source;
    SetModelPrefSource(&source);
    ScratchFolder folder;
    const std::string path = folder.File("new.celv");
    // Hand-edited texts at and past the limits: the ends of the 32-bit range, sizes of zero and
    // below, modes near and far from the valid ones, nan and inf, and 1e39, which is more than a
    // float can hold.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        { "DefaultInterp", "99" },
        { "DefaultInterp", "-1" },
        { "DefaultInterp", "2147483647" },
        { "DefaultInterp", "9" },
        { "DefaultInterp", "8" },
        { "ProjWidth", "0" },
        { "ProjWidth", "-720" },
        { "ProjHeight", "1000000000" },
        { "ProjFPS", "nan" },
        { "ProjFPS", "1e39" },
        { "ProjFPS", "-24" },
        { "ProjFPS", "0.0001" },
        { "ProjStart", "-2147483648" },
        { "ProjEnd", "2147483647" },
        { "ProjEnd", "-5" },
        { "ProjDofEnabled", "TRUE" },
        { "ProjDofDistance", "nan" },
        { "ProjDofRange", "-1e30" },
        { "ProjDofBlur", "inf" },
        { "ProjDofBlur", "1e39" },
        { "ProjNoise", "-2147483648" },
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.key) + " " + c.text;
        ResetPreferences();
        ReadOne(c.key, c.text);
        // The first read may correct the entry, so the test does not expect the text it put in. It
        // expects the corrected text to stay the same through a second read and write.
        QV_Message written;
        WritePreferences(written);
        ResetPreferences();
        ReadPreferences(written);
        QV_Message again;
        WritePreferences(again);
        EXPECT_EQ(Text(again, c.key), Text(written, c.key)) << name;

        // Built from the preferences as read back from the written settings. The test owns the
        // document and deletes it at the end of the round.
        VornDoc* document = MakeNewDocument();
        auto* layer = static_cast<VornLayer*>(document->fLayers.fItems[0]);
        // Each call makes a new key that takes its mode from the default interpolation, one on a
        // number channel and one on an on/off channel.
        layer->fRotationZ.SetValue(5, 1.0f);
        layer->fVisibility.SetValue(7, false);
        document->SetPath(path.c_str());
        // Save and Open return 0 on success.
        ASSERT_EQ(document->Save(nullptr), 0) << name;
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), true), 0);
        // The document is read during construction, so fReadFailed and the notes can be checked at
        // once.
        VornDoc read(&stream);
        ASSERT_FALSE(read.fReadFailed) << name << ": " << stream.fError.CString();
        // The message after the check is evaluated only on failure, so the first note is looked up
        // only when there is one.
        EXPECT_TRUE(read.fReadNotes.empty()) << name << ": " << read.fReadNotes[0];
        auto* readLayer = static_cast<VornLayer*>(read.fLayers.fItems[0]);
        // Compared with the document in memory and not with the stored preference, since a mode
        // such as 99 may have been corrected before the key was made.
        EXPECT_EQ(readLayer->fRotationZ.GetKeyInterpMode(5), layer->fRotationZ.GetKeyInterpMode(5)) << name;
        EXPECT_EQ(readLayer->fVisibility.GetKeyInterpMode(7), layer->fVisibility.GetKeyInterpMode(7)) << name;
        EXPECT_EQ(read.Width(), document->Width()) << name;
        EXPECT_EQ(read.Height(), document->Height()) << name;
        EXPECT_EQ(read.Fps(), document->Fps()) << name;
        EXPECT_EQ(read.StartFrame(), document->StartFrame()) << name;
        EXPECT_EQ(read.EndFrame(), document->EndFrame()) << name;
        delete document;
    }
}

} // namespace
