#include "page_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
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

// A frame's array keeps the room the frame used, and gives back room it used less than half of
// (a larger document's, since closed); small room stays in the heap either way.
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
