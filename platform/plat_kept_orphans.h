#pragma once
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

// The keepers of the programs scripts start, and what escapes one that is killed. A command may
// kill its own keeper (kill -9 $PPID, or a search of the process list): what the keeper held would
// then go on past its call. While keepers run, the program is therefore the reaper of last resort
// of everything they start (a child subreaper), and every keeper marks itself and all it will ever start with
// a mark no process can shed (a lowered hard limit that only a privileged process could raise
// again: of file locks, or of another limit that changes nothing when that one is at 0 already;
// with every such limit at 0, the bit that keeps a program from gaining privileges at exec). Whatever carries the mark and comes back to the program without its keeper is ended
// at once, with all it started, and collected. Programs the program starts for itself (the
// importer's Ghostscript, a browser xdg-open leaves running) carry no mark and are left alone.

// Forks a keeper, as fork() does: 0 in the keeper, its id in the program (-1 when it could not be
// made). In the program the keeper is then known as one until PlatKeeperCollected or
// PlatReleaseKeeper; the keeper must call PlatMarkKeptProcess before it starts anything.
pid_t PlatForkKeeper();

// In a keeper just forked (system calls only): marks it and everything it will start.
void PlatMarkKeptProcess();

// The keeper was collected (waitpid) by the code that forked it.
void PlatKeeperCollected(pid_t keeper);

// Nobody waits for the keeper: it is collected when it ends.
void PlatReleaseKeeper(pid_t keeper);

// Ends and collects at once whatever escaped a keeper that is gone, up to a bound for a machine
// too busy to run what is killed. A keeper's death is seen by its own pipes before what it held
// comes back to the program: a caller that saw it collects the keeper first.
void PlatEndEscapedFromKeepers();

// Calls `each(pid)` for every process id listed in a /proc "children" file, reading it in place
// with system calls alone (a keeper just forked may call nothing else). False when it cannot be
// opened.
template <class Each>
bool PlatEachChildListed(const char* path, Each each)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[1024];
    long pid = 0;
    bool inNumber = false;
    for (;;) {
        const ssize_t got = read(fd, text, sizeof text);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; i++) {
            if (text[i] >= '0' && text[i] <= '9') {
                pid = pid * 10 + (text[i] - '0');
                inNumber = true;
            } else if (inNumber) {
                each(pid_t(pid));
                pid = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber)
        each(pid_t(pid));
    close(fd);
    return true;
}
