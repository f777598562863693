#pragma once
// FishCounter: the fish and gold fish totals of the lobby screens and the
// upgrade popup, each a text beside an icon. With fishAutoRefresh the texts
// follow the player data's change events. AddFishAnimation plays the reward:
// fish icons fly on curved paths from a point into the counter's icon, 0.01 s
// apart, while the number counts up to the new total (which the player data
// already holds when it is called).
#include <functional>

#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"
#include "run/object_pool.h"
#include "runui/fish_ui_obj.h"

namespace Mewlark {

class FishCounter : public platform::Component {
public:
    FishCounter() = default;
    FishCounter(const FishCounter& o)
        : Component(o),
          goldFishCountIcon(o.goldFishCountIcon),
          fishCountIcon(o.fishCountIcon),
          goldFishCountText(o.goldFishCountText),
          fishCountText(o.fishCountText),
          fishAutoRefresh(o.fishAutoRefresh) {}

    static constexpr float kThrowInterval = 0.01f;

    platform::Transform* goldFishCountIcon = nullptr;
    platform::Transform* fishCountIcon = nullptr;
    platform::ui::Text* goldFishCountText = nullptr;
    platform::ui::Text* fishCountText = nullptr;
    bool fishAutoRefresh = true;

    void UpdatePlayerData();
    void SetFishText(bool isGold, int count);
    void AddFishAnimation(bool isGoldFish, int fishCount, platform::Vector2 startPosition,
                          ComponentObjectPool<FishUIObj>& objPool, float flyingTime, std::function<void()> endCallback = {});
    void PlayFishMoveAni(ComponentObjectPool<FishUIObj>& fishObjPool, platform::Vector2 startPos, bool isGoldFish,
                         float flyingTime, int index, std::function<void()> endCallback);
    void PlayTextAnimation(bool isGold, int origin, int target, float time, float delay);

    void OnChangeFishCount(int count);
    void OnChangeGoldFishCount(int count);

    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::EventSubscription fishSub_, goldSub_;
};

}  // namespace Mewlark
