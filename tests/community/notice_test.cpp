// Notices and events: paging, titles and order, badges, pictures, and the
// popup's tabs, rows and 24-hour toggle.
#include "community/notice_manager.h"
#include "community/notice_popup.h"
#include "community/ui_badge.h"
#include "playerdata/player_data.h"
#include "tests/community/community_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

struct NoticeTest : CommunityTest {
    // Titles carry the order number before the hash: AddNotices(3) makes "1#공지 0" to "3#공지 2". A
    // test that needs known positions can rely on these numbers being distinct and rising.
    void AddNotices(int n, int firstOrder = 1) {
        for (int i = 0; i < n; ++i)
            Admin("admin/notice/add", {{"title", std::to_string(firstOrder + i) + "#공지 " + std::to_string(i)},
                                       {"content", "내용 " + std::to_string(i)}});
    }
    NoticePopup* Open(bool byButton) {
        auto* p = PopupManager::GetInstance()->OpenPopup<NoticePopup>();
        if (p) p->Init(byButton);
        return p;
    }
    // Counts active children only, since the size of the child list alone would not tell shown
    // rows from hidden ones.
    static int ShownRows(platform::Transform* parent) {
        int n = 0;
        for (auto* c : parent->children()) n += c->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST(NoticeTitleTest, OrderNumbersAndTitlesComeFromTheTextBeforeAndAfterTheFirstHash) {
    // Without a hash the order is 9999 and the whole text is the title. Text before the hash that
    // is no number gives 0. In " 12 # a#b" only the first hash splits, and the blanks around both
    // parts are dropped, leaving 12 and "a#b".
    struct Case {
        const char* title;
        int order;
        const char* real;
    } cases[] = {{"2#여름 이벤트", 2, "여름 이벤트"},  {"점검 안내", 9999, "점검 안내"},
                 {"새소식#  첫 공지 ", 0, "첫 공지"}, {" 12 # a#b", 12, "a#b"}};
    for (const Case& c : cases) {
        NoticeData n;
        n.title = c.title;
        EXPECT_EQ(n.GetOrderNumber(), c.order) << c.title;
        EXPECT_EQ(n.GetRealTitle(), c.real) << c.title;
    }
    EXPECT_EQ(InDateTicks("0001-01-01T00:00:00Z"), 0);
    // Ticks are 100 ns steps counted from year 1, so the seven decimals of the second, 1234567,
    // reappear as the last seven digits of the result.
    EXPECT_EQ(InDateTicks("2024-05-01T10:20:30.1234567Z"), 638501556301234567LL);
    // A blank in place of the T and no Z is refused with nullopt, not 0, because 0 is the valid
    // result for the first day of year 1.
    EXPECT_EQ(InDateTicks("2024-05-01 10:20:30"), std::nullopt);
}

TEST_F(NoticeTest, TwentyThreeNoticesArriveInPagesOfTenTenAndThreeAndEachBecomesUnread) {
    AddNotices(23);
    SignIn();
    // Only the difference counts, so list requests made before this point do not matter. 23
    // notices take 10 + 10 + 3; asking for a further, empty page after the short one would make it
    // four.
    int before = fault_->Count("GetNoticeList");
    NoticeManager::LoadAllNoticeAndEvent();
    EXPECT_EQ(fault_->Count("GetNoticeList") - before, 3);
    ASSERT_EQ(NoticeManager::NoticeCount(), 23);
    EXPECT_FALSE(NoticeManager::IsNoticeLoadFailed);
    EXPECT_EQ(NoticeManager::EventCount(), 0);
    for (int i = 0; i < 23; ++i)
        EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE, NoticeManager::GetNotice(i)->BadgeId()));
}

