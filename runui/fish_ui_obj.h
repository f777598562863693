#pragma once
// FishUIObj: one flying fish icon of the run HUD (and of the lobby's fish
// counters): an image that shows the normal or the gold fish.
#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"

namespace Mewlark {

class FishUIObj : public platform::Component {
public:
    FishUIObj() = default;
    FishUIObj(const FishUIObj&) = default;

    platform::ui::SpritePtr normalFishSprite;
    platform::ui::SpritePtr goldFishSprite;
    platform::ui::Image* fishImg = nullptr;

    void Init(bool isGoldFish);
    bool isGold() const { return isGold_; }

    void RemapReferences(const platform::Remapper& m) override { m.Remap(fishImg); }

private:
    bool isGold_ = false;
};

}  // namespace Mewlark
