// The badge store on a signed-in guest: lists kept in the player's row,
// read state, the donation item's toggle, the dots, and an unread row that
// must not be written over.
#include <gtest/gtest.h>

#include "community/badge_manager.h"
#include "community/ui_badge.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/player_data.h"
#include "tests/online/session_fixture.h"

using namespace Mewlark;
using platform::Json;

namespace {

// The tests sign a guest in, announce and read badges through the static BadgeManager, and check
// both the answer it gives in memory and the list the service holds in the player's row.
// Registration comes before the sign-in, and the load runs in the frames after it, so a test body
// starts with loaded lists. The fault wrapper around the backend counts updates and can make row
// reads fail. Listeners are keyed by an owner address, and the tests detach them because their
// closures refer to locals.
struct BadgeTest : testsupport::SessionTest {
    Session* s = nullptr;
    void SetUp() override {
        SessionTest::SetUp();
        BadgeManager::RegisterAtStartup();
        s = GuestSession();
        ASSERT_TRUE(Session::IsInit());
        h_.Frames(2);  // the posted Load runs
        ASSERT_TRUE(BadgeManager::IsLoaded(BadgeType::NOTICE));
    }
    // What the service holds in the player's row for a type.
    Json Stored(BadgeType t) {
        // Updates wait in the session until they are flushed, so the row is read only after the
        // flush and Settle. The read goes to the wrapped backend directly, and so does not pass
        // through the fault wrapper.
        Session::FlushUpdates();
        Settle();
        auto rows = fault_->inner().GetMyRows("userdata").FlattenRows();
        // A player without a row and a row without this column both come back as a null Json.
        if (rows.empty()) return Json();
        return rows[0].value(BadgeManager::ColumnName(t), Json());
    }
    // Counts the updates recorded so far that touch the column, so a test takes the difference of
    // two calls to see its own.
    int UpdatesOf(const std::string& column) {
        int n = 0;
        for (auto& w : fault_->Updates())
            if (w.param.contains(column)) ++n;
        return n;
    }
};

// Types are combined as bit flags: the combined query is lit when one of its types has an unread
// item. A query with an id looks for that item alone, so an id that was not announced answers
// false.
TEST_F(BadgeTest, AnyUnreadItemOfEitherTypeLightsACombinedQuery) {
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE | BadgeType::EVENT));
    BadgeManager::NewBadge(BadgeType::EVENT, "638000000000000000");
    EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE | BadgeType::EVENT));
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE));
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::EVENT, "1"));
    BadgeManager::ReadBadge(BadgeType::EVENT, "638000000000000000");
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE | BadgeType::EVENT));
}

TEST_F(BadgeTest, ReadingTwiceStoresOnceAndAnUnknownIdChangesNothing) {
    BadgeManager::NewBadge(BadgeType::NOTICE, "7");
    // Called for its flush: the update from NewBadge must be sent and counted in `before`, not in
    // the difference taken below.
    Stored(BadgeType::NOTICE);
    int before = UpdatesOf("BADGE_NOTICE");
    int told = 0;
    // Adds 1 only for a notice that an item was read. Announcements carry isNew true and add 0.
    BadgeManager::Attach(BadgeType::NOTICE, this, [&](BadgeType, const std::string&, bool isNew) { told += !isNew; });
    BadgeManager::ReadBadge(BadgeType::NOTICE, "7");
    BadgeManager::ReadBadge(BadgeType::NOTICE, "7");
    BadgeManager::ReadBadge(BadgeType::NOTICE, "never-announced");
    EXPECT_EQ(Stored(BadgeType::NOTICE), Json::parse(R"([{"id":"7","isRead":1}])"));
    // Stored on the line above has flushed by now, so a second write would show up here. The
    // repeated read and the unknown id must add none.
    EXPECT_EQ(UpdatesOf("BADGE_NOTICE") - before, 1);
    EXPECT_EQ(told, 1);
    // Announced again, a read notice stays read.
    BadgeManager::NewBadge(BadgeType::NOTICE, "7");
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE, "7"));
    BadgeManager::Detach(BadgeType::NOTICE, this);
}