TEST_F(NoticeTest, UnreadItemsComeFirstThenByOrderNumber) {
    Admin("admin/notice/add", {{"title", "0#읽은 공지"}});
    Admin("admin/notice/add", {{"title", "5#다섯"}});
    Admin("admin/notice/add", {{"title", "1#하나"}});
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    // Looks the notice up by its order number, because its index before SortList is not something
    // the test relies on.
    for (int i = 0; i < 3; ++i)
        if (NoticeManager::GetNotice(i)->GetOrderNumber() == 0)
            BadgeManager::ReadBadge(BadgeType::NOTICE, NoticeManager::GetNotice(i)->BadgeId());
    NoticeManager::SortList();
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) order.push_back(NoticeManager::GetNotice(i)->GetOrderNumber());
    // The read notice has the lowest number, 0, and still comes last: being unread is compared
    // first, the order number only within each group.
    EXPECT_EQ(order, (std::vector<int>{1, 5, 0}));
    // Loaded again, a read notice stays read.
    NoticeManager::LoadAllNoticeAndEvent();
    // Had the reload made the notice unread again, its 0 would sort to index 0 instead of 2.
    NoticeManager::SortList();
    EXPECT_EQ(NoticeManager::GetNotice(2)->GetOrderNumber(), 0);
}

TEST_F(NoticeTest, AFailedFirstPageLeavesTheListAbsentAndTheTabSaysSo) {
    AddNotices(3);
    SignIn();
    // Three notices are waiting on the service, so the count of 0 below comes from the failed
    // request and not from an empty list.
    fault_->Fail("GetNoticeList");
    NoticeManager::LoadAllNoticeAndEvent();
    EXPECT_TRUE(NoticeManager::IsNoticeLoadFailed);
    EXPECT_EQ(NoticeManager::NoticeCount(), 0);
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::NOTICE));
    NoticePopup* p = Open(false);
    EXPECT_TRUE(p->noExistUI->activeSelf());
    // The same placeholder serves a failed load and an empty list; only its text tells the player
    // which of the two happened.
    EXPECT_EQ(p->noExistUIText->text, "목록을 불러오는 중 오류가 발생했습니다.");
}

TEST_F(NoticeTest, TheTabOpenedDependsOnWhoOpensThePopupAndWhatThereIs) {
    AddNotices(2);
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    NoticePopup* byLobby = Open(false);  // no events: the notices, and the 24-hour toggle
    EXPECT_TRUE(byLobby->noticePanel->activeSelf());
    EXPECT_TRUE(byLobby->setNoShowOption->gameObject()->activeSelf());
    byLobby->Close();
    // Opened by the button, the popup shows the events tab although it is empty and two notices
    // exist, hence the placeholder.
    NoticePopup* byButton = Open(true);
    EXPECT_FALSE(byButton->setNoShowOption->gameObject()->activeSelf());
    EXPECT_TRUE(byButton->noExistUI->activeSelf());
    EXPECT_EQ(byButton->noExistUIText->text, "등록된 이벤트가 없습니다.");
}

TEST_F(NoticeTest, TwentyFiveNoticesFillTenRowsAndEachPullPastTheTopAddsTheNextTen) {
    AddNotices(25);
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    NoticePopup* p = Open(false);
    EXPECT_EQ(ShownRows(p->noticeListParent), 10);
    // From 10 rows the pulls give 20, then the 5 that are left, then nothing more: a pull with
    // every notice already shown must leave 25.
    for (int expected : {20, 25, 25}) {
        // A vertical position above 1 lies past the top and counts as a pull; the 0.5 used further
        // down is inside the list and does not.
        p->OnScrollRectValueChanged({0, 1.2f});
        EXPECT_EQ(ShownRows(p->noticeListParent), expected);
    }
    p->OnScrollRectValueChanged({0, 0.5f});
    EXPECT_EQ(p->loadedNoticeIndex, 25);
}

