#pragma once

#include <cstdint>
#include <functional>

class QV_IoStream;

// Writes the records of items 0..count-1 of a long list, in that order. Where the stream can
// branch (a RecordRunWriter of record_runs.h: an undo snapshot's) and the list is long, runs of
// the items are written on threads of their own into branches that are then appended in order:
// the bytes are those one thread writes, and the record of a layer of hundreds of thousands of
// points takes a fraction of the time. `write` must then only read what other items' writes
// touch. A write that throws on another thread leaves the stream's error set and no branch
// appended.
void WriteRecordsInRanges(QV_IoStream* stream, int32_t count, const std::function<void(QV_IoStream*, int32_t)>& write);

// Reads the records of items 0..count-1 that WriteRecordsInRanges wrote: where the stream kept
// the runs they were written in (a RecordRunReader), each run on a thread of its own, else in
// order. `read` must then only touch its own item and read what no other item's read changes.
// False when an item's read failed (the first failure's error is the stream's); in order, the
// items after it are not read.
bool ReadRecordsInRanges(QV_IoStream* stream, int32_t count, const std::function<bool(QV_IoStream*, int32_t)>& read);

// For tests: the nth item read through ReadRecordsInRanges from now on (1 the next, on whichever
// thread it is read) fails as when memory runs out; 0 takes a failure not yet met back.
void FailRecordReadForTest(int64_t nth);
