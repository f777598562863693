#include "platform/physics/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/base/log.h"

namespace platform::detail {

namespace {

// Every block starts with room for a header right before the pointer handed
// out; the header says which free list the block returns to.
struct Header {
    std::uint32_t magic;
    std::int32_t sizeClass;  // -1: not pooled
    std::uint32_t offset;    // from the block start to the user pointer
    std::uint32_t pad;
};
static_assert(sizeof(Header) == 16);

constexpr std::uint32_t kMagic = 0x4d57424cu;
constexpr std::size_t kMinBlock = 64;
constexpr int kClasses = 12;  // 64 B .. 128 KiB

struct FreeNode {
    FreeNode* next;
};
FreeNode* g_free[kClasses] = {};

int ClassFor(std::size_t total) {
    std::size_t cap = kMinBlock;
    for (int k = 0; k < kClasses; ++k, cap <<= 1)
        if (total <= cap) return k;
    return -1;
}

void* Alloc(std::size_t size, int alignment) {
    std::size_t align = alignment > 16 ? static_cast<std::size_t>(alignment) : 16;
    // The user pointer sits `lead` bytes into the block: header room, rounded
    // up to the alignment. ::operator new returns 16-byte aligned memory;
    // larger alignments take extra room to move the pointer up.
    std::size_t lead = align;
    std::size_t extra = align > 16 ? align - 16 : 0;
    std::size_t total = size + lead + extra;
    int cls = align == 16 ? ClassFor(total) : -1;
    char* block;
    if (cls >= 0) {
        if (FreeNode* n = g_free[cls]) {
            g_free[cls] = n->next;
            block = reinterpret_cast<char*>(n);
        } else {
            block = static_cast<char*>(::operator new(kMinBlock << cls));
        }
    } else {
        block = static_cast<char*>(::operator new(total));
    }
    auto base = reinterpret_cast<std::uintptr_t>(block) + lead;
    base = (base + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    char* user = reinterpret_cast<char*>(base);
    auto* h = reinterpret_cast<Header*>(user - sizeof(Header));
    h->magic = kMagic;
    h->sizeClass = cls;
    h->offset = static_cast<std::uint32_t>(user - block);
    h->pad = 0;
    return user;
}

void Free(void* p) {
    if (!p) return;
    char* user = static_cast<char*>(p);
    auto* h = reinterpret_cast<Header*>(user - sizeof(Header));
    if (h->magic != kMagic) {
        // Not ours (allocated before the allocator was installed): leaking it
        // is safer than handing it to the wrong free.
        Log::Error("physics: Bullet freed a block it did not get from this allocator");
        return;
    }
    char* block = user - h->offset;
    int cls = h->sizeClass;
    h->magic = 0;
    if (cls >= 0 && cls < kClasses) {
        auto* n = reinterpret_cast<FreeNode*>(block);
        n->next = g_free[cls];
        g_free[cls] = n;
    } else {
        ::operator delete(block);
    }
}

}  // namespace

void InstallBulletAllocator() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    btAlignedAllocSetCustomAligned(&Alloc, &Free);
}

}  // namespace platform::detail
