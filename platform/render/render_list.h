#pragma once
// The live set of one kind of render component (renderers, lights, cameras,
// particle systems, labels): a component joins in OnEnable and leaves in
// OnDisable or when it is freed, so the list holds exactly the active and
// enabled ones. Removal is O(1) (the last entry takes the freed place), so
// the order is not the order of creation.
#include <vector>

namespace platform {

// Membership token kept by the component. A copy (Instantiate) is not a member.
class RenderListLink {
public:
    RenderListLink() = default;
    RenderListLink(const RenderListLink&) {}
    RenderListLink& operator=(const RenderListLink&) { return *this; }
    bool member() const { return index_ >= 0; }

private:
    template <typename T>
    friend class RenderList;
    int index_ = -1;
};

template <typename T>
class RenderList {
public:
    // T exposes `RenderListLink renderLink_` reachable from here.
    static void Add(T* item) {
        RenderListLink& l = item->renderLink_;
        if (l.index_ >= 0) return;
        l.index_ = static_cast<int>(items().size());
        items().push_back(item);
    }
    static void Remove(T* item) {
        RenderListLink& l = item->renderLink_;
        if (l.index_ < 0) return;
        auto& v = items();
        const int i = l.index_;
        if (i < static_cast<int>(v.size()) && v[static_cast<size_t>(i)] == item) {
            T* last = v.back();
            v[static_cast<size_t>(i)] = last;
            last->renderLink_.index_ = i;
            v.pop_back();
        }
        l.index_ = -1;
    }
    static const std::vector<T*>& All() { return items(); }
    // Forgets every member (engine reset).
    static void Clear() {
        for (T* t : items()) t->renderLink_.index_ = -1;
        items().clear();
    }

private:
    static std::vector<T*>& items() {
        static std::vector<T*> v;
        return v;
    }
};

}  // namespace platform
