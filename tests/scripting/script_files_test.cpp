#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "../core/proc_text.h"
#include "../core/scratch_folder.h"
#include "lua_held_files.h"
#include "script_test_support.h"

namespace {

// Scripts that read, hold and name files, run as tool scripts run: R a small text file, H a
// sparse file far larger than anything a call could read (terabytes of NUL bytes, without a
// line's end), L a link into /proc, S one to a file not there in /dev, F the scratch folder.
class ScriptFiles : public HostTest {
protected:
    ScriptFiles()
    {
        folder.Put("r.txt", "return 7\n");
        const int huge = open(folder.File("huge").c_str(), O_CREAT | O_WRONLY, 0600);
        EXPECT_GE(huge, 0);
        // The largest size the file system takes, tried from 8 TB down.
        for (off_t size = off_t(1) << 43; huge >= 0 && size >= (off_t(1) << 30); size >>= 1) {
            if (ftruncate(huge, size) == 0)
                break;
        }
        close(huge);
        std::filesystem::create_symlink("/proc/self/mem", folder.File("mem"));
        std::filesystem::create_symlink("/dev/celvane-script-made", folder.File("shm"));
        const std::string code = "R = '" + folder.File("r.txt") + "' H = '" + folder.File("huge") + "' L = '"
            + folder.File("mem") + "' S = '" + folder.File("shm") + "' F = '" + folder.Path() + "'";
        Run(code.c_str());
    }

