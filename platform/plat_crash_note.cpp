#include "plat_crash_note.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct CrashSignal {
    int signal;
    const char* words;
    // Counted before: the handler counts nothing.
    size_t length;
};

template <size_t N> constexpr CrashSignal Entry(int signal, const char (&words)[N])
{
    return { signal, words, N - 1 };
}

constexpr CrashSignal kCrashSignals[] = {
    Entry(SIGSEGV, "SIGSEGV, a segmentation fault"),
    Entry(SIGBUS, "SIGBUS, a bus error"),
    Entry(SIGILL, "SIGILL, an illegal instruction"),
    Entry(SIGFPE, "SIGFPE, an arithmetic fault"),
    Entry(SIGABRT, "SIGABRT, an abort"),
};
constexpr int kCount = int(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));

// Two buffers, the one in use named by an index the handler reads once: a path being changed is
// never the one read.
char gPaths[2][1024] = {};
std::atomic<int> gPathInUse { -1 };
struct sigaction gBefore[kCount];
std::atomic<bool> gInstalled { false };
// The first crash is the one said: what follows it (an abort of the handler that reports it) is not.
std::atomic<bool> gNoted { false };

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void OnCrash(int signal, siginfo_t* info, void*)
{
    const int saved = errno;
    int which = 0;
    while (which < kCount && kCrashSignals[which].signal != signal)
        which++;
    if (which == kCount)
        return;
    const int in = gPathInUse.load();
    if (in >= 0 && !gNoted.exchange(true)) {
        const int file = open(gPaths[in], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file >= 0) {
            ssize_t ignored = write(file, kCrashSignals[which].words, kCrashSignals[which].length);
            (void)ignored;
            close(file);
        }
    }
    // As it would have gone without this handler: a signal sent (kill, raise, abort) is sent
    // again; a fault comes again when its instruction runs again, as the handler returns.
    sigaction(signal, &gBefore[which], nullptr);
    if (!info || info->si_code <= 0)
        raise(signal);
    errno = saved;
}

} // namespace

bool PlatNoteCrashesAt(const char* path)
{
    if (!path || !*path) {
        gPathInUse.store(-1);
        return true;
    }
    if (std::strlen(path) >= sizeof(gPaths[0]))
        return false;
    const int next = gPathInUse.load() == 0 ? 1 : 0;
    std::memcpy(gPaths[next], path, std::strlen(path) + 1);
    gPathInUse.store(next);
    if (!gInstalled.exchange(true)) {
        struct sigaction action {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < kCount; i++)
            sigaction(kCrashSignals[i].signal, &action, &gBefore[i]);
    }
    return true;
}

const char* PlatCrashWords(int signal)
{
    for (const CrashSignal& entry : kCrashSignals) {
        if (entry.signal == signal)
            return entry.words;
    }
    return nullptr;
}
