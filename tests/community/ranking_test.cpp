// The ranking popup on the embedded service with many ranked players: rows,
// medals, the player's own place, paging one request at a time, and a list
// of a thousand that draws only the rows in view.
#include "community/ranking_popup.h"
#include "online/backend_server_behaviour.h"
#include "platform/core/time.h"
#include "tests/community/community_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

struct RankingTest : CommunityTest {
    // Other players with scores; each signs in as a guest of its own.
    void OtherPlayers(int n, int topScore) {
        for (int i = 0; i < n; ++i) {
            auto b = OtherDevice("p" + std::to_string(i));
            ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
            ASSERT_TRUE(b->CreateNickname("러너" + std::to_string(i)).IsSuccess());
            std::string row = b->Insert("distance").GetInDate();
            platform::BackendParam p;
            p.Set("distance", topScore - i);
            ASSERT_TRUE(b->UpdateUserScore(platform::Config::Get("ranking.distance.uuid"), "distance", row, p)
                            .IsSuccess());
        }
    }
    RankingPopup* Open() { return PopupManager::GetInstance()->OpenPopup<RankingPopup>(); }
    // Frames until the page in flight is answered (real seconds pass with frames).
    void UntilPage(RankingPopup* p) {
        h_.Frames(2);  // the refresh starts the page on its second frame
        EXPECT_TRUE(h_.FramesUntil([&] {
            if (fault_) fault_->WaitForQueue();
            return !p->IsPageRequestRunning();
        }, 600)) << "the ranking page still in flight";
        h_.Frame();
    }
};

TEST_F(RankingTest, RowsShowMedalsPlacesAndNamesWithoutTheGuestMark) {
    OtherPlayers(5, 900);
    SignIn();
    int nicknameAsks = 0;
    RankingPopup::openNickNamePopup = [&](std::function<void()>) { ++nicknameAsks; };
    RankingPopup* p = Open();
    ASSERT_NE(p, nullptr);
    UntilPage(p);
    EXPECT_EQ(nicknameAsks, 1);  // this guest still has its generated "#" name
    auto rows = p->VisibleRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0]->medalIcon->gameObject()->activeSelf());
    EXPECT_FALSE(rows[0]->rank->gameObject()->activeSelf());
    EXPECT_EQ(rows[0]->medalIcon->color, rows[0]->medalColors[0]);
    EXPECT_EQ(rows[2]->medalIcon->color, rows[2]->medalColors[2]);
    EXPECT_FALSE(rows[3]->medalIcon->gameObject()->activeSelf());
    EXPECT_EQ(rows[3]->rank->text, "4");
    EXPECT_EQ(rows[3]->rankBackDeco->color, rows[3]->rankBackDecoColors[3]);
    EXPECT_EQ(rows[0]->NickName(), "러너0");
    EXPECT_EQ(rows[0]->score->text, "900 M");
    // The player's own row: its score 0 is last but placed; the name has no "#".
    EXPECT_EQ(p->myRanking->rank->text, "6");
    EXPECT_EQ(p->myRanking->score->text, "0 M");
    EXPECT_EQ(p->myRanking->NickName().find('#'), std::string::npos);
    EXPECT_FALSE(p->myRanking->NickName().empty());
    // Without a place (the service does not know the player's rank) the place is a dash.
    fault_->Fail("GetMyRank");
    p->OnClickTapRankingType1();
    UntilPage(p);
    EXPECT_EQ(p->myRanking->rank->text, "-");
    EXPECT_EQ(p->myRanking->Rank(), 0);
    fault_->Fail("GetMyRank", false);
    RankingPopup::openNickNamePopup = nullptr;

    p->OnClickTapRankingType2();
    UntilPage(p);
    EXPECT_EQ(p->scoreUnit, "마리");
    EXPECT_TRUE(p->VisibleRows().empty());  // nobody rescued a cat yet
}

TEST_F(RankingTest, TwoPullsWithinASecondMakeOneRequestAndPagesFollowEachOther) {
    OtherPlayers(25, 5000);
    SignIn();
    RankingPopup::openNickNamePopup = [](std::function<void()>) {};
    RankingPopup* p = Open();
    UntilPage(p);
    EXPECT_EQ(p->Entries().size(), 10u);
    int before = fault_->Count("GetRankList");
    p->OnScrollRectValueChanged({0, -1.f});
    p->OnScrollRectValueChanged({0, -1.f});
    UntilPage(p);
    EXPECT_EQ(fault_->Count("GetRankList") - before, 1);
    EXPECT_EQ(p->Entries().size(), 20u);
    EXPECT_EQ(p->startRank, 21);
    EXPECT_EQ(p->Entries()[10].rank, 11);
    p->OnScrollRectValueChanged({0, 0.5f});  // not past the bottom: nothing
    EXPECT_FALSE(p->IsPageRequestRunning());
    RankingPopup::openNickNamePopup = nullptr;
}

TEST_F(RankingTest, AThousandPlayersAreDrawnWithTheRowsThatFitTheView) {
    SignIn();
    RankingPopup::openNickNamePopup = [](std::function<void()>) {};
    RankingPopup* p = Open();
    UntilPage(p);
    // A long list as the pages would build it.
    std::vector<Quillon::RankingData> many;
    for (int i = 1; i <= 1000; ++i) many.push_back({std::string("러너") + std::to_string(i), 100000 - i, i});
    for (auto& e : many) const_cast<std::vector<Quillon::RankingData>&>(p->Entries()).push_back(e);
    h_.Frame();
    size_t rowObjects = p->scrollRect->content->transform()->children().size();
    EXPECT_LE(rowObjects, 12u);
    auto first = p->VisibleRows();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front()->Rank(), 1);
    EXPECT_TRUE(first.front()->medalIcon->gameObject()->activeSelf());
    EXPECT_EQ(first.front()->NickName(), "러너1");
    // Scroll to row 500: the same objects now show entries around it.
    p->scrollRect->content->SetAnchoredPosition({0, 499 * RankingPopup::kRowStep});
    h_.Frame();
    auto later = p->VisibleRows();
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.front()->Rank(), 500);
    EXPECT_EQ(later.front()->NickName(), "러너500");
    EXPECT_EQ(p->scrollRect->content->transform()->children().size(), rowObjects);
    RankingPopup::openNickNamePopup = nullptr;
}

}  // namespace
