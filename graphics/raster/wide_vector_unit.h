#pragma once
#include <atomic>

// Some raster loops have a second form for processors with the 256-bit integer vector unit. Each
// form does the same arithmetic in the same order as the other, so a pixel comes out the same
// whichever runs; the wider one only does eight pixels a step rather than four.
#if defined(__x86_64__) && defined(__GNUC__)
#define CELVANE_WIDE_VECTORS 1
#define CELVANE_WIDE_TARGET __attribute__((target("avx2")))
#endif

// Tests turn the wider forms off to check the others on the same processor.
inline std::atomic<bool> gWideVectorsAllowed { true };

inline bool HasWideVectorUnit()
{
#if defined(CELVANE_WIDE_VECTORS)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && gWideVectorsAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}
