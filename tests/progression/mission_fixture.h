/*
 * Puts hand-made mission charts into the mission engine and runs them against a guest session.
 * Start installs the charts, lists their groups in the operations data, subscribes to completions
 * and then signs in, because the login sets up the current group from what it finds. After that a
 * test calls NewRun, moves the score and calls Flush, so that queued updates have reached the
 * service before it checks stored data. The completion order and the mission engine pointer are
 * shared by the tests built on this fixture.
 */
#pragma once
// A signed-in guest with the mission engine and the badges wired as the game
// wires them, on mission charts the test gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "community/badge_manager.h"
#include "lobby/popup_manager.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/player_data.h"
#include "progression/mission_completed_alert.h"
#include "progression/mission_manager.h"
#include "run/game_manager.h"
#include "run/player_score.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/progression/mission_templates.h"
#include "tests/online/session_fixture.h"

namespace testsupport {

using Mewlark::GlobalData::MissionData;
using Mewlark::GlobalData::MissionGroupData;
using Mewlark::GlobalData::MissionType;
using Mewlark::GlobalData::RewardItemType;

inline MissionData Mission(int mid, MissionType type, int goal, RewardItemType reward = RewardItemType::FISH,
                           int count = 100) {
    MissionData m;
    m.mid = mid;
    m.type = type;
    m.args = std::vector<int>{goal};
    m.rewardID = reward;
    m.rewardCount = count;
    m.des = "mission " + std::to_string(mid);
    m.completedMsg = "done " + std::to_string(mid);
    return m;
}

inline MissionGroupData Group(int gid, std::vector<int> mids) {
    MissionGroupData g;
    g.gid = gid;
    g.mids = std::move(mids);
    return g;
}

class MissionTest : public SessionTest {
protected:
    Session* s = nullptr;
    Mewlark::MissionManager* mm = nullptr;
    Mewlark::PlayerScore score;
    std::vector<int> completedOrder;

    // Charts first, then the login that brings the current group to life.
    void Start(std::vector<MissionData> missions, std::vector<MissionGroupData> groups) {
        Mewlark::Scenes::RegisterPopupTemplates();
        Mewlark::Scenes::WireProgression();
        mm = Mewlark::MissionManager::Instance();
        // ASSERT_NE leaves just this function, so a test goes on after a failure here.
        ASSERT_NE(mm, nullptr);
        mm->allMissions = std::move(missions);
        mm->allMissionGroups = std::move(groups);
        std::vector<int> ids;
        for (auto& g : mm->allMissionGroups) ids.push_back(g.gid);
        operations_.MissionGroupIDs = ids;
        // Subscribed before the login, so completions raised while the missions are being set up
        // are recorded as well.
        sub_ = platform::EventSubscription(Mewlark::MissionManager::onMissionComplete,
                                           [this](int mid) { completedOrder.push_back(mid); });
        s = StartSession();
        // Has to sit between StartSession and JoinGuest: the session must exist, and the login
        // must already find the group ids.
        s->operations = operations_;
        s->JoinGuest();
        Settle();
        h_.Frames(2);  // the posted set-up: badges loaded, missions live
    }
    void NewRun() {
        // The score is reset before the event, so listeners to the game start find a fresh one.
        score.ResetSilently();
        Mewlark::GameManager_InGame::onGameStart.Invoke();
    }
    void GameOver() { Mewlark::GameManager::onGameOver.Invoke(); }
    // Sends what is queued and waits for the answers.
    void Flush() {
        Session::FlushUpdates();
        Settle();
    }
    std::vector<int> LiveMids() const {
        std::vector<int> out;
        for (auto& m : mm->activeMission) out.push_back(m->data.mid);
        return out;
    }

    Mewlark::GlobalData::OperationsData operations_;
    platform::EventSubscription sub_;
};

}  // namespace testsupport