TEST_F(NoticeTest, OpeningANoticeReadsItAndItsLinkButtonShowsOnlyWithAnAddress) {
    Admin("admin/notice/add", {{"title", "1#링크 없음"}, {"content", "본문"}});
    Admin("admin/notice/add", {{"title", "2#링크"}, {"linkUrl", "https://example.com/a"}, {"linkButtonName", "보기"}});
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    NoticePopup* p = Open(false);
    // Captures p by reference and looks the children up on each call, so after p is assigned the
    // reopened popup, row(0) reads the new rows. The pointers first and second belong to the first
    // opening.
    auto row = [&](int i) {
        return p->noticeListParent->children()[static_cast<size_t>(i)]->gameObject()->GetComponent<NoticeListItem>();
    };
    NoticeListItem* first = row(0);
    NoticeListItem* second = row(1);
    ASSERT_EQ(first->thisData.GetOrderNumber(), 1);
    EXPECT_FALSE(first->moreInfo->URLOpener->gameObject()->activeSelf());
    EXPECT_TRUE(second->moreInfo->URLOpener->gameObject()->activeSelf());
    EXPECT_EQ(second->moreInfo->URLOpener->linkText->text, "보기");
    EXPECT_TRUE(first->notiObj->badgeObject->activeSelf());
    EXPECT_EQ(first->contentArea->sizeDelta().y, NoticeListItem::kClosedHeight);
    // One toggle does three things checked here: it unfolds the row beyond kClosedHeight, shows
    // the close button and marks the notice read, which turns its dot off without a frame in
    // between.
    first->OnOpenToggle();
    EXPECT_GT(first->contentArea->sizeDelta().y, NoticeListItem::kClosedHeight);
    EXPECT_TRUE(first->closeInfoBtn->activeSelf());
    EXPECT_FALSE(first->notiObj->badgeObject->activeSelf());
    p->Close();
    p = Open(false);  // the read notice now comes after the unread one
    EXPECT_EQ(row(0)->thisData.GetOrderNumber(), 2);
}

TEST_F(NoticeTest, TheTwentyFourHourToggleIsKeptInThePlayersValues) {
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    NoticePopup* p = Open(false);
    // Taken before the click, so the stored check time can't be earlier. The same bound is applied
    // after the reload, which also catches a time that lost part of its value on the way to the
    // row and back.
    DateTime before = DateTime::Now();
    p->setNoShowOption->Click();
    EXPECT_TRUE(PlayerData::Notice24HourNoShow());
    EXPECT_GE(PlayerData::Notice24HourNoShowCheckTime(), before);
    // The write has to reach the service before the caches are dropped, because after that the row
    // is the only place the values can come from.
    Session::FlushUpdates();
    Settle();
    // The next start reads them back from the player's row.
    PlayerData::ClearCache();
    // Both caches go: either one left filled could answer in place of the row.
    Session::ClearAccountCache();
    EXPECT_TRUE(PlayerData::Notice24HourNoShow());
    EXPECT_GE(PlayerData::Notice24HourNoShowCheckTime(), before);
}

TEST_F(NoticeTest, EventsShowThumbnailsAndTheFirstEventsBodyReadWhenOpened) {
    // Added in reverse, so the first place can't come from the order of adding. The test does not
    // call SortList itself, yet the popup starts on number 1.
    Admin("admin/event/add", {{"title", "2#두 번째"}, {"content", "이벤트 2"}});
    Admin("admin/event/add", {{"title", "1#첫 번째"}, {"content", "이벤트 1"}});
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    NoticePopup* p = Open(true);
    EXPECT_TRUE(p->eventPanel->activeSelf());
    EXPECT_EQ(ShownRows(p->eventListParent), 2);
    EXPECT_EQ(p->nowSelectEventIndex, 0);
    EXPECT_EQ(p->eventInfoArea->thisData.GetRealTitle(), "첫 번째");
    EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::EVENT, p->eventInfoArea->thisData.BadgeId()));
    // Being selected shows the event's body but leaves its badge lit; this call is what clears it.
    p->eventInfoArea->OnEventInfoClicked(true);
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::EVENT, p->eventInfoArea->thisData.BadgeId()));
    // The index counts in displayed order, so 1 is the event numbered 2, which was added first.
    p->OnEventClicked(1);
    EXPECT_EQ(p->eventInfoArea->thisData.GetRealTitle(), "두 번째");
}

}  // namespace

