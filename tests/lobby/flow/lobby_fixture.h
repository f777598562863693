#pragma once
// The lobby scene (scene 0) over a signed-in guest on the embedded backend,
// with a game scene that builds in a few frames, the scriptable ad network, a
// clock the test sets, and presses that go through the UI's event system.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lobby/ask_popup.h"
#include "lobby/intro_ui.h"
#include "lobby/main_scene_char_controller.h"
#include "lobby/main_scene_ui.h"
#include "lobby/popup_manager.h"
#include "online/ads/ads_manager.h"
#include "platform/ads/fake_ad_network.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "playerdata/player_data.h"
#include "scenes/lobby/lobby_scene.h"
#include "tests/online/session_fixture.h"

namespace Mewlark::Testing {

class LobbyTest : public testsupport::SessionTest {
protected:
    using UI = MainSceneUI;
    std::shared_ptr<platform::ads::FakeAdNetwork> ads = std::make_shared<platform::ads::FakeAdNetwork>();
    std::int64_t now = 638000000000000000LL;  // a day in 2022, in ticks
    bool gameBuilt = false;

    void SetUp() override {
        SessionTest::SetUp();
        UI::isAlreadyShownTitle = false;
        UI::isIntroShown = true;  // most tests start past the intro
        UI::clock = [this] { return now; };
        AdsManager::SetNetwork(ads);
        platform::SceneManager::ClearRegistry();
        Scenes::RegisterLobbyScene();
        platform::SceneManager::RegisterScene(1, "Game", [this](platform::SceneBuild& b) {
            b.AddStep([] {});
            b.AddStep([this] {
                platform::GameObject::Create("GameRoot");
                gameBuilt = true;
            });
        });
        GuestSession();
    }
    void TearDown() override {
        UI::clock = nullptr;
        UI::isAlreadyShownTitle = false;
        UI::isIntroShown = false;
        AdsManager::SetNetwork(nullptr);
        platform::SceneManager::ClearRegistry();
        SessionTest::TearDown();
    }
    // Opens the lobby and lets the session run its posted set-up.
    UI* OpenLobby() {
        platform::SceneManager::LoadScene(0);
        Settle();
        h_.Frames(3);
        return UI::instance.get();
    }
    UI* Ui() { return UI::instance.get(); }
    void Frames(int n) { h_.Frames(n); }
    void Seconds(double s) { h_.Seconds(s); }
    // A click at a screen point, through the event system.
    void Tap(platform::Vector2 at) {
        platform::ui::Canvas::ForceUpdateCanvases();
        platform::ui::EventSystem::Click(at);
        h_.Frame();
    }
    void Press(platform::ui::Button* b) {
        ASSERT_NE(b, nullptr);
        platform::ui::Canvas::ForceUpdateCanvases();
        platform::ui::EventSystem::ClickObject(b->gameObject());
        h_.Frame();
    }
    void PressBack() {
        platform::Input::FeedKey(platform::KeyCode::Escape, true);
        h_.Frame();
        platform::Input::FeedKey(platform::KeyCode::Escape, false);
        h_.Frame();
    }
    std::vector<AskPopup*> Asks() {
        std::vector<AskPopup*> out;
        if (!Ui() || !Ui()->popupParent) return out;
        for (platform::Transform* c : Ui()->popupParent->children())
            if (c->gameObject()->activeSelf())
                if (auto* p = c->gameObject()->GetComponent<AskPopup>()) out.push_back(p);
        return out;
    }
    AskPopup* TopAsk() {
        auto a = Asks();
        return a.empty() ? nullptr : a.back();
    }
    void AnswerYes() {
        AskPopup* p = TopAsk();
        ASSERT_NE(p, nullptr);
        p->OnYesClicked();
        h_.Frame();
    }
    void AnswerOk() {
        AskPopup* p = TopAsk();
        ASSERT_NE(p, nullptr);
        p->Close();
        h_.Frame();
    }
    // Title tap (through the screen) and the slide to the main screen.
    void PassTitle() {
        Tap(Scenes::LobbyLayout::kTitleTap);
        Seconds(1.2);
    }
    bool Shown(const platform::GameObject* g) const { return g && g->activeInHierarchy(); }
};

}  // namespace Mewlark::Testing
