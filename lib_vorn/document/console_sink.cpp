#include "console_sink.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "qv_string.h"
#include "plat_unblocking_output.h"

namespace {

ConsoleSink* gConsoleSink = nullptr;

// With CELVANE_CONSOLE_ECHO naming a file, every line is also appended to it: the scenarios read
// it to hold the program to printing no error of its own making.
void Echo(const char* text)
{
    static std::mutex lock;
    static std::FILE* const file = [] {
        const char* path = std::getenv("CELVANE_CONSOLE_ECHO");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file)
        return;
    const std::lock_guard<std::mutex> guard(lock);
    std::fprintf(file, "%s\n", text);
    std::fflush(file);
}

} // namespace

ConsoleSink::~ConsoleSink() = default;

void SetConsoleSink(ConsoleSink* sink)
{
    gConsoleSink = sink;
}

ConsoleSink* GetConsoleSink()
{
    return gConsoleSink;
}

void ConsolePrint(const char* text, rgb_color color)
{
    if (!text)
        text = "";
    Echo(text);
    if (gConsoleSink) {
        gConsoleSink->Print(text, color);
        return;
    }
    PlatErrorLine("%s\n", text);
}

void PrintOutOfRange(const char* where)
{
    QV_String line(where ? where : "");
    line.Append(" - out of range");
    ConsolePrint(line.CString(), rgb_color { 255, 0, 0, 255 });
}
