// The cat rescue: the popup's slots and buttons by rescued count and
// cooldown, the donation through the card-news page (one add per success,
// counters changed only by a successful add), page errors, the timer across
// midnight, the card draws, the gauge and the web view wrapper.
#include <algorithm>
#include <set>

#include "donation/auth_text.h"
#include "playerdata/util.h"
#include "rescue_fixture.h"

namespace Mewlark::testing {
namespace {

// These tests drive the rescue popup, the donation gauge and the web view wrapper against a
// donation service that they can stop and restart, with a fake web view whose page messages are
// sent by hand. A donation runs from the button to the card page, from the page's "success" to one
// add on the service, and only from a good reply to the player's counters. The tests therefore
// check the service total and the local counters together, after WaitForReplies. Two clocks are
// under their control: `now` for the cooldown and midnight, and WebConnectManager::utcNow for the
// X-Auth header.
TEST_F(RescueTest, LayoutFollowsRescuedCountAndCooldown) {
    // Slots show rescued minus used, capped at 25: 54 - 25 = 29 gives 25. During a cooldown no
    // slot is shown, though 60 - 25 = 35 still shows the donate button, disabled. With 30 - 25 = 5
    // there are too few cats, so the button is hidden as well.
    const struct {
        const char* name;
        int rescued, used;
        int cooldownDays;  // 0: never donated; 1: next donation tomorrow
        int slots;
        bool donateShown, donateActive, timer;
    } cases[] = {
        {"24 rescued", 24, 0, 0, 24, false, false, false},
        {"exactly 25", 25, 0, 0, 25, true, true, false},
        {"30 rescued, none used", 30, 0, 0, 25, true, true, false},
        {"54 rescued, 25 used", 54, 25, 0, 25, true, true, false},
        {"60 rescued, 25 used, cooling", 60, 25, 1, 0, true, false, true},
        {"5 left after a donation, cooling", 30, 25, 1, 0, false, false, true},
        {"a donation time that passed", 30, 0, -1, 25, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCounts(c.rescued, c.used, c.cooldownDays == 0 ? DateTime::MinValue() : Midnight(c.cooldownDays));
        CatRescuePopup* p = Open();
        ASSERT_NE(p, nullptr);
        // The list has its full number of slots in every case; only how many are marked as rescued
        // changes.
        EXPECT_EQ(p->catList->childCount(), CatRescuePopup::MaxRescueCount);
        EXPECT_EQ(RescuedSlots(p), c.slots);
        EXPECT_EQ(p->donateBtn->gameObject()->activeSelf(), c.donateShown);
        // The two buttons take turns: exactly one of them is visible.
        EXPECT_EQ(p->notyetBtn->gameObject()->activeSelf(), !c.donateShown);
        if (c.donateShown) {
            EXPECT_EQ(p->donateBtn->interactable, c.donateActive);
            auto* img = p->donateBtn->gameObject()->GetComponent<platform::ui::Image>();
            EXPECT_EQ(img->material, c.donateActive ? nullptr : p->grayScale);
        }
        EXPECT_EQ(p->donateLimitTimerObj->gameObject()->activeSelf(), c.timer);
        EXPECT_FALSE(p->completeDonateObj->activeSelf());
        p->Destroy();
        h_.Frame();
    }
}

TEST_F(RescueTest, DonationReadsTheCardFirstThenAddsOnceOnSuccess) {
    // One donation uses 25 cats, so 30 leaves 5, too few for a second one.
    SetCounts(30, 0);
    int donations = 0;
    platform::EventSubscription s(CatRescuePopup::onDonation, [&] { ++donations; });
    CatRescuePopup* p = Open();
    WaitForReplies();
    p->donateBtn->Press();
    // Disabled at the press, before the page has answered, so a second press cannot start another
    // donation meanwhile.
    EXPECT_FALSE(p->donateBtn->interactable);

    // The card-news page is up; nothing was added by opening it.
    platform::FakeWebView* view = platform::FakeWebView::last;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->showing);
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_EQ(view->loads[0].url, "https://" + WebConnectManager::ConnectAddress + "/news");
    EXPECT_EQ(view->loads[0].headers.at("X-NewsKind"), "1");
    // The card is drawn at random, so only its range can be checked.
    int card = std::stoi(view->loads[0].headers.at("X-NewsNum"));
    EXPECT_TRUE(card >= 0 && card <= 4);
    h_.Frames(5);
    EXPECT_EQ(ServiceTotal(), 0);
    EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 0);

