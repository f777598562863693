/*
 * Forwards two PlayerData events to BackendServerBehaviour::UpdateRankData, one for each ranking,
 * for as long as the component lives.
 */
#include "online/ranking_manager.h"

#include <cmath>

#include "online/backend_server_behaviour.h"
#include "playerdata/player_data.h"

namespace Quillon {

void RankingManager::Awake() {
    // The handlers capture `this`, so neither subscription may outlive the component; OnDestroy
    // resets both.
    maxMoveRecord_ = platform::EventSubscription(Mewlark::PlayerData::onChangeMaxMoveRecord,
                                                 [this](float record) { OnChangeMaxMoveRecord(record); });
    catRescue_ = platform::EventSubscription(Mewlark::PlayerData::onCatRescueCount,
                                             [this](int count) { OnCatRescueCount(count); });
}

void RankingManager::OnDestroy() {
    maxMoveRecord_.Reset();
    catRescue_.Reset();
}

void RankingManager::OnChangeMaxMoveRecord(float record) {
    // 123.2 and 123.9 both go out as 123, so a gain within the same metre sends an unchanged
    // score.
    BackendServerBehaviour::UpdateRankData(BackendServerBehaviour::RANK_NAME_DISTANCE,
                                           static_cast<int>(std::trunc(record)));
}

void RankingManager::OnCatRescueCount(int count) {
    BackendServerBehaviour::UpdateRankData(BackendServerBehaviour::RANK_NAME_RESCUE, count);
}

}  // namespace Quillon
