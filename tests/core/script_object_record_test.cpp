#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_object_record.h"

namespace {

std::vector<std::string> gGone;

void NoteGone(void* context, void*, const char* typeName)
{
    gGone.push_back(std::string(static_cast<const char*>(context)) + ":" + typeName);
}

// Entries are reported once for the bytes destroyed, and only those; a state that closes takes
// its entries along, and the record is empty again at the end.
TEST(ScriptObjectRecord, ReportsTheDestroyedExtentOnce)
{
    QV_ScriptObjectRecordSetHook(NoteGone);
    gGone.clear();
    char block[64];
    char stateA[] = "A";
    char stateB[] = "B";
    const size_t before = QV_ScriptObjectRecordCount();
    QV_ScriptObjectRecordAdd(stateA, block, "Owner");
    QV_ScriptObjectRecordAdd(stateA, block, "Name");
    QV_ScriptObjectRecordAdd(stateA, block + 16, "Channel");
    QV_ScriptObjectRecordAdd(stateA, block + 16, "Channel");
    QV_ScriptObjectRecordAdd(stateA, block + 40, "Vector");
    QV_ScriptObjectRecordAdd(stateB, block + 48, "Vector");
    EXPECT_EQ(QV_ScriptObjectRecordCount(), before + 5);

    QV_ScriptObjectsGone(block + 16, 24);
    ASSERT_EQ(gGone.size(), 1u);
    EXPECT_EQ(gGone[0], "A:Channel");
    QV_ScriptObjectsGone(block + 16, 24);
    EXPECT_EQ(gGone.size(), 1u);

    QV_ScriptObjectRecordForget(stateB);
    gGone.clear();
    QV_ScriptObjectsGone(block, sizeof(block));
    EXPECT_EQ(gGone.size(), 3u);
    EXPECT_EQ(QV_ScriptObjectRecordCount(), before);
    QV_ScriptObjectRecordSetHook(nullptr);
}

// Once an object's extent is cleared, its members' reports find nothing more there, but an
// entry added in the extent since, on this thread or another, is found.
TEST(ScriptObjectRecord, AnEntryAddedInAClearedExtentIsFound)
{
    QV_ScriptObjectRecordSetHook(NoteGone);
    gGone.clear();
    char block[256];
    char state[] = "S";
    const size_t before = QV_ScriptObjectRecordCount();
    QV_ScriptObjectRecordAdd(state, block, "Owner");
    QV_ScriptObjectRecordAdd(state, block + 200, "Beside");
    QV_ScriptObjectsGone(block, 128);
    QV_ScriptObjectsGone(block + 16, 16);
    EXPECT_EQ(gGone, (std::vector<std::string> { "S:Owner" }));

    std::thread([&] { QV_ScriptObjectRecordAdd(state, block + 32, "Theirs"); }).join();
    QV_ScriptObjectsGone(block + 32, 16);
    QV_ScriptObjectRecordAdd(state, block + 64, "Ours");
    QV_ScriptObjectsGone(block + 64, 16);
    EXPECT_EQ(gGone, (std::vector<std::string> { "S:Owner", "S:Theirs", "S:Ours" }));

    QV_ScriptObjectsGone(block, sizeof(block));
    EXPECT_EQ(QV_ScriptObjectRecordCount(), before);
    QV_ScriptObjectRecordSetHook(nullptr);
}

// Addresses far from the heap, which the record never reads: pages kAlias bytes apart share a
// bit of the filter.
constexpr uintptr_t kBase = uintptr_t(0x7e00) << 32;
constexpr uintptr_t kPage = uintptr_t(1) << qv_script_record::kPageShift;
constexpr uintptr_t kAlias = qv_script_record::kFilterBits * kPage;

void* At(uintptr_t address)
{
    return reinterpret_cast<void*>(address);
}

// Pages whose entries went are forgotten, and reported no more without a look in the record;
// a page still held, though it shares its bit with one that went, keeps its entries found.
TEST(ScriptObjectRecord, TheFilterForgetsFreedPagesButNeverAHeldOne)
{
    QV_ScriptObjectRecordSetHook(NoteGone);
    gGone.clear();
    char state[] = "S";
    const size_t before = QV_ScriptObjectRecordCount();
    const uintptr_t kept = kBase + 24;
    const uintptr_t sharer = kBase + kAlias + 8;
    QV_ScriptObjectRecordAdd(state, At(kept), "Kept");
    QV_ScriptObjectRecordAdd(state, At(kept), "Member");
    QV_ScriptObjectRecordAdd(state, At(sharer), "Sharer");
    constexpr int kOthers = 200;
    for (int i = 1; i <= kOthers; i++)
        QV_ScriptObjectRecordAdd(state, At(kBase + i * kPage), "Other");
    ASSERT_TRUE(qv_script_record::MayHold(At(kBase + 5 * kPage), 8));

    QV_ScriptObjectsGone(At(sharer), 8);
    for (int i = 1; i <= kOthers; i++)
        QV_ScriptObjectsGone(At(kBase + i * kPage), 8);
    EXPECT_EQ(gGone.size(), size_t(kOthers + 1));
    EXPECT_FALSE(qv_script_record::MayHold(At(kBase + 5 * kPage), 8));
    EXPECT_TRUE(qv_script_record::MayHold(At(kept), 1));

    gGone.clear();
    QV_ScriptObjectsGone(At(kept - 24), 32);
    std::sort(gGone.begin(), gGone.end());
    EXPECT_EQ(gGone, (std::vector<std::string> { "S:Kept", "S:Member" }));
    EXPECT_EQ(QV_ScriptObjectRecordCount(), before);
    QV_ScriptObjectRecordSetHook(nullptr);
}

// While pages beside a held one are marked and forgotten over and over, a thread reading the
// filter never finds the held page unmarked.
TEST(ScriptObjectRecord, AHeldPageStaysMarkedWhileOthersAreForgotten)
{
    QV_ScriptObjectRecordSetHook(nullptr);
    char state[] = "S";
    const uintptr_t page = kBase + 2 * kAlias;
    QV_ScriptObjectRecordAdd(state, At(page + 40), "Kept");
    std::atomic<bool> done { false };
    std::atomic<long> misses { 0 };
    std::thread reader([&] {
        while (!done.load()) {
            if (!qv_script_record::MayHold(At(page + 40), 8))
                misses++;
        }
    });
    for (int round = 0; round < 300; round++) {
        for (int i = 1; i <= 100; i++)
            QV_ScriptObjectRecordAdd(state, At(page + i * kPage), "Churn");
        for (int i = 1; i <= 100; i++)
            QV_ScriptObjectsGone(At(page + i * kPage), 8);
    }
    done = true;
    reader.join();
    EXPECT_EQ(misses.load(), 0);
    QV_ScriptObjectsGone(At(page + 40), 8);
}

std::vector<std::vector<std::string>> gBatches;

void NoteBatch(const QV_ScriptObjectGone* gone, size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; i++)
        names.push_back(std::string(static_cast<const char*>(gone[i].context)) + ":" + gone[i].typeName);
    std::sort(names.begin(), names.end());
    gBatches.push_back(names);
}