    ScratchFolder folder;
};

// Every function that names a file refuses the system's own trees, a link into them too, with
// the reason; the file a link would have made is not made.
TEST_F(ScriptFiles, TheSystemsOwnTreesAreRefusedToEveryFileFunction)
{
    const std::string mem = folder.File("mem") + " lies in /proc, the system's own, where scripts open no file";
    const std::string shm = folder.File("shm") + " lies in /dev, the system's own, where scripts open no file";
    const struct {
        std::string code;
        std::string printed;
    } cases[] = {
        { "print(io.open('/proc/self/mem', 'r+'))", "nil\t/proc/self/mem lies in /proc, the system's own, where scripts open no file" },
        { "print(io.open('/proc/self/status'))", "nil\t/proc/self/status lies in /proc, the system's own, where scripts open no file" },
        { "print(io.open('/sys/made-by-a-script', 'w'))",
            "nil\t/sys/made-by-a-script lies in /sys, the system's own, where scripts open no file" },
        { "print(io.open(L, 'r+'))", "nil\t" + mem },
        { "print(io.open(S, 'w'))", "nil\t" + shm },
        { "print(pcall(io.lines, L))", "false\t" + mem },
        { "print(pcall(io.input, L))", "false\t" + mem },
        { "print(pcall(io.output, S))", "false\t" + shm },
        { "print(pcall(dofile, '/proc/self/status'))",
            "false\t/proc/self/status lies in /proc, the system's own, where scripts open no file" },
        { "print(loadfile(L))", "nil\t" + mem },
        { "package.path = '/proc/self/?' print(pcall(require, 'status'))",
            "false\terror loading module 'status': /proc/self/status lies in /proc, the system's own, where scripts "
            "open no file" },
        { "print(os.remove(S))", "nil\t" + shm },
        { "print(os.rename(R, S))", "nil\t" + shm },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Output(c.code.c_str()), c.printed) << c.code;
    EXPECT_FALSE(std::filesystem::exists("/dev/celvane-script-made"));
    // The program's own empty standard input is still there, and ordinary files still open.
    EXPECT_EQ(Output("print(io.read('*a') == '', io.open(R):read('*l'))"), "true\treturn 7");
}

// The scripts of a state hold at most kScriptMostOpenFiles files open at once, whichever way
// they open them; what they dropped is collected before one more is refused, and a closed file
// makes room again.
TEST_F(ScriptFiles, ScriptsHoldABoundedNumberOfFiles)
{
    const std::string refused
        = "too many files open at once: the scripts hold " + std::to_string(kScriptMostOpenFiles) + "; close what is no longer read (file:close())";
    Run("Kept = {} for i = 1, 20000 do local f = io.open(R) if not f then break end Kept[i] = f end");
    EXPECT_EQ(HeldScriptFiles(host.fState), kScriptMostOpenFiles);
    const struct {
        const char* code;
        std::string printed;
    } cases[] = {
        { "print(io.open(R))", "nil\t" + refused },
        { "print(io.tmpfile())", "nil\t" + refused },
        { "print(io.popen('true'))", "nil\t" + refused },
        { "print(pcall(io.lines, R))", "false\t" + refused },
        { "print(pcall(io.input, R))", "false\t" + refused },
        { "print(pcall(io.output, F .. '/out.txt'))", "false\t" + refused },
        { "Kept[1]:close() print(io.type(io.open(R)))", "file" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Output(c.code), c.printed) << c.code;
    // The program itself still has descriptors for its own files.
    std::FILE* own = std::fopen(folder.File("own.txt").c_str(), "w");
    EXPECT_NE(own, nullptr);
    if (own)
        std::fclose(own);
    // Dropped without closing, files are finalised to make room.
    EXPECT_EQ(Output("Kept = nil for i = 1, 1000 do assert(io.open(R)) end print('opened')"), "opened");
    EXPECT_LE(HeldScriptFiles(host.fState), kScriptMostOpenFiles);
}

TEST_F(ScriptFiles, ReadsAreBoundedAndReadAsTheLibraryDoes)
{
    // What is judged is what a read gives, not how fast a loaded machine reads 64 MB.
    host.SetTimeBudget(600000);
    folder.Put("n.txt", "  42 -1.5e3 0x1F 7. abc\n" + std::string(300, '9') + " 5");
    folder.Put("lines.txt", std::string("one\ntwo\0two\n\nlast", 17));
    Run(("N = '" + folder.File("n.txt") + "' T = '" + folder.File("lines.txt")
        + "' function Z(s) return s and (s:gsub('%z', '<0>')) end")
            .c_str());
    const struct {
        const char* code;
        std::string printed;
    } cases[] = {
        { "local f = io.open(N) print(f:read('*n', '*n', '*n', '*n', '*n'))", "42\t-1500\t31\t7\tnil" },
        // A number longer than Lua's bound of 200 characters is none; reading goes on after it.
        { "local f = io.open(N) f:read('*l') print(f:read('*n')) f:seek('cur', 100) print(f:read('*n'))", "nil\n5" },
        { "local f = io.open(T) local a, b, c, d, e, g = f:read('*l', 3, 0, '*l', '*l', '*a') print(a, b, c, Z(d), e, g)",
            "one\ttwo\t\t<0>two\t\tlast" },
        { "local t = {} for l in io.lines(T) do t[#t + 1] = '[' .. Z(l) .. ']' end print(table.concat(t))",
            "[one][two<0>two][][last]" },
        { "local f = io.open(T) for l in f:lines() do end print(io.type(f), f:read('*a'), f:read(1))", "file\t\tnil" },
        { "io.input(T) print(io.read(), Z(io.read('*l')))", "one\ttwo<0>two" },
        { "io.input(io.stdin) print(io.read('*a') == '')", "true" },
        // More than the longest string, at once: refused with the reason, quickly.
        { "local f = io.open(H) print(pcall(f.read, f, '*a'))",
            "false\tthe rest of the file is longer than a string may be (64 MB): read it in parts with file:read(n)" },
        { "local f = io.open(H) print(pcall(f.read, f, 2^40))",
            "false\twhat is asked is longer than a string may be (64 MB): read it in parts with file:read(n)" },
        { "local f = io.open(H) print(pcall(f.read, f, '*l'))",
            "false\tthe line is longer than a string may be (64 MB): read it in parts with file:read(n)" },
        { "local ok, e = pcall(function() for l in io.lines(H) do end end) print(ok, e:match('the line is .*'))",
            "false\tthe line is longer than a string may be (64 MB): read it in parts with file:read(n)" },
        { "local f = io.open(H) print(#f:read(2^20))", "1048576" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Output(c.code), c.printed) << c.code;
}

// Reading a number skips white space first: from a program that writes nothing else, the library's
// read was one call of C that held the script past its budget and a quit signal alike, until the
// program ended. Read in pieces, it stops with either.
TEST_F(ScriptFiles, AnEndlessReadStopsWithTheBudgetOrAQuitSignal)
{
    const char* bodies[] = {
        "io.popen([[yes ' ']]):read('*n')",
        "io.input(io.popen([[yes ' ']])) io.read('*n')",
    };
    host.SetTimeBudget(300);
    for (const char* body : bodies) {
        const std::string said = Output(body);
        EXPECT_NE(said.find("stopped, it ran longer than 0.3 seconds"), std::string::npos) << body << "\nsaid: " << said;
    }
    host.SetTimeBudget(600000);
    ASSERT_TRUE(PlatCatchQuitSignals());
    for (const char* body : bodies) {
        const std::string said = WithQuitSignal([&] { return Output(body); });
        EXPECT_NE(said.find("stopped, the program was asked to quit"), std::string::npos) << body << "\nsaid: " << said;
    }
    PlatReleaseQuitSignals();
    Run("io.input(io.stdin)");
}

// Whether a process whose command line holds `mark` is running.
bool ProcessWithMarkRuns(const std::string& mark)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string text = ProcText(entry.path() / "cmdline");
        for (char& c : text) {
            if (c == '\0')
                c = ' ';
        }
        if (text.find(mark) != std::string::npos && text.find("sleep") != std::string::npos)
            return true;
    }
    return false;
}

// A program that leaves its process group, or leaves something behind that holds the pipe, ends
// with the budget of the call that started it, and so does the read from it or the write to it;
// the script is stopped for its time, not ended as though the output had ended.
TEST_F(ScriptFiles, EveryProgramAScriptStartsEndsWithTheBudget)
{
    const char* bodies[] = {
        "io.popen('sleep 20.4321'):read('*a')",
        "io.popen('setsid sleep 20.4321'):read('*a')",
        "io.popen('(setsid sleep 20.4321 &) ; echo started'):read('*a')",
        "for l in io.popen('setsid sleep 20.4321'):lines() do end",
        "io.popen('setsid sleep 20.4321', 'w'):write(string.rep('x', 1000000))",
    };
    host.SetTimeBudget(300);
    for (const char* body : bodies) {
        const auto start = std::chrono::steady_clock::now();
        const std::string said = Output(body);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(said.find("stopped, it ran longer than 0.3 seconds"), std::string::npos) << body << "\nsaid: " << said;
        // Not the program's 20 seconds: a generous bound for a loaded machine.
        EXPECT_LT(took, std::chrono::seconds(12)) << body;
    }
    EXPECT_FALSE(ProcessWithMarkRuns("20.4321"));
    host.SetTimeBudget(600000);
    ASSERT_TRUE(PlatCatchQuitSignals());
    const std::string said = WithQuitSignal([&] { return Output("io.popen('setsid sleep 20.4322'):read('*a')"); });
    EXPECT_NE(said.find("stopped, the program was asked to quit"), std::string::npos) << said;
    PlatReleaseQuitSignals();
    EXPECT_FALSE(ProcessWithMarkRuns("20.4322"));
    // An ordinary program still gives its output, takes its input, and is waited for at its close.
    EXPECT_EQ(Output("local f = io.popen('echo one; echo two') print((f:read('*a'):gsub('\\n', ' '))) print(f:close())"),
        "one two \ntrue");
    EXPECT_EQ(Output(("local f = io.popen('cat > ' .. F .. '/written.txt', 'w') f:write('given') f:close() "
                      "print(io.open(F .. '/written.txt'):read('*a'))")),
        "given");
    // A write to a program that has ended fails as the write, not the whole program.
    EXPECT_EQ(Output("local f = io.popen('true', 'w') os.execute('sleep 0.2') "
                     "print(f:write(string.rep('x', 1000000)) == nil) f:close()"),
        "true");
}

// What os.execute leaves running (a program in the background, in a session or process group of
// its own, an orphan of a double fork, one that ignores the polite signals) ends when the call
// that started it ends, though the call itself returned at once: none of it is left when the
// next call begins.
TEST_F(ScriptFiles, WhatOsExecuteLeavesRunningEndsWithItsCall)
{
    // Room for a loaded machine to start the shell within the budget.
    host.SetTimeBudget(2000);
    EXPECT_EQ(Output("print(os.execute('setsid sleep 20.4323 & exit 3') / 256)"), "3");
    EXPECT_FALSE(ProcessWithMarkRuns("20.4323"));
    const struct {
        const char* command;
        const char* mark;
    } cases[] = {
        { "(sleep 20.43241 &) ; true", "20.4324" },
        { "setsid sh -c 'trap \"\" TERM HUP; sleep 20.43261' &", "20.4326" },
        { "perl -e 'setpgrp(0, 0); exec \"sleep\", \"20.43271\"' &", "20.4327" },
        { "sh -c '(setsid sh -c \"trap \\\"\\\" TERM HUP; sleep 20.43281\" &)' &", "20.4328" },
    };
    // A budget far longer than the calls: what was left running would outlive them by as much.
    host.SetTimeBudget(30000);
    for (const auto& c : cases) {
        // Started and seen running within the call, gone once it returned. The pattern's
        // brackets keep pgrep's own shell from matching it.
        const std::string code = std::string("os.execute([[") + c.command + "]]) print(os.execute([["
            + "for i in $(seq 200); do pgrep -f 'sleep 20[.]" + (c.mark + 3)
            + "' >/dev/null && exit 0; sleep 0.05; done; exit 1]]))";
        EXPECT_EQ(Output(code.c_str()), "0") << c.command;
        EXPECT_FALSE(ProcessWithMarkRuns(c.mark)) << c.command;
    }
    // A command that runs past the budget in the foreground still stops the script.
    host.SetTimeBudget(300);
    EXPECT_NE(Output("os.execute('sleep 20.4325')").find("stopped, it ran longer than 0.3 seconds"), std::string::npos);
    EXPECT_FALSE(ProcessWithMarkRuns("20.4325"));
    host.SetTimeBudget(600000);
    EXPECT_EQ(Output("print(os.execute('exit 2') / 256, os.execute())"), "2\t1");
}

// The program's children that have ended and are not collected.
int ZombieChildren()
{
    int zombies = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string pid;
        for (char c : ProcText(task.path() / "children") + " ") {
            if (c != ' ') {
                pid += c;
                continue;
            }
            if (!pid.empty() && ProcText(std::filesystem::path("/proc") / pid / "stat").find(") Z ") != std::string::npos)
                zombies++;
            pid.clear();
        }
    }
    return zombies;
}

