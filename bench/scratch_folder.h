#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

// A folder of the bench's own under /tmp, made at the first call and removed with everything in it
// when the bench ends; empty when it could not be made. `pattern` ends in XXXXXX (mkdtemp).
inline const std::string& BenchScratchFolder(const char* pattern)
{
    static std::string folder;
    if (folder.empty()) {
        std::string name = pattern;
        if (mkdtemp(name.data()))
            folder = name;
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
    }
    return folder;
}
