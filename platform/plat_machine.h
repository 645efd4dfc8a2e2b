#pragma once
#include <cstddef>
#include <cstdint>

// The processors this process may run on: its affinity mask, so that a run pinned to some cores
// counts only those; at least 1.
int32_t PlatUsableProcessors();

// The memory the system can give without swapping, in bytes; -1 when it does not say.
int64_t PlatAvailableMemory();

// Blocks up to 32 MB (frames, pictures, a movie encoder's buffers) come from the heaps, and up to
// 64 MB of freed memory stays at the top of a heap for the next ones, rather than each being
// mapped afresh and given back: every page of a fresh mapping is a page fault on its first use,
// which made a movie encoder's first frames take four times their steady time. Called once, at
// the start of a program.
void PlatKeepLargeBlocks();

// The bytes the program's heaps have handed out and not had back, over all its threads' heaps.
int64_t PlatHeapBytesInUse();

// A block of at least that many bytes for pixels, released with std::free; null when there is no
// memory. Every block starts on 64 bytes, as the movie library's vector code needs. A block of a
// large page or more starts on one and asks the system to back it with them where it can: a
// frame then costs a few page faults on its first use instead of thousands, which on the render
// threads' first frames took as long as the rendering.
void* PlatAllocatePixels(size_t bytes);
