// Skill upgrades: what each row shows at each level band, buying with fish
// and gold fish at the band edges, not enough currency, the question's No,
// and the levels the next run takes.
#include <gtest/gtest.h>

#include <memory>

#include "lobby/ask_popup.h"
#include "lobby/popup_manager.h"
#include "platform/base/config.h"
#include "platform/core/resources.h"
#include "platform/core/test_harness.h"
#include "platform/input/input.h"
#include "platform/ui/ui_factory.h"
#include "playerdata/player_data.h"
#include "playerdata/player_data_run_services.h"
#include "playerdata/skill_data.h"
#include "progression/upgrade_popup.h"
#include "platform/audio/audio_source.h"
#include "run/sound_manager.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/upgrade/upgrade_popup_scene.h"

namespace Mewlark {
namespace {

using namespace platform::ui;
using GlobalData::SkillType;

// Opens the upgrade popup on the shipped skill table with no session at all. Levels and balances
// are set straight in PlayerData, and expected prices are read from the same table as the popup
// uses, so a change of prices in the data does not break the tests.
class UpgradeTest : public ::testing::Test {
protected:
    UpgradeTest() {
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::Input::Install();
        // Templates are kept in a shared registry, so those left by an earlier test are dropped
        // before this test registers its own.
        platform::Resources::ClearTemplates();
        Scenes::RegisterPopupTemplates();
        Scenes::RegisterUpgradePopupTemplate();
        Canvas* canvas = CreateCanvas("Canvas");
        platform::GameObject* parent = CreateUIObject("PopupParent", canvas->transform());
        RectTransform::Of(parent)->Stretch();
        container = parent->transform();
        PopupManager::GetInstance()->InitPopupParent(container);
    }

    UpgradePopup* Open() {
        UpgradePopup* p = PopupManager::GetInstance()->OpenPopup<UpgradePopup>();
        EXPECT_NE(p, nullptr);
        // One frame lets the new popup finish its set-up before a test looks at its rows.
        h.Frame();
        return p;
    }
    // The ask popup on top, or null.
    AskPopup* TopAsk() {
        // Goes from the last child to the first, because later siblings are drawn on top, and
        // skips hidden ones. The first active popup decides: if that is the upgrade popup itself,
        // GetComponent finds no AskPopup on it and the result is null, even when an ask popup lies
        // beneath.
        for (int i = container->childCount() - 1; i >= 0; --i) {
            platform::GameObject* g = container->GetChild(i)->gameObject();
            if (!g->activeSelf()) continue;
            return g->GetComponent<AskPopup>();
        }
        return nullptr;
    }
    // Buys one level of a skill: the row's button, then yes (or no).
    void Press(UpgradePopup* p, SkillType type, const char* button, bool yes = true) {
        UpgradeSkillItem* item = p->itemList.at(type);
        // The name may be a path: "NormalUpBtn/GoldButton" is the gold button inside the normal
        // button group.
        platform::Transform* t = item->transform()->Find(button);
        ASSERT_NE(t, nullptr) << button;
        // Checks the whole chain of parents, because a price button can be active itself while the
        // group that holds it is hidden.
        ASSERT_TRUE(t->gameObject()->activeInHierarchy()) << button << " is hidden";
        ASSERT_TRUE(t->gameObject()->GetComponent<Button>()->Press());
        AskPopup* ask = TopAsk();
        ASSERT_NE(ask, nullptr);
        // The question has to be on screen before it is answered. A refusal for lack of currency
        // comes after the yes, so it does not show up here.
        ASSERT_EQ(ask->text->text, UpgradePopup::kAskUpgrade);
        if (yes) ask->OnYesClicked();
        else ask->Close();
        // After a yes this frame lets the row and the counter take over the new level and balance.
        h.Frame();
    }
    // Counts the stars that use the given sprite object. Called with each of the three kinds in
    // turn, the counts of one row add up to its ten stars.
    static int Stars(UpgradeSkillItem* item, const platform::ui::SpritePtr& kind) {
        int n = 0;
        for (int i = 0; i < item->starList->childCount(); ++i)
            n += item->starList->GetChild(i)->gameObject()->GetComponent<Image>()->sprite == kind ? 1 : 0;
        return n;
    }
    static bool Shown(const platform::GameObject* g) { return g && g->activeSelf(); }

