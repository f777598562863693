#pragma once
// Plays pooled particle effects at a position; each effect goes back to its
// pool when its last particle has died.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "run/game_manager.h"
#include "run/object_pool.h"

namespace Mewlark {

// On each effect template: plays its particles when activated, checks every
// 0.5 s whether any is still alive, then calls the end callback.
class EffectObj : public platform::Component {
public:
    std::function<void()> endCallback;
    void OnEnable() override;
    // True while any particle of the effect lives (headless: for its lifetime).
    virtual bool IsAlive() const;
    float lifetime = 1.f;  // used when the effect has no particle system

private:
    platform::Routine Watch();
    double startedAt_ = 0;
};

class EffectManager : public platform::Component {
public:
    std::vector<platform::GameObject*> effectTemplateList;  // one per EffectType, in order
    platform::Transform* effectPoolParent = nullptr;
    std::vector<std::unique_ptr<ComponentObjectPool<EffectObj>>> effectPool;

    EffectManager() = default;
    EffectManager(const EffectManager& o)
        : platform::Component(o), effectTemplateList(o.effectTemplateList), effectPoolParent(o.effectPoolParent) {}
    void RemapReferences(const platform::Remapper& m) override {
        m.Remap(effectTemplateList);
        m.Remap(effectPoolParent);
    }

    void Init();
    void PlayEffect(EffectType type, platform::Vector3 position);
};

}  // namespace Mewlark
