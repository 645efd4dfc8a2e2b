#pragma once
#include <cstddef>
#include <cstdint>

// The processors this process may run on: its affinity mask, so that a run pinned to some cores
// counts only those; at least 1.
int32_t PlatUsableProcessors();

// The memory the system can give without swapping, in bytes; -1 when it does not say.
int64_t PlatAvailableMemory();

// Zeroed pages of their own for at least that many bytes, given back to the system by
// PlatUnmapMemory with the same size, whatever the heaps keep; null when there is no memory.
void* PlatMapMemory(size_t bytes);
void PlatUnmapMemory(void* block, size_t bytes);
// The pages of PlatMapMemory resized to `newBytes` (page multiples both), the bytes both sizes
// hold kept without a copy, wherever the block then starts; null, the block as it was, when the
// system has no room.
void* PlatRemapMemory(void* block, size_t bytes, size_t newBytes);
// The size of the system's large pages on the machines the program runs on.
constexpr size_t kPlatLargePage = size_t(2) << 20;
// Zeroed pages of their own for `bytes` (a whole number of large pages), starting on a large page
// and backed by large pages where the system can: touching them costs a fault per large page, not
// one per page. Given back by PlatUnmapMemory; null when there is no memory.
void* PlatMapLargePages(size_t bytes);

// A block of at least that many bytes for pixels, released with std::free; null when there is no
// memory. Every block starts on 64 bytes, as the movie library's vector code needs. A block of a
// large page or more starts on one and asks the system to back it with them where it can: a
// frame then costs a few page faults on its first use instead of thousands, which on the render
// threads' first frames took as long as the rendering.
void* PlatAllocatePixels(size_t bytes);