    platform::TestHarness h;
    platform::Transform* container = nullptr;
    const SkillData& table = SkillData::GetInstance();
};

TEST_F(UpgradeTest, EachSkillGetsItsOwnRowWithItsEffect) {
    PlayerData::SetPlayerUpgradeLev(SkillType::INVINCIBLE, 4);
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BOX, 3);
    UpgradePopup* p = Open();
    ASSERT_EQ(p->itemList.size(), 4u);
    EXPECT_EQ(p->skillBoxParent->childCount(), 4);
    const SkillDataInfo& inv = *table.Find(SkillType::INVINCIBLE);
    const SkillDataInfo& box = *table.Find(SkillType::FISH_BOX);
    const SkillDataInfo& magnet = *table.Find(SkillType::FISH_MAGNET);
    char want[96];
    // The value is StartValue plus level times AddValue, so level 4 adds four steps. Seconds are
    // shown with two decimals.
    std::snprintf(want, sizeof want, "무적 모드 지속시간 %.2f초", static_cast<double>(inv.StartValue + 4 * inv.AddValue));
    EXPECT_EQ(p->itemList[SkillType::INVINCIBLE]->skillDesc->text, want);
    // The magnet's level was not set, so it is 0 and the text shows StartValue alone.
    std::snprintf(want, sizeof want, "자석 모드 지속시간 %.2f초", static_cast<double>(magnet.StartValue));
    EXPECT_EQ(p->itemList[SkillType::FISH_MAGNET]->skillDesc->text, want);
    // The fish box counts whole fish.
    std::snprintf(want, sizeof want, "물고기 상자로 획득하는 물고기 %d개",
                  static_cast<int>(box.StartValue + 3 * box.AddValue));
    // The row has to cut the value to a whole number in the same way as the cast in the expected
    // text.
    EXPECT_EQ(p->itemList[SkillType::FISH_BOX]->skillDesc->text, want);
    EXPECT_NE(p->itemList[SkillType::FISH_BONUS]->skillDesc->text.find("물고기 보너스 모드 지속시간"), std::string::npos);
    // Every row its own icon, in skill order.
    for (auto [type, item] : p->itemList)
        EXPECT_EQ(item->skillIcon->sprite, item->skillIconList.at(static_cast<size_t>(static_cast<int>(type) - 1)));
    // The counter shows the totals.
    EXPECT_EQ(p->fishCounter->fishCountText->text, "2000");
    // A new player starts with 2000 fish and 10 gold fish. Later tests that set no fish count rely
    // on the 2000.
    EXPECT_EQ(p->fishCounter->goldFishCountText->text, "10");
}

TEST_F(UpgradeTest, StarsButtonsAndPricesFollowTheLevelBands) {
    // Ten stars cover twenty levels. Up to 10 each level adds a normal star; above 10 each level
    // turns one normal star into a super star. Level 13 gives 13 - 10 = 3 super and 20 - 13 = 7
    // normal stars. The cases sit on both sides of the edges at 10 and 20, where the visible
    // button changes.
    struct Case {
        int level, superStars, normalStars;
        bool normalBtn, superBtn, full;
    } cases[] = {
        {0, 0, 0, true, false, false},   {7, 0, 7, true, false, false},   {9, 0, 9, true, false, false},
        {10, 0, 10, false, true, false}, {13, 3, 7, false, true, false},  {19, 9, 1, false, true, false},
        {20, 10, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The level is set while the popup is closed, because the rows are built from the stored
        // levels when it opens.
        PlayerData::SetPlayerUpgradeLev(SkillType::FISH_MAGNET, c.level);
        UpgradePopup* p = Open();
        UpgradeSkillItem* item = p->itemList.at(SkillType::FISH_MAGNET);
        EXPECT_EQ(Stars(item, item->superStar), c.superStars);
        EXPECT_EQ(Stars(item, item->normalStar), c.normalStars);
        // The stars left over are empty: level 7 leaves 3, and from level 10 on none are left.
        EXPECT_EQ(Stars(item, item->noStar), 10 - c.superStars - c.normalStars);
        // In each case exactly one of the two button groups and the full sign is visible.
        EXPECT_EQ(Shown(item->normalUpBtn), c.normalBtn);
        EXPECT_EQ(Shown(item->superUpBtn), c.superBtn);
        EXPECT_EQ(Shown(item->fullUpObj), c.full);
        EXPECT_EQ(item->bgImg->sprite, c.full ? item->fullUpBgSprite : item->notFullUpBgSprite);
        const SkillDataInfo& info = *table.Find(SkillType::FISH_MAGNET);
        if (c.normalBtn) {
            // The price lists are indexed by the level the player has now, not the one being
            // bought: level 0 pays entry 0, and level 9 pays entry 9, the last price of this band.
            EXPECT_EQ(item->normalUpPriceFish->text, std::to_string(info.up_price_fish.at(c.level)));
            EXPECT_EQ(item->normalUpPriceGold->text, std::to_string(info.up_price_gold.at(c.level)));
        }
        // The super prices have a list of their own that starts at level 10, so level 10 reads
        // entry 0, 13 reads entry 3 and 19 reads entry 9.
        if (c.superBtn) EXPECT_EQ(item->superUpPriceGold->text, std::to_string(info.superUp_price_gold.at(c.level - 10)));
        p->Close();
    }
}

TEST_F(UpgradeTest, LevelNineBoughtWithGoldFishOpensTheSuperBand) {
    const SkillDataInfo& info = *table.Find(SkillType::INVINCIBLE);
    PlayerData::SetPlayerUpgradeLev(SkillType::INVINCIBLE, 9);
    // Has to cover both purchases of this test, the last normal price and the first super price.
    PlayerData::SetGoldFishCount(500);
    UpgradePopup* p = Open();
    Press(p, SkillType::INVINCIBLE, "NormalUpBtn/GoldButton");
    EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::INVINCIBLE), 10);
    EXPECT_EQ(PlayerData::GoldFishCount(), 500 - info.up_price_gold.at(9));
    // The normal band offers fish or gold fish. Paying with gold fish must leave the fish at the
    // starting 2000.
    EXPECT_EQ(PlayerData::FishCount(), 2000);
    UpgradeSkillItem* item = p->itemList.at(SkillType::INVINCIBLE);
    EXPECT_FALSE(Shown(item->normalUpBtn));
    EXPECT_TRUE(Shown(item->superUpBtn));
    // At level 10 the row has moved to the super price list and shows its first entry.
    EXPECT_EQ(item->superUpPriceGold->text, std::to_string(info.superUp_price_gold.at(0)));
    // The counter follows the new total.
    EXPECT_EQ(p->fishCounter->goldFishCountText->text, std::to_string(500 - info.up_price_gold.at(9)));

