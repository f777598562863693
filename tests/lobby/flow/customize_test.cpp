// Decorations on the equip screen: buying, wearing and taking off, one
// hand-held item at a time, per cat, and the cat models following the stored
// sets; the fish counter's reward animation.
#include "tests/lobby/flow/lobby_fixture.h"

#include <string>

#include "playerdata/char_custom_data.h"
#include "progression/char_equipment.h"
#include "progression/customize_ui.h"
#include "runui/fish_counter.h"

using namespace platform;
using namespace Mewlark;

namespace {

namespace L = Scenes::LobbyLayout;
using E = CharEquipment;

// Own writes the stored ownership directly, without a price or a popup. OpenEquip sets ui, so
// Model, which reads the cat models, and Row, which reads the list rows, can be used once it has
// run.
struct Equip : Testing::LobbyTest {
    UI* ui = nullptr;
    void OpenEquip() {
        ui = OpenLobby();
        ASSERT_NE(ui, nullptr);
        PassTitle();
        Tap({L::kTabX[1], L::kTabY});
        // The same wait as PassTitle gives its slide; lastUI is checked after it.
        Seconds(1.2);
        ASSERT_EQ(ui->lastUI, UI::UIEnum::Equip);
    }
    CharEquipment* Model(int cat) { return ui->mainSceneCharController->catList[static_cast<size_t>(cat)]->GetComponent<CharEquipment>(); }
    CustomizeListItem* Row(int i) { return ui->customizeUI->itemList[static_cast<size_t>(i)]; }
    void Own(std::initializer_list<int> decos) {
        for (int d : decos) PlayerData::DecoHaveList.SetTo(d, true);
    }
    // The index picks the screen point, and the press goes through the event system as a player's
    // would. An owned item is put on or taken off; one not yet owned brings up the buy question.
    void ClickDeco(int i) { Tap(L::kDeco[i]); }
};

TEST_F(Equip, WearingAHandHeldItemTakesTheOtherOneOffStoredAndShown) {
    Own({E::Hat, E::Stick, E::Pan});
    OpenEquip();
    ClickDeco(E::Stick);
    ClickDeco(E::Hat);
    // Held by reference, so each later check reads the stored set as the latest click left it.
    auto& worn = PlayerData::CharDecoEquipList[0];
    EXPECT_TRUE(worn.IsHave(E::Stick));
    EXPECT_TRUE(Model(0)->IsShown(E::Stick));
    ClickDeco(E::Pan);
    EXPECT_TRUE(worn.IsHave(E::Pan));
    EXPECT_FALSE(worn.IsHave(E::Stick));
    EXPECT_TRUE(worn.IsHave(E::Hat));  // not hand-held: stays on
    EXPECT_TRUE(Model(0)->IsShown(E::Pan));
    EXPECT_FALSE(Model(0)->IsShown(E::Stick));
    // The label follows wearing, not owning: the stick is still owned here, yet its row goes
    // blank.
    EXPECT_EQ(Row(E::Pan)->text->text, CustomizeListItem::kWornLabel);
    EXPECT_EQ(Row(E::Stick)->text->text, "");
    EXPECT_FALSE(Shown(Row(E::Stick)->SelectUI));
    // Clicking the worn hat takes it off.
    ClickDeco(E::Hat);
    EXPECT_FALSE(worn.IsHave(E::Hat));
    EXPECT_FALSE(Model(0)->IsShown(E::Hat));
    EXPECT_EQ(Row(E::Hat)->text->text, "");
    EXPECT_FALSE(Shown(Row(E::Hat)->SelectUI));
}

TEST_F(Equip, BuyingADecorationTakesItsPriceThenWearsIt) {
    const CharCustomData& prices = CharCustomData::GetInstance();
    // Ends as the last hand-held item not priced in fish (money type 1). If there is none it stays
    // -1, and the assertion stops the test before it is used as an index.
    int goldHand = -1;
    for (int i = E::HandEquipStart; i <= E::HandEquipEnd; ++i)
        if (prices.GetMoneyType(i) != 1) goldHand = i;
    ASSERT_GE(goldHand, 0);
    int p = prices.GetPrice(goldHand);
    // The stick is owned and already worn, so the purchase must also take it off.
    Own({E::Stick});
    PlayerData::CharDecoEquipList[0].SetTo(E::Stick, true);
    // Exactly the price, so the purchase must leave 0 gold fish, while the 50 ordinary fish show
    // that the other currency is not touched.
    PlayerData::SetGoldFishCount(p);
    PlayerData::SetFishCount(50);
    OpenEquip();
    EXPECT_TRUE(Shown(Row(goldHand)->fishIcon->gameObject()));
    EXPECT_EQ(Row(goldHand)->text->text, std::to_string(p));
    ClickDeco(goldHand);
    ASSERT_NE(TopAsk(), nullptr);
    EXPECT_EQ(TopAsk()->text->text, CustomizeUI::kBuyQuestion);
    // One yes both pays and puts the item on; no second click follows.
    AnswerYes();
    EXPECT_EQ(PlayerData::GoldFishCount(), 0);
    EXPECT_EQ(PlayerData::FishCount(), 50);
    EXPECT_TRUE(PlayerData::DecoHaveList.IsHave(goldHand));
    EXPECT_TRUE(PlayerData::CharDecoEquipList[0].IsHave(goldHand));
    EXPECT_FALSE(PlayerData::CharDecoEquipList[0].IsHave(E::Stick));
    EXPECT_TRUE(Model(0)->IsShown(goldHand));
    EXPECT_FALSE(Shown(Row(goldHand)->fishIcon->gameObject()));
    EXPECT_EQ(ui->equipCounter->goldFishCountText->text, "0");

    // One fish short of a fish-priced decoration: refused, nothing changes.
    int fishDeco = E::Hat;
    ASSERT_EQ(prices.GetMoneyType(fishDeco), 1);
    // The closest balance that must still be refused: a price of 100 would leave 99 in hand.
    PlayerData::SetFishCount(prices.GetPrice(fishDeco) - 1);
    ClickDeco(fishDeco);
    // Yes answers the buy question; the refusal is then read from the topmost popup still open.
    AnswerYes();
    ASSERT_NE(TopAsk(), nullptr);
    EXPECT_EQ(TopAsk()->text->text, CustomizeUI::kNotEnoughFish);
    EXPECT_FALSE(PlayerData::DecoHaveList.IsHave(fishDeco));
    EXPECT_EQ(PlayerData::FishCount(), prices.GetPrice(fishDeco) - 1);
}

TEST_F(Equip, DecorationsAreWornPerCatAndACatWithoutASetShowsNone) {
    Own({E::Glasses, E::Bag});
    PlayerData::CharHaveList.SetTo(2, true);
    PlayerData::CharHaveList.SetTo(3, true);
    // Cat 2 is selected before the screen opens, so the click dresses that cat and cat 3 must stay
    // bare.
    PlayerData::SetNowSelectedCharIdx(2);
    OpenEquip();
    ClickDeco(E::Glasses);
    EXPECT_TRUE(Model(2)->IsShown(E::Glasses));
    EXPECT_FALSE(Model(3)->IsShown(E::Glasses));
    EXPECT_TRUE(PlayerData::CharDecoEquipList[3].Members().empty());
    for (int t = 0; t < E::Max; ++t) EXPECT_FALSE(Model(3)->IsShown(t)) << t;
    // A model of a cat index without a stored set shows nothing.
    Model(4)->Init(12);
    for (int t = 0; t < E::Max; ++t) EXPECT_FALSE(Model(4)->IsShown(t)) << t;
}

TEST_F(Equip, DraggingOnTheEquipScreenTurnsTheShownCatAndLeavingTurnsItBack) {
    OpenEquip();
    Transform* cat = ui->mainSceneCharController->catList[0]->transform();
    // Tap does this before each click; the drag bypasses Tap, so the layout is brought up to date
    // here.
    ui::Canvas::ForceUpdateCanvases();
    ui::EventSystem::Drag({300, 900}, {400, 900}, 5);
    h_.Frame();
    float yaw = cat->localEulerAngles().y;
    // A drag of 100 to the right turns the cat by about -50 degrees. Adding 360 before fmod keeps
    // the result positive, so -50 reads as 310, and 302 to 318 passes.
    EXPECT_NEAR(std::fmod(yaw + 360.f, 360.f), 360.f - 50.f + (ui::EventSystem::dragThreshold > 0 ? 0.f : 0.f), 8.f);
    Tap(L::kEquipBack);
    Seconds(1.2);
    EXPECT_EQ(ui->lastUI, UI::UIEnum::Main);
    float back = std::fmod(cat->localEulerAngles().y + 360.f, 360.f);
    // A cat turned back may rest a hair either side of zero, and -0.2 wraps to 359.8, so both ends
    // of the circle count.
    EXPECT_TRUE(back < 0.5f || back > 359.5f) << back;
}

// The counter's reward animation, on the main screen's counter.
TEST_F(Equip, TheRewardAnimationThrowsOneIconPerFishAndCountsUpToTheTotal) {
    ui = OpenLobby();
    PassTitle();
    FishCounter* c = ui->mainCounter;
    struct Case {
        int count;
        bool callback;
    };
    for (Case k : {Case{10, true}, Case{0, false}}) {
        SCOPED_TRACE(k.count);
        int before = PlayerData::FishCount();
        // With auto refresh on, storing the new total would change the label at once and leave the
        // animation nothing to count up.
        c->fishAutoRefresh = false;
        PlayerData::SetFishCount(before + k.count);
        EXPECT_EQ(c->fishCountText->text, std::to_string(before));  // no auto refresh
        int ended = 0;
        c->AddFishAnimation(false, k.count, {100, 100}, ui->moveFishPool, 0.5f, [&] { ++ended; });
        h_.Frame();
        EXPECT_EQ(static_cast<int>(ui->moveFishPool.activeList().size()), k.count);
        Seconds(0.45);
        EXPECT_EQ(c->fishCountText->text, std::to_string(before));  // the count-up waits for the flight
        // Each icon adds 0.01 s to the wait: 0.8 s for ten fish, 0.7 s for none.
        Seconds(0.7 + k.count * 0.01);
        EXPECT_EQ(c->fishCountText->text, std::to_string(before + k.count));
        EXPECT_EQ(static_cast<int>(ui->moveFishPool.activeList().size()), 0);
        // The callback runs exactly once when fish were thrown, and not at all for a reward of 0.
        EXPECT_EQ(ended, k.callback ? 1 : 0);
        c->fishAutoRefresh = true;
    }
}

}  // namespace
