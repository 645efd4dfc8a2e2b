/*
 * Has the C library trim its heaps, asking for no padding.
 */
#include "plat_heap.h"

#include <malloc.h>

void PlatGiveBackFreedMemory()
{
    malloc_trim(0);
}
