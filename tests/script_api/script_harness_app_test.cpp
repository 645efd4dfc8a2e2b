#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "harness_run.h"
#include "write_failure.h"

extern char** environ;

namespace {

std::string RunHarness(const std::string& arguments)
{
    return RunScriptHarness(arguments).output;
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the utility with these arguments, its standard output and error on a pipe nobody reads
// (of the smallest size, when asked); its wait status, or -1 when it was still running a minute
// later (far longer than any script's budget) and had to be killed.
int RunWithOutputNobodyReads(const std::vector<std::string>& arguments, bool smallPipe = false)
{
    int unread[2];
    if (pipe2(unread, O_CLOEXEC) != 0)
        return -1;
    if (smallPipe)
        fcntl(unread[1], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, unread[1], 1);
    posix_spawn_file_actions_adddup2(&actions, unread[1], 2);
    const std::string harness = SCRIPT_HARNESS;
    std::vector<char*> argv { const_cast<char*>(harness.c_str()) };
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, harness.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(unread[1]);
    if (spawned != 0) {
        close(unread[0]);
        return -1;
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; i++) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            usleep(100000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(unread[0]);
    return ended ? status : -1;
}

TEST(ScriptHarnessApp, ListsReloadsAndKeepsSettings)
{
    const std::filesystem::path app = std::filesystem::path(::testing::TempDir()) / "harness_app";
    std::filesystem::remove_all(app);
    const std::filesystem::path scripts = app / "scripts";
    Write(scripts / "utility" / "count.lua", "Loads = (Loads or 0) + 1 print('loads', Loads)\n");
    Write(scripts / "menu" / "Extras" / "tidy.lua",
        "Tidy = {} ScriptName = 'Tidy'\n"
        "function Tidy:UILabel() return 'Tidy up' end\n"
        "function Tidy:Name() return 'Tidy' end function Tidy:Version() return 2 end\n"
        "function Tidy:Creator() return 'me' end function Tidy:Description() return 'Tidies' end\n");
    Write(scripts / "tool" / "pen.lua",
        "Pen = {} ScriptName = 'Pen'\n"
        "function Pen:NonDragMouseMove() return true end\n"
        "function Pen:LoadPrefs(p) print('width', p:GetFloat('PenWidth', 1)) end\n"
        "function Pen:SavePrefs(p) p:SetFloat('PenWidth', 2.5) end\n");
    Write(scripts / "tool" / "_tool_list.txt", "group Draw tool pen P spacer");
    const std::filesystem::path settings = app / "settings.txt";

    const std::string args = "--app " + app.string() + " --settings " + settings.string();
    EXPECT_EQ(RunHarness(args + " --list --reload --list"),
        "loads\t1\n"
        "width\t1\n"
        "menu\t0\tExtras\tTidy up\tTidy\ttidy.lua\tTidy\t2\tme\tTidies\n"
        "tool\t0\ttool\tDraw\t158,156,176,255\tp\t<No Label>\tPen\tpen.lua\t0\t0\t1\t???\t???\t???\t???\n"
        "tool\t1\tspacer\tDraw\t158,156,176,255\t\t<No Label>\t\t\t0\t0\t0\t???\t???\t???\t???\n"
        "loads\t2\n"
        "width\t2.5\n"
        "menu\t0\tExtras\tTidy up\tTidy\ttidy.lua\tTidy\t2\tme\tTidies\n"
        "tool\t0\ttool\tDraw\t158,156,176,255\tp\t<No Label>\tPen\tpen.lua\t0\t0\t1\t???\t???\t???\t???\n"
        "tool\t1\tspacer\tDraw\t158,156,176,255\t\t<No Label>\t\t\t0\t0\t0\t???\t???\t???\t???\n");
    std::ifstream stored(settings);
    std::stringstream text;
    text << stored.rdbuf();
    EXPECT_NE(text.str().find("PenWidth"), std::string::npos) << text.str();
    EXPECT_EQ(RunHarness(args), "loads\t1\nwidth\t2.5\n");

    // Settings that outgrow the file-size limit fail with its reason and leave no file behind.
    const std::filesystem::path limited = app / "limited";
    std::filesystem::create_directories(limited);
    const LimitedRun run = RunWithFileSizeLimit(
        16, std::string(SCRIPT_HARNESS) + " --app " + app.string() + " --settings " + (limited / "s.txt").string());
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.output.find("it would grow larger than the system lets a file grow"), std::string::npos)
        << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(limited));
    std::filesystem::remove_all(app);
}

// The utility's standard output and error on a pipe nobody reads (a paused terminal, a pager, a
// full log): a script's 4 MB to io.stdout, io.stderr and the default output, and a print the
// console echoes there, hold neither the script nor the utility's end. A write that found no room
// fails saying so, and the script goes on.
TEST(ScriptHarnessApp, AnOutputNobodyReadsHoldsNoScript)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "unread_output";
    std::filesystem::remove_all(folder);
    const std::filesystem::path said = folder / "said.txt";
    Write(folder / "flood.lua",
        "local chunk = string.rep('x', 4 * 1024 * 1024)\n"
        "local said = {}\n"
        "local writes = { function() return io.stdout:write(chunk) end, function() return io.stderr:write(chunk) end,\n"
        "  function() return io.write(chunk) end }\n"
        "for _, write in ipairs(writes) do local ok, why = write() said[#said + 1] = tostring(ok) .. ' ' .. tostring(why) end\n"
        "print(chunk)\n"
        "local file = io.open('" + said.string() + "', 'w') file:write(table.concat(said, '\\n')) file:close()\n");
    const std::string script = (folder / "flood.lua").string();
    const int status = RunWithOutputNobodyReads({ script });
    ASSERT_NE(status, -1) << "the script or the utility waited for an output nobody reads";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(said);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string stream = i == 1 ? "standard error" : "standard output";
        EXPECT_EQ(lines[i].rfind("nil the program's " + stream + " is full, nobody reads it: ", 0), 0u) << lines[i];
    }
    std::filesystem::remove_all(folder);
}

// The utility's own lines on its standard error (each setting too long to keep is named there)
// hold neither its start nor the script it runs when nobody reads that pipe: what finds no room is
// left out.
TEST(ScriptHarnessApp, ItsOwnLinesToAnErrorNobodyReadsHoldNothing)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "unread_own_lines";
    std::filesystem::remove_all(folder);
    const std::filesystem::path ran = folder / "ran.txt";
    Write(folder / "note.lua", "local file = io.open('" + ran.string() + "', 'w') file:write('ran') file:close()\n");
    {
        std::filesystem::create_directories(folder);
        std::ofstream settings(folder / "user.settings", std::ios::binary);
        const std::string pasted(65537, 'p');
        for (int i = 0; i < 300; i++)
            settings << "\"pasted " << i << "\"\t\"" << pasted << "\"\n";
    }
    const int status = RunWithOutputNobodyReads(
        { "--settings", (folder / "user.settings").string(), (folder / "note.lua").string() }, true);
    ASSERT_NE(status, -1) << "the utility waited for an error output nobody reads";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(ran);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ran");
    std::filesystem::remove_all(folder);
}

} // namespace
