#pragma once
// Bullet's memory goes through size-class free lists so that what a running
// world frees (broadphase nodes and proxies of colliders that pools move or
// switch on and off, temporary arrays of queries) is reused instead of going
// back to the heap. Fresh blocks come from ::operator new. Main thread only,
// like the rest of the physics layer.
namespace platform::detail {

// Installs the allocator; must run before Bullet allocates anything.
void InstallBulletAllocator();

}  // namespace platform::detail
