/*
 * Places a fish and switches its look between normal and bonus. Init and Update copy the game's
 * bonus flag into bonusCheck and then call BonusChange, which reads only that field, so the field
 * must be set first. Update reapplies the look only when the flag flips.
 */
#include "world/fish_obj.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/render/animator.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "run/game_manager.h"
#include "run/map_tool_manager.h"

namespace Mewlark {
using platform::Vector3;

void FishObj::RemapReferences(const platform::Remapper& m) {
    m.Remap(meshRenderer);
    m.Remap(haloLight);
    m.Remap(animator);
}

Vector3 FishObj::CalcPosition(Vector3 pos, int line) {
    Vector3 p = MapObj::CalcPosition(pos, line);
    // The map tool shows its tiles without the game's raise: its fish stand 2 higher.
    if (MapToolManager::IsMapTool) p.y += 2.f;
    return p;
}

void FishObj::Init(const FishData& fishData, int line) {
    // Made once and then shared, so the block keeps the bonusColor of the first fish to get here.
    if (!bonusColorBlock) {
        bonusColorBlock = std::make_shared<platform::MaterialPropertyBlock>();
        bonusColorBlock->SetColor(platform::MaterialPropertyBlock::kColor, bonusColor);
    }
    // A fish from the pool may still wear its last look, so Init applies one without comparing;
    // with no GameManager it is the normal look.
    bonusCheck = GameManager::instance && GameManager::instance->IsFishBonus;
    BonusChange();
    SetPosition(fishData.posVec3, line);
}

void FishObj::BonusChange() {
    if (bonusCheck) {
        if (meshRenderer) meshRenderer->SetPropertyBlock(bonusColorBlock);
        if (haloLight) {
            haloLight->color = bonusColor;
            haloLight->range = 1.2f;
        }
        transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    } else {
        if (meshRenderer) meshRenderer->SetPropertyBlock(nullptr);
        if (haloLight) {
            haloLight->color = normalColor;
            haloLight->range = 0.75f;
        }
        transform()->SetLocalScale({1, 1, 1});
    }
}

void FishObj::Update() {
    if (CheckBehind()) return;
    bool bonus = GameManager::instance && GameManager::instance->IsFishBonus;
    if (bonus != bonusCheck) {
        bonusCheck = bonus;
        BonusChange();
    }
    // Every fish plays its 2 s loop in step with the others.
    if (animator) animator->SetFloat("Normalized Time", static_cast<float>(std::fmod(platform::Time::time, 2.0)) * 0.5f);
}

}  // namespace Mewlark
