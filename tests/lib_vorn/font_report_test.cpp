// Font files that cannot be listed are said once each, in a person's words, and the good ones
// are still listed (with DejaVu Sans, fonts-dejavu-core).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../core/scratch_folder.h"
#include "../support/ordinary_user.h"
#include "font_list.h"
#include "media_report.h"
#include "qv_font_library.h"
#include "vorn_test_support.h"

namespace {

// One folder gets a good font and five entries that cannot be listed, and the font list is pointed
// at it. Everything reported, plus the count and first path of the list, becomes one string that
// is compared whole, so an extra, missing or reordered line fails. The listing runs through
// ordinary_user::Run, since file permissions do not stop root from reading.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FontReport, DamagedFontFilesAreSaidOnceAndTheOthersListed)
{
    namespace fs = std::filesystem;
    if (!fs::exists(kDejaVu))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    std::ifstream in(kDejaVu, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the first 2000 bytes used for Cut.ttf are really only part of the font.
    ASSERT_GT(font.size(), 4096u);

    ScratchFolder folder;
    folder.Put("Good.ttf", font);
    folder.Put("Cut.ttf", font.substr(0, 2000));
    folder.Put("Garbage.ttf", std::string(3000, 'x'));
    folder.Put("Empty.ttf", "");
    // The content is the good font, so only the permissions can be the reason it is refused.
    folder.Put("Locked.ttf", font);
    fs::create_directories(folder.File("Folder.ttf"));
    // Comes before the locking, so that opening the folder cannot undo it.
    ordinary_user::OpenToEveryone(folder.Path());
    fs::permissions(folder.File("Locked.ttf"), fs::perms::none);

    struct Case {
        const char* file;
        const char* reason;
    };
    // Kept in file name order, as the expected lines are joined in this order.
    const Case cases[] = {
        { "Cut.ttf", "the font in it is damaged or cut short" },
        { "Empty.ttf", "the file is empty" },
        { "Folder.ttf", "it is a folder, not a font file" },
        { "Garbage.ttf", "it is not a font" },
        { "Locked.ttf", "you are not allowed to read it" },
    };
    std::string expected;
    for (const Case& c : cases)
        expected += "The font " + folder.File(c.file) + " could not be read: " + c.reason + ".\n";

    // Listed twice, as opening Insert Text twice would: said the first time only.
    auto list = [&]() {
        if (!StartFontLibrary())
            return std::string("no font library");
        ResetFontList(folder.Path().c_str());
        ConsoleCapture console;
        ReportUnreadableFonts();
        ReportUnreadableFonts();
        std::string said;
        for (const std::string& line : console.lines)
            said += line + "\n";
        said += "listed " + std::to_string(FontCount());
        if (FontCount() > 0)
            said += std::string(" ") + FontFilePath(0);
        // Takes the list off the scratch folder, which does not outlive the test.
        ResetFontList(nullptr);
        return said;
    };
    std::string said;
    std::string why;
    const bool ran = ordinary_user::Run(list, said, why);
    // Restored before the skip and the comparison, so it happens on both ways out.
    fs::permissions(folder.File("Locked.ttf"), fs::perms::owner_read | fs::perms::owner_write);
    if (!ran)
        GTEST_SKIP() << "listing as an ordinary user: " << why;
    EXPECT_EQ(said, expected + "listed 1 " + folder.File("Good.ttf"));
}

} // namespace