    // Level 10 with the super button costs the price shown.
    Press(p, SkillType::INVINCIBLE, "SuperUpBtn");
    // The second purchase goes through the same open popup, so the switch to the super band must
    // have left a working button and not just a new look.
    EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::INVINCIBLE), 11);
    EXPECT_EQ(PlayerData::GoldFishCount(), 500 - info.up_price_gold.at(9) - info.superUp_price_gold.at(0));
}

TEST_F(UpgradeTest, NineteenToTwentyIsTheLastLevel) {
    const SkillDataInfo& info = *table.Find(SkillType::FISH_BONUS);
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BONUS, 19);
    PlayerData::SetGoldFishCount(1000);
    UpgradePopup* p = Open();
    // Taken before the purchase and read after it, so the purchase has to refresh this row in
    // place.
    UpgradeSkillItem* item = p->itemList.at(SkillType::FISH_BONUS);
    Press(p, SkillType::FISH_BONUS, "SuperUpBtn");
    EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::FISH_BONUS), 20);
    // Level 19 is entry 19 - 10 = 9 of the super prices.
    EXPECT_EQ(PlayerData::GoldFishCount(), 1000 - info.superUp_price_gold.at(9));
    EXPECT_FALSE(Shown(item->normalUpBtn));
    EXPECT_FALSE(Shown(item->superUpBtn));
    EXPECT_TRUE(Shown(item->fullUpObj));
    EXPECT_EQ(Stars(item, item->superStar), 10);

    // Nothing is sold past 20, even through the purchase call itself.
    int gold = PlayerData::GoldFishCount();
    // Both purchase calls are made directly, since no button is left at level 20. Each still puts
    // up the question, and answering yes must change neither level nor gold fish.
    for (bool withGold : {true, false}) {
        if (withGold) p->UpgradeToGold(SkillType::FISH_BONUS);
        else p->UpgradeToFish(SkillType::FISH_BONUS);
        ASSERT_NE(TopAsk(), nullptr);
        TopAsk()->OnYesClicked();
        h.Frame();
    }
    EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::FISH_BONUS), 20);
    EXPECT_EQ(PlayerData::GoldFishCount(), gold);
}

