// The mission popup and the completion banner as the player sees them, drawn
// in a window on the X display in $DISPLAY (Xvfb under scripts/test); the
// screenshots go to build/screenshots/.
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/skip.h"
#include "platform/render_gl/window.h"
#include "platform/ui/ui_factory.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "progression/mission_popup.h"
#include "tests/progression/mission_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    platform::Color At(int x, int y) const {
        const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    template <typename F>
    double Share(int x0, int y0, int x1, int y1, F pred) const {
        long hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) hit += pred(At(x, y)) ? 1 : 0;
        return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
    }
};

bool Shoot(const std::string& name, int frame, Picture& pic) {
    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    std::filesystem::remove(path);
    platform::WindowOptions opts;
    opts.width = 720;
    opts.height = 1280;
    opts.screenshotPath = path;
    opts.screenshotFrame = frame;
    opts.fixedStep = true;
    if (platform::RunWindowed(opts) != 0) return false;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &pic.w, &pic.h, &n, 3);
    if (!data) return false;
    pic.px.assign(data, data + static_cast<size_t>(pic.w) * static_cast<size_t>(pic.h) * 3);
    stbi_image_free(data);
    return pic.w == 720 && pic.h == 1280;
}

bool Green(platform::Color c) { return c.g > 0.6f && c.r < 0.5f && c.b > 0.5f && c.b < 0.75f; }
bool Cream(platform::Color c) { return c.r > 0.95f && c.g > 0.9f && c.b > 0.8f; }

struct MissionRenderTest : MissionTest {
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        MissionTest::SetUp();
        platform::ui::InstallImGuiDrawing();
        Start({Mission(1, MissionType::RUN_ONCE, 10, RewardItemType::FISH, 300),
               Mission(2, MissionType::RUN_ONCE, 20, RewardItemType::GOLD_FISH, 7),
               Mission(3, MissionType::RUN_ACC, 9000, RewardItemType::FISH, 1500)},
              {Group(10, {1, 2, 3}), Group(20, {3}), Group(30, {3})});
        for (auto& m : mm->allMissions) m.des = m.mid == 1 ? "한 번에 10m 달리기" : m.mid == 2 ? "한 번에 20m 달리기"
                                                                                        : "모두 합쳐 9000m 달리기";
        mm->allMissions[0].completedMsg = "한 번에 10m를 달렸어요!";
        mm->InitializeWithClearCache();
        h_.Frames(2);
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
    score.SetMoveDistance(25);
    score.SetMoveDistance(30);
    Flush();
    PlayerData::SetMissionRewardRecv({2});
    Flush();
    h_.Seconds(6);  // the completion banners are gone
    auto* p = PopupManager::GetInstance()->OpenPopup<MissionPopup>();
    ASSERT_NE(p, nullptr);
    Picture pic;
    ASSERT_TRUE(Shoot("mission_popup.png", 40, pic));
    // The claim button of the first row is the game's green; the panel is cream.
    EXPECT_GT(pic.Share(420, 560, 640, 640, Green), 0.1);
    EXPECT_GT(pic.Share(60, 150, 660, 230, Cream) + pic.Share(60, 900, 660, 1000, Cream), 0.3);
}

TEST_F(MissionRenderTest, TheBannerSlidesInAtTheTop) {
    NewRun();
    score.SetMoveDistance(12);
    Picture pic;
    ASSERT_TRUE(Shoot("mission_alert.png", 40, pic));
    auto light = [](platform::Color c) { return c.r > 0.95f && c.g > 0.85f; };
    EXPECT_GT(pic.Share(100, 170, 620, 280, light), 0.5);
    EXPECT_LT(pic.Share(100, 400, 620, 600, light), 0.2);  // the lobby's sky below
}

}  // namespace
