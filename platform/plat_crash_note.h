#pragma once

// A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) that still leaves the process a moment writes
// which signal ended it, and whether another process sent it, into a file given beforehand, so
// that the next start can say so; the signal then goes on as it would have (to the handler that
// was there before, or the system's default). The handler does nothing a signal handler may
// not: it opens, writes and closes the file at a path built before, and re-raises.

// Notes crashes at the path from now on (the first call installs the handler); null or empty
// notes none. Paths of 1023 bytes and longer are refused: false.
bool PlatNoteCrashesAt(const char* path);
// The words a note holds, for the signal ("SIGSEGV, a segmentation fault"); null for a signal
// that is not noted.
const char* PlatCrashWords(int signal);
// Of a note's words: the signal's name ("SIGSEGV") when another process sent the signal (the
// program did not crash: something ended it from outside); null when the program's own fault or
// its own abort ended it.
const char* PlatSentSignalName(const char* note);
