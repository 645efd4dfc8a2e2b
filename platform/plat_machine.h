#pragma once
#include <cstddef>
#include <cstdint>

// The processors this process may run on: its affinity mask, so that a run pinned to some cores
// counts only those; at least 1.
int32_t PlatUsableProcessors();

// The memory the system can give without swapping, in bytes; -1 when it does not say.
int64_t PlatAvailableMemory();

// Asks the system to back a large block with large pages where it can: a frame-sized block then
// costs a few page faults instead of thousands on its first use. Only advice; small blocks and
// systems without large pages are left as they are.
void PlatAdviseLargePages(void* block, size_t bytes);
