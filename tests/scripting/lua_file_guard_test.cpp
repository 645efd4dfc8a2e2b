#include <sys/stat.h>
#include <unistd.h>

#include "../core/scratch_folder.h"
#include "script_test_support.h"

namespace {

// Scripts run through the host as tool scripts do, naming a FIFO (which nothing ever writes or
// reads) and a folder to every library function that opens a file by name.
class LuaFileGuard : public HostTest {
protected:
    LuaFileGuard()
    {
        EXPECT_EQ(mkfifo(folder.File("pipe").c_str(), 0600), 0);
        EXPECT_EQ(mkfifo(folder.File("mod.lua").c_str(), 0600), 0);
        std::filesystem::create_directories(folder.File("dir"));
        folder.Put("ok.lua", "return 7");
        folder.Put("good.lua", "return { answer = 42 }");
        const std::string code = "P = '" + folder.File("pipe") + "' D = '" + folder.File("dir") + "' R = '"
            + folder.File("ok.lua") + "' package.path = '" + folder.Path() + "/?.lua'";
        Run(code.c_str());
    }

    ScratchFolder folder;
};

TEST_F(LuaFileGuard, EveryOpenerRefusesAFifoOrAFolderAtOnceWithTheReason)
{
    const std::string pipe = folder.File("pipe") + " is not a regular file";
    const std::string dir = folder.File("dir") + " is a folder";
    const struct {
        const char* code;
        std::string printed;
    } cases[] = {
        { "print(io.open(P))", "nil\t" + pipe },
        { "print(io.open(P, 'w'))", "nil\t" + pipe },
        { "print(io.open(P, 'a+'))", "nil\t" + pipe },
        { "print(io.open(D))", "nil\t" + dir },
        { "print(pcall(io.lines, P))", "false\t" + pipe },
        { "print(pcall(io.input, P))", "false\t" + pipe },
        { "print(pcall(io.output, P))", "false\t" + pipe },
        { "print(pcall(dofile, P))", "false\t" + pipe },
        { "print(pcall(dofile, D))", "false\t" + dir },
        { "print(loadfile(P))", "nil\t" + pipe },
        { "print(package.loadlib(P, 'luaopen_x'))", "nil\t" + pipe },
        { "print(pcall(require, 'mod'))",
            "false\terror loading module 'mod': " + folder.File("mod.lua") + " is not a regular file" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Output(c.code), c.printed) << c.code;
}

TEST_F(LuaFileGuard, RegularFilesAndNewFilesStillOpen)
{
    EXPECT_EQ(Output("print(io.open(R):read('*a'))"), "return 7");
    EXPECT_EQ(Output("for line in io.lines(R) do print(line) end"), "return 7");
    EXPECT_EQ(Output("print(dofile(R), loadfile(R)())"), "7\t7");
    EXPECT_EQ(Output("print(require('good').answer)"), "42");
    EXPECT_EQ(Output("local f = io.open(D .. '/new.txt', 'w') f:write('x') f:close() print(io.open(D .. '/new.txt'):read('*a'))"), "x");
    // A file handle rather than a name goes straight through.
    EXPECT_EQ(Output("local f = io.open(R) io.input(f) print(io.read('*a')) io.input(io.stdin) f:close()"), "return 7");
    // Missing files keep the library's own answer.
    EXPECT_EQ(Output("print(io.open(D .. '/none') == nil)"), "true");
}

} // namespace

// Standard input holding a typed line (it could as well be a terminal nobody types at): a script
// reads nothing of it, whichever way it asks.
TEST_F(LuaFileGuard, ScriptsReadNothingFromStandardInput)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "typed\n", 6), 6);
    const int saved = dup(0);
    dup2(fds[0], 0);
    EXPECT_EQ(Output("print(io.read())"), "nil");
    EXPECT_EQ(Output("print(io.stdin:read('*l'))"), "nil");
    EXPECT_EQ(Output("for line in io.lines() do print(line) end print('end')"), "end");
    EXPECT_EQ(Output("print(loadfile())"), "nil\tscripts have no standard input: name a file");
    EXPECT_EQ(Output("print(pcall(dofile))"), "false\tscripts have no standard input: name a file");
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
    close(fds[1]);
}
