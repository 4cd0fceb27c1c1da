#pragma once

// Asks for the memory at `at` ahead of its use, where the compiler can: a
// look-up of a row, a slot or an entry from anywhere in a large table waits
// on memory for most of its time, and several asked for ahead wait side by
// side.
inline void prefetchMemory(const void* at)
{
#if defined(__GNUC__) || defined(__clang__)
    // g++ 12 drops a prefetch whose address depends on a branch; the empty
    // statement that takes the address keeps it.
    __asm__ volatile("" : : "r"(at));
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}
