#include "run/effect_manager.h"

#include "platform/core/time.h"
#include "platform/render/particle_system.h"

namespace Mewlark {
using platform::GameObject;

EffectObj::EffectObj(const EffectObj& o) : platform::Component(o), lifetime(o.lifetime) {
    if (!o.gameObject()) return;
    std::vector<platform::ParticleSystem*> found;
    o.gameObject()->GetComponentsInChildren(found, true);
    systems_.reserve(found.size());
}

void EffectObj::Awake() { gameObject()->GetComponentsInChildren(systems_, true); }

void EffectObj::OnEnable() {
    startedAt_ = platform::Time::time;
    nextCheck_ = startedAt_ + 0.5;
}

void EffectObj::Restart() {
    for (auto* ps : systems_) {
        ps->Clear();
        ps->Play();
    }
    startedAt_ = platform::Time::time;
    nextCheck_ = startedAt_ + 0.5;
}

bool EffectObj::IsAlive() const {
    if (systems_.empty()) return platform::Time::time - startedAt_ < lifetime;
    for (auto* ps : systems_)
        if (ps->IsAlive()) return true;
    return false;
}

// Every 0.5 s of game time: once no particle lives, the end callback runs.
void EffectObj::Update() {
    if (platform::Time::time + 1e-7 < nextCheck_) return;
    nextCheck_ += 0.5;
    if (IsAlive()) return;
    auto cb = std::move(endCallback);
    endCallback = nullptr;
    if (cb) cb();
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
    e->Restart();
    GameObject* obj = e->gameObject();
    e->endCallback = [pool, obj] { pool->DeactiveObject(obj); };
}

}  // namespace Mewlark
