#pragma once
// First-in first-out pools of scene objects copied from one template. Objects
// are handed out active and taken back inactive; a pool grows when demand
// exceeds what it holds and never creates objects otherwise.
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace Mewlark {

class ObjectPool {
public:
    ObjectPool() = default;
    virtual ~ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Sets template and parent, tops the pool up to capacity + 1 objects,
    // deactivates every idle object and takes back every handed-out one.
    void Init(platform::GameObject* templateObj, platform::Transform* parent, int capacity);
    void CreateObj();
    platform::GameObject* GetObject();
    void DeactiveObject(platform::GameObject* obj);
    void DeactiveAllObject();
    // Adopts an object made elsewhere (a template used as one of the copies)
    // as an idle object; it is deactivated.
    void AddIdle(platform::GameObject* obj);

    platform::GameObject* templateObj = nullptr;
    platform::Transform* objParent = nullptr;
    // Objects handed out (a set: the order changes as objects come back).
    const std::vector<platform::GameObject*>& activeList() const { return active_; }
    const std::deque<platform::GameObject*>& inactiveList() const { return inactive_; }
    size_t TotalCount() const { return active_.size() + inactive_.size(); }
    bool IsActive(platform::GameObject* obj) const { return activeIndex_.count(obj) > 0; }

private:
    void RemoveActive(platform::GameObject* obj);
    std::vector<platform::GameObject*> active_;
    std::unordered_map<platform::GameObject*, size_t> activeIndex_;
    std::deque<platform::GameObject*> inactive_;
    std::unordered_set<platform::GameObject*> idle_;
};

template <typename T>
class ComponentObjectPool : public ObjectPool {
public:
    void Init(platform::GameObject* templateObj, platform::Transform* parent, int capacity) {
        ObjectPool::Init(templateObj, parent, capacity);
        componentPool.clear();
        componentPool.reserve(static_cast<size_t>(capacity));
        initialised_ = true;
    }
    // The base Init only: grows the pool in steps before the final Init.
    void PreInit(platform::GameObject* templateObj, platform::Transform* parent, int capacity) {
        ObjectPool::Init(templateObj, parent, capacity);
    }
    T* GetComponentObject() {
        if (!initialised_) {
            platform::Log::Error("ComponentObjectPool: GetComponentObject before Init; nothing handed out");
            return nullptr;
        }
        platform::GameObject* obj = GetObject();
        if (!obj) return nullptr;
        auto it = componentPool.find(obj);
        if (it != componentPool.end()) return it->second;
        T* c = obj->GetComponent<T>();
        componentPool.emplace(obj, c);
        return c;
    }
    std::unordered_map<platform::GameObject*, T*> componentPool;
    bool initialised() const { return initialised_; }

private:
    bool initialised_ = false;
};

}  // namespace Mewlark
