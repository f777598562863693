#pragma once
// A fish of the world: glows, spins, and turns into a bonus fish during the
// fish bonus.
#include <memory>

#include "platform/base/math.h"
#include "world/map_obj.h"
#include "world/mapdata/map_list_data.h"

namespace platform {
class MeshRenderer;
class Light;
class Animator;
class MaterialPropertyBlock;
}  // namespace platform

namespace Mewlark {

class FishObj : public MapObj {
public:
    // Template references
    platform::MeshRenderer* meshRenderer = nullptr;
    platform::Light* haloLight = nullptr;
    platform::Color normalColor = platform::Color::white();
    platform::Color bonusColor = platform::Color::white();
    platform::Animator* animator = nullptr;

    bool bonusCheck = false;  // the bonus look last applied

    // The colour override every bonus fish shares, made by the first fish placed.
    static inline std::shared_ptr<platform::MaterialPropertyBlock> bonusColorBlock;

    void RemapReferences(const platform::Remapper& m) override;

    platform::Vector3 CalcPosition(platform::Vector3 pos, int line) override;
    virtual void Init(const FishData& fishData, int line);
    void BonusChange();
    void Update() override;
};

}  // namespace Mewlark
