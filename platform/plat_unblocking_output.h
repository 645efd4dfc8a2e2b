#pragma once
#include <cstdint>
#include <cstdio>

// The program's standard output and error for writers that must never wait for them (a script's
// call, whose budget a pipe nobody reads, a paused terminal or a full log would hold for as long
// as they stay full): a stream whose writes are queued, up to a bound, for a writer thread of its
// own, the one place that waits for the descriptor. What the queue has no room for is left out,
// and counted. The queue and its writer live as long as the process.

// The stream for descriptor 1 or 2 (null for any other), unbuffered, made at the first asking.
std::FILE* PlatUnblockingOutput(int fd);
// Whether the stream is one of the two.
bool PlatIsUnblockingOutput(const std::FILE* stream);
// Bytes left out of the descriptor's stream since the program started.
uint64_t PlatUnblockingLeftOut(int fd);
// The system's error of the write that found the descriptor unwritable (EPIPE: its reader is
// gone), after which all written to it is left out; 0 while its writes go through.
int PlatUnblockingOutputFailure(int fd);
// Waits while the descriptor's queue holds anything and its writer gets on with it, giving up
// once the writer has written nothing for `stallMs`: true when all was written.
bool PlatDrainUnblockingOutput(int fd, int stallMs);
// For the length of a time the descriptor points elsewhere (the sound drivers' probe sends their
// complaints to /dev/null), the writer writes to `target`, a copy of what the descriptor was;
// a negative `target` gives it back the descriptor.
void PlatSendUnblockingOutputTo(int fd, int target);

// One line of the program's own for its standard error (a printf format and its values, the
// line's end included), queued as above and so never waited for: whole, or left out and counted
// when the queue has no room for it.
void PlatErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a line right before the process aborts, when no queue would be written: straight
// to the descriptor, through an opening of its own that never waits (a pipe's or a terminal's),
// and left out when there is no room for it.
void PlatErrorLineNow(const char* format, ...) __attribute__((format(printf, 1, 2)));
