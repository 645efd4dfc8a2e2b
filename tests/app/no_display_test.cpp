// A start without a display the program can reach says so, in words naming the display, and
// ends with a failure at once, instead of running unseen on a driver that draws nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct NoDisplayCase {
    const char* display; // null: no DISPLAY at all
    const char* said;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

} // namespace

TEST_P(NoDisplayTest, TheStartSaysWhyAndFails)
{
    char pattern[] = "/tmp/celvane_nodisplay_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    std::vector<std::string> entries { "HOME=" + home, "SDL_AUDIODRIVER=dummy",
        "LSAN_OPTIONS=suppressions=" + std::string(CELVANE_SOURCE_DIR) + "/tests/app/lsan_suppressions.txt:print_suppressions=0" };
    if (GetParam().display)
        entries.push_back(std::string("DISPLAY=") + GetParam().display);
    for (const char* keep : { "PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS" }) {
        if (const char* value = std::getenv(keep))
            entries.push_back(std::string(keep) + "=" + value);
    }
    std::vector<char*> env;
    for (std::string& entry : entries)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::string app = CELVANE_APP;
    char* argv[] = { app.data(), nullptr };
    const std::string said = home + "/said.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, app.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream file(said);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << text;
    EXPECT_NE(text.find(GetParam().said), std::string::npos) << text;
    // Nothing of a run that never had a screen is written as the person's settings.
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings"));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase { ":4093", "Celvane: no window can be opened (the X display \":4093\" cannot be reached)." },
        NoDisplayCase { nullptr, "Celvane: no window can be opened (no X display is set: DISPLAY is empty)." }),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.display ? "Unreachable" : "Unset"; });
