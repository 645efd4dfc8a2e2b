#include "slab_pieces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Piece {
    unsigned char* bytes;
    size_t size;
    unsigned char mark;
};

Piece Take(size_t size, unsigned char mark)
{
    auto* bytes = static_cast<unsigned char*>(TakeSlabPiece(size));
    if (bytes)
        std::memset(bytes, mark, size);
    return Piece { bytes, size, mark };
}

// How many pieces no longer hold their own marks (a piece handed out twice, or overlapping).
int32_t Spoiled(const std::vector<Piece>& pieces)
{
    int32_t spoiled = 0;
    for (const Piece& piece : pieces) {
        for (size_t i = 0; i < piece.size; i++) {
            if (piece.bytes[i] != piece.mark) {
                spoiled++;
                break;
            }
        }
    }
    return spoiled;
}

// Pieces of every size over several blocks are their own and aligned; given back, they are taken
// again before any new block, and the last given back takes the blocks back to the system but for
// one (the sanitiser build tells a piece used once given back).
TEST(SlabPieces, PiecesAreTheirOwnAndTheBlocksGoWithTheLast)
{
    const int64_t outBefore = SlabPiecesOut();
    const size_t sizes[] = { 1, 255, 256, 257, 1104, 4096, 5640, kLargestSlabPiece };
    std::vector<Piece> pieces;
    for (int32_t round = 0; round < 400; round++) {
        for (const size_t size : sizes) {
            pieces.push_back(Take(size, static_cast<unsigned char>(pieces.size() * 7 + 1)));
            ASSERT_NE(pieces.back().bytes, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(pieces.back().bytes) % kSlabPieceAlign, 0u);
        }
    }
    EXPECT_EQ(Spoiled(pieces), 0);
    const size_t blocks = SlabBlockBytes();
    EXPECT_GT(blocks, size_t(2) << 20) << "more than one block";
    EXPECT_EQ(SlabPiecesOut(), outBefore + int64_t(pieces.size()));

    for (size_t i = 0; i < pieces.size(); i += 2)
        GiveSlabPiece(pieces[i].bytes, pieces[i].size);
    for (size_t i = 0; i < pieces.size(); i += 2)
        pieces[i] = Take(pieces[i].size, static_cast<unsigned char>(i * 3 + 2));
    EXPECT_EQ(SlabBlockBytes(), blocks) << "pieces given back are taken again";
    EXPECT_EQ(Spoiled(pieces), 0);

    EXPECT_EQ(TakeSlabPiece(kLargestSlabPiece + 1), nullptr);
    GiveSlabPiece(nullptr, 1);
    for (const Piece& piece : pieces)
        GiveSlabPiece(piece.bytes, piece.size);
    EXPECT_EQ(SlabPiecesOut(), outBefore);
    if (outBefore == 0) {
        EXPECT_LE(SlabBlockBytes(), size_t(2) << 20) << "one block kept at most";
    }
}

// A dense block knows where it came from, a slab piece or the heap, and goes back without its
// size; each is aligned as operator new aligns.
TEST(SlabPieces, DenseBlocksGoBackWhereverTheyCameFrom)
{
    const int64_t outBefore = SlabPiecesOut();
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (const size_t size : { size_t(1), size_t(100), kLargestSlabPiece - 16, kLargestSlabPiece, size_t(100000) }) {
        auto* block = static_cast<unsigned char*>(TakeDenseBlock(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        std::memset(block, int(size & 0xFF), size);
        blocks.emplace_back(block, size);
    }
    EXPECT_EQ(SlabPiecesOut(), outBefore + 3) << "the two largest from the heap";
    for (const auto& [block, size] : blocks) {
        EXPECT_EQ(block[size - 1], static_cast<unsigned char>(size & 0xFF));
        GiveDenseBlock(block);
    }
    GiveDenseBlock(nullptr);
    EXPECT_EQ(SlabPiecesOut(), outBefore);
}

// Threads take and give pieces at once, each keeping its own.
TEST(SlabPieces, ManyThreadsTakeAndGiveAtOnce)
{
    constexpr int32_t kThreads = 6;
    std::vector<int32_t> spoiled(kThreads, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &spoiled] {
            std::vector<Piece> pieces;
            for (int32_t i = 0; i < 3000; i++) {
                pieces.push_back(Take(size_t(1 + (i * 613 + t * 97) % kLargestSlabPiece), static_cast<unsigned char>(t * 31 + i)));
                if (i % 3 == 2) {
                    GiveSlabPiece(pieces[size_t(i / 2)].bytes, pieces[size_t(i / 2)].size);
                    pieces[size_t(i / 2)] = Take(64, static_cast<unsigned char>(i));
                }
            }
            spoiled[size_t(t)] = Spoiled(pieces);
            for (const Piece& piece : pieces)
                GiveSlabPiece(piece.bytes, piece.size);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(spoiled, std::vector<int32_t>(kThreads, 0));
}

} // namespace
