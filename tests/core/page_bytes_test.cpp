#include "page_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

// Values pass from heap room to page room and back as the array grows and is fitted, unchanged.
TEST(PageArray, KeepsItsValuesAcrossHeapAndPageRoom)
{
    PageArray<int32_t> values;
    const size_t pageBlock = PageAllocator<int32_t>::kPageBlock / sizeof(int32_t);
    for (size_t i = 0; i < 3 * pageBlock; i++)
        values.push_back(int32_t(i * 7));
    ASSERT_EQ(values.size(), 3 * pageBlock);
    for (size_t i = 0; i < values.size(); i++)
        ASSERT_EQ(values[i], int32_t(i * 7));
    values.resize(10);
    FitToUse(values);
    EXPECT_LT(values.capacity(), pageBlock) << "back in the heap";
    EXPECT_EQ(std::vector<int32_t>(values.begin(), values.end()), (std::vector<int32_t> { 0, 7, 14, 21, 28, 35, 42, 49, 56, 63 }));
    PageArray<int32_t> moved = std::move(values);
    EXPECT_EQ(moved.size(), 10u);
    EXPECT_THROW(moved.reserve(SIZE_MAX / sizeof(int32_t) / 2 + 1), std::length_error);
    EXPECT_THROW(PageAllocator<int32_t>().allocate(SIZE_MAX / 2), std::bad_alloc);
}

// A frame's array keeps the room the frame used, and gives back room it used less than a quarter
// of (a larger document's, since closed); small room stays in the heap either way. Frames a
// little larger and a little smaller in turn keep the room the larger one doubled it to.
TEST(PageArray, FrameArraysKeepOnlyTheRoomAFrameUsed)
{
    const size_t block = PageAllocator<double>::kPageBlock / sizeof(double);
    PageArray<double> frame;
    frame.assign(8 * block, 1.0);
    const size_t grown = frame.capacity();
    frame.resize(5 * block);
    ClearForNextFrame(frame);
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(frame.capacity(), grown) << "more than half was used";
    frame.assign(3 * block, 1.0);
    ClearForNextFrame(frame);
    EXPECT_EQ(frame.capacity(), grown) << "more than a quarter was used";

    // Grown past its room by one frame, fitted after the next, slightly smaller one.
    PageArray<double> turns;
    turns.assign(4 * block, 1.0);
    turns.shrink_to_fit();
    turns.push_back(1.0);
    const size_t doubled = turns.capacity();
    ASSERT_GT(doubled, 4 * block + 1);
    turns.resize(4 * block - 1);
    FitToUse(turns);
    EXPECT_EQ(turns.capacity(), doubled) << "room kept for the next larger frame";

    frame.assign(block, 2.0);
    FitToUse(frame);
    EXPECT_EQ(frame.capacity(), block) << "the rest went back, the values stayed";
    EXPECT_EQ(frame.back(), 2.0);
    frame.resize(1);
    ClearForNextFrame(frame);
    EXPECT_EQ(frame.capacity(), 0u);

    PageArray<double> small(8, 3.0);
    small.resize(1);
    ClearForNextFrame(small);
    EXPECT_EQ(small.capacity(), 8u) << "heap room is not worth giving back";
}

TEST(PageBytes, RefusesASizeNoPageCountHoldsAndKeepsWhatItHad)
{
    PageBytes bytes;
    ASSERT_TRUE(bytes.Grow(100, 0));
    bytes.Data()[0] = 'k';
    EXPECT_FALSE(bytes.Grow(SIZE_MAX, 1));
    EXPECT_FALSE(bytes.Grow(SIZE_MAX - 100, 1));
    ASSERT_NE(bytes.Data(), nullptr);
    EXPECT_EQ(bytes.Data()[0], 'k');
    ASSERT_TRUE(bytes.Grow(10 * 4096, 1));
    EXPECT_EQ(bytes.Data()[0], 'k');
    EXPECT_EQ(bytes.Capacity(), 10u * 4096);
}

