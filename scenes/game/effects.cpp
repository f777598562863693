#include "scenes/game/effects.h"

#include "platform/render/model_builder.h"
#include "platform/render/particle_system.h"
#include "run/effect_manager.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
struct EffectLook {
    const char* name;
    int burst;
    float lifeMin, lifeMax, speedMin, speedMax, sizeMin, sizeMax, gravity;
    Color a, b, end;
    ParticleShape shape;
    float radius;
    bool additive;
};

GameObject* Make(Transform* parent, const EffectLook& s) {
    GameObject* g = GameObject::Create(s.name, parent);
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->duration = 0.2f;
    ps->loop = false;
    ps->playOnAwake = true;
    ps->bursts = {ParticleBurst{0, s.burst}};
    ps->startLifetimeMin = s.lifeMin;
    ps->startLifetimeMax = s.lifeMax;
    ps->startSpeedMin = s.speedMin;
    ps->startSpeedMax = s.speedMax;
    ps->startSizeMin = s.sizeMin;
    ps->startSizeMax = s.sizeMax;
    ps->gravityModifier = s.gravity;
    ps->drag = 1.5f;
    ps->startColorMin = s.a;
    ps->startColorMax = s.b;
    ps->colorOverLifetime = {{0, Color::white()}, {0.7f, Color::white()}, {1, s.end}};
    ps->sizeOverLifetime = {{0, 0.6f}, {0.3f, 1.f}, {1, 0.2f}};
    ps->shape = s.shape;
    ps->shapeRadius = s.radius;
    ps->additive = s.additive;
    auto* e = g->AddComponent<EffectObj>();
    e->lifetime = s.lifeMax + 0.3f;
    g->SetActive(false);
    return g;
}
}  // namespace

std::vector<GameObject*> BuildEffectTemplates(Transform* parent) {
    const Color clearWhite{1, 1, 1, 0};
    const EffectLook looks[] = {
        // landing dust: a soft ring of sand-coloured puffs
        {"Fx_HitGround", 4, 0.25f, 0.4f, 0.6f, 1.2f, 0.1f, 0.18f, -0.05f, Color{0.85f, 0.76f, 0.62f, 0.55f},
         Color{0.8f, 0.72f, 0.6f, 0.4f}, clearWhite, ParticleShape::Hemisphere, 0.3f, false},
        // crash: coral sparks and grey dust
        {"Fx_HitBlocker", 24, 0.4f, 0.8f, 3.f, 6.f, 0.15f, 0.35f, 0.6f, Palette::Coral, Palette::StoneDark, clearWhite,
         ParticleShape::Sphere, 0.4f, false},
        // a blocker shattering: chunky stone and leaf bits flung up
        {"Fx_DestroyBlocker", 30, 0.5f, 1.f, 4.f, 8.f, 0.2f, 0.45f, 1.2f, Palette::Leaf, Palette::Stone, clearWhite,
         ParticleShape::Hemisphere, 0.6f, false},
        // fish caught: a quick sparkle of sky and butter
        {"Fx_GetFish", 12, 0.25f, 0.45f, 2.f, 4.f, 0.12f, 0.25f, 0.f, Palette::Butter, Palette::Sky, clearWhite,
         ParticleShape::Sphere, 0.2f, true},
        // box opened: a golden burst with confetti colours
        {"Fx_GetBox", 36, 0.5f, 0.9f, 3.f, 6.f, 0.15f, 0.3f, 0.4f, Palette::Gold, Palette::Rose, clearWhite,
         ParticleShape::Sphere, 0.3f, true},
        // a dragon's rock landing: heavy grey dust
        {"Fx_DragonHit", 28, 0.6f, 1.1f, 2.f, 5.f, 0.35f, 0.7f, 0.3f, Palette::Stone, Palette::Soil, clearWhite,
         ParticleShape::Hemisphere, 0.9f, false},
        // a tile dropping away: soil crumbs falling
        {"Fx_DropTile", 20, 0.6f, 1.f, 0.5f, 2.f, 0.2f, 0.4f, 1.f, Palette::Soil, Palette::Grass, clearWhite,
         ParticleShape::Sphere, 0.9f, false},
    };
    std::vector<GameObject*> out;
    for (const EffectLook& s : looks) out.push_back(Make(parent, s));
    return out;
}

}  // namespace Mewlark::Scenes
