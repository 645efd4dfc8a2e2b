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
    // The signal's name alone: the first nameLength bytes of the words.
    size_t nameLength;
};

template <size_t N> constexpr CrashSignal Entry(int signal, const char (&words)[N], size_t nameLength)
{
    return { signal, words, N - 1, nameLength };
}

constexpr CrashSignal kCrashSignals[] = {
    Entry(SIGSEGV, "SIGSEGV, a segmentation fault", 7),
    Entry(SIGBUS, "SIGBUS, a bus error", 6),
    Entry(SIGILL, "SIGILL, an illegal instruction", 6),
    Entry(SIGFPE, "SIGFPE, an arithmetic fault", 6),
    Entry(SIGABRT, "SIGABRT, an abort", 7),
};
constexpr char kSentMark[] = "sent: ";
constexpr size_t kSentMarkLength = sizeof(kSentMark) - 1;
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
            // Sent by another process (kill): no fault of this one, so only the signal's name is
            // kept. A signal the process sent itself (abort, raise) is its own end.
            const CrashSignal& entry = kCrashSignals[which];
            const bool sent = info && info->si_code <= 0 && info->si_pid != getpid();
            ssize_t ignored = 0;
            if (sent) {
                ignored = write(file, kSentMark, kSentMarkLength);
                ignored = write(file, entry.words, entry.nameLength);
            } else {
                ignored = write(file, entry.words, entry.length);
            }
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

const char* PlatSentSignalName(const char* note)
{
    if (!note || std::strncmp(note, kSentMark, kSentMarkLength) != 0)
        return nullptr;
    return note + kSentMarkLength;
}
