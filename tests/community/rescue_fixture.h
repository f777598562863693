/*
 * Builds the surroundings of a donation test and takes them down again. SetUp prepares the store,
 * screen, templates and hooks, then writes a certificate and calls StartService, which publishes
 * the chosen port in WebConnectManager::ConnectAddress. Popups opened by a test send their
 * requests there, and WaitForReplies runs frames until the answers are in. SetCounts changes the
 * player's side, while ServiceTotal reads the service's database. Much of what is set is static
 * and outlives the fixture, so a new hook or setting needs a matching reset.
 */
#pragma once
// A signed-in player (the store fixture), the popup framework with the
// rescue templates, fake web views, and the real donation service on
// loopback with a certificate of its own. The local clock is the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "community/cat_rescue_popup.h"
#include "community/cat_rescue_popup_item.h"
#include "community/donation_hooks.h"
#include "community/why_donate_popup.h"
#include "donation/donation_server.h"
#include "donation/tls_certificate.h"
#include "lobby/ask_popup.h"
#include "lobby/popup_manager.h"
#include "online/web_connect_manager.h"
#include "platform/core/resources.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "platform/ui/ui_factory.h"
#include "platform/webview/fake_web_view.h"
#include "playerdata/player_data.h"
#include "scenes/community/community_templates.h"
#include "scenes/popups/popup_templates.h"
#include "tests/playerdata/store_fixture.h"

namespace Mewlark::testing {

// Used on both sides, in the client's configuration and in the service's settings; the two must be
// the same key.
inline constexpr const char* kKey = "k3yForTests-0123";
// Differs from the default of 1000, so a total of 1250 shows that the configured amount was used.
inline constexpr int64_t kFood = 1250;

class RescueTest : public testsupport::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        PlayerData::ClearCache();
        platform::Config::Set("cipher.key", kKey);
        platform::Screen::width = 720;
        platform::Screen::height = 1280;
        platform::Input::Install();
        // Has to come before the two Register calls, or it would drop what they add.
        platform::Resources::ClearTemplates();
        Scenes::RegisterPopupTemplates();
        Scenes::RegisterCommunityTemplates();
        auto* canvas = platform::ui::CreateCanvas("Canvas");
        platform::GameObject* parent = platform::ui::CreateUIObject("PopupParent", canvas->transform());
        platform::ui::RectTransform::Of(parent)->Stretch();
        PopupManager::GetInstance()->InitPopupParent(parent->transform());
        platform::FakeWebView::Install();
        CatRescuePopup::randCardNewsList.clear();
        WhyDonatePopup::randCardNewsList.clear();
        DonationGauge::nowVal = DonationGauge::maxVal = DonationGauge::perVal = "0";
        now = DateTime::FromCivil(2027, 3, 14, 15, 0, 0);
        // The hook reads the member on every call, so a test moves the clock by assigning now.
        DonationHooks::now = [this] { return now; };
        DonationHooks::readDonateBadge = [this] { ++badgeReads; };
        std::string err;
        ASSERT_TRUE(donation::WriteSelfSignedCertificate(dir_.path() + "/d.crt", dir_.path() + "/d.key", "t",
                                                         "IP:127.0.0.1", 1, err));
        StartService();
    }
    void TearDown() override {
        if (IsSkipped() && !server) return;  // skipped before anything was set up
        // Lets replies arrive while the server, the hooks and the popups still exist.
        WaitForReplies();
        if (server) server->Stop();
        platform::WebView::SetFactory(nullptr);
        // Both hooks captured this fixture and would point at a destroyed object after the test.
        DonationHooks::now = nullptr;
        DonationHooks::readDonateBadge = nullptr;
        WebConnectManager::ConnectAddress.clear();
        // SetUp does not set this one; the reset covers a test that did.
        WebConnectManager::utcNow = nullptr;
        StoreTest::TearDown();
    }
    void StartService() {
        donation::ServiceSettings s;
        s.cipherKey = kKey;
        s.foodPerDonation = kFood;
        // At 1250 a donation, 40 donations reach the goal.
        s.goal = 50000;
        s.pagesDir = std::string(MEWLARK_SOURCE_DIR) + "/data/web";
        std::string err;
        auto store = donation::OpenFoodStore("sqlite:" + dir_.path() + "/donation.db", err);
        ASSERT_TRUE(store) << err;
        server = std::make_unique<donation::DonationServer>(
            std::make_shared<donation::DonationService>(s, std::move(store)), dir_.path() + "/d.crt",
            dir_.path() + "/d.key");
        // Port 0 lets the system pick a free one, so the address has to be built from the returned
        // port after every start.
        int port = server->Start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        WebConnectManager::ConnectAddress = "127.0.0.1:" + std::to_string(port);
        // The certificate is self-signed, so the client is given that very file as its authority.
        platform::Config::Set("donation.ca_file", dir_.path() + "/d.crt");
    }
    // Opens the database itself, bypassing client and gauge. A total that can't be read gives -1,
    // distinct from an empty 0.
    int64_t ServiceTotal() {
        std::string err;
        return donation::OpenFoodStore("sqlite:" + dir_.path() + "/donation.db", err)->Total().value_or(-1);
    }
    void WaitForReplies() {
        // A reply may start another request (a popup laid out again refreshes
        // its gauge): quiet means no request for a few frames in a row.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Any request in flight starts the count again: 0, 0, 1, 0, 0, 0 in flight takes six
        // frames. The limit uses the real clock, since now stands still.
        for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < until;) {
            h_.Frame();
            quiet = WebConnectManager::InFlight() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(WebConnectManager::InFlight(), 0);
    }
    // The default next time lies before any test clock, so no waiting period is running.
    void SetCounts(int rescued, int used, DateTime next = DateTime::MinValue()) {
        PlayerData::SetCatRescueCount(rescued);
        PlayerData::SetCatRescueGetRewardCount(used);
        PlayerData::SetNextDonateTime(next);
    }
    CatRescuePopup* Open() {
        auto* p = PopupManager::GetInstance()->OpenPopup<CatRescuePopup>();
        EXPECT_NE(p, nullptr);
        return p;
    }
    static int RescuedSlots(CatRescuePopup* p) {
        int n = 0;
        for (int i = 0; i < p->catList->childCount(); ++i)
            n += p->catList->GetChild(i)->gameObject()->GetComponent<CatRescuePopupItem>()->isRescue ? 1 : 0;
        return n;
    }
    // Drops the time of day, then adds days: with now at 15:00 on 14 March, 0 gives 14 March 00:00
    // and 1 gives 15 March 00:00.
    DateTime Midnight(int dayOffset) const {
        return DateTime{std::chrono::floor<std::chrono::days>(now.value) + std::chrono::days(dayOffset)};
    }

    DateTime now;
    int badgeReads = 0;
    std::unique_ptr<donation::DonationServer> server;
};

}  // namespace Mewlark::testing
