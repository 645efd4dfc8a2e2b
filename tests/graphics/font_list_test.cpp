// The installed font list: where it looks and what it lists, with DejaVu Sans (fonts-dejavu-core).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../core/scratch_folder.h"
#include "font_list.h"
#include "qv_font.h"
#include "qv_font_library.h"
#include "qv_message.h"

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontList : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kDejaVu))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        ASSERT_TRUE(StartFontLibrary());
        std::filesystem::copy_file(kDejaVu, fFolder.File("Sans.ttf"));
        std::filesystem::create_directories(fOther.File("deep/er"));
        std::filesystem::copy_file(kDejaVu, fOther.File("deep/er/One.ttf"));
        std::filesystem::copy_file(kDejaVu, fOther.File("Two.ttc"));
    }
    void TearDown() override
    {
        gFontListSettings = nullptr;
        ResetFontList(nullptr);
    }

    ScratchFolder fFolder;
    ScratchFolder fOther;
    QV_Message fSettings;
};

// The "FontDir" setting is searched with its sub-folders when no folder is given, and a given
// folder wins over it; without the setting the list is the system's and holds nothing of ours.
TEST_F(FontList, FontDirSettingNamesTheFolderUnlessOneIsGiven)
{
    fSettings.AddString("FontDir", fOther.Path().c_str());
    gFontListSettings = &fSettings;
    ResetFontList(nullptr);
    ASSERT_EQ(FontCount(), 2);
    EXPECT_EQ(std::string(FontFilePath(0)), fOther.File("Two.ttc"));
    EXPECT_EQ(std::string(FontFilePath(1)), fOther.File("deep/er/One.ttf"));
    EXPECT_EQ(FontFilePath(2), nullptr);

    ResetFontList(fFolder.Path().c_str());
    ASSERT_EQ(FontCount(), 1);
    EXPECT_EQ(std::string(FontFilePath(0)), fFolder.File("Sans.ttf"));

    gFontListSettings = nullptr;
    ResetFontList(nullptr);
    for (int32_t i = 0; i < FontCount(); i++)
        EXPECT_EQ(std::string(FontFilePath(i)).find(fOther.Path()), std::string::npos) << FontFilePath(i);
}

// A script's font opens at the pixel size it asks for (none given: the face's own), and a family
// not in the list opens nothing.
TEST_F(FontList, ScriptFontsOpenAtTheirPixelSize)
{
    ResetFontList(fFolder.Path().c_str());
    ASSERT_EQ(FontCount(), 1);
    const std::string name = FontDisplayName(0);
    using Owned = std::unique_ptr<QV_Font, void (*)(QV_Font*)>;
    Owned small(ScriptOpenFontByName(name.c_str(), 12), DeleteFont);
    Owned large(ScriptOpenFontByName(name.c_str(), 48), DeleteFont);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_GT(large->LineHeight(), 3 * small->LineHeight());
    EXPECT_EQ(ScriptOpenFontByName("No Such Font Regular", 12), nullptr);
}

} // namespace
