#include "run/object_pool.h"

namespace Mewlark {
using platform::GameObject;

void ObjectPool::Init(GameObject* t, platform::Transform* parent, int capacity) {
    templateObj = t;
    objParent = parent;
    while (static_cast<int>(TotalCount()) < capacity + 1) {
        size_t before = TotalCount();
        CreateObj();
        if (TotalCount() == before) break;  // no template: nothing can be made
    }
    for (GameObject* g : inactive_) g->SetActive(false);
    DeactiveAllObject();
    // Room to hand out every object: a pool's first hand-out (a tile's
    // trees, shown for the first time hours into a run) allocates nothing.
    active_.reserve(TotalCount());
}

void ObjectPool::CreateObj() {
    if (!templateObj) {
        platform::Log::Error("ObjectPool: no template to copy");
        return;
    }
    GameObject* g = platform::Instantiate(templateObj, objParent);
    if (!g) return;
    g->SetActive(false);
    inactive_.push_back(g);
    slot_[g] = kIdle;
    active_.reserve(TotalCount());  // room for the new one too, taken now
}

GameObject* ObjectPool::GetObject() {
    if (inactive_.empty()) CreateObj();
    if (inactive_.empty()) return nullptr;
    GameObject* g = inactive_.front();
    inactive_.pop_front();
    slot_[g] = static_cast<long>(active_.size());
    active_.push_back(g);
    g->SetActive(true);
    return g;
}

void ObjectPool::RemoveActive(GameObject* obj) {
    auto it = slot_.find(obj);
    size_t i = static_cast<size_t>(it->second);
    it->second = kIdle;
    // The active collection is a set: swap the last object into the gap.
    GameObject* last = active_.back();
    active_[i] = last;
    active_.pop_back();
    if (last != obj) slot_[last] = static_cast<long>(i);
}

void ObjectPool::DeactiveObject(GameObject* obj) {
    if (!obj || !IsActive(obj)) {
        platform::Log::Error(IsIdle(obj) ? "ObjectPool: object given back twice; ignored"
                                         : "ObjectPool: object given back that this pool did not hand out; ignored");
        return;
    }
    obj->SetActive(false);
    RemoveActive(obj);
    inactive_.push_back(obj);
}

void ObjectPool::AddIdle(GameObject* obj) {
    if (!obj || slot_.count(obj)) return;
    obj->SetActive(false);
    inactive_.push_back(obj);
    slot_[obj] = kIdle;
    active_.reserve(TotalCount());
}

void ObjectPool::DeactiveAllObject() {
    // Taken back in the set's order; the vector keeps its room for the next run.
    for (size_t i = 0; i < active_.size(); ++i) {
        GameObject* g = active_[i];
        g->SetActive(false);
        inactive_.push_back(g);
        slot_[g] = kIdle;
    }
    active_.clear();
}

}  // namespace Mewlark
