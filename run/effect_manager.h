#pragma once
// Plays pooled particle effects at a position; each effect goes back to its
// pool when its last particle has died.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "run/game_manager.h"
#include "run/object_pool.h"

namespace platform {
class ParticleSystem;
}

namespace Mewlark {

// On each effect template: plays its particles when activated, checks every
// 0.5 s whether any is still alive, then calls the end callback.
class EffectObj : public platform::Component {
public:
    EffectObj() = default;
    // A copy (a pooled effect) takes room for the particle systems its Awake
    // finds, when the pool is filled rather than at its first show.
    EffectObj(const EffectObj& o);
    std::function<void()> endCallback;
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    // True while any particle of the effect lives (or, with no particle
    // system, for its lifetime).
    virtual bool IsAlive() const;
    float lifetime = 1.f;  // used when the effect has no particle system
    // Starts the effect's particles again (after it was moved into place).
    void Restart();

private:
    std::vector<platform::ParticleSystem*> systems_;  // found once
    double startedAt_ = 0;
    double nextCheck_ = 0;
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
