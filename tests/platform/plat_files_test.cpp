/*
 * Checks file lookup, folder listing, folder creation, path resolution, opening for reading and
 * font lookup against a real file system. Tests on the fixture get a fresh temporary folder in
 * fRoot, fill it themselves and compare whole paths or messages built from that root. Environment
 * variables are set through ScopedEnv, so the app and config folder answers do not hang on the
 * caller's shell. The font test has no fixture, because it asks for fonts installed on the system.
 */
#include "plat_files.h"
#include "plat_folders.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scoped_env.h"

namespace fs = std::filesystem;

namespace {

class PlatFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's in place, so it needs a writable string;
        // fRoot takes the name only once the folder exists.
        std::string pattern = (fs::temp_directory_path() / "celvane-plat-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fRoot = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }
    // The temporary stream closes at the end of the statement, so the file is complete when this
    // returns. OnlyRegularFilesOpenForReading reads the "x" back.
    void Touch(const std::string& name) { std::ofstream(fRoot + "/" + name) << "x"; }

    std::string fRoot;
};

// The mask drops the file type bits: a private folder's 040700 becomes 0700. If stat fails, the
// zeroed info gives 0, which no expected mode equals.
mode_t ModeOf(const std::string& path)
{
    struct stat info { };
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST_F(PlatFilesTest, FindsExactNameFirstThenIgnoringCase)
{
    Touch("Tahoma.TTF");
    Touch("b.ttf");
    // Needs a file system that tells case apart, otherwise this would be the same file as b.ttf.
    Touch("B.TTF");
    EXPECT_EQ(PlatFindFile(fRoot, "Tahoma.TTF"), fRoot + "/Tahoma.TTF");
    EXPECT_EQ(PlatFindFile(fRoot, "tahoma.ttf"), fRoot + "/Tahoma.TTF");
    // Exact wins over a case-insensitive match that sorts first.
    EXPECT_EQ(PlatFindFile(fRoot, "b.ttf"), fRoot + "/b.ttf");
    // Neither name matches exactly and both match ignoring case, so the bytewise order decides:
    // 'B' (0x42) comes before 'b' (0x62).
    EXPECT_EQ(PlatFindFile(fRoot, "b.TTF"), fRoot + "/B.TTF");
    EXPECT_EQ(PlatFindFile(fRoot + "/", "TAHOMA.ttf"), fRoot + "/Tahoma.TTF");
    EXPECT_EQ(PlatFindFile(fRoot, "missing.ttf"), "");
    EXPECT_EQ(PlatFindFile(fRoot + "/nowhere", "b.ttf"), "");
    fs::create_directory(fRoot + "/sub");
    EXPECT_EQ(PlatFindFile(fRoot, "SUB"), ""); // folders are not files
}

TEST_F(PlatFilesTest, ListingIsSortedIgnoringCaseThenBytewise)
{
    for (const char* name : { "b", "A", "a", "C", "B" })
        Touch(name);
    // A plain byte sort would give A, B, C, a, b. Ignoring case puts the letters together, and
    // bytes only break the tie within a pair.
    std::vector<std::string> expected { "A", "a", "B", "b", "C" };
    EXPECT_EQ(PlatListFolder(fRoot), expected);
}

TEST_F(PlatFilesTest, AppFolderCanBeOverridden)
{
    {
        // The slash at the end must be cut, since callers append "/name" to the answer, as the
        // check below does.
        ScopedEnv app("CELVANE_APP_FOLDER", (fRoot + "/").c_str());
        EXPECT_EQ(PlatAppFolder(), fRoot);
    }
    ScopedEnv app("CELVANE_APP_FOLDER", nullptr);
    // The test executable's own folder.
    EXPECT_TRUE(fs::exists(PlatAppFolder() + "/test_platform"));
}

TEST_F(PlatFilesTest, ConfigFolderFollowsXdgThenHome)
{
    // Only an absolute XDG value is taken; a relative, empty or unset one falls back to HOME plus
    // "/.config". Slashes at the end are dropped either way, so "/h/" gives "/h/.config" and not
    // "/h//.config".
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        { "/x/config/", "/h", "/x/config" },
        { "relative/config", "/h", "/h/.config" }, // relative values are invalid
        { "", "/h/", "/h/.config" },
        { nullptr, "/h", "/h/.config" },
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(PlatConfigFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(PlatFilesTest, MakesPrivateFoldersAllTheWayDown)
{
    const std::string deep = fRoot + "/one/two/three";
    EXPECT_TRUE(PlatMakeFolders(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    // Each level is checked, not just the last: parents made with default rights would come out as
    // 0755 under the common umask 022.
    for (const std::string& folder : { fRoot + "/one", fRoot + "/one/two", deep })
        EXPECT_EQ(ModeOf(folder), 0700u) << folder;
    EXPECT_TRUE(PlatMakeFolders(deep)); // already there
    Touch("file");
    // A regular file in the middle of the path cannot hold a folder, so this must fail.
    EXPECT_FALSE(PlatMakeFolders(fRoot + "/file/below"));
    EXPECT_FALSE(PlatMakeFolders(""));
}

TEST_F(PlatFilesTest, RealFilePathOnlyForExistingFiles)
{
    Touch("doc.celv");
    fs::create_symlink(fRoot + "/doc.celv", fRoot + "/link.celv");
    // The expected path is resolved too, because the temporary folder may itself lie behind a
    // link, and fRoot would then differ from the real path.
    const std::string real = fs::canonical(fRoot + "/doc.celv").string();
    EXPECT_EQ(PlatRealFilePath(fRoot + "/link.celv"), real);
    EXPECT_EQ(PlatRealFilePath(fRoot + "/./doc.celv"), real);
    EXPECT_EQ(PlatRealFilePath("\"" + fRoot + "/doc.celv\""), ""); // quotes are part of the name
    EXPECT_EQ(PlatRealFilePath(fRoot), ""); // a folder
    EXPECT_EQ(PlatRealFilePath(fRoot + "/missing"), "");
    EXPECT_EQ(PlatRealFilePath(""), "");
}

TEST(PlatFonts, FontconfigKnowsTheDejaVuFolderAndFamily)
{
    // fonts-dejavu-core is a dependency of the build.
    const std::string file = PlatFontFamilyFile("DejaVu Sans");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(fs::path(file).filename(), "DejaVuSans.ttf");
    const std::vector<std::string> folders = PlatFontFolders();
    EXPECT_NE(
        std::find(folders.begin(), folders.end(), fs::path(file).parent_path().string()), folders.end());
    // Fontconfig's own matching offers a substitute for an unknown family; the answer here must be
    // empty instead.
    EXPECT_EQ(PlatFontFamilyFile("No Such Family Anywhere"), "");
    EXPECT_EQ(PlatFontFamilyFile(""), "");
}

// Readers open regular files only: a FIFO without a writer, a folder, a device or a missing
// file is refused at once with its reason. A reader waiting on the FIFO would hang this test.
TEST_F(PlatFilesTest, OnlyRegularFilesOpenForReading)
{
    Touch("plain.txt");
    fs::create_directory(fRoot + "/folder");
    ASSERT_EQ(mkfifo((fRoot + "/pipe").c_str(), 0600), 0);
    fs::create_symlink(fRoot + "/plain.txt", fRoot + "/link.txt");
    fs::create_symlink(fRoot + "/pipe", fRoot + "/link-to-pipe");
    fs::create_symlink(fRoot + "/gone.txt", fRoot + "/link-to-gone");
    struct Case {
        std::string path;
        PlatFileKind kind;
        std::string problem;
    };
    // The kind is that of a link's target, while the message names the path as it was asked for. A
    // path below a regular file counts as missing, and a dangling link is missing with words of
    // its own.
    const Case cases[] = {
        { fRoot + "/plain.txt", PlatFileKind::kRegular, "" },
        { fRoot + "/link.txt", PlatFileKind::kRegular, "" },
        { fRoot + "/folder", PlatFileKind::kFolder, fRoot + "/folder is a folder" },
        { fRoot + "/pipe", PlatFileKind::kOther, fRoot + "/pipe is not a regular file" },
        { fRoot + "/link-to-pipe", PlatFileKind::kOther, fRoot + "/link-to-pipe is not a regular file" },
        { "/dev/null", PlatFileKind::kOther, "/dev/null is not a regular file" },
        { fRoot + "/missing", PlatFileKind::kMissing, fRoot + "/missing: there is no such file" },
        { fRoot + "/plain.txt/under", PlatFileKind::kMissing, fRoot + "/plain.txt/under: there is no such file" },
        { fRoot + "/link-to-gone", PlatFileKind::kMissing, fRoot + "/link-to-gone: it is a link to a file that is not there" },
        { "", PlatFileKind::kMissing, ": there is no such file" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatKindOfFile(c.path), c.kind) << c.path;
        EXPECT_EQ(PlatRegularFileProblem(c.path), c.problem) << c.path;
        // Starting from a leftover text shows that a successful open clears the problem as well.
        std::string problem = "stale";
        std::FILE* file = PlatOpenForReading(c.path, &problem);
        EXPECT_EQ(file != nullptr, c.problem.empty()) << c.path;
        EXPECT_EQ(problem, c.problem) << c.path;
        if (file) {
            EXPECT_EQ(std::fgetc(file), 'x');
            std::fclose(file);
        }
    }
    // Found by name, a FIFO is no file either.
    EXPECT_EQ(PlatFindFile(fRoot, "PIPE"), "");
}

// The reason alone reads after "could not be read: " as a clause of its own, the thing named
// by the caller's noun where the path was its subject.
TEST_F(PlatFilesTest, TheReasonAloneHasASubject)
{
    fs::create_directory(fRoot + "/folder");
    ASSERT_EQ(mkfifo((fRoot + "/pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* noun;
        std::string reason;
    } cases[] = {
        { fRoot + "/folder", "a picture", "it is a folder, not a picture" },
        { fRoot + "/folder", nullptr, "it is a folder, not a file" },
        { fRoot + "/pipe", "a sound", "it is not a sound but a device, a pipe or the like" },
        { fRoot + "/missing", "a model", "there is no such file" },
    };
    // The full message is made first, then its leading path is replaced: "<root>/folder is a
    // folder" with the noun "a picture" becomes "it is a folder, not a picture". After
    // "<root>/missing: " the rest already has a subject, so the noun goes unused.
    for (const auto& c : cases)
        EXPECT_EQ(PlatProblemReason(PlatRegularFileProblem(c.path), c.path, c.noun), c.reason) << c.path;
    // Words that do not start with the path are kept as they stand.
    EXPECT_EQ(PlatProblemReason("the file is empty", fRoot + "/x"), "the file is empty");
}