    // Messages that are not "success" do not donate.
    view->PageMessage("scrolled to the end");
    EXPECT_TRUE(view->showing);
    // The page says success twice before anything came back: one add.
    view->PageMessage("success");
    view->PageMessage("success");
    EXPECT_FALSE(view->showing);
    WaitForReplies();
    EXPECT_EQ(ServiceTotal(), kFood);
    EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 25);
    // The cooldown ends at the coming local midnight, not 24 hours after the donation.
    EXPECT_EQ(PlayerData::NextDonateTime(), Midnight(1));
    EXPECT_EQ(badgeReads, 1);
    EXPECT_EQ(donations, 1);
    EXPECT_TRUE(p->completeDonateObj->activeSelf());

    // The slots shrink and come back, laid out for the cooldown: 5 left, none shown.
    h_.Seconds(0.8);
    EXPECT_FLOAT_EQ(p->catList->localScale().x, 1.f);
    EXPECT_EQ(RescuedSlots(p), 0);
    EXPECT_TRUE(p->notyetBtn->gameObject()->activeSelf());
    EXPECT_FALSE(p->donateBtn->gameObject()->activeSelf());
    EXPECT_TRUE(p->donateLimitTimerObj->gameObject()->activeSelf());
    // Nine hours are left until Midnight(1), which puts the test's clock at 15:00.
    EXPECT_EQ(p->donateLimitTimerObj->donateTimerText->text, "09:00:00");
    h_.Seconds(1.5);
    EXPECT_FALSE(p->completeDonateObj->activeSelf());

    // A late "success" from the closed page reaches nobody.
    view->PageMessage("success");
    WaitForReplies();
    EXPECT_EQ(ServiceTotal(), kFood);
    EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 25);

    // After local midnight the 5 cats show again.
    now = Midnight(1);
    h_.Frames(2);
    EXPECT_FALSE(p->donateLimitTimerObj->gameObject()->activeSelf());
    // 30 rescued minus 25 used leaves 5, shown again now that the cooldown is over.
    EXPECT_EQ(RescuedSlots(p), 5);
}

TEST_F(RescueTest, AFailedAddChangesNothingOnEitherSide) {
    const struct {
        const char* name;
        bool staleClock, serviceDown;
    } cases[] = {{"the service refuses the X-Auth", true, false}, {"the service is not there", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetCounts(30, 0);
        int donations = 0;
        platform::EventSubscription s(CatRescuePopup::onDonation, [&] { ++donations; });
        CatRescuePopup* p = Open();
        WaitForReplies();
        // Makes the X-Auth time an hour old, which the service refuses. It is set after the popup
        // has opened and its replies are in, so only the donation is affected.
        if (c.staleClock) WebConnectManager::utcNow = [] { return std::time(nullptr) - 3600; };
        // Stopped just before the press for the same reason: the popup opened with a working
        // service, and the add is the request that fails.
        if (c.serviceDown) server->Stop();
        p->donateBtn->Press();
        platform::FakeWebView::last->PageMessage("success");
        WaitForReplies();
        EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 0);
        EXPECT_EQ(PlayerData::NextDonateTime(), DateTime::MinValue());
        EXPECT_EQ(donations, 0);
        EXPECT_EQ(badgeReads, 0);
        EXPECT_FALSE(p->completeDonateObj->activeSelf());
        // A failed add leaves the button disabled, whereas a page error gives it back at once.
        EXPECT_FALSE(p->donateBtn->interactable);  // until the popup is laid out again
        // The clock and the service are put back before the total is read and the donation
        // retried, since the retry needs both.
        WebConnectManager::utcNow = nullptr;
        if (c.serviceDown) StartService();
        EXPECT_EQ(ServiceTotal(), 0);
        // Laid out again, the donation can be retried and succeeds.
        p->Init();
        EXPECT_TRUE(p->donateBtn->interactable);
        p->donateBtn->Press();
        platform::FakeWebView::last->PageMessage("success");
        WaitForReplies();
        EXPECT_EQ(ServiceTotal(), kFood);
        EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 25);
        EXPECT_EQ(donations, 1);
        p->Destroy();
        h_.Seconds(1);
        // The service is stopped before its database file is removed, and the restart begins with
        // an empty total. Without this the second case would start from the first one's donation
        // and fail its check for 0.
        server->Stop();
        std::filesystem::remove(dir_.path() + "/donation.db");
        StartService();
        // Incremented by the successful retry, so it is cleared for the next case, which expects 0
        // after its failed add.
        badgeReads = 0;
    }
}