// Growing keeps every byte held, whichever way the pages move; trimming gives back the pages past
// those a size takes and keeps the bytes before it.
TEST(PageBytes, GrowingKeepsTheBytesAndTrimmingKeepsThePagesInUse)
{
    PageBytes bytes;
    ASSERT_TRUE(bytes.Grow(3 * kPageSize, 0));
    for (size_t i = 0; i < 3 * kPageSize; i++)
        bytes.Data()[i] = char(i * 31);
    ASSERT_TRUE(bytes.Grow(300 * kPageSize, 3 * kPageSize));
    EXPECT_EQ(bytes.Capacity(), 300 * kPageSize);
    bytes.Data()[300 * kPageSize - 1] = 'e';
    size_t wrong = 0;
    for (size_t i = 0; i < 3 * kPageSize; i++)
        wrong += bytes.Data()[i] != char(i * 31) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);

    struct Case {
        size_t trimTo;
        size_t capacity;
    };
    for (const Case c : { Case { 500 * kPageSize, 300 * kPageSize }, Case { 2 * kPageSize + 1, 3 * kPageSize },
             Case { kPageSize, kPageSize } }) {
        bytes.Trim(c.trimTo);
        EXPECT_EQ(bytes.Capacity(), c.capacity) << c.trimTo;
        EXPECT_EQ(bytes.Data()[kPageSize / 2], char(kPageSize / 2 * 31)) << c.trimTo;
        bytes.Data()[c.capacity - 1] = 'e';
    }
    bytes.Trim(0);
    EXPECT_EQ(bytes.Data(), nullptr);
    EXPECT_EQ(bytes.Capacity(), 0u);
}

// Each size around the page threshold gives a block whose every byte can be written, back to
// where it came from; a size no page count holds gives none.
TEST(PageBlock, EverySizeAroundTheThresholdHoldsItsBytes)
{
    for (const size_t bytes : { size_t(0), size_t(1), kPageBlockBytes - 1, kPageBlockBytes, kPageBlockBytes + 1,
             3 * kPageBlockBytes + 17 }) {
        auto* block = static_cast<char*>(TakePageBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        if (bytes > 0) {
            block[0] = 'a';
            block[bytes - 1] = 'z';
        }
        GivePageBlock(block, bytes);
    }
    EXPECT_EQ(TakePageBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(TakePageBlock(SIZE_MAX - 100), nullptr);
    GivePageBlock(nullptr, kPageBlockBytes);
}

// Pages given back wait for the next taking of their size, or grow for a taking of up to twice
// their size keeping what they hold, within a bound, and all go back to the system when asked; a
// taking larger still, or smaller, gets pages of its own.
TEST(PageBlock, PagesGivenBackServeTheNextTakingOfTheirSize)
{
    GiveBackKeptPages();
    const size_t bytes = 40 * kPageSize;
    auto* first = static_cast<char*>(TakePages(bytes));
    ASSERT_NE(first, nullptr);
    first[bytes - 1] = 'k';
    GivePages(first, bytes);
    EXPECT_EQ(KeptPageBytes(), bytes);
    auto* larger = static_cast<char*>(TakePages(2 * bytes + kPageSize));
    auto* smaller = static_cast<char*>(TakePages(bytes - kPageSize));
    EXPECT_NE(larger, first);
    EXPECT_NE(smaller, first);
    EXPECT_EQ(KeptPageBytes(), bytes) << "neither size is served by the block waiting";
    auto* again = static_cast<char*>(TakePages(bytes));
    EXPECT_EQ(again, first);
    EXPECT_EQ(KeptPageBytes(), 0u);
    again[bytes - 1] = 'w';
    GivePages(again, bytes);
    GivePages(smaller, bytes - kPageSize);
    // Of the blocks waiting, the largest that is at least half the size asked grows to it.
    auto* grown = static_cast<char*>(TakePages(2 * bytes));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[bytes - 1], 'w') << "the block's pages came along";
    EXPECT_EQ(KeptPageBytes(), bytes - kPageSize);
    grown[2 * bytes - 1] = 'g';
    GivePages(grown, 2 * bytes);
    GivePages(larger, 2 * bytes + kPageSize);

    // Far more given back than may wait: what waits stays within the bound.
    std::vector<void*> many;
    for (int32_t i = 0; i < 200; i++)
        many.push_back(TakePages(size_t(i + 1) * 64 * kPageSize));
    for (int32_t i = 0; i < 200; i++)
        GivePages(many[size_t(i)], size_t(i + 1) * 64 * kPageSize);
    EXPECT_GT(KeptPageBytes(), 0u);
    EXPECT_LE(KeptPageBytes(), kMostKeptPageBytes);
    GiveBackKeptPages();
    EXPECT_EQ(KeptPageBytes(), 0u);
}

// Pages kept go back once they waited longer than asked, the younger ones staying, so that a
// program whose timers never leave it quiet still lets go of them.
TEST(PageBlock, PagesKeptLongerThanAskedGoBack)
{
    GiveBackKeptPages();
    const size_t bytes = 16 * kPageSize;
    GivePages(TakePages(bytes), bytes);
    GiveBackPagesKeptLongerThan(60'000);
    EXPECT_EQ(KeptPageBytes(), bytes) << "a minute has not passed";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    GivePages(TakePages(2 * bytes), 2 * bytes);
    GiveBackPagesKeptLongerThan(1000);
    EXPECT_EQ(KeptPageBytes(), 2 * bytes) << "the older block went, the one just given stayed";
    GiveBackKeptPages();
}
