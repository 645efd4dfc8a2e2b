#include "plat_spawn.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "../core/scratch_folder.h"

namespace {

// Until the file is there (the started program runs on its own); its contents.
std::string AwaitFile(const ScratchFolder& folder, const std::string& name)
{
    for (int i = 0; i < 1000 && !folder.Exists(name); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return folder.Get(name);
}

std::string Script(const ScratchFolder& folder, const std::string& name, const std::string& body)
{
    folder.Put(name, "#!/bin/sh\n" + body);
    chmod(folder.File(name).c_str(), 0700);
    return folder.File(name);
}

} // namespace

// The program gets its arguments as they are, spaces and quotes included, and the input on its
// standard input, which then ends; nothing passes through a shell.
TEST(LaunchProgram, ArgumentsAsGivenAndTheInputOnStandardInput)
{
    ScratchFolder folder;
    const std::string out = folder.File("out.txt");
    const std::string program = Script(folder, "record",
        "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '\\n'; cat; } > '" + out + ".part'\n"
        "mv '" + out + ".part' '" + out + "'\n");
    EXPECT_EQ(PlatLaunchProgram({ program, "a b", "\"q\" $HOME;x", "" }, "line one\n"), 0);
    EXPECT_EQ(AwaitFile(folder, "out.txt"), "[a b][\"q\" $HOME;x][]\nline one\n");

    // More than a pipe holds at once still arrives whole.
    const std::string large(200000, 'x');
    std::filesystem::remove(out);
    EXPECT_EQ(PlatLaunchProgram({ program }, large), 0);
    EXPECT_EQ(AwaitFile(folder, "out.txt"), "\n" + large);
}

// A program that is missing or may not be run is reported with the system's reason; one that ends
// without reading its input was still started, and the caller is not killed by the closed pipe.
TEST(LaunchProgram, FailuresToStartAreReported)
{
    ScratchFolder folder;
    EXPECT_EQ(PlatLaunchProgram({ folder.File("missing") }, "x\n"), ENOENT);
    folder.Put("plain", "not a program");
    EXPECT_EQ(PlatLaunchProgram({ folder.File("plain") }, "x\n"), EACCES);
    EXPECT_EQ(PlatLaunchProgram({}, "x\n"), ENOENT);

    const std::string quick = Script(folder, "quick", "exec 0<&-\ntouch \"$1\"\n");
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(PlatLaunchProgram({ quick, folder.File("ran" + std::to_string(i)) }, std::string(100000, 'y')), 0);
    for (int i = 0; i < 20; i++) {
        AwaitFile(folder, "ran" + std::to_string(i));
        EXPECT_TRUE(folder.Exists("ran" + std::to_string(i))) << i;
    }
}
