#pragma once
// Pushes every new best distance (whole metres, truncated) and every new
// rescue count to the two server rankings. Subscribes when created,
// unsubscribes when destroyed.
#include "platform/core/event.h"
#include "platform/core/game_object.h"

namespace Quillon {

class RankingManager : public platform::Component {
public:
    void Awake() override;
    void OnDestroy() override;

    void OnChangeMaxMoveRecord(float record);
    void OnCatRescueCount(int count);

private:
    platform::EventSubscription maxMoveRecord_;
    platform::EventSubscription catRescue_;
};

}  // namespace Quillon
