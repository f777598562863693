/*
 * Keeps the two fish totals on screen and animates rewards into them. Start subscribes to the
 * player data's change events, which reach SetFishText while fishAutoRefresh is on;
 * UpdatePlayerData writes both totals regardless of that flag. AddFishAnimation sends pooled icons
 * flying, starts the text count and plays the coin sound. The flights and the count are separate
 * tweens, kept in step through their delays.
 */
#include "runui/fish_counter.h"

#include <string>

#include "platform/core/random.h"
#include "platform/tween/tween.h"
#include "playerdata/player_data.h"
#include "run/sound_manager.h"

namespace Mewlark {
using platform::Tween;
using platform::Vector2;
using platform::Vector3;

void FishCounter::RemapReferences(const platform::Remapper& m) {
    m.Remap(goldFishCountIcon);
    m.Remap(fishCountIcon);
    m.Remap(goldFishCountText);
    m.Remap(fishCountText);
}

void FishCounter::Start() {
    // The handlers hold the counter weakly, so an event that arrives after it is gone does
    // nothing.
    platform::Weak<FishCounter> self(this);
    goldSub_ = platform::EventSubscription(PlayerData::onChangeGoldFishCount, [self](int c) {
        if (FishCounter* f = self.get()) f->OnChangeGoldFishCount(c);
    });
    fishSub_ = platform::EventSubscription(PlayerData::onChangeFishCount, [self](int c) {
        if (FishCounter* f = self.get()) f->OnChangeFishCount(c);
    });
}

void FishCounter::OnDestroy() {
    goldSub_ = {};
    fishSub_ = {};
}

void FishCounter::UpdatePlayerData() {
    SetFishText(true, PlayerData::GoldFishCount());
    SetFishText(false, PlayerData::FishCount());
}

void FishCounter::SetFishText(bool isGold, int count) {
    platform::ui::Text* t = isGold ? goldFishCountText : fishCountText;
    if (t) t->text = std::to_string(count);
}

void FishCounter::OnChangeFishCount(int count) {
    if (fishAutoRefresh) SetFishText(false, count);
}

void FishCounter::OnChangeGoldFishCount(int count) {
    if (fishAutoRefresh) SetFishText(true, count);
}

void FishCounter::AddFishAnimation(bool isGoldFish, int fishCount, Vector2 startPosition,
                                   ComponentObjectPool<FishUIObj>& objPool, float flyingTime,
                                   std::function<void()> endCallback) {
    for (int i = 0; i < fishCount; ++i)
        PlayFishMoveAni(objPool, startPosition, isGoldFish, flyingTime, i,
                        i == fishCount - 1 ? endCallback : std::function<void()>{});
    // The count starts at the total before the reward. With 2005 stored, 5 new fish and a flight
    // of 1 s, it runs from 2000 to 2005 over 0.05 + 1 = 1.05 s, after a delay of 1 s, when the
    // first icon lands. The 0.01 must match kThrowInterval.
    int n = isGoldFish ? PlayerData::GoldFishCount() : PlayerData::FishCount();
    PlayTextAnimation(isGoldFish, n - fishCount, fishCount, static_cast<float>(fishCount) * 0.01f + flyingTime, flyingTime);
    if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(SoundList::SoundType::Get_Coin);
}

void FishCounter::PlayFishMoveAni(ComponentObjectPool<FishUIObj>& fishObjPool, Vector2 startPos, bool isGoldFish,
                                  float flyingTime, int index, std::function<void()> endCallback) {
    platform::Transform* icon = isGoldFish ? goldFishCountIcon : fishCountIcon;
    // Without an icon the end is the start, so both control points fall there too and the fish
    // stays in place.
    Vector3 end = icon ? icon->position() : Vector3{startPos.x, startPos.y, 0};
    auto control = [&] {
        return Vector3{platform::Random::Range(startPos.x, end.x), platform::Random::Range(startPos.y, end.y), 0};
    };
    Vector3 c1 = control();
    Vector3 c2 = control();
    FishUIObj* fish = fishObjPool.GetComponentObject();
    if (!fish) return;
    fish->Init(isGoldFish);
    platform::Transform* t = fish->transform();
    t->SetPosition({startPos.x, startPos.y, 0});
    // The pool is captured by plain address, so it must outlive the flight. The icon is held
    // weakly in case it is destroyed first.
    ComponentObjectPool<FishUIObj>* pool = &fishObjPool;
    platform::Weak<platform::GameObject> obj(fish->gameObject());
    // The list gives the end point first, then the two control points. The icon with index 4 sets
    // off after 0.04 s.
    Tween::Path(t, {Vector3{end.x, end.y, 0}, c1, c2}, flyingTime, platform::PathType::CubicBezier, 10)
        .SetDelay(static_cast<float>(index) * kThrowInterval)
        .OnComplete([pool, obj, endCallback = std::move(endCallback)] {
            if (platform::GameObject* g = obj.get()) pool->DeactiveObject(g);
            if (endCallback) endCallback();
        });
}

// target is the amount to add, not the final number: origin 2000 and target 5 end at 2005.
void FishCounter::PlayTextAnimation(bool isGold, int origin, int target, float time, float delay) {
    platform::Weak<FishCounter> self(this);
    Tween::Count(origin, origin + target, time, [self, isGold](int v) {
        if (FishCounter* f = self.get()) f->SetFishText(isGold, v);
    })
        .SetDelay(delay)
        .SetTarget(gameObject());
}

}  // namespace Mewlark
