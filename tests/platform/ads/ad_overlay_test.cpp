// The overlay of the desktop ad network, headless: it covers the game while a
// showing runs, its close button appears (and can be clicked) only once the
// countdown has run out, and the banner sits at the top of the safe area.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_overlay.h"
#include "platform/ads/desktop_ad_network.h"
#include "platform/base/config.h"
#include "platform/core/screen.h"
#include "platform/core/test_harness.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_factory.h"

using namespace platform;
using namespace platform::ads;
using namespace platform::ui;

namespace {

// Each test runs an overlay and a network over a game button that fills the whole 720 x 1280
// screen, so a click that leaks through the advertisement shows up in gameClicks.
class AdOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config::Clear();
        Screen::width = 720;
        Screen::height = 1280;
        Screen::safeArea = Rect{0, 0, 720, 1280};
        overlay = AdOverlay::Install();
        network = DesktopAdNetwork::Create(DesktopAdOptions{});
        network->Initialize(nullptr);
        // Initialising finishes on engine frames, not inside Initialize, so frames must run before
        // the check.
        h.Seconds(0.5);
        ASSERT_TRUE(network->IsInitialized());

        // The game's own full-screen button, under the advertisement.
        Canvas* game = CreateCanvas("Game", 0);
        Button* b = CreateButton(game->transform(), "Under", "아래", {720, 1280});
        b->onClick.AddListener([this] { ++gameClicks; });
    }
    void TearDown() override {
        network.reset();
        DesktopAdNetwork::SetPresenter(nullptr);
        // Screen::safeArea is shared state that the banner test shrinks; restoring it keeps the
        // next test on a full screen.
        Screen::safeArea = Rect{0, 0, 720, 1280};
    }
    // Subscribes before loading so that no event is missed, then allows 60 frames for the load and
    // runs one more after Show so that the overlay can build itself.
    std::shared_ptr<RewardedAd> ShowRewarded() {
        auto ad = network->CreateRewardedAd("unit/rewarded");
        ad->OnUserEarnedReward.Subscribe([this](const Reward&) { events.push_back("reward"); });
        ad->OnAdClosed.Subscribe([this] { events.push_back("closed"); });
        ad->LoadAd(AdRequest::Empty());
        EXPECT_TRUE(h.FramesUntil([&] { return ad->IsLoaded(); }, 60));
        ad->Show();
        h.Frame();
        return ad;
    }
    // Layout is forced first, since a rect read before it may be stale. It also works for an
    // inactive object, which is how the close button's spot is known before the button appears.
    static Vector2 CentreOf(GameObject* g) {
        Canvas::ForceUpdateCanvases();
        Rect r = RectTransform::Of(g)->worldRect();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }

    TestHarness h;
    std::shared_ptr<AdOverlay> overlay;
    std::shared_ptr<DesktopAdNetwork> network;
    std::vector<std::string> events;
    int gameClicks = 0;
};

TEST_F(AdOverlayTest, CoversTheGameAndOffersCloseOnlyAtTheEnd) {
    auto ad = ShowRewarded();
    ASSERT_NE(overlay->fullScreen(), nullptr);
    ASSERT_NE(overlay->closeButton(), nullptr);
    EXPECT_EQ(overlay->countdownText()->text, "5");
    EXPECT_FALSE(overlay->closeButton()->gameObject()->activeSelf());
    EXPECT_EQ(overlay->statusText()->text, "끝까지 시청하면 보상을 받습니다 · 5초");

    // Clicks meant for the game land on the advertisement, even where the
    // close button will be.
    Vector2 closeSpot = CentreOf(overlay->closeButton()->gameObject());
    EventSystem::Click({360, 640});
    EventSystem::Click(closeSpot);
    h.Frame();
    EXPECT_EQ(gameClicks, 0);
    // The click on the future close spot left the showing running: a hidden button must not close
    // it.
    ASSERT_NE(network->showing(), nullptr);

    h.Seconds(2);
    EXPECT_EQ(overlay->countdownText()->text, "3");
    // 2 s and 3.05 s make 5.05 s, just past the 5 s countdown.
    h.Seconds(3.05);
    EXPECT_TRUE(overlay->closeButton()->gameObject()->activeInHierarchy());
    EXPECT_FALSE(overlay->countdownText()->gameObject()->activeInHierarchy());
    EXPECT_EQ(overlay->statusText()->text, "시청 완료! 닫기를 누르면 보상을 받습니다.");
    EXPECT_TRUE(events.empty());

    EventSystem::Click(closeSpot);
    h.Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"reward", "closed"}));
    EXPECT_EQ(overlay->fullScreen(), nullptr);
    // One more frame would let a late click through to the game; the click that closed the
    // advertisement must not also press the button beneath it.
    h.Frame();
    EXPECT_EQ(gameClicks, 0);

    // Gone: the game's button gets clicks again.
    EventSystem::Click({360, 640});
    h.Frame();
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdOverlayTest, BannerSitsAtTheTopOfTheSafeArea) {
    Screen::safeArea = Rect{0, 0, 720, 1200};  // a notch of 80 px
    auto banner = network->CreateBannerView("unit/banner", AdSize::Banner(), AdPosition::Top);
    banner->LoadAd(AdRequest::Empty());
    ASSERT_TRUE(h.FramesUntil([&] { return banner->IsLoaded(); }, 60));
    h.Frame();
    ASSERT_NE(overlay->banner(), nullptr);
    GameObject* strip = overlay->banner()->transform()->Find("SafeArea/Banner")->gameObject();
    Canvas::ForceUpdateCanvases();
    Rect r = RectTransform::Of(strip)->worldRect();
    // y grows upwards here: the area spans 0 to 1200, so the free 80 px lie above it and the
    // strip's upper edge has to touch 1200, not 1280.
    EXPECT_NEAR(r.yMax(), 1200, 0.5);
    EXPECT_NEAR(r.width, 640, 0.5);
    // A 640 px strip centred on 720 px starts at x = 40, and 40 + 320 = 360.
    EXPECT_NEAR(r.x + r.width * 0.5f, 360, 0.5);

    banner->Hide();
    h.Frame();
    EXPECT_EQ(overlay->banner(), nullptr);
}

}  // namespace