TEST_F(UpgradeTest, ExactlyEnoughPaysAndOneShortIsRefused) {
    const SkillDataInfo& info = *table.Find(SkillType::FISH_BOX);
    struct Case {
        const char* button;
        bool gold;
        int shortBy;  // 0: exactly the price
        const char* message;  // null: bought
    } cases[] = {
        {"NormalUpBtn/FishButton", false, 0, nullptr},
        {"NormalUpBtn/FishButton", false, 1, UpgradePopup::kNotEnoughFish},
        {"NormalUpBtn/GoldButton", true, 0, nullptr},
        {"NormalUpBtn/GoldButton", true, 1, UpgradePopup::kNotEnoughGoldFish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " short by " + std::to_string(c.shortBy));
        // Level 5 lies inside the normal band, where both fish and gold fish are accepted. It is
        // set again for each case because a purchase in the case before raised it to 6.
        PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BOX, 5);
        int price = c.gold ? info.up_price_gold.at(5) : info.up_price_fish.at(5);
        // The other currency gets a fixed 777, which must be unchanged at the end. This shows that
        // the price was checked against, and taken from, the currency of the pressed button.
        int other = 777;
        // The paying balance is the price less shortBy. With shortBy 0 it equals the price, must
        // be accepted and ends at 0; with shortBy 1 it is one too small and must be refused.
        PlayerData::SetFishCount(c.gold ? other : price - c.shortBy);
        PlayerData::SetGoldFishCount(c.gold ? price - c.shortBy : other);
        UpgradePopup* p = Open();
        Press(p, SkillType::FISH_BOX, c.button);
        if (c.message) {
            AskPopup* msg = TopAsk();
            // After a refusal the question has given way to a message, so the ask popup on top now
            // carries the text for the missing currency.
            ASSERT_NE(msg, nullptr);
            EXPECT_EQ(msg->text->text, c.message);
            EXPECT_TRUE(msg->okObj->activeSelf());
            EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::FISH_BOX), 5);
            // Both refused cases are short by one, so an untouched balance is price - 1.
            EXPECT_EQ(c.gold ? PlayerData::GoldFishCount() : PlayerData::FishCount(), price - 1);
            // The message is closed as well, so the next case does not find it on top when it
            // looks for its own question.
            msg->Close();
        } else {
            EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::FISH_BOX), 6);
            EXPECT_EQ(c.gold ? PlayerData::GoldFishCount() : PlayerData::FishCount(), 0);
        }
        EXPECT_EQ(c.gold ? PlayerData::FishCount() : PlayerData::GoldFishCount(), other);
        p->Close();
        h.Frame();
    }
}

