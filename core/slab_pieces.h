#pragma once

#include <cstddef>
#include <cstdint>

// Pieces of a few kilobytes packed in large blocks of their own, for the objects a document makes
// one or a few of per layer (the layers themselves, their meshes' first chunks). From the C
// library each is a page or two of its own heap, faulted in one page at a time: on a document of
// ten thousand layers those faults were the larger part of its reading. Here they share blocks the
// system backs with large pages where it can. Freed pieces wait for pieces of their size in their
// block; a block goes back to the system once every piece of it is back, but for the one kept
// for the next taking. Any thread may take and give.

// Every piece starts on this many bytes, and is a whole number of them.
constexpr size_t kSlabPieceAlign = 256;
// Larger blocks come from the heap (TakeDenseBlock).
constexpr size_t kLargestSlabPiece = 8192;

// A piece of at least `bytes` (1 to kLargestSlabPiece); null when there is no memory.
void* TakeSlabPiece(size_t bytes);
// A piece of TakeSlabPiece back, with the size it was taken with; null is nothing.
void GiveSlabPiece(void* piece, size_t bytes);

// A block of `bytes` in a slab piece where it fits one, else from the heap, aligned as operator
// new aligns either way (for a class's operator new); null when there is no memory. Each knows
// its size: GiveDenseBlock takes it back, wherever it came from, null being nothing.
void* TakeDenseBlock(size_t bytes);
void GiveDenseBlock(void* block);

// The bytes of the slab's blocks held, and the pieces out (for tests and benchmarks).
size_t SlabBlockBytes();
int64_t SlabPiecesOut();