namespace {

TEST_F(NoticeTest, ANewServiceStartsWithTheShippedNoticesOnceAndABadFileAddsNothing) {
    // Nothing is added through Admin in this test, so the three notices and two events counted
    // below come from this file.
    platform::Config::Set("server.notices.file", MEWLARK_SOURCE_DIR "/data/notices/shipped.json");
    SignIn();
    NoticeManager::LoadAllNoticeAndEvent();
    EXPECT_EQ(NoticeManager::NoticeCount(), 3);
    EXPECT_EQ(NoticeManager::EventCount(), 2);
    NoticeManager::SortList();
    EXPECT_EQ(NoticeManager::GetNotice(0)->GetRealTitle(), "새로운 고양이 친구들이 왔어요!");
    EXPECT_EQ(NoticeManager::GetNotice(0)->imageKey, "/pictures/notice_new_cats.png");
    // A second start on the same database adds nothing more.
    {
        auto again = OtherDevice("again");
        ASSERT_TRUE(again->GuestLogin("Guest Join").IsSuccess());
        // Fifty is more than twice the three notices, so one page would show a repeated seeding as
        // 6 rows.
        auto rows = again->GetNoticeList(50).FlattenRows();
        EXPECT_EQ(rows.size(), 3u);
    }
    server::SqliteOptions o;
    // A database of its own, so the counts SeedPosts returns are not affected by what the first
    // service already stored.
    o.path = dir_.path() + "/fresh.db";
    auto service = server::Service::Create(server::OpenSqliteStorage(o), server::ServiceConfig{});
    std::string bad = dir_.path() + "/bad.json";
    // The first entry is good and the second has no title. SeedPosts returns 0, so one bad entry
    // turns down the whole file rather than being skipped.
    platform::WriteTextFileAtomic(bad, R"({"notices": [{"title": "1#좋은 공지"}, {"content": "제목 없음"}]})");
    EXPECT_EQ(service->SeedPosts(bad), 0);
    // Five is three notices plus two events. The refused file before it left nothing that blocks
    // this seeding, while a repeat on the filled database adds 0.
    EXPECT_EQ(service->SeedPosts(MEWLARK_SOURCE_DIR "/data/notices/shipped.json"), 5);
    EXPECT_EQ(service->SeedPosts(MEWLARK_SOURCE_DIR "/data/notices/shipped.json"), 0);
}

}  // namespace

// A picture that is not loaded yet reaches the row when it arrives, once;
// one that arrives while the row is hidden waits for the next arrival.
TEST(NoticeImageTest, APictureReachesItsRowWhenItArrivesAndOnlyOnce) {
    // The picture cache is static and shared between tests: a leftover "/a.png" would be shown at
    // once and the wait never tested. It is emptied again at the end for the same reason.
    NoticeManager::LoadedImage.clear();
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    auto picture = platform::ui::Sprite::FromRGBA(2, 2, std::vector<std::uint8_t>(16, 255), "p");
    ASSERT_TRUE(picture);

    platform::EventSubscription wait;
    int shown = 0;
    // What the callback returns decides the wait: false keeps the subscription for the next
    // arrival, true ends it.
    bool takes = false;
    NoticeManager::ShowImage("/a.png", wait, [&](const platform::ui::SpritePtr& s) {
        EXPECT_EQ(s, picture);
        ++shown;
        return takes;
    });
    EXPECT_EQ(shown, 0);
    NoticeManager::onImageLoaded.Invoke("/b.png", picture);  // another row's picture
    EXPECT_EQ(shown, 0);
    NoticeManager::onImageLoaded.Invoke("/a.png", picture);  // hidden: not taken, still waiting
    EXPECT_EQ(shown, 1);
    takes = true;
    NoticeManager::onImageLoaded.Invoke("/a.png", picture);
    NoticeManager::onImageLoaded.Invoke("/a.png", picture);  // the wait ended with the first
    // Of the four arrivals "/b.png" is filtered out by its key, the first "/a.png" is refused, the
    // second is taken and the third finds no one waiting, so the callback ran twice.
    EXPECT_EQ(shown, 2);

    // Loaded already: shown at once, nothing left waiting.
    NoticeManager::LoadedImage["/c.png"] = picture;
    int now = 0;
    // The callback returns true on its first run, so the cached picture is taken at once and the
    // Invoke below leaves the count at 1.
    NoticeManager::ShowImage("/c.png", wait, [&](const platform::ui::SpritePtr&) { return ++now > 0; });
    EXPECT_EQ(now, 1);
    NoticeManager::onImageLoaded.Invoke("/c.png", picture);
    EXPECT_EQ(now, 1);
    NoticeManager::LoadedImage.clear();
}
