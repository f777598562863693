#pragma once
// The game scene with the real run HUD in place of the widgetless one, on a
// small straight map list, in-memory player values and the scriptable ad SDK.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "lobby/popup_manager.h"
#include "online/ads/ads_manager.h"
#include "platform/ads/fake_ad_network.h"
#include "platform/base/config.h"
#include "platform/core/scene_manager.h"
#include "platform/core/test_harness.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "run/game_manager.h"
#include "run/player_controller.h"
#include "run/run_services.h"
#include "runui/main_game_ui.h"
#include "scenes/game/game_scene.h"
#include "scenes/runui/run_hud_scene.h"
#include "tests/support/straight_maps.h"

namespace Mewlark::Testing {

// Straight maps five lanes wide at level 1, `length` rows each: map 1 and
// every id the difficulty lists name.
inline std::string StraightMaps(int length) { return testsupport::StraightMapsDocument(length); }

// Registers scene 1 as the game scene with the run HUD built into it (once:
// a scene that already builds it keeps its own).
inline void RegisterGameSceneWithHud(std::string maps) {
    Scenes::GameSceneOptions o;
    o.mapListText = std::move(maps);
    o.keyboard = false;
    o.extend = [](platform::GameObject* root) {
        auto* gm = root->GetComponent<GameManager_InGame>();
        if (!dynamic_cast<MainGameUI*>(gm->mainUI)) gm->mainUI = Scenes::BuildRunHud(root, gm->playerController);
    };
    Scenes::RegisterGameScene(o);
}

// The ask popups open under a popup parent, newest last.
inline std::vector<AskPopup*> OpenAskPopups(platform::Transform* parent) {
    std::vector<AskPopup*> out;
    if (!parent) return out;
    for (platform::Transform* c : parent->children())
        if (c->gameObject()->activeSelf())
            if (auto* p = c->gameObject()->GetComponent<AskPopup>()) out.push_back(p);
    return out;
}

// In-memory player values, with the loading cover driven the way the game's
// own run services drive it.
struct CoverRunServices : MemoryRunServices {
    void LoadingTurnTo(float alpha, std::function<void()> done) override {
        if (LoadingUI* l = LoadingUI::GetInstance()) l->TurnTo(alpha > 0.5f, std::move(done));
        else if (done) done();
    }
};

struct HudRun : ::testing::Test {
    platform::TestHarness h;
    std::shared_ptr<MemoryRunServices> services = std::make_shared<MemoryRunServices>();
    std::shared_ptr<platform::ads::FakeAdNetwork> ads = std::make_shared<platform::ads::FakeAdNetwork>();
    GameManager_InGame* gm = nullptr;
    MainGameUI* hud = nullptr;
    PlayerController* cat = nullptr;

    // Before the scene loads (player values, ad network script).
    virtual void Prepare() {}

    void SetUp() override {
        platform::Config::Clear();
        AdsManager::SetNetwork(ads);
        RunServices::Install(services);
        Prepare();
        AdsManager::Init();
        RegisterGameSceneWithHud(StraightMaps(40));
        platform::SceneManager::LoadScene(Scenes::kGameScene);
        h.Frame();
        gm = GameManager_InGame::instance;
        ASSERT_NE(gm, nullptr);
        hud = dynamic_cast<MainGameUI*>(gm->mainUI);
        ASSERT_NE(hud, nullptr);
        cat = gm->playerController;
        ASSERT_TRUE(h.FramesUntil([&] { return gm->isGameStart; }, 600));
    }
    void TearDown() override {
        RunServices::Install(nullptr);
        AdsManager::SetNetwork(nullptr);
        platform::Time::timeScale = 1;
    }

    // Holds the cat still so that the distance follows the place a test gives it.
    void HoldCat() {
        cat->SetGameOver(0.01f);
        h.Frames(2);
        gm->isGameStart = true;
    }
    void RunTo(float metres) {
        cat->PlayerPosition = {0, 1.2f, metres * 2};
        h.Frame();
    }
    void PressBack() {
        platform::Input::FeedKey(platform::KeyCode::Escape, true);
        h.Frame();
        platform::Input::FeedKey(platform::KeyCode::Escape, false);
        h.Frame();
    }
    std::vector<AskPopup*> Popups() const { return OpenAskPopups(hud->popupParent); }
    bool Shown(const platform::GameObject* g) const { return g && g->activeInHierarchy(); }
    // Frames of real time (the engine's headless step).
    void RealSeconds(double s) { h.Seconds(s); }
};

}  // namespace Mewlark::Testing