// A command that kills the keeper its program runs under, before or after its shell ends, or has
// something it left running do it (or stops it), leaves nothing running: what the keeper held ends at once,
// whatever session it moved to and though it ignores the polite signals, the read from the pipe
// it held ends with it, and nothing is left uncollected.
TEST_F(ScriptFiles, ACommandThatKillsItsKeeperLeavesNothingRunning)
{
    // Run again by the test below with no file locks allowed: the limit must be at 0 then.
    if (std::getenv("CELVANE_TEST_NO_FILE_LOCKS")) {
        rlimit locks {};
        ASSERT_EQ(getrlimit(RLIMIT_LOCKS, &locks), 0);
        ASSERT_EQ(locks.rlim_max, rlim_t(0));
    }
    host.SetTimeBudget(30000);
    const char* sleeper = "setsid sh -c 'trap \"\" TERM HUP; sleep 20.4331' &";
    const char* orphan = "sh -c '(setsid sh -c \"trap \\\"\\\" TERM HUP; sleep 20.4331\" &)' &";
    // Once the keeper was killed (the killer says so in a file), what it held is gone within a
    // generous while, and the call goes on meanwhile.
    const std::string gone = "for i in $(seq 200); do [ -e \"$K\" ] && break; sleep 0.05; done; "
                             "for i in $(seq 200); do pgrep -f 'sleep 20[.]4331' >/dev/null || exit 0; sleep 0.05; done; "
                             "exit 1";
    const struct {
        std::string code;
        const char* printed;
    } cases[] = {
        // The keeper killed while the shell runs: the call ends as a failed one.
        { std::string("print(os.execute([[") + sleeper + " kill -9 $PPID; sleep 20.4331]]))", "-1" },
        { std::string("print(os.execute([[") + orphan + " kill -9 $PPID; sleep 1]]))", "-1" },
        // Killed after the shell ended, by what the command left running: gone within the call.
        { std::string("local killed = 'K=' .. F .. '/killed; ' os.remove(F .. '/killed') "
                      "os.execute(killed .. [[k=$PPID; setsid sh -c \"trap '' TERM HUP; sleep 0.2; kill -9 $k; touch $K; "
                      "sleep 20.4331\" & exit 0]]) print(os.execute(killed .. [[")
              + gone + "]]))",
            "0" },
        // A pipe's program: the read ends with what held the pipe, not twenty seconds later.
        { std::string("local f = io.popen([[") + sleeper
                + " kill -9 $PPID; sleep 20.4331; echo too late]]) print(#f:read('*a')) f:close()",
            "0" },
        { std::string("local f = io.popen([[") + orphan + " kill -9 $PPID]]) print(#f:read('*a'), f:close())",
            "0\ttrue" },
        // A keeper stopped keeps no deadline: it ends, and so does all it held.
        { std::string("local f = io.popen([[") + sleeper + " kill -STOP $PPID; sleep 20.4331; echo too late]]) "
                + "print(#f:read('*a')) f:close()",
            "0" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Output(c.code.c_str()), c.printed) << c.code;
        EXPECT_FALSE(ProcessWithMarkRuns("20.4331")) << c.code;
        // The next program a script starts gives its output at once.
        EXPECT_EQ(Output("print(io.popen('echo next'):read('*l'))"), "next") << c.code;
        EXPECT_EQ(ZombieChildren(), 0) << c.code;
    }
}