TEST_F(RescueTest, APageErrorGivesTheButtonBackAndSaysSo) {
    SetCounts(25, 0);
    CatRescuePopup* p = Open();
    p->donateBtn->Press();
    platform::FakeWebView* view = platform::FakeWebView::last;
    // The page's error code must reappear in the message shown to the player.
    view->PageError(-1202, "the certificate is not trusted");
    EXPECT_TRUE(p->donateBtn->interactable);
    EXPECT_FALSE(view->showing);
    AskPopup* ask = nullptr;
    // The message popup has the same parent as the rescue popup, so it is looked for among the
    // siblings. Inactive ones are passed over.
    for (auto* c : p->transform()->parent()->children())
        if (auto* a = c->gameObject()->GetComponent<AskPopup>(); a && c->gameObject()->activeSelf()) ask = a;
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text->text, "서버와의 통신이 원활하지 않습니다. (-1202)\n잠시 후 재시도해 주세요.");
    WaitForReplies();
    EXPECT_EQ(ServiceTotal(), 0);
    EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 0);
}

TEST_F(RescueTest, TimerCountsDownAcrossMidnightThenTheButtonComesBack) {
    // Two seconds before a year ends, so that day, month and year all turn over during the
    // countdown.
    now = DateTime::FromCivil(2027, 12, 31, 23, 59, 58);
    // 60 - 25 = 35 cats are enough for a donation, so only the cooldown holds the button back.
    SetCounts(60, 25, DateTime::FromCivil(2028, 1, 1));
    CatRescuePopup* p = Open();
    EXPECT_EQ(p->donateLimitTimerObj->donateTimerText->text, "00:00:02");
    EXPECT_FALSE(p->donateBtn->interactable);
    now = now.AddSeconds(1);
    h_.Frame();
    EXPECT_EQ(p->donateLimitTimerObj->donateTimerText->text, "00:00:01");
    EXPECT_FALSE(p->donateBtn->interactable);
    // The remaining time is now exactly zero, and one frame must restore the button and the slots
    // without the popup being opened again.
    now = now.AddSeconds(1);
    h_.Frame();
    EXPECT_FALSE(p->donateLimitTimerObj->gameObject()->activeSelf());
    EXPECT_TRUE(p->donateBtn->interactable);
    EXPECT_EQ(p->donateBtn->gameObject()->GetComponent<platform::ui::Image>()->material, nullptr);
    EXPECT_EQ(RescuedSlots(p), 25);

    // Hours do not wrap at 24: 90061 = 25 * 3600 + 61 gives 25:01:01. A negative rest shows as
    // zero.
    const struct {
        long long seconds;
        const char* text;
    } formats[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3600, "01:00:00"}, {86399, "23:59:59"}, {90061, "25:01:01"}, {-5, "00:00:00"}};
    for (auto& f : formats) EXPECT_EQ(CatRescuePopupTimer::Format(f.seconds), f.text);
    // A time that is itself midnight leads to the following midnight, not to itself. 2028 is a
    // leap year, so the day after 28 February is the 29th.
    EXPECT_EQ(CatRescuePopup::NextMidnight(DateTime::FromCivil(2028, 2, 28, 0, 0, 0)), DateTime::FromCivil(2028, 2, 29));
    EXPECT_EQ(CatRescuePopup::NextMidnight(DateTime::FromCivil(2027, 12, 31, 23, 59, 59)), DateTime::FromCivil(2028, 1, 1));
}

