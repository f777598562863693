#pragma once
// First-in first-out pools of scene objects copied from one template. Objects
// are handed out active and taken back inactive; a pool grows when demand
// exceeds what it holds and never creates objects otherwise.
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace Mewlark {

// First-in first-out queue on a ring buffer: no allocation once it has held
// its largest count.
class PoolQueue {
public:
    class const_iterator {
    public:
        const_iterator(const PoolQueue* q, size_t i) : q_(q), i_(i) {}
        platform::GameObject* operator*() const { return q_->at(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const PoolQueue* q_;
        size_t i_;
    };
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    platform::GameObject* front() const { return buf_[head_]; }
    platform::GameObject* at(size_t i) const { return buf_[(head_ + i) % buf_.size()]; }
    void push_back(platform::GameObject* g) {
        if (size_ == buf_.size()) Grow();
        buf_[(head_ + size_) % buf_.size()] = g;
        ++size_;
    }
    void pop_front() {
        head_ = (head_ + 1) % buf_.size();
        --size_;
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    void Grow() {
        std::vector<platform::GameObject*> next(buf_.empty() ? 16 : buf_.size() * 2);
        for (size_t i = 0; i < size_; ++i) next[i] = at(i);
        buf_.swap(next);
        head_ = 0;
    }
    std::vector<platform::GameObject*> buf_;
    size_t head_ = 0, size_ = 0;
};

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
    const PoolQueue& inactiveList() const { return inactive_; }
    size_t TotalCount() const { return active_.size() + inactive_.size(); }
    bool IsActive(platform::GameObject* obj) const {
        auto it = slot_.find(obj);
        return it != slot_.end() && it->second >= 0;
    }

private:
    static constexpr long kIdle = -1;
    bool IsIdle(platform::GameObject* obj) const {
        auto it = slot_.find(obj);
        return it != slot_.end() && it->second == kIdle;
    }
    void RemoveActive(platform::GameObject* obj);
    std::vector<platform::GameObject*> active_;
    // Every object this pool made: its index in active_, or kIdle. Entries are
    // only added (objects live as long as the pool), so hand-outs and
    // returns allocate nothing.
    std::unordered_map<platform::GameObject*, long> slot_;
    PoolQueue inactive_;
};

template <typename T>
class ComponentObjectPool : public ObjectPool {
public:
    void Init(platform::GameObject* templateObj, platform::Transform* parent, int capacity) {
        ObjectPool::Init(templateObj, parent, capacity);
        componentPool.clear();
        componentPool.reserve(TotalCount());
        // Every object's component is looked up now, so that handing an
        // object out for the first time allocates nothing.
        for (platform::GameObject* obj : inactiveList()) componentPool.emplace(obj, obj->GetComponent<T>());
        initialised_ = true;
    }
    // The base Init only: grows the pool in steps before the final Init.
    void PreInit(platform::GameObject* templateObj, platform::Transform* parent, int capacity) {
        ObjectPool::Init(templateObj, parent, capacity);
    }
    // As the base's, and the adopted object's component is looked up now.
    void AddIdle(platform::GameObject* obj) {
        ObjectPool::AddIdle(obj);
        if (obj && initialised_ && !componentPool.count(obj)) componentPool.emplace(obj, obj->GetComponent<T>());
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
