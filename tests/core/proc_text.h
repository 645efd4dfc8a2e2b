#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// The text of a file under /proc that belongs to another process, or what was read of it before
// that process ended. A stream reader throws when the process ends between its opening and its
// read (the kernel answers the read with "No such process"); this treats an ended process as
// one with nothing more to say.
inline std::string ProcText(const std::string& path)
{
    std::string text;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(file, buffer, sizeof(buffer));
        if (got > 0)
            text.append(buffer, size_t(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(file);
    return text;
}
