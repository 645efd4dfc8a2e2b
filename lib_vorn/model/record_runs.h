#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qv_iostream.h"

// The streams that let the records of a long list go in runs on threads of their own
// (record_ranges.h): the undo history's writer, its branches and its reader are these. Files and
// texts are written and read in order and are none of them; a list asks its stream with a cast.

// A part of a list written on a thread of its own, in the form of the stream it branched from,
// kept in memory until that stream appends it.
class RecordRunBranch : public QV_IoStream {
public:
    // Called on the branch's own thread once its part is written: work the append would do on
    // the writing thread is done there.
    virtual void SettleBranch() = 0;
};

// A stream whose long lists may be written in parts on other threads and appended in order.
class RecordRunWriter : public QV_IoStream {
public:
    // A stream of this one's form that keeps what is written to it in memory; null where this
    // one cannot make one, and the list is written in order.
    virtual std::unique_ptr<RecordRunBranch> NewBranch() const = 0;
    // Writes what a branch of this stream kept after what this stream holds; false when it could not.
    virtual bool AppendBranch(RecordRunBranch& branch) = 0;
    // Notes that the records of a list's items from `item` on start here, so that a reader can
    // take them in the same runs: 0 begins a list, the list's count ends it.
    virtual void MarkRun(int32_t item) = 0;
    // Whether the writing is to stop where it stands (what is written then is no whole record,
    // and the stream fails when finished): long lists look between their items. Any thread.
    virtual bool GivingWay() const { return false; }
};

// Whether the stream is a writer giving way (RecordRunWriter::GivingWay).
inline bool StreamGivingWay(QV_IoStream* stream)
{
    const auto* writer = dynamic_cast<const RecordRunWriter*>(stream);
    return writer && writer->GivingWay();
}

// A run of a list's records that reads on its own: the list's first item in it, and a reader
// standing at its start.
struct RecordRun {
    int32_t firstItem;
    std::unique_ptr<QV_IoStream> reader;
};

// A stream that can hand out the runs a long list was written in, each to be read on a thread
// of its own.
class RecordRunReader : public QV_IoStream {
public:
    // Where the `count` items at the position were written in runs, a reader of each run in order
    // (each sees its run's bytes only) and this stream moved past the list; false, nothing
    // moved, where they were not.
    virtual bool SplitRuns(int32_t count, std::vector<RecordRun>& runs) = 0;
};
