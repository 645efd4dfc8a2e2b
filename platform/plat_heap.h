#pragma once

// Hands the memory the C library's heaps hold free, in every thread's heap, back to the system:
// freed blocks stay with the heap that held them, where another thread's next document never
// takes them, and a large document closed leaves hundreds of megabytes so. Takes as long as the
// heaps are large: for moments after which the program waits anyway (a document closed).
void PlatGiveBackFreedMemory();
