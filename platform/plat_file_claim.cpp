#include "plat_file_claim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

PlatFileClaim::~PlatFileClaim()
{
    // A claim left to the end of the process goes with it; its file stays for no one to hold.
    if (fDescriptor >= 0)
        close(fDescriptor);
}

bool PlatFileClaim::Take(const std::string& path, std::string* reason)
{
    Release();
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return false;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (reason)
            *reason = errno == EWOULDBLOCK ? "another program holds it" : std::strerror(errno);
        close(descriptor);
        return false;
    }
    fDescriptor = descriptor;
    fPath = path;
    return true;
}

void PlatFileClaim::Release()
{
    if (fDescriptor < 0)
        return;
    // Removed while still held: no other process can take the name for a claim of this one's.
    unlink(fPath.c_str());
    close(fDescriptor);
    fDescriptor = -1;
    fPath.clear();
}

bool PlatFileClaimedElsewhere(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    const bool held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(descriptor);
    return held;
}

bool PlatProcessMayLive(long id)
{
    if (id <= 0)
        return true;
    return kill(pid_t(id), 0) == 0 || errno != ESRCH;
}
