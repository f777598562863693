// A headless game process for the kill-and-restart test. In the data folder
// given, with the default (embedded) backend:
//   playerdata_kill_helper DIR set    logs in (a guest the first time), sets
//                                     player values, waits until their updates
//                                     were sent, prints "SENT", then keeps
//                                     running frames until it is killed
//   playerdata_kill_helper DIR check  logs in with the kept token and prints
//                                     the values as one JSON line
//   playerdata_kill_helper DIR logout logs in with the kept token, logs out,
//                                     joins as a new guest (the old values
//                                     were read first), posts a distance
//                                     score and prints the values as one JSON
//                                     line (with "rankPosted")
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "embedded/backend_factory.h"
#include "online/backend_server_behaviour.h"
#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "playerdata/player_data.h"

using Mewlark::PlayerData;
using Mewlark::GlobalData::SkillType;
using Quillon::BackendServerBehaviour;

namespace {

bool loginAnswered = false;

void Frame() {
    platform::Engine::Get().StepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

bool FramesUntil(bool (*pred)(), int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Frame();
    }
    return pred();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: playerdata_kill_helper DIR set|check|logout\n");
        return 2;
    }
    std::string dir = argv[1], mode = argv[2];
    platform::Log::SetStderrLevel(platform::LogLevel::Error);
    platform::Config::Load(MEWLARK_SOURCE_DIR "/data");
    platform::Config::Set("server.guest.hash.iterations", "1");
    platform::Config::Set("signin.local.key", "kill-helper-local-identity-key-0123456789");  // none is shipped
    platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    platform::SetDataDir(dir);
    platform::Prefs::Open(dir + "/prefs.sqlite");

    platform::EventSubscription requested(BackendServerBehaviour::onRequestFederation, [] { loginAnswered = true; });
    auto* go = platform::GameObject::Create("BackendServer");
    BackendServerBehaviour::backendFactory = platform::CreateBackend;
    auto* session = go->AddComponent<BackendServerBehaviour>();
    if (!FramesUntil([] { return loginAnswered || BackendServerBehaviour::IsInit(); }, 3000)) {
        std::printf("NOANSWER\n");
        return 1;
    }

    if (mode == "logout") {
        if (!BackendServerBehaviour::IsInit()) {
            std::printf("NOLOGIN\n");
            return 1;
        }
        // The lobby showed the account's values before the player logged out.
        if (PlayerData::FishCount() != 4321 || !PlayerData::CharHaveList.IsHave(3)) {
            std::printf("NOTSTORED\n");
            return 1;
        }
        session->Logout();
        session->JoinGuest();
        if (!BackendServerBehaviour::IsInit()) {
            std::printf("NOLOGIN\n");
            return 1;
        }
        bool posted = false;
        long errors = platform::Log::Count(platform::LogLevel::Error);
        BackendServerBehaviour::UpdateRankData(BackendServerBehaviour::RANK_NAME_DISTANCE, 55);
        session->backend()->WaitForQueue();
        Frame();  // the completion
        posted = platform::Log::Count(platform::LogLevel::Error) == errors;
        platform::Json rank = session->backend()->GetMyRows("distance").FlattenRows();
        platform::Json out{{"inDate", session->backend()->GetUserInDate()},
                           {"FishCount", PlayerData::FishCount()},
                           {"GoldFishCount", PlayerData::GoldFishCount()},
                           {"MaxMoveRecord", PlayerData::MaxMoveRecord()},
                           {"CharHaveList", PlayerData::CharHaveList.Members()},
                           {"rankPosted", posted && rank.size() == 1 && rank[0].value("distance", 0) == 55}};
        std::printf("%s\n", out.dump().c_str());
        std::fflush(stdout);
        platform::Engine::Get().Reset();  // the end of the process, as the game does it
        return 0;
    }

    if (mode == "check") {
        if (!BackendServerBehaviour::IsInit()) {
            std::printf("NOLOGIN\n");
            return 1;
        }
        platform::Json out{{"inDate", session->backend()->GetUserInDate()},
                           {"FishCount", PlayerData::FishCount()},
                           {"GoldFishCount", PlayerData::GoldFishCount()},
                           {"MaxMoveRecord", PlayerData::MaxMoveRecord()},
                           {"CharHaveList", PlayerData::CharHaveList.Members()},
                           {"MissionCompleted", PlayerData::MissionCompleted()},
                           {"PlayerUpgrade_3", PlayerData::GetPlayerUpgradeLev(SkillType::FISH_BOX)}};
        std::printf("%s\n", out.dump().c_str());
        std::fflush(stdout);
        return 0;
    }

    if (!BackendServerBehaviour::IsInit()) session->JoinGuest();
    if (!BackendServerBehaviour::IsInit()) {
        std::printf("NOLOGIN\n");
        return 1;
    }
    PlayerData::SetFishCount(4321);
    PlayerData::SetGoldFishCount(77);
    PlayerData::SetMaxMoveRecord(88.25f);
    PlayerData::CharHaveList.SetTo(3, true);
    PlayerData::SetMissionCompleted({101, 102});
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BOX, 6);
    long errors = platform::Log::Count(platform::LogLevel::Error);
    FramesUntil([] { return Quillon::BackendUserTables::PendingUpdates("userdata") == 0; }, 600);
    session->backend()->WaitForQueue();
    Frame();  // the completions
    if (platform::Log::Count(platform::LogLevel::Error) != errors) {
        std::printf("FAILED %s\n", platform::Log::LastMessage(platform::LogLevel::Error).c_str());
        return 1;
    }
    std::printf("SENT %s\n", session->backend()->GetUserInDate().c_str());
    std::fflush(stdout);
    for (;;) Frame();  // until killed
}
