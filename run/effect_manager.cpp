#include "run/effect_manager.h"

#include "platform/core/time.h"
#include "platform/render/particle_system.h"

namespace Mewlark {
using platform::GameObject;

void EffectObj::OnEnable() {
    startedAt_ = platform::Time::time;
    StartRoutine(Watch());
}

bool EffectObj::IsAlive() const {
    std::vector<platform::ParticleSystem*> systems;
    gameObject()->GetComponentsInChildren(systems);
    if (systems.empty()) return platform::Time::time - startedAt_ < lifetime;
    for (auto* ps : systems)
        if (ps->IsAlive()) return true;
    return false;
}

platform::Routine EffectObj::Watch() {
    while (true) {
        co_await platform::WaitSeconds(0.5f);
        if (!IsAlive()) {
            auto cb = std::move(endCallback);
            endCallback = nullptr;
            if (cb) cb();
            co_return;
        }
    }
}

void EffectManager::Init() {
    effectPool.clear();
    for (size_t i = 0; i < effectTemplateList.size(); ++i) {
        auto pool = std::make_unique<ComponentObjectPool<EffectObj>>();
        int capacity = static_cast<int>(i) == static_cast<int>(EffectType::Get_Fish) ? 15 : 5;
        pool->Init(effectTemplateList[i], effectPoolParent, capacity);
        effectPool.push_back(std::move(pool));
    }
}

void EffectManager::PlayEffect(EffectType type, platform::Vector3 position) {
    size_t i = static_cast<size_t>(type);
    if (i >= effectPool.size()) return;
    ComponentObjectPool<EffectObj>* pool = effectPool[i].get();
    EffectObj* e = pool->GetComponentObject();
    if (!e) return;
    e->transform()->SetPosition(position);
    // Particles that started at the old place when the object woke start again here.
    std::vector<platform::ParticleSystem*> systems;
    e->gameObject()->GetComponentsInChildren(systems);
    for (auto* ps : systems) {
        ps->Clear();
        ps->Play();
    }
    GameObject* obj = e->gameObject();
    e->endCallback = [pool, obj] { pool->DeactiveObject(obj); };
}

}  // namespace Mewlark
