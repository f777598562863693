// Replaces the global allocation functions with counting ones. Linked only
// into programs that report allocations (see alloc_counter.h).
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/base/alloc_counter.h"

namespace {
std::atomic<long long> g_allocations{0};
// Only the main thread's allocations count: the figures are about the
// game's frames, and the platform layers' worker threads (the backend's
// send queue, HTTP requests) allocate at times no frame decides.
thread_local bool t_counted = false;
struct MarkMainThread {
    MarkMainThread() { t_counted = true; }
} g_markMainThread;  // static initialisation runs on the main thread
}

// Every form of the global allocation functions is replaced, so that memory
// from any operator new is given back by the matching operator delete here
// (plain, array, nothrow, aligned and sized forms).
namespace {
void* Allocate(std::size_t n) {
    if (t_counted) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* AllocateAligned(std::size_t n, std::align_val_t al) {
    if (t_counted) g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(al);
    if (a < sizeof(void*)) a = sizeof(void*);
    std::size_t size = n ? (n + a - 1) / a * a : a;  // aligned_alloc needs a multiple of the alignment
    return std::aligned_alloc(a, size);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t al) {
    if (void* p = AllocateAligned(n, al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t al) {
    if (void* p = AllocateAligned(n, al)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept { return AllocateAligned(n, al); }
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept { return AllocateAligned(n, al); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace platform {
long long HeapAllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::atomic<long long>* HeapAllocationCounter() { return &g_allocations; }
}  // namespace platform
