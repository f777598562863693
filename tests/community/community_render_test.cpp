// The ranking and notice popups as the player sees them, drawn in a window on
// the X display in $DISPLAY (Xvfb under scripts/test); the screenshots go to
// build/screenshots/.

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/support/screenshot.h"
#include "platform/ui/ui_factory.h"
#include "tests/support/skip.h"
#include "community/notice_manager.h"
#include "community/notice_popup.h"
#include "community/ranking_popup.h"
#include "platform/render_gl/window.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "tests/community/community_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

using testsupport::Picture;
using testsupport::Shoot;


// A soft striped picture of the given size.
platform::ui::SpritePtr Stripes(int w, int h) {
    // Four bytes per pixel, RGBA. The sizes are widened before multiplying, so the product is not
    // computed in int.
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            // Diagonal bands 24 pixels wide: x + y from 0 to 23 is orange, 24 to 47 is blue, and
            // so on.
            bool band = ((x + y) / 24) % 2 == 0;
            p[0] = band ? 255 : 120;
            p[1] = band ? 196 : 200;
            p[2] = band ? 120 : 240;
            p[3] = 255;
        }
    return platform::ui::Sprite::FromRGBA(w, h, std::move(px), "stripes");
}

struct CommunityRenderTest : CommunityTest {
    void SetUp() override {
        // Checked before the base fixture is set up. An empty DISPLAY counts as unset.
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        CommunityTest::SetUp();
        platform::ui::InstallImGuiDrawing();
    }
};

// The game's orange: the buttons' primary colour, or the lighter orange of
// art that is not a button.
bool Orange(platform::Color c) {
    // The colours are compared with a tolerance, a little wider for blue. The second alternative
    // bounds green on both sides, which keeps red and yellow out.
    const platform::Color p = platform::ui::Palette::Primary;
    bool primary = std::fabs(c.r - p.r) < 0.08f && std::fabs(c.g - p.g) < 0.08f && std::fabs(c.b - p.b) < 0.1f;
    return primary || (c.r > 0.9f && c.g > 0.45f && c.g < 0.72f && c.b < 0.45f);
}

TEST_F(CommunityRenderTest, TheRankingPopupShowsAFullPageWithMedalsAndTheOwnPlace) {
    // Twelve players are more than one page holds, so the popup has a full page to show. Their
    // scores fall in steps of 250 from 4321 to 1571, so no two tie and the order is fixed.
    for (int i = 0; i < 12; ++i) {
        auto b = OtherDevice("p" + std::to_string(i));
        ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
        ASSERT_TRUE(b->CreateNickname(i == 4 ? "#Guest12#" : "냥냥" + std::to_string(i)).IsSuccess());
        // The score is attached to a row of the "distance" table, so the row is inserted first and
        // its InDate passed to the update.
        std::string row = b->Insert("distance").GetInDate();
        platform::BackendParam p;
        p.Set("distance", 4321 - i * 250);
        ASSERT_TRUE(b->UpdateUserScore(platform::Config::Get("ranking.distance.uuid"), "distance", row, p).IsSuccess());
    }
    SignIn();
    // Replaced with a function that does nothing, so a nickname popup cannot cover the ranking in
    // the screenshot.
    RankingPopup::openNickNamePopup = [](std::function<void()>) {};
    RankingPopup* p = PopupManager::GetInstance()->OpenPopup<RankingPopup>();
    ASSERT_NE(p, nullptr);
    h_.Frames(3);
    // Both conditions are needed: no request may be running, and entries must have arrived. A page
    // that has not been asked for yet also has no request running.
    EXPECT_TRUE(h_.FramesUntil([&] {
        fault_->WaitForQueue();
        return !p->IsPageRequestRunning() && !p->Entries().empty();
    }, 600)) << "the ranking page still in flight";
    RankingPopup::openNickNamePopup = nullptr;
    ASSERT_EQ(p->Entries().size(), 10u);
    Picture pic;
    ASSERT_TRUE(Shoot("ranking_popup.png", 30, pic));
    // The selected tab is orange; the own-place row sits in its orange frame.
    EXPECT_GT(pic.Share(70, 170, 330, 240, Orange), 0.3);
    EXPECT_GT(pic.Share(45, 1045, 675, 1060, Orange), 0.2);
}

TEST_F(CommunityRenderTest, TheNoticeListAndANoticeWithItsPicture) {
    // Only the notice numbered 1 has a picture. The test opens the first entry of the list and
    // expects the picture there, so that notice has to come first.
    for (int i = 0; i < 4; ++i)
        Admin("admin/notice/add", {{"title", std::to_string(i + 1) + "#" +
                                                 std::vector<std::string>{"새 고양이가 왔어요", "겨울 이벤트 안내",
                                                                          "점검 안내", "랭킹 보상"}[static_cast<size_t>(i)]},
                                   {"content", "고양이들과 함께 더 멀리 달려 보세요! 이번 주에는 물고기를 두 배로 드려요."},
                                   {"imageKey", i == 0 ? "/notices/cat.png" : ""}});
    SignIn();
    // Placed in the image cache under the notice's key before the notices are loaded, so the
    // picture is at hand without a real image file.
    NoticeManager::LoadedImage["/notices/cat.png"] = Stripes(520, 240);
    NoticeManager::LoadAllNoticeAndEvent();
    auto* p = PopupManager::GetInstance()->OpenPopup<NoticePopup>();
    ASSERT_NE(p, nullptr);
    p->Init(false);
    Picture list;
    ASSERT_TRUE(Shoot("notice_list.png", 30, list));
    auto* first = p->noticeListParent->children()[0]->gameObject()->GetComponent<NoticeListItem>();
    first->OnClickOpen(true);
    Picture open;
    ASSERT_TRUE(Shoot("notice_open.png", 30, open));
    // The opened notice shows its picture's bands (blue and orange) in the list.
    auto blue = [](platform::Color c) { return c.b > 0.85f && c.r < 0.55f; };
    EXPECT_GT(open.Share(80, 300, 640, 900, blue), 0.02);
    // The closed list has almost none of this blue in the same area, so the share found after
    // opening comes from the picture and not from the popup's own art.
    EXPECT_LT(list.Share(80, 300, 640, 900, blue), 0.005);
}

}  // namespace