TEST_F(UpgradeTest, NoOnTheQuestionBuysNothing) {
    UpgradePopup* p = Open();
    // Closing the question counts as No. The 2000 fish are the starting balance, so nothing was
    // taken when the question was put up.
    Press(p, SkillType::FISH_MAGNET, "NormalUpBtn/FishButton", false);
    EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::FISH_MAGNET), 0);
    EXPECT_EQ(PlayerData::FishCount(), 2000);
}

TEST_F(UpgradeTest, ABoughtLevelRaisesItsEventPlaysTheSoundAndServesTheNextRun) {
    std::vector<std::pair<SkillType, int>> raised;
    // Subscribed before the purchase, so the list holds what the purchase itself raises.
    platform::EventSubscription sub(PlayerData::onPlayerUpgradeLv,
                                    [&](SkillType t, int v) { raised.emplace_back(t, v); });
    PlayerDataRunServices run;
    // Copies the stored levels into the run. Because of this copy a purchase made later does not
    // reach a run already started.
    run.PreloadUpgradeLevels();  // a run that started before the purchase
    UpgradePopup* p = Open();
    Press(p, SkillType::INVINCIBLE, "NormalUpBtn/FishButton");
    ASSERT_EQ(raised.size(), 1u);
    // The event carries the level reached, here 1 from 0, so a listener need not read it back.
    EXPECT_EQ(raised[0], std::make_pair(SkillType::INVINCIBLE, 1));
    ASSERT_NE(SoundManager::instance, nullptr);
    auto upgradeClip = SoundManager::instance->soundList.Find(SoundList::SoundType::Upgrade);
    ASSERT_NE(upgradeClip, nullptr);
    bool played = false;
    // Sounds play on pooled speakers, and others may be active at the same time, such as one from
    // a button press. All active speakers are therefore searched for the upgrade clip.
    for (platform::GameObject* g : SoundManager::instance->speakerPool.activeList())
        played |= g->GetComponent<SoundManager::Speaker>()->source->clip() == upgradeClip;
    EXPECT_TRUE(played);

    const SkillDataInfo& info = *table.Find(SkillType::INVINCIBLE);
    // The run services take a skill as a plain number, so the enum value is cast.
    int inv = static_cast<int>(SkillType::INVINCIBLE);
    EXPECT_EQ(run.PreloadedUpgradeLevel(inv), 0);  // the run keeps the levels it started with
    run.PreloadUpgradeLevels();                    // the next run
    EXPECT_EQ(run.PreloadedUpgradeLevel(inv), 1);
    // Level 1 gives StartValue plus one step, the same rule that the popup's texts follow.
    EXPECT_FLOAT_EQ(run.SkillValue(inv, run.PreloadedUpgradeLevel(inv)), info.StartValue + info.AddValue);
}

TEST_F(UpgradeTest, ReopeningRebuildsTheRowsFromTheStoredLevels) {
    UpgradePopup* first = Open();
    first->Close();
    // Changed after the first popup was closed, so the new level can be seen only if the second
    // opening reads the stored data again.
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BOX, 12);
    UpgradePopup* second = Open();
    // A new popup object is expected. The old pointer is compared here but not followed, as it may
    // not outlive the close.
    ASSERT_NE(first, second);
    UpgradeSkillItem* item = second->itemList.at(SkillType::FISH_BOX);
    // Level 12 gives 12 - 10 = 2 super stars and 20 - 12 = 8 normal ones.
    EXPECT_EQ(Stars(item, item->superStar), 2);
    EXPECT_EQ(Stars(item, item->normalStar), 8);
    // Still one row for each of the four skills: rows of the first popup must not pile up in the
    // second.
    EXPECT_EQ(second->skillBoxParent->childCount(), 4);
}

}  // namespace
}  // namespace Mewlark
