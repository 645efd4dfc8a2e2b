#pragma once

#include <cstdint>
#include <string>

// What keeps a script file of the scripts folders from loading, looked at before Lua sees it, so
// that a damaged file is said in a person's words rather than as the parser's complaint about
// the bytes it met.

// The largest script file loaded from the scripts folders: real scripts are tens of kilobytes,
// and a file of hundreds of megabytes would hold the program's start for as long as it parses.
constexpr int64_t kMaxScriptFileBytes = int64_t(16) << 20;

struct ScriptFileCheck {
    // Why the file is not loaded ("it is a folder, not a script", "the file is empty", "it holds
    // bytes that are not text (a NUL byte at line 3)"); empty when it may load.
    std::string refusal;
    // Said of a file that loads all the same: text that is not UTF-8, whose strings may show
    // wrongly.
    std::string note;
};

ScriptFileCheck CheckScriptFile(const std::string& path);
