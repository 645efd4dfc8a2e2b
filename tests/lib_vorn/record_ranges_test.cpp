// A long list written in runs into an undo snapshot: a write that throws, on the caller's thread
// or on another, fails the snapshot instead of keeping a record with a hole in it.
#include <new>

#include <gtest/gtest.h>

#include "each_range.h"
#include "format_version.h"
#include "plat_machine.h"
#include "record_ranges.h"
#include "undo_snapshot.h"
#include "undo_stream.h"

namespace {

TEST(RecordRanges, AWriteThatThrowsInARunFailsTheSnapshot)
{
    if (PlatUsableProcessors() < 2)
        GTEST_SKIP() << "one processor: records are written in order";
    const int32_t count = 4 * kObjectsPerRun;
    // No item fails; the first, in the caller's own run; the last, in the last run.
    for (const int32_t failing : { -1, 0, count - 1 }) {
        SCOPED_TRACE(failing);
        UndoPieces pieces;
        UndoSnapshot snapshot;
        UndoWriter writer(snapshot, pieces);
        writer.fVersion = kCurrentFormatVersion;
        WriteRecordsInRanges(&writer, count, [failing](QV_IoStream* into, int32_t i) {
            if (i == failing)
                throw std::bad_alloc();
            into->WriteInt(i);
            into->WriteNewline();
        });
        EXPECT_EQ(writer.fError.IsEmpty(), failing < 0);
        EXPECT_EQ(writer.Finish(), failing < 0);
    }
}

} // namespace
