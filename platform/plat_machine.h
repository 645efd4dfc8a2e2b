#pragma once
#include <cstdint>

// The processors this process may run on: its affinity mask, so that a run pinned to some cores
// counts only those; at least 1.
int32_t PlatUsableProcessors();

// The memory the system can give without swapping, in bytes; -1 when it does not say.
int64_t PlatAvailableMemory();
