#pragma once

// Bounds the address space the program's threads reserve, where the C library
// lets it be chosen: glibc gives each thread that allocates a heap of its own,
// 64 MB of address space each, so a streamed `rows` on 15 cores held 1.1 GB
// of address space for 50 MB of memory and failed under `ulimit -v` long
// before memory ran out. Threads share one heap instead. Called first thing
// in main, before any thread starts; elsewhere it does nothing.
void boundThreadMemory();
