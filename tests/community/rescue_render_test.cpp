// The cat-rescue screens as the player sees them, drawn in a window on the X
// display in $DISPLAY (Xvfb and Mesa's software renderer under scripts/test):
// the lobby gauge, the rescue popup ready to donate, cooling down, right
// after a donation, and the why-donate popup. Screenshots go to
// build/screenshots/ and are checked for what each state must show.

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/ui_factory.h"
#include "tests/support/skip.h"
#include "platform/render_gl/window.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "rescue_fixture.h"
#include "tests/support/screenshot.h"

namespace Mewlark::testing {
namespace {

using namespace platform::ui;

using testsupport::Picture;
using testsupport::Luma;

// The game's orange: the buttons' primary colour, or the lighter orange of
// art that is not a button.
bool Orange(platform::Color c) {
    const platform::Color p = platform::ui::Palette::Primary;
    bool primary = std::fabs(c.r - p.r) < 0.08f && std::fabs(c.g - p.g) < 0.08f && std::fabs(c.b - p.b) < 0.1f;
    return primary || (c.r > 0.9f && c.g > 0.45f && c.g < 0.72f && c.b < 0.45f);
}
// The rescued cat's fur in its slot (warm orange on a warm tile).
bool RescuedFur(platform::Color c) { return c.r > 0.85f && c.g > 0.55f && c.g < 0.72f && c.b < 0.45f; }
bool Grey(platform::Color c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    return mx - mn < 0.1f && Luma(c) > 0.3f && Luma(c) < 0.9f;
}

class CommunityRenderTest : public RescueTest {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        RescueTest::SetUp();
        InstallImGuiDrawing();
        // One donation so far (another player's, a while ago): 1250 g of 50000 g.
        WebConnectManager::utcNow = [] { return std::time(nullptr) - 60; };
        WebConnectManager::GetInstance()->Cmd_Donate_Value_Add({});
        WaitForReplies();
        WebConnectManager::utcNow = nullptr;
    }
    // A lobby-like background behind everything.
    void Backdrop() {
        Canvas* canvas = CreateCanvas("Background", -10);
        Image* bg = CreateImage(canvas->transform(), "Sky", nullptr, Color::FromRGB(0x9ED8F0));
        RectTransform::Of(bg->gameObject())->Stretch();
    }
    bool Shoot(const std::string& name, int frame, Picture& pic) { return testsupport::Shoot(name, frame, pic); }
    using Color = platform::Color;
};

TEST_F(CommunityRenderTest, LobbyGaugeShowsTheSharedFood) {
    Backdrop();
    Canvas* lobby = CreateCanvas("Lobby");
    DonationGauge* g = Scenes::BuildDonationGauge(lobby->transform());
    RectTransform::Of(g->gameObject())->Place({0.5f, 1}, {0, -200}, {560, 150});
    Picture pic;
    ASSERT_TRUE(Shoot("donation_gauge.png", 20, pic));
    EXPECT_EQ(g->gaugePerText->text, "2.5%");
    EXPECT_EQ(g->strText->text, "1kg/50kg");
    // The panel is light; the bar's filled part (its left end) is orange, the rest is its track.
    EXPECT_GT(pic.Share(100, 140, 620, 260, [](Color c) { return Luma(c) > 0.85f; }), 0.4);
    EXPECT_GT(pic.Share(0, 500, 720, 1280, [](Color c) { return c.b > c.r + 0.1f; }), 0.95);  // sky below
}

TEST_F(CommunityRenderTest, RescuePopupReadyToDonate) {
    Backdrop();
    SetCounts(30, 0);
    Open();
    Picture pic;
    ASSERT_TRUE(Shoot("rescue_popup_ready.png", 30, pic));
    // 25 rescued cats in the 5x5 grid (548 px square under the caption).
    EXPECT_GT(pic.Share(86, 370 + 106, 634, 370 + 106 + 548, RescuedFur), 0.12);
    // The orange donate button at the bottom of the panel.
    EXPECT_GT(pic.Share(200, 1100, 520, 1160, Orange), 0.5);
}

TEST_F(CommunityRenderTest, RescuePopupCoolingDown) {
    Backdrop();
    SetCounts(60, 25, Midnight(1));
    Open();
    Picture pic;
    ASSERT_TRUE(Shoot("rescue_popup_cooling.png", 30, pic));
    // No rescued cats shown, a grey donate button, the countdown above it.
    EXPECT_LT(pic.Share(86, 476, 634, 1024, RescuedFur), 0.01);
    EXPECT_LT(pic.Share(200, 1100, 520, 1160, Orange), 0.05);
    EXPECT_GT(pic.Share(200, 1100, 520, 1160, Grey), 0.4);
    EXPECT_GT(pic.Share(410, 985, 530, 1025, Orange), 0.05);  // "09:00:00" in orange
}

TEST_F(CommunityRenderTest, RescuePopupRightAfterADonation) {
    Backdrop();
    SetCounts(30, 0);
    CatRescuePopup* p = Open();
    p->donateBtn->Press();
    platform::FakeWebView::last->PageMessage("success");
    WaitForReplies();
    ASSERT_TRUE(p->completeDonateObj->activeSelf());
    Picture pic;
    ASSERT_TRUE(Shoot("rescue_popup_donated.png", 25, pic));
    // The "donated" badge over the slots: a light card with orange text.
    EXPECT_GT(pic.Share(150, 570, 570, 830, [](Color c) { return Luma(c) > 0.9f; }), 0.5);
    EXPECT_GT(pic.Share(200, 700, 520, 820, Orange), 0.03);
    // Under it the slots are laid out again for the cooldown: the not-yet button.
    EXPECT_LT(pic.Share(200, 1060, 520, 1140, Orange), 0.05);
}

TEST_F(CommunityRenderTest, WhyDonatePopup) {
    Backdrop();
    ASSERT_NE(PopupManager::GetInstance()->OpenPopup<WhyDonatePopup>(), nullptr);
    Picture pic;
    ASSERT_TRUE(Shoot("why_donate_popup.png", 30, pic));
    EXPECT_GT(pic.Share(110, 860, 330, 925, Orange), 0.5);  // the story button
    EXPECT_GT(pic.Share(100, 560, 620, 800, [](Color c) { return Luma(c) < 0.45f; }), 0.02);  // the text
}

}  // namespace
}  // namespace Mewlark::testing