// Within a batch, the objects destroyed on its thread wait for the outermost scope's end and go
// to the batch hook in one call; other threads and reports outside a batch are not held back.
TEST(ScriptObjectRecord, ABatchEmptiesWhenItsOutermostScopeEnds)
{
    QV_ScriptObjectRecordSetHook(NoteGone, NoteBatch);
    gGone.clear();
    gBatches.clear();
    char block[64];
    char state[] = "S";
    const size_t before = QV_ScriptObjectRecordCount();
    QV_ScriptObjectRecordAdd(state, block, "Owner");
    QV_ScriptObjectRecordAdd(state, block, "First");
    QV_ScriptObjectRecordAdd(state, block + 16, "Inner");
    QV_ScriptObjectRecordAdd(state, block + 32, "Elsewhere");
    QV_ScriptObjectRecordAdd(state, block + 48, "Later");
    {
        QV_ScriptObjectBatch outer;
        QV_ScriptObjectsGone(block, 16);
        {
            QV_ScriptObjectBatch inner;
            QV_ScriptObjectsGone(block + 16, 16);
        }
        std::thread([&] { QV_ScriptObjectsGone(block + 32, 16); }).join();
        EXPECT_EQ(gBatches, (std::vector<std::vector<std::string>> { { "S:Elsewhere" } }));
        EXPECT_EQ(QV_ScriptObjectRecordCount(), before + 1);
    }
    ASSERT_EQ(gBatches.size(), 2u);
    EXPECT_EQ(gBatches[1], (std::vector<std::string> { "S:First", "S:Inner", "S:Owner" }));
    QV_ScriptObjectsGone(block + 48, 16);
    ASSERT_EQ(gBatches.size(), 3u);
    EXPECT_EQ(gBatches[2], (std::vector<std::string> { "S:Later" }));
    EXPECT_TRUE(gGone.empty());
    EXPECT_EQ(QV_ScriptObjectRecordCount(), before);
    QV_ScriptObjectRecordSetHook(nullptr);
}

} // namespace