// Unlike a read notice, a read donation item turns unread when it is announced again, and the
// stored list still has a single entry.
TEST_F(BadgeTest, TheDonationItemTogglesAndStaysOneItem) {
    BadgeManager::NewBadge(BadgeType::DONATE, "");
    EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::DONATE));
    BadgeManager::ReadBadge(BadgeType::DONATE, "");
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::DONATE));
    BadgeManager::NewBadge(BadgeType::DONATE, "");
    EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::DONATE));
    EXPECT_EQ(Stored(BadgeType::DONATE), Json::parse(R"([{"id":"","isRead":0}])"));
}

// What counts is the rescued cats minus the used ones, with 25 needed: 50 - 25 = 25 lights the
// dot, 24 - 0 does not. The next donation time must also have passed.
TEST_F(BadgeTest, TheDonationDotComesBackOnlyWhenADonationIsPossible) {
    struct Case {
        int rescued, used;
        long long nextDonateFromNow;  // seconds
        bool lit;
    } cases[] = {
        {24, 0, -60, false},    // one cat short
        {25, 0, -60, true},     // enough, and the cooling is over
        {50, 25, -1, true},     // the second donation's worth
        {25, 0, 3600, false},   // enough, but cooling until later today
    };
    for (const Case& c : cases) {
        // Each case starts from an item already read, so a lit dot can only come from the
        // recalculation.
        BadgeManager::badges[BadgeType::DONATE] = {{"", 1}};
        PlayerData::SetCatRescueCount(c.rescued);
        PlayerData::SetCatRescueGetRewardCount(c.used);
        PlayerData::SetNextDonateTime(DateTime::Now().AddSeconds(c.nextDonateFromNow));
        BadgeManager::ReCalcDonateBadge();
        EXPECT_EQ(BadgeManager::IsBadgeEnable(BadgeType::DONATE), c.lit) << c.rescued << " " << c.used;
    }
}

TEST_F(BadgeTest, ADotWatchingAGroupAndAMissionShowsWhileEitherIsUnread) {
    // Set up as a scene sets it before the object wakes.
    auto* go = platform::ui::CreateUIObject("Tab");
    go->SetActive(false);
    platform::GameObject* dot = platform::ui::CreateUIObject("Dot", go);
    auto* badge = go->AddComponent<UIBadge>();
    badge->badgeType = BadgeType::MISSION;
    badge->badgeObject = dot;
    badge->AddTargetID("GID3");
    badge->AddTargetID("12");
    // Added twice on purpose: one read of "12" further down must still put the dot out.
    badge->AddTargetID("12");
    go->SetActive(true);
    h_.Frame();
    EXPECT_FALSE(dot->activeSelf());
    // "99" is of the watched type but is not one of the targets, so the dot stays dark.
    BadgeManager::NewBadge(BadgeType::MISSION, "99");
    EXPECT_FALSE(dot->activeSelf());
    BadgeManager::NewBadge(BadgeType::MISSION, "GID3");
    EXPECT_TRUE(dot->activeSelf());
    // Both targets are unread for a moment. Reading the group leaves the mission unread, so the
    // dot may go out only after the second read.
    BadgeManager::NewBadge(BadgeType::MISSION, "12");
    BadgeManager::ReadBadge(BadgeType::MISSION, "GID3");
    EXPECT_TRUE(dot->activeSelf());
    BadgeManager::ReadBadge(BadgeType::MISSION, "12");
    EXPECT_FALSE(dot->activeSelf());
    platform::Engine::Get().DestroyNow(go);
    BadgeManager::NewBadge(BadgeType::MISSION, "12b");  // a destroyed dot is no longer told
}

