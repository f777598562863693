#pragma once
// Heap allocation counting for programs that measure it (the game's headless
// report, the benchmarks). A program links the object library
// `platform_alloc_counter`, which replaces the global operator new; others
// keep the standard one and read 0 here.
#include <atomic>

namespace platform {

// Allocations made through operator new on the program's main thread
// since it started (worker threads of the platform layers are not counted).
long long HeapAllocationCount();
// The counter itself (null when the program does not count).
std::atomic<long long>* HeapAllocationCounter();

}  // namespace platform
