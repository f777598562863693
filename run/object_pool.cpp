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
    idle_.insert(g);
}

GameObject* ObjectPool::GetObject() {
    if (inactive_.empty()) CreateObj();
    if (inactive_.empty()) return nullptr;
    GameObject* g = inactive_.front();
    inactive_.pop_front();
    idle_.erase(g);
    activeIndex_[g] = active_.size();
    active_.push_back(g);
    g->SetActive(true);
    return g;
}

void ObjectPool::RemoveActive(GameObject* obj) {
    auto it = activeIndex_.find(obj);
    size_t i = it->second;
    activeIndex_.erase(it);
    // The active collection is a set: swap the last object into the gap.
    GameObject* last = active_.back();
    active_[i] = last;
    active_.pop_back();
    if (last != obj) activeIndex_[last] = i;
}

void ObjectPool::DeactiveObject(GameObject* obj) {
    if (!obj || !activeIndex_.count(obj)) {
        platform::Log::Error(idle_.count(obj) ? "ObjectPool: object given back twice; ignored"
                                              : "ObjectPool: object given back that this pool did not hand out; ignored");
        return;
    }
    obj->SetActive(false);
    RemoveActive(obj);
    inactive_.push_back(obj);
    idle_.insert(obj);
}

void ObjectPool::AddIdle(GameObject* obj) {
    if (!obj || idle_.count(obj) || activeIndex_.count(obj)) return;
    obj->SetActive(false);
    inactive_.push_back(obj);
    idle_.insert(obj);
}

void ObjectPool::DeactiveAllObject() {
    std::vector<GameObject*> all;
    all.swap(active_);
    activeIndex_.clear();
    for (GameObject* g : all) {
        g->SetActive(false);
        inactive_.push_back(g);
        idle_.insert(g);
    }
}

}  // namespace Mewlark