TEST_F(RescueTest, CardsDoNotRepeatUntilAllFiveWereShown) {
    std::vector<int> list;
    for (int round = 0; round < 3; ++round) {
        std::set<int> seen;
        // The list holds the cards still to be drawn and belongs to the caller. An empty list is
        // refilled with all five, and each draw takes one out, so the fifth draw leaves it empty
        // again.
        for (int i = 0; i < 5; ++i) seen.insert(CatRescuePopup::DrawCard(list));
        EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(list.empty());
    }
    // The sixteenth draw finds the list empty, refills it to five and takes one, leaving 4.
    CatRescuePopup::DrawCard(list);
    EXPECT_EQ(list.size(), 4u);

    // The story cards have their own list and kind 0, and no donation.
    auto* why = PopupManager::GetInstance()->OpenPopup<WhyDonatePopup>();
    ASSERT_NE(why, nullptr);
    std::set<std::string> stories;
    for (int i = 0; i < 5; ++i) {
        why->OnOpenStory();
        platform::FakeWebView* v = platform::FakeWebView::last;
        EXPECT_EQ(v->loads.back().headers.at("X-NewsKind"), "0");
        stories.insert(v->loads.back().headers.at("X-NewsNum"));
        // On a story page "success" means nothing special, so the page stays up until "close".
        v->PageMessage("success");
        EXPECT_TRUE(v->showing);
        v->PageMessage("close");
        EXPECT_FALSE(v->showing);
    }
    EXPECT_EQ(stories.size(), 5u);
    // Still empty after five story draws: they did not draw from the donation's list.
    EXPECT_TRUE(CatRescuePopup::randCardNewsList.empty());
    WaitForReplies();
    EXPECT_EQ(ServiceTotal(), 0);
}

TEST_F(RescueTest, GaugeShowsCachedValuesThenTheService) {
    auto* canvas = platform::ui::CreateCanvas("Lobby");
    DonationGauge* g = Scenes::BuildDonationGauge(canvas->transform());
    WaitForReplies();
    EXPECT_EQ(DonationGauge::maxVal, "50000");

    // These are static strings shared by all gauges. They are set by hand to values the service
    // does not send, so cached figures can be told from fetched ones.
    DonationGauge::nowVal = "2500";
    DonationGauge::maxVal = "100000";
    DonationGauge::perVal = "2.5";
    g->UpdateGaugeUI();
    // The slider takes a fraction, 2500 / 100000 = 0.025, while the text beside it shows the
    // percentage.
    EXPECT_FLOAT_EQ(g->gaugeSlider->value(), 0.025f);
    EXPECT_EQ(g->gaugePerText->text, "2.5%");
    // A thousand units make one kilogram and the fraction is dropped, so 2500 reads as 2kg.
    EXPECT_EQ(g->strText->text, "2kg/100kg");

    // A failed refresh keeps them.
    server->Stop();
    g->RefreshGauge();
    WaitForReplies();
    EXPECT_EQ(g->gaugePerText->text, "2.5%");
    EXPECT_EQ(g->strText->text, "2kg/100kg");

    // Two donations later the service says 5%: every gauge follows.
    StartService();
    SetCounts(50, 0);
    const int64_t base = std::time(nullptr);
    for (int i = 0; i < 2; ++i) {
        // Gives each of the two adds its own second, so their X-Auth times differ although they
        // are sent back to back.
        WebConnectManager::utcNow = [base, i] { return base - i; };
        WebConnectManager::GetInstance()->Cmd_Donate_Value_Add({});
    }
    WaitForReplies();
    WebConnectManager::utcNow = nullptr;
    g->RefreshGauge();
    WaitForReplies();
    // 5% of 50000 is 2500, so the weight still reads 2kg while its maximum falls back from 100kg
    // to 50kg.
    EXPECT_EQ(g->gaugePerText->text, "5%");
    EXPECT_EQ(g->strText->text, "2kg/50kg");
    EXPECT_FLOAT_EQ(g->gaugeSlider->value(), 0.05f);
}

