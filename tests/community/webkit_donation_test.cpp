// The donation as a player makes it: a real WebKit window (mewlark-webview
// on the X display in $DISPLAY) shows our card-news page from the service on
// loopback; its donate button posts "success" and exactly one add is made.
// A snapshot of the page goes to build/screenshots/donation_card_news.png.
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/skip.h"
#include "platform/core/time.h"
#include "platform/webview/process_web_view.h"
#include "rescue_fixture.h"

namespace Mewlark::testing {
namespace {

class WebKitDonationTest : public RescueTest {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display for the web view");
        RescueTest::SetUp();
        platform::WebView::SetFactory(nullptr);  // the real window
        platform::ProcessWebView::TrustCertificate("127.0.0.1", dir_.path() + "/d.crt");
    }
    // Frames (the game keeps running) until pred holds or `seconds` of real time passed.
    template <typename P>
    bool FramesUntil(P pred, double seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred() && std::chrono::steady_clock::now() < until) {
            h_.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
};

TEST_F(WebKitDonationTest, CardNewsSuccessMakesExactlyOneAdd) {
    SetCounts(30, 0);
    CatRescuePopup* p = Open();
    ASSERT_NE(p, nullptr);
    WaitForReplies();
    p->donateBtn->Press();
    auto* view = dynamic_cast<platform::ProcessWebView*>(p->webView->webView());
    ASSERT_NE(view, nullptr);
    std::string loadedUrl;
    view->SetLoadedHandler([&](const std::string& url) { loadedUrl = url; });
    int pageErrors = 0;
    view->AddPageErrorHandler([&](int, const std::string&) { ++pageErrors; });

    long long framesBefore = platform::Time::frameCount;
    ASSERT_TRUE(FramesUntil([&] { return !loadedUrl.empty(); })) << "the page did not load";
    EXPECT_EQ(loadedUrl, "https://" + WebConnectManager::ConnectAddress + "/news");
    EXPECT_EQ(pageErrors, 0);
    EXPECT_GT(platform::Time::frameCount - framesBefore, 5);  // frames ran while the page loaded
    EXPECT_EQ(ServiceTotal(), 0);  // reading the card adds nothing

    std::filesystem::path shots = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    std::string png = (shots / "donation_card_news.png").string();
    std::filesystem::remove(png);
    int snapped = -1;
    view->Snapshot(png, [&](bool ok) { snapped = ok ? 1 : 0; });
    ASSERT_TRUE(FramesUntil([&] { return snapped >= 0; }));
    ASSERT_EQ(snapped, 1);
    int w = 0, hgt = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &hgt, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 540);
    // The page's cream background and its orange donate button are there.
    long cream = 0, orange = 0;
    for (long i = 0; i < static_cast<long>(w) * hgt; ++i) {
        int r = px[i * 3], g = px[i * 3 + 1], b = px[i * 3 + 2];
        cream += (r > 245 && g > 235 && g < 250 && b > 220 && b < 240) ? 1 : 0;
        orange += (r > 240 && g > 140 && g < 170 && b > 60 && b < 95) ? 1 : 0;
    }
    stbi_image_free(px);
    EXPECT_GT(cream, static_cast<long>(w) * hgt / 4);
    EXPECT_GT(orange, 2000);

    // The reader presses donate twice: one "success", one add.
    view->EvaluateScript("document.getElementById('donate').click(); document.getElementById('donate').click();");
    ASSERT_TRUE(FramesUntil([&] { return PlayerData::CatRescueGetRewardCount() == 25; }, 30));
    WaitForReplies();
    EXPECT_FALSE(view->IsShowing());
    EXPECT_EQ(ServiceTotal(), kFood);
    EXPECT_EQ(PlayerData::NextDonateTime(), Midnight(1));
}

}  // namespace
}  // namespace Mewlark::testing
