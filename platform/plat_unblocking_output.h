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
// Waits while the descriptor's queue holds anything and its writer gets on with it, giving up
// once the writer has written nothing for `stallMs`: true when all was written.
bool PlatDrainUnblockingOutput(int fd, int stallMs);
