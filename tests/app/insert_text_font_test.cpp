// Insert Text's font, remembered by its file and checked before use, with DejaVu Sans
// (fonts-dejavu-core).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "../lib_vorn/vorn_test_support.h"
#include "app_prefs.h"
#include "font_list.h"
#include "qv_font_library.h"
#include "qv_message.h"
#include "text_dlog.h"

namespace {

namespace fs = std::filesystem;

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class InsertTextFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kDejaVu))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        ASSERT_TRUE(StartFontLibrary());
        ResetPreferences();
        for (const char* name : { "B.ttf", "C.ttf" })
            fs::copy_file(kDejaVu, fFolder.File(name));
        ResetFontList(fFolder.Path().c_str());
    }
    void TearDown() override
    {
        ResetFontList(nullptr);
        ResetPreferences();
    }
    // The settings as a start reads them.
    void Read(const std::vector<std::pair<const char*, std::string>>& entries)
    {
        QV_Message settings;
        for (const auto& [key, value] : entries)
            settings.AddString(key, value.c_str());
        ReadPreferences(settings);
    }

    ScratchFolder fFolder;
};

// The font chosen stays chosen when a font is added before it or removed, and settings stored
// with the place alone still choose the font at that place.
TEST_F(InsertTextFont, TheChoiceFollowsTheFontFileNotItsPlace)
{
    ASSERT_EQ(FontCount(), 2);
    Read({ { "InsertTextFont", "1" }, { "InsertTextFontFile", fFolder.File("C.ttf") } });
    EXPECT_EQ(StoredFontChoice(), 1);
    QV_Message written;
    WritePreferences(written);
    QV_String file;
    ASSERT_TRUE(written.FindString("InsertTextFontFile", file));
    EXPECT_EQ(std::string(file.CString()), fFolder.File("C.ttf"));

    const struct {
        const char* change;
        std::vector<std::pair<const char*, std::string>> stored;
        int32_t chosen;
    } cases[] = {
        { "a font added before it",
            { { "InsertTextFont", "1" }, { "InsertTextFontFile", fFolder.File("C.ttf") } }, 2 },
        { "the font before it removed",
            { { "InsertTextFont", "2" }, { "InsertTextFontFile", fFolder.File("C.ttf") } }, 1 },
        { "settings that name no file", { { "InsertTextFont", "1" } }, 1 },
        { "the font itself removed",
            { { "InsertTextFont", "0" }, { "InsertTextFontFile", fFolder.File("Gone.ttf") } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        if (std::string(c.change) == "a font added before it")
            fs::copy_file(kDejaVu, fFolder.File("A.ttf"));
        else if (std::string(c.change) == "the font before it removed")
            fs::remove(fFolder.File("A.ttf"));
        ResetFontList(fFolder.Path().c_str());
        ResetPreferences();
        Read(c.stored);
        EXPECT_EQ(StoredFontChoice(), c.chosen);
    }
}

// A listed font changed or removed before Insert Text uses it is said, naming the file, at every
// try; one that still opens says nothing.
TEST_F(InsertTextFont, AFontDamagedAfterTheListWasMadeIsSaid)
{
    ASSERT_EQ(FontCount(), 2);
    fFolder.Put("B.ttf", std::string(3000, 'x'));
    fs::remove(fFolder.File("C.ttf"));
    fs::copy_file(kDejaVu, fFolder.File("D.ttf"));
    ASSERT_EQ(FontCount(), 2) << "the list is made once a run";
    const struct {
        const char* file;
        bool opens;
        std::string said;
    } cases[] = {
        { "B.ttf", false, "The font " + fFolder.File("B.ttf") + " could not be read: it is not a font." },
        { "C.ttf", false,
            "The font " + fFolder.File("C.ttf") + " could not be read: there is no such file." },
        { "D.ttf", true, "" },
    };
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (int tries = 0; tries < 2; tries++) {
            console.lines.clear();
            EXPECT_EQ(FontFileOpens(fFolder.File(c.file).c_str()), c.opens);
            EXPECT_EQ(console.lines,
                c.said.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.said });
        }
    }
}

// With no font to draw with (none on the system, or none chosen), Insert Text says why nothing
// came instead of inserting nothing without a word.
TEST_F(InsertTextFont, InsertingWithoutAFontIsSaid)
{
    ScratchFolder empty;
    const struct {
        const char* folder;
        std::string said;
    } cases[] = {
        { "fonts listed", "No text was inserted: no font was chosen." },
        { "no fonts at all", "No text was inserted: no font was found to draw it with." },
    };
    ConsoleCapture console;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ResetFontList((std::string(c.folder) == "no fonts at all" ? empty : fFolder).Path().c_str());
        console.lines.clear();
        EXPECT_FALSE(FontFileOpens(""));
        EXPECT_EQ(console.lines, std::vector<std::string> { c.said });
    }
}

} // namespace