TEST_F(RescueTest, WrapperClosesOnCloseAndKeepsShowingsApart) {
    auto* go = platform::GameObject::Create("Wrapper");
    auto* w = go->AddComponent<WebViewWrapper>();
    int shown = 0;
    platform::EventSubscription s(WebViewWrapper::onShowCardNews, [&] { ++shown; });
    std::vector<std::string> first, second;
    w->ShowCardNews(1, 2, [&](const std::string& m) { first.push_back(m); });
    auto* v = platform::FakeWebView::last;
    EXPECT_EQ(shown, 1);
    v->PageMessage("hello");
    // The callback receives "close" like other messages, and the wrapper then ends the showing and
    // removes its message handler.
    v->PageMessage("close");
    EXPECT_FALSE(v->showing);
    EXPECT_EQ(first, (std::vector<std::string>{"hello", "close"}));
    EXPECT_EQ(v->MessageHandlerCount(), 0u);

    // The event-join page: a fresh X-Auth and the group, no card headers left over.
    WebConnectManager::utcNow = [] { return 1798761600; };
    w->ShowJoinEvent(7, [&](const std::string& m) { second.push_back(m); });
    const auto& load = v->loads.back();
    EXPECT_EQ(load.url, "https://" + WebConnectManager::ConnectAddress);
    EXPECT_EQ(Util::Decrypt(load.headers.at("X-Auth")), "20270101000000");
    EXPECT_EQ(load.headers.at("X-Diff"), "7");
    // The same web view is used again, so headers from the card showing must not carry over.
    EXPECT_EQ(load.headers.count("X-NewsKind"), 0u);
    // Still 1: the event is raised for card news and not for the join page.
    EXPECT_EQ(shown, 1);
    v->PageMessage("success");
    EXPECT_EQ(first.size(), 2u);  // the closed showing hears nothing
    EXPECT_EQ(second, (std::vector<std::string>{"success"}));
    // The wrapper passes "success" on without closing. In a donation, the closing on "success" is
    // the popup's doing.
    EXPECT_TRUE(v->showing);
    // The reader closes the window: the showing ends.
    v->ReaderCloses();
    v->PageMessage("success");
    EXPECT_EQ(second.size(), 1u);
    EXPECT_EQ(v->MessageHandlerCount(), 0u);

    // Terms and privacy: the addresses are settings.
    platform::Config::Set(WebViewWrapper::kTermsSetting, "https://example.org/terms");
    w->ShowTerms();
    EXPECT_EQ(v->loads.back().url, "https://example.org/terms");
    EXPECT_TRUE(v->showing);
    v->PageMessage("close");
    EXPECT_FALSE(v->showing);

    // No privacy address configured: nothing opens. A screen that goes away
    // takes its page with it.
    size_t loads = v->loads.size();
    w->ShowPersonal();
    EXPECT_EQ(v->loads.size(), loads);
    EXPECT_FALSE(v->showing);
    platform::Config::Set(WebViewWrapper::kPrivacySetting, "https://example.org/privacy");
    w->ShowPersonal();
    EXPECT_EQ(v->loads.back().url, "https://example.org/privacy");
    EXPECT_TRUE(v->showing);
    // Deactivating the object is enough to end the showing and release the handler; it need not be
    // destroyed.
    go->SetActive(false);
    EXPECT_FALSE(v->showing);
    EXPECT_EQ(v->MessageHandlerCount(), 0u);
}

TEST_F(RescueTest, ClosingThePopupClosesItsCardAndNothingIsAdded) {
    SetCounts(30, 0);
    CatRescuePopup* p = Open();
    p->donateBtn->Press();
    platform::FakeWebView* v = platform::FakeWebView::last;
    ASSERT_TRUE(v->showing);
    // The card belongs to the popup that opened it. Were it left open, a later "success" would
    // start an add for a popup that is gone.
    p->Close();
    EXPECT_FALSE(v->showing);
    v->PageMessage("success");  // too late: the page was closed with the popup
    WaitForReplies();
    EXPECT_EQ(ServiceTotal(), 0);
    EXPECT_EQ(PlayerData::CatRescueGetRewardCount(), 0);
}

}  // namespace
}  // namespace Mewlark::testing
