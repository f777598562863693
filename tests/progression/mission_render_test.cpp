// The mission popup and the completion banner as the player sees them, drawn
// in a window on the X display in $DISPLAY (Xvfb under scripts/test); the
// screenshots go to build/screenshots/.

#include <cstdlib>
#include <filesystem>

#include "tests/support/screenshot.h"
#include "tests/support/skip.h"
#include "platform/render_gl/window.h"
#include "platform/ui/ui_factory.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "progression/mission_popup.h"
#include "tests/progression/mission_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

using testsupport::Picture;
using testsupport::Shoot;


// Blue is bounded on both sides to keep the lobby sky out: 0x9ED8F0 has red 0.62 and blue 0.94, so
// it fails both limits.
bool Green(platform::Color c) { return c.g > 0.6f && c.r < 0.5f && c.b > 0.5f && c.b < 0.75f; }
bool Cream(platform::Color c) { return c.r > 0.95f && c.g > 0.9f && c.b > 0.8f; }

struct MissionRenderTest : MissionTest {
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        // Comes before the base set-up, so without a display no session is started. An empty
        // DISPLAY counts as not set.
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        MissionTest::SetUp();
        platform::ui::InstallImGuiDrawing();
        Start({Mission(1, MissionType::RUN_ONCE, 10, RewardItemType::FISH, 300),
               Mission(2, MissionType::RUN_ONCE, 20, RewardItemType::GOLD_FISH, 7),
               Mission(3, MissionType::RUN_ACC, 9000, RewardItemType::FISH, 1500)},
              {Group(10, {1, 2, 3}), Group(20, {3}), Group(30, {3})});
        // The charts from Start carry plain English texts; these replace them so that the pictures
        // show Korean.
        for (auto& m : mm->allMissions) m.des = m.mid == 1 ? "한 번에 10m 달리기" : m.mid == 2 ? "한 번에 20m 달리기"
                                                                                        : "모두 합쳐 9000m 달리기";
        mm->allMissions[0].completedMsg = "한 번에 10m를 달렸어요!";
        // The charts were changed after the login, so the live missions are set up again from
        // them.
        mm->InitializeWithClearCache();
        h_.Frames(2);
        // Order 0 puts the sky beneath the popup canvas, which has order 10.
        platform::ui::Canvas* bg = platform::ui::CreateCanvas("Lobby", 0);
        platform::ui::Image* sky = platform::ui::CreateImage(bg->transform(), "Sky", nullptr,
                                                             platform::Color::FromRGB(0x9ED8F0));
        platform::ui::RectTransform::Of(sky->gameObject())->Stretch();
        canvas = platform::ui::CreateCanvas("Popups", 10);
        PopupManager::GetInstance()->InitPopupParent(canvas->transform());
    }
    platform::ui::Canvas* canvas = nullptr;
};

TEST_F(MissionRenderTest, ThePopupShowsAClaimableAClaimedAndAnOpenMission) {
    NewRun();
    // 25 passes the goals 10 and 20, while mission 3 stays far below its 9000.
    score.SetMoveDistance(25);
    score.SetMoveDistance(30);
    Flush();
    // Marks mission 2 as claimed without going through the popup. The three rows then differ: 1
    // can be claimed, 2 is claimed, 3 is open.
    PlayerData::SetMissionRewardRecv({2});
    Flush();
    h_.Seconds(6);  // the completion banners are gone
    auto* p = PopupManager::GetInstance()->OpenPopup<MissionPopup>();
    ASSERT_NE(p, nullptr);
    Picture pic;
    ASSERT_TRUE(Shoot("mission_popup.png", 40, pic));
    // The claim button of the first row is the game's green; the panel is cream.
    EXPECT_GT(pic.Share(420, 560, 640, 640, Green), 0.1);
    // Adds two strips of the panel, one high and one low, so the sum can reach 2; 0.3 leaves room
    // for other things drawn there.
    EXPECT_GT(pic.Share(60, 150, 660, 230, Cream) + pic.Share(60, 900, 660, 1000, Cream), 0.3);
}

TEST_F(MissionRenderTest, TheBannerSlidesInAtTheTop) {
    NewRun();
    // 12 passes the goal of 10 but not that of 20, so a single banner is due.
    score.SetMoveDistance(12);
    Picture pic;
    ASSERT_TRUE(Shoot("mission_alert.png", 40, pic));
    // The sky's red of 0.62 is below the limit, so it does not count as light.
    auto light = [](platform::Color c) { return c.r > 0.95f && c.g > 0.85f; };
    EXPECT_GT(pic.Share(100, 170, 620, 280, light), 0.5);
    EXPECT_LT(pic.Share(100, 400, 620, 600, light), 0.2);  // the lobby's sky below
}

}  // namespace