// The same where the user's shell set the hard limit of file locks to 0 (ulimit -x 0) before
// the program started: the cases run in a copy of this test program started so, and all pass.
TEST(ScriptFilesUnderLimits, ACommandThatKillsItsKeeperLeavesNothingRunningWithNoFileLocksAllowed)
{
    if (std::getenv("CELVANE_TEST_NO_FILE_LOCKS"))
        GTEST_SKIP() << "run by the copy itself";
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        const rlimit none { 0, 0 };
        if (setrlimit(RLIMIT_LOCKS, &none) != 0)
            _exit(3);
        setenv("CELVANE_TEST_NO_FILE_LOCKS", "1", 1);
        char self[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=ScriptFiles.ACommandThatKillsItsKeeperLeavesNothingRunning";
        char* argv[] = { self, filter, nullptr };
        execv(self, argv);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    ASSERT_TRUE(WIFEXITED(status)) << "the copy ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the cases failed with the limit at 0 (their output is above)";
}

std::atomic<int64_t> gOpenings { 0 };

int CountOpening(lua_State*)
{
    gOpenings++;
    return 0;
}

// A name looked at as a regular file may lead to a FIFO by the time it is opened: the opening
// never waits there for a writer. A link is switched between a file and a FIFO while a script
// opens it again and again; were one opening to wait, the switching side finds the openings
// stalled (for a generous while) and lets the waiting one go, as a writer would.
TEST_F(ScriptFiles, AnOpeningNeverWaitsOnAFifoSwitchedInAfterTheLook)
{
    host.SetTimeBudget(600000);
    lua_register(host.fState, "Opened", CountOpening);
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder.File("switched");
    std::filesystem::create_symlink(folder.File("r.txt"), link);
    std::atomic<bool> done { false };
    std::atomic<bool> rescued { false };
    std::thread switcher([&] {
        auto progressed = std::chrono::steady_clock::now();
        int64_t seen = gOpenings.load();
        const std::string spare = link + ".next";
        for (int i = 0; !done.load(); i++) {
            std::filesystem::remove(spare);
            std::filesystem::create_symlink(i % 2 ? folder.File("r.txt") : fifo, spare);
            std::filesystem::rename(spare, link);
            if (gOpenings.load() != seen) {
                seen = gOpenings.load();
                progressed = std::chrono::steady_clock::now();
            } else if (rescued || std::chrono::steady_clock::now() - progressed > std::chrono::seconds(20)) {
                rescued = true;
                const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    close(writer);
            }
        }
    });
    const std::string said = Output(("local opened = 0 for i = 1, 20000 do local f = io.open('" + link
        + "') Opened() if f then opened = opened + 1 f:close() end end print(opened > 0)")
                                        .c_str());
    done = true;
    switcher.join();
    EXPECT_FALSE(rescued.load());
    EXPECT_EQ(said, "true");
}

} // namespace
