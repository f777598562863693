// Several players on one mewlark-server post their best distances from their
// own devices; each one's ranking popup shows the same order and its own
// place in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "community/ranking_popup.h"
#include "embedded/backend_factory.h"
#include "lobby/popup_manager.h"
#include "online/backend_server_behaviour.h"
#include "online/ranking_manager.h"
#include "platform/base/config.h"
#include "platform/core/engine.h"
#include "platform/core/test_harness.h"
#include "platform/ui/ui_factory.h"
#include "playerdata/player_data.h"
#include "scenes/community/community_templates.h"
#include "scenes/popups/popup_templates.h"
#include "server_process.h"
#include "tests/support/temp_folder.h"

namespace {
using Quillon::BackendServerBehaviour;

// Runs one real server process and plays several devices against it in turn inside one test
// process. Device() resets the engine and points it at a data folder, StartSession() builds the
// backend object, and Settle() alternates frames with waits for the request queue. The test goes
// through the players twice: first each joins as a guest and posts a record, then each device
// comes back, is signed in from what its folder kept, and opens the ranking popup. Settings must
// be in place before a session starts.
class RankingOverServer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        setenv("MEWLARK_SIGNIN_LOCAL_KEY", "ranking-e2e-local-identity-key-0123456789abcdef", 1);
        // The sign-in key passed here repeats the one put in the environment above; change both
        // together.
        server_ = std::make_unique<e2e::ServerProcess>(std::vector<std::string>{
            "--db", "sqlite:" + dir_.path() + "/server.db", "--port", "0", "--data-dir", dir_.path(), "--set",
            "server.guest.hash.iterations=1", "--set", "server.admin.key=ranking-e2e-admin-key-0123456789abcdef",
            "--set", "signin.local.key=ranking-e2e-local-identity-key-0123456789abcdef"});
        ASSERT_TRUE(server_->ok()) << "mewlark-server did not start:\n" << server_->output();
    }
    void TearDown() override {
        // The engine goes first, so the objects that hold a backend are gone before the server
        // they talk to.
        platform::Engine::Get().Reset();
        server_.reset();
    }
    // One device: its own data folder, the game's settings, the HTTP backend.
    void Device(int n) {
        platform::Engine::Get().Reset();
        platform::Engine::Get().SetHeadlessStep(1.0 / 60.0);
        platform::Prefs::Open("");
        platform::Config::Clear();
        platform::Config::Load(MEWLARK_SOURCE_DIR "/data");
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        // The same n gives the same folder, which lets the second visit find the token kept by the
        // first.
        std::string d = dir_.path() + "/device" + std::to_string(n);
        std::system(("mkdir -p " + d).c_str());
        platform::SetDataDir(d);
        // Set after Load() so that these values win over the ones from the data folder.
        platform::Config::Set("backend.mode", "http");
        platform::Config::Set("backend.url", server_->url());
    }
    BackendServerBehaviour* StartSession() {
        // Set before the component is added, since the component gets its backend through this
        // factory.
        BackendServerBehaviour::backendFactory = platform::CreateBackend;
        auto* go = platform::GameObject::Create("BackendServer");
        auto* s = go->AddComponent<BackendServerBehaviour>();
        go->AddComponent<Quillon::RankingManager>();
        h_.Frame();
        Settle(s);
        return s;
    }
    void Settle(BackendServerBehaviour* s) {
        // A reply handled in one frame can queue another request, so a single wait may not be
        // enough. The backend may still be null in a round, and the frame after the loop lets the
        // last replies be handled.
        for (int i = 0; i < 3; ++i) {
            h_.Frame();
            if (s->backend()) s->backend()->WaitForQueue();
        }
        h_.Frame();
    }

    platform::TestHarness h_;
    testsupport::TempFolder dir_;
    std::unique_ptr<e2e::ServerProcess> server_;
};

TEST_F(RankingOverServer, EveryPlayerSeesTheSameOrderAndItsOwnPlace) {
    const std::vector<std::pair<std::string, float>> players = {
        {"치즈", 812.7f}, {"회색이", 1530.2f}, {"초코", 412.0f}, {"나비", 2999.9f}};
    for (size_t i = 0; i < players.size(); ++i) {
        Device(static_cast<int>(i));
        BackendServerBehaviour* s = StartSession();
        s->JoinGuest();
        Settle(s);
        ASSERT_TRUE(BackendServerBehaviour::IsInit());
        ASSERT_TRUE(s->backend()->UpdateNickname(players[i].first).IsSuccess());
        Mewlark::PlayerData::SetMaxMoveRecord(players[i].second);  // the rankings follow the record
        // Sent now because the next Device() resets the engine, and an update still held back
        // could be lost with it.
        BackendServerBehaviour::FlushUpdates();
        Settle(s);
    }
    // Descending by record: 2999.9, 1530.2, 812.7, 412.0, which differs from the order of joining.
    std::vector<std::string> expected = {"나비", "회색이", "치즈", "초코"};
    for (size_t i = 0; i < players.size(); ++i) {
        Device(static_cast<int>(i));
        BackendServerBehaviour* s = StartSession();  // signed in again with the kept token
        ASSERT_TRUE(BackendServerBehaviour::IsInit());
        ASSERT_EQ(s->backend()->GetNickname(), players[i].first);
        Mewlark::Scenes::RegisterPopupTemplates();
        Mewlark::Scenes::RegisterCommunityTemplates();
        platform::ui::Canvas* c = platform::ui::CreateCanvas("Popups", 10);
        Mewlark::PopupManager::GetInstance()->InitPopupParent(c->transform());
        auto* p = Mewlark::PopupManager::GetInstance()->OpenPopup<Mewlark::RankingPopup>();
        ASSERT_NE(p, nullptr);
        h_.Frames(2);
        // Both conditions are needed: before a page request starts, none is running but the list
        // is still empty.
        EXPECT_TRUE(h_.FramesUntil([&] {
            s->backend()->WaitForQueue();
            return !p->IsPageRequestRunning() && !p->Entries().empty();
        }, 600)) << "the ranking page still in flight";
        std::vector<std::string> order;
        for (auto& e : p->Entries()) order.push_back(e.nickname.value_or(""));
        EXPECT_EQ(order, expected) << "player " << players[i].first;
        size_t place = std::find(expected.begin(), expected.end(), players[i].first) - expected.begin() + 1;
        EXPECT_EQ(p->myRanking->Rank(), static_cast<int>(place)) << players[i].first;
        EXPECT_EQ(p->myRanking->NickName(), players[i].first);
        // The cast drops the fraction, so 812.7 must show as "812 M" and not as 813.
        EXPECT_EQ(p->myRanking->score->text,
                  platform::FormatN0(static_cast<long long>(players[i].second)) + " M");
    }
}

}  // namespace
