#pragma once
// Finds what a long run keeps: from Start() on, every heap block the program
// makes (malloc, calloc, realloc, the aligned forms, and so operator new and
// the C libraries' allocations too) is noted with its call stack until it is
// freed. Blocks made between Start() and StopMaking() that are still held
// later, grouped by call stack, are what the run has grown by; a kind whose
// count keeps climbing is a container that only grows, one that stays put is
// a cache that has filled.
//
// Only bench_autopilot links it: it replaces the C allocation functions of
// the whole program (through glibc's own __libc_malloc and kin).
#include <cstddef>
#include <vector>

namespace heaptracker {

constexpr int kDepth = 14;

struct Held {
    long long blocks = 0;
    long long bytes = 0;
};

struct Site {
    void* pc[kDepth] = {};
    int depth = 0;
    Held held;
};

// Notes every block made from now on (blocks made before are not followed).
void Start();
// Blocks made from now on are no longer noted; those noted stay followed
// until they are freed.
void StopMaking();
// The noted blocks still held.
Held StillHeld();
// The same, by call stack (the allocation functions left out), most bytes first.
std::vector<Site> StillHeldBySite();

}  // namespace heaptracker
