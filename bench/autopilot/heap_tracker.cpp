// The allocation functions of bench_autopilot: glibc's own, with the blocks
// made while tracking is on noted in tables that live outside the heap
// (mmap), so that noting a block never makes one.
#include "bench/autopilot/heap_tracker.h"

#include <execinfo.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace heaptracker {
namespace {

// Blocks followed at once (live ones only: a freed block's slot is reused).
constexpr std::size_t kBlockSlots = std::size_t{1} << 21;
// Distinct call stacks.
constexpr std::size_t kStackSlots = std::size_t{1} << 16;

struct Block {
    std::uintptr_t ptr;  // 0: empty
    std::size_t size;
    std::uint32_t stack;
};
struct Stack {
    std::uint64_t hash;  // 0: empty
    int depth;
    void* pc[kDepth];
};

Block* g_blocks = nullptr;
Stack* g_stacks = nullptr;
std::size_t g_stackCount = 0;
std::atomic<bool> g_making{false};
std::atomic<bool> g_following{false};  // some block may be noted
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
thread_local bool t_inside = false;  // this thread is in the tracker (backtrace may allocate)

struct Guard {
    Guard() {
        while (g_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Guard() { g_lock.clear(std::memory_order_release); }
};

std::size_t Slot(std::uintptr_t p) { return static_cast<std::size_t>((p >> 4) * 0x9E3779B97F4A7C15ull >> 43) & (kBlockSlots - 1); }

void* Map(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Under the lock. Returns the stack's index; 0 stands for "stacks full".
std::uint32_t InternStack(void* const* pc, int depth) {
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) h = (h ^ reinterpret_cast<std::uintptr_t>(pc[i])) * 1099511628211ull;
    if (h == 0) h = 1;
    std::size_t s = static_cast<std::size_t>(h) & (kStackSlots - 1);
    for (std::size_t n = 0; n < kStackSlots; ++n, s = (s + 1) & (kStackSlots - 1)) {
        Stack& e = g_stacks[s];
        if (e.hash == 0) {
            if (g_stackCount + 1 >= kStackSlots / 2) break;
            e.hash = h;
            e.depth = depth;
            std::memcpy(e.pc, pc, sizeof(void*) * static_cast<std::size_t>(depth));
            ++g_stackCount;
            return static_cast<std::uint32_t>(s);
        }
        if (e.hash == h && e.depth == depth && std::memcmp(e.pc, pc, sizeof(void*) * static_cast<std::size_t>(depth)) == 0)
            return static_cast<std::uint32_t>(s);
    }
    return 0;
}

// Under the lock.
void Insert(const Block& b) {
    std::size_t s = Slot(b.ptr);
    for (std::size_t n = 0; n < kBlockSlots / 2; ++n, s = (s + 1) & (kBlockSlots - 1)) {
        if (g_blocks[s].ptr == 0 || g_blocks[s].ptr == b.ptr) {
            g_blocks[s] = b;
            return;
        }
    }
}

__attribute__((noinline)) void Note(void* p, std::size_t size) {
    if (!p || !g_making.load(std::memory_order_relaxed) || t_inside) return;
    t_inside = true;
    void* raw[kDepth + 2];
    int depth = backtrace(raw, kDepth + 2);
    int skip = std::min(depth, 2);  // Note and the allocation function
    {
        Guard g;
        Insert(Block{reinterpret_cast<std::uintptr_t>(p), size, InternStack(raw + skip, depth - skip)});
    }
    t_inside = false;
}

// Linear probing with backward-shift deletion: no tombstones pile up.
// Answers the forgotten block's stack, or -1 when the block was not noted.
long Forget(void* p) {
    if (!p || !g_following.load(std::memory_order_relaxed)) return -1;
    Guard g;
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(p);
    std::size_t s = Slot(key);
    while (g_blocks[s].ptr != 0 && g_blocks[s].ptr != key) s = (s + 1) & (kBlockSlots - 1);
    if (g_blocks[s].ptr == 0) return -1;
    const long stack = static_cast<long>(g_blocks[s].stack);
    std::size_t hole = s;
    for (std::size_t j = (hole + 1) & (kBlockSlots - 1); g_blocks[j].ptr != 0; j = (j + 1) & (kBlockSlots - 1)) {
        std::size_t home = Slot(g_blocks[j].ptr);
        // Move j into the hole unless its home lies cyclically in (hole, j].
        bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (stays) continue;
        g_blocks[hole] = g_blocks[j];
        hole = j;
    }
    g_blocks[hole] = Block{0, 0, 0};
    return stack;
}

}  // namespace

void Renote(void* p, std::size_t size, std::uint32_t stack) {
    Guard g;
    Insert(Block{reinterpret_cast<std::uintptr_t>(p), size, stack});
}

void Start() {
    if (!g_blocks) {
        g_blocks = static_cast<Block*>(Map(kBlockSlots * sizeof(Block)));
        g_stacks = static_cast<Stack*>(Map(kStackSlots * sizeof(Stack)));
        if (!g_blocks || !g_stacks) return;
    }
    g_following = true;
    g_making = true;
}

void StopMaking() { g_making = false; }

Held StillHeld() {
    Held h;
    if (!g_blocks) return h;
    Guard g;
    for (std::size_t i = 0; i < kBlockSlots; ++i)
        if (g_blocks[i].ptr) {
            ++h.blocks;
            h.bytes += static_cast<long long>(g_blocks[i].size);
        }
    return h;
}

std::vector<Site> StillHeldBySite() {
    if (!g_blocks) return {};
    // Summed per stack slot in a table outside the heap, then copied out.
    auto* sums = static_cast<Held*>(Map(kStackSlots * sizeof(Held)));
    if (!sums) return {};
    {
        Guard g;
        for (std::size_t i = 0; i < kBlockSlots; ++i)
            if (g_blocks[i].ptr) {
                Held& h = sums[g_blocks[i].stack];
                ++h.blocks;
                h.bytes += static_cast<long long>(g_blocks[i].size);
            }
    }
    std::vector<Site> out;
    for (std::size_t s = 0; s < kStackSlots; ++s) {
        if (sums[s].blocks == 0) continue;
        Site site;
        site.depth = g_stacks[s].depth;
        std::memcpy(site.pc, g_stacks[s].pc, sizeof(site.pc));
        site.held = sums[s];
        out.push_back(site);
    }
    munmap(sums, kStackSlots * sizeof(Held));
    std::sort(out.begin(), out.end(), [](const Site& a, const Site& b) { return a.held.bytes > b.held.bytes; });
    return out;
}

}  // namespace heaptracker

// ------------------------------------------------ the allocation functions
using heaptracker::Forget;
using heaptracker::Note;

extern "C" {
void* malloc(std::size_t n) {
    void* p = __libc_malloc(n);
    Note(p, n);
    return p;
}
void* calloc(std::size_t count, std::size_t n) {
    void* p = __libc_calloc(count, n);
    Note(p, count * n);
    return p;
}
void* realloc(void* old, std::size_t n) {
    void* p = __libc_realloc(old, n);
    if (!p && n != 0) return p;  // the old block is kept
    // A noted block keeps the stack that made it.
    long stack = Forget(old);
    if (stack >= 0 && p) heaptracker::Renote(p, n, static_cast<std::uint32_t>(stack));
    else Note(p, n);
    return p;
}
void free(void* p) {
    Forget(p);
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) {
    void* p = __libc_memalign(align, n);
    Note(p, n);
    return p;
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    if (align % sizeof(void*) != 0 || (align & (align - 1)) != 0) return EINVAL;
    void* p = memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
