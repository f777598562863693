// Lobby frames in which nothing changes allocate nothing, while a donation
// is possible: the donation gauge announces the donation badge every frame
// and the dots watching it are told each time. Counted by this program's
// counting allocator (main thread only: the backend's worker is left out).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "community/badge_manager.h"
#include "community/donation_gauge.h"
#include "community/donation_hooks.h"
#include "community/ui_badge.h"
#include "online/web_connect_manager.h"
#include "platform/base/alloc_counter.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/player_data.h"
#include "tests/online/session_fixture.h"

using namespace Mewlark;

namespace {

struct LobbyQuietFrames : testsupport::SessionTest {
    void SetUp() override {
        SessionTest::SetUp();
        BadgeManager::RegisterAtStartup();
        GuestSession();
        ASSERT_TRUE(Session::IsInit());
        h_.Frames(2);  // the posted badge Load runs
        ASSERT_TRUE(BadgeManager::IsLoaded(BadgeType::DONATE));
        DonationHooks::reCalcDonateBadge = [] { BadgeManager::ReCalcDonateBadge(); };
    }
    void TearDown() override {
        DonationHooks::reCalcDonateBadge = nullptr;
        SessionTest::TearDown();
    }
    // A dot on the donation button and one on a tab watching every type.
    platform::GameObject* Dot(const char* name, BadgeType type) {
        auto* go = platform::ui::CreateUIObject(name);
        go->SetActive(false);
        platform::GameObject* dot = platform::ui::CreateUIObject("Dot", go);
        auto* badge = go->AddComponent<UIBadge>();
        badge->badgeType = type;
        badge->badgeObject = dot;
        go->SetActive(true);
        return dot;
    }
    // Until the backend has taken the queued writes and answered them, and
    // no web request (the gauge asks for its values) is in flight: what
    // comes back later would land in the frames counted.
    void Calm() {
        h_.Frames(2);  // queued writes are sent
        Settle();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int calm = 0; calm < 3 && std::chrono::steady_clock::now() < until;) {
            Settle();
            calm = WebConnectManager::InFlight() == 0 ? calm + 1 : 0;
            if (calm == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(WebConnectManager::InFlight(), 0);
    }
    long long AllocationsOver(int frames) {
        const long long a0 = platform::HeapAllocationCount();
        h_.Frames(frames);
        return platform::HeapAllocationCount() - a0;
    }
};

TEST_F(LobbyQuietFrames, TheDonationBadgeAnnouncedEveryFrameAllocatesNothing) {
    ASSERT_NE(platform::HeapAllocationCounter(), nullptr);  // this program counts
    platform::GameObject* donateDot = Dot("DonateButton", BadgeType::DONATE);
    platform::GameObject* anyDot = Dot("Tab", BadgeType::MISSION | BadgeType::NOTICE | BadgeType::EVENT | BadgeType::DONATE);
    platform::ui::CreateUIObject("Gauge")->AddComponent<DonationGauge>();
    struct Case {
        const char* what;
        int rescued;
        long long nextDonateFromNow;  // seconds
        bool lit;
    } cases[] = {
        {"no donation possible", 10, -60, false},
        {"a donation possible: announced every frame", 25, -60, true},
        {"enough cats, still cooling", 30, 3600, true},  // the dot stays until it is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerData::SetCatRescueCount(c.rescued);
        PlayerData::SetCatRescueGetRewardCount(0);
        PlayerData::SetNextDonateTime(DateTime::Now().AddSeconds(c.nextDonateFromNow));
        Calm();  // the change is stored and shown
        EXPECT_EQ(donateDot->activeSelf(), c.lit);
        EXPECT_EQ(anyDot->activeSelf(), c.lit);
        EXPECT_EQ(AllocationsOver(120), 0);
    }
}

}  // namespace
