#include "plat_standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void PlatFillStandardDescriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is given: with those below open, that is this one.
        int opened = -1;
        do {
            opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        } while (opened < 0 && errno == EINTR);
        if (opened < 0)
            return;
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}