TEST_F(BadgeTest, ListsFollowTheAccountAndListenersHearTheReloadedState) {
    BadgeManager::NewBadge(BadgeType::MISSION, "101");
    BadgeManager::NewBadge(BadgeType::MISSION, "102");
    BadgeManager::ReadBadge(BadgeType::MISSION, "101");
    // Sends both items to the service before the local lists are dropped, or the reload would have
    // nothing to find.
    Stored(BadgeType::MISSION);
    std::vector<std::pair<std::string, bool>> heard;
    // Attached after the announcements and the read, so `heard` holds only what the reload
    // reports.
    BadgeManager::Attach(BadgeType::MISSION, this,
                         [&](BadgeType, const std::string& id, bool isNew) { heard.emplace_back(id, isNew); });
    // With the lists and the session's cached account data both gone, the state reported next has
    // to come from the service.
    BadgeManager::badges.clear();
    Session::ClearAccountCache();
    BadgeManager::ClearCacheWithBroadcasting();
    // The reload tells listeners about read items too, with isNew false, so a listener can put out
    // a dot it had lit.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"101", false}, {"102", true}}));
    EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::MISSION, "102"));
    BadgeManager::Detach(BadgeType::MISSION, this);
}

TEST_F(BadgeTest, AListThatCouldNotBeReadStaysUnloadedAndIsNeverWrittenOver) {
    BadgeManager::NewBadge(BadgeType::NOTICE, "5");
    // Taken while reads still work; this is the copy that must survive the failed reload.
    Json kept = Stored(BadgeType::NOTICE);
    ASSERT_EQ(kept.size(), 1u);
    fault_->Fail("GetMyRows");
    BadgeManager::ClearCacheWithBroadcasting();
    EXPECT_FALSE(BadgeManager::IsLoaded(BadgeType::NOTICE));
    // Neither call may touch the list while it is unloaded. Had they worked on an empty list and
    // stored it, item "5" would be lost from the row.
    BadgeManager::NewBadge(BadgeType::NOTICE, "6");
    BadgeManager::ReadBadge(BadgeType::NOTICE, "5");
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE));
    fault_->Fail("GetMyRows", false);
    // Stored flushes first, so an update queued during the failure would reach the row before this
    // comparison.
    EXPECT_EQ(Stored(BadgeType::NOTICE), kept);
}

TEST_F(BadgeTest, ListenersThatComeAndGoWhileToldAreToldFromTheNextNoticeAndNoLonger) {
    std::vector<std::string> heard;
    // Only the addresses matter: they are distinct keys for Attach and Detach.
    int a = 0, b = 0, c = 0, late = 0;  // owners
    // a detaches b and itself and attaches `late`; b would have come next.
    BadgeManager::Attach(BadgeType::NOTICE, &a, [&](BadgeType, const std::string& id, bool) {
        heard.push_back("a" + id);
        // b was attached when this round began but has not been told yet, so being detached here
        // must keep it from hearing "1".
        BadgeManager::Detach(BadgeType::NOTICE, &b);
        BadgeManager::Detach(BadgeType::NOTICE, &a);
        // This closure still uses its captured references after a has detached itself, so the
        // manager must keep a function alive until its call returns.
        BadgeManager::Attach(BadgeType::NOTICE, &late,
                             [&](BadgeType, const std::string& id2, bool) { heard.push_back("late" + id2); });
    });
    BadgeManager::Attach(BadgeType::NOTICE, &b, [&](BadgeType, const std::string& id, bool) { heard.push_back("b" + id); });
    // c announces another item while it is told: everyone still there hears it first.
    BadgeManager::Attach(BadgeType::NOTICE, &c, [&](BadgeType, const std::string& id, bool) {
        heard.push_back("c" + id);
        // The guard stops the recursion: "2" is announced from inside the notice for "1", and
        // without the test each notice would start another.
        if (id == "1") BadgeManager::NewBadge(BadgeType::NOTICE, "2");
    });
    BadgeManager::NewBadge(BadgeType::NOTICE, "1");
    // a hears "1" and leaves, b is skipped, and `late` joined too late for "1". c then hears "1"
    // and announces "2", which reaches c and `late`.
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c1", "c2", "late2"}));
    heard.clear();
    BadgeManager::NewBadge(BadgeType::NOTICE, "3");
    EXPECT_EQ(heard, (std::vector<std::string>{"c3", "late3"}));
    // The closures refer to `heard`, a local, so they must be detached before the test returns.
    BadgeManager::Detach(BadgeType::NOTICE, &c);
    BadgeManager::Detach(BadgeType::NOTICE, &late);
    heard.clear();
    BadgeManager::NewBadge(BadgeType::NOTICE, "4");
    EXPECT_TRUE(heard.empty());
}

}  // namespace
