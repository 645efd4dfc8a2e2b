#pragma once
#include <atomic>

// Some raster loops have a second form for processors with the 256-bit integer vector unit, and a
// few a third for those with the 512-bit one. Each form does the same arithmetic in the same order
// as the others, so a pixel comes out the same whichever runs; a wider one only does more pixels a
// step.
#if defined(__x86_64__) && defined(__GNUC__)
#define CELVANE_WIDE_VECTORS 1
#define CELVANE_WIDE_TARGET __attribute__((target("avx2")))
#define CELVANE_WIDEST_TARGET __attribute__((target("avx2,avx512f")))
#endif

// Tests turn the wider forms off to check the others on the same processor.
inline std::atomic<bool> gWideVectorsAllowed { true };
inline std::atomic<bool> gWidestVectorsAllowed { true };

inline bool HasWideVectorUnit()
{
#if defined(CELVANE_WIDE_VECTORS)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide && gWideVectorsAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// The 512-bit unit; never without the 256-bit one.
inline bool HasWidestVectorUnit()
{
#if defined(CELVANE_WIDE_VECTORS)
    static const bool widest = __builtin_cpu_supports("avx512f");
    return widest && HasWideVectorUnit() && gWidestVectorsAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}
