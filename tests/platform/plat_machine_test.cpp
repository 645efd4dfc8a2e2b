#include "plat_machine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

// Every byte asked for is the caller's (the sanitiser sees any write past the block), every block
// suits the widest vector loads, and a block of a large page or more starts on one, so that its
// pages can be large from the first.
TEST(PlatAllocatePixels, GivesEveryByteAndLargeBlocksStartOnALargePage)
{
    // A 1080p frame, a 1080p picture, just over one large page, small.
    for (const size_t bytes :
        { size_t(1920) * 1080 * 4, size_t(3110400), kLargePage + 4096, size_t(64), size_t(0) }) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<uint8_t*>(PlatAllocatePixels(bytes));
        ASSERT_NE(block, nullptr);
        if (bytes > 0) {
            std::memset(block, 0x5A, bytes);
            EXPECT_EQ(block[bytes - 1], 0x5A);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        if (bytes >= kLargePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePage, 0u);
        }
        std::free(block);
    }
}

} // namespace
