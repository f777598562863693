// The skill table and the cat and decoration price lists: their text format,
// the load errors, the lookups, and the tables the game ships with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "playerdata/cat_buy_data.h"
#include "playerdata/char_custom_data.h"
#include "playerdata/skill_data.h"
#include "tests/support/temp_folder.h"

using namespace Mewlark;
using Mewlark::GlobalData::SkillType;

namespace {

// The skills that the shipped table must have a row for.
constexpr SkillType kSkills[] = {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BOX,
                                 SkillType::FISH_BONUS};

// Columns, counted from 0: skill type, start value, value added per level, fish prices, gold fish
// prices, super upgrade prices, probability. Prices inside a column are split by a bar, one per
// level. Type 1 is INVINCIBLE and type 2 is FISH_MAGNET.
const char* kGoodRow1 = "1,3,0.5,100|200|400,1|2|3,5|6|7,25";
const char* kGoodRow2 = "2,6,0.25,50|60,4|5,8|9|10,75";

// Points the resources at a temporary folder for one test; the shipped tables
// are loaded again afterwards so later tests see them.
class TempResources {
public:
    // Members are set up in the order of their declaration, so the old folder is saved and folder_
    // exists before dir_ takes its path. The resource folder is switched only in the body, after
    // the old one was saved.
    TempResources() : saved_(platform::ResourceDir()), dir_(folder_.path()) {
        std::filesystem::create_directories(dir_ / "Data");
        platform::SetResourceDir(dir_.string());
    }
    ~TempResources() {
        // The old folder has to be back before the three loads, or they would read the test's
        // files again. The temporary folder is still there at this point, as members are destroyed
        // after this body.
        platform::SetResourceDir(saved_);
        SkillData::Load();
        CatBuyData::Load();
        CharCustomData::Load();
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps CR LF and LF as the test wrote them. The unnamed stream closes at the
        // end of the statement, so the file is complete before a following Load.
        std::ofstream(dir_ / "Data" / (name + ".txt"), std::ios::binary) << text;
    }
    void Remove(const std::string& name) { std::filesystem::remove(dir_ / "Data" / (name + ".txt")); }

private:
    std::string saved_;
    testsupport::TempFolder folder_{"mewlark-tables"};
    // Declared after folder_, whose path it is built from; swapping the two would read folder_
    // before it is constructed.
    std::filesystem::path dir_;
};

}  // namespace

// The same two rows come with LF, with CR LF, in reversed order and behind a UTF-8 byte order
// mark. All four must give the same table, so rows are found by their skill type and not by their
// position.
TEST(SkillDataFormat, RowsGiveValuesAndPricesByLevel) {
    // Lines ended with CR LF read like lines ended with LF; one final line break is allowed.
    for (const std::string& text : {std::string(kGoodRow1) + "\n" + kGoodRow2,
                                    std::string(kGoodRow1) + "\r\n" + kGoodRow2 + "\r\n",
                                    std::string(kGoodRow2) + "\n" + kGoodRow1 + "\n",
                                    "\xEF\xBB\xBF" + std::string(kGoodRow1) + "\n" + kGoodRow2}) {
        SCOPED_TRACE(text);
        GameTableError error;
        std::optional<SkillData> t = SkillData::Parse(text, "Data/SkillData", &error);
        ASSERT_TRUE(t) << error.ToString();
        ASSERT_EQ(t->skillList.size(), 2u);
        EXPECT_FLOAT_EQ(t->GetSkillValue(SkillType::INVINCIBLE, 0), 3.0f);
        // The value is the start value plus the level times the added value: 3 + 4 * 0.5 = 5.
        // Likewise 6 + 10 * 0.25 = 8.5 for the magnet on the next line.
        EXPECT_FLOAT_EQ(t->GetSkillValue(SkillType::INVINCIBLE, 4), 5.0f);
        EXPECT_FLOAT_EQ(t->GetSkillValue(SkillType::FISH_MAGNET, 10), 8.5f);
        // The level is the index into the price list, so level 2 takes the third entry of
        // 100|200|400.
        EXPECT_EQ(t->GetUpPrice_Fish(SkillType::INVINCIBLE, 2), 400);
        EXPECT_EQ(t->GetUpPrice_Gold(SkillType::INVINCIBLE, 1), 2);
        // Super prices start at level 10, which reads index 0 of 5|6|7. Level 12 reads index 2 and
        // gets 7; level 13 would be past the list.
        EXPECT_EQ(t->GetSuperUpPrice_Gold(SkillType::INVINCIBLE, 10), 5);
        EXPECT_EQ(t->GetSuperUpPrice_Gold(SkillType::INVINCIBLE, 12), 7);
        EXPECT_EQ(t->skillList.at(SkillType::INVINCIBLE).SkillProbability, 25);
        EXPECT_EQ(t->skillList.at(SkillType::FISH_MAGNET).SkillProbability, 75);
        EXPECT_EQ(t->skillList.at(SkillType::FISH_MAGNET).up_price_gold, (std::vector<int>{4, 5}));
    }
}

TEST(SkillDataFormat, LookupsOutsideTheTableAreRefusedAndLogged) {
    // Only the first row is parsed, so INVINCIBLE is the one skill in this table and the other
    // three are unknown to it.
    std::optional<SkillData> t = SkillData::Parse(kGoodRow1);
    ASSERT_TRUE(t);
    struct Case {
        const char* what;
        int price;
    };
    // The log count runs on through the whole process, so the test compares against a starting
    // value and not against zero.
    long errorsBefore = platform::Log::Count(platform::LogLevel::Error);
    // The lookups run while this array is being built, and each logs one error. The starting count
    // has to be taken before it.
    const Case cases[] = {
        {"fish price past the list", t->GetUpPrice_Fish(SkillType::INVINCIBLE, 3)},
        {"negative level", t->GetUpPrice_Gold(SkillType::INVINCIBLE, -1)},
        {"super price below level 10", t->GetSuperUpPrice_Gold(SkillType::INVINCIBLE, 9)},
        {"super price past the list", t->GetSuperUpPrice_Gold(SkillType::INVINCIBLE, 13)},
        {"skill not in the table", t->GetUpPrice_Fish(SkillType::FISH_BOX, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.price, kUnavailablePrice) << c.what;
    // A value has no "unavailable" marker like a price: an unknown skill gives 0. This is the
    // sixth refused lookup, after the five in the array, and the last one, so the check on the
    // last message below finds FISH_BONUS.
    EXPECT_EQ(t->GetSkillValue(SkillType::FISH_BONUS, 3), 0.0f);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errorsBefore + 6);
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("FISH_BONUS"), std::string::npos);
}

// Rows are counted from 1 and columns from 0. Row 0 stands for the table as a whole, and column -1
// for an error that belongs to no single column.
TEST(SkillDataFormat, MalformedTextsFailNamingRowAndColumn) {
    struct Case {
        std::string text;
        int row;
        int column;
        const char* inMessage;
    };
    const std::string ok = kGoodRow1;
    // Some cases lie close to valid input. One final line break is allowed, so two of them leave
    // an empty row 3. A price too large for an int is refused instead of being cut down, and "nan"
    // and "0x10" are refused although the C number functions would take them. A row that stops
    // early is reported at the first column it lacks: "2,3,0.5" has columns 0 to 2, so column 3 is
    // missing.
    const Case cases[] = {
        {"", 0, -1, "empty"},
        {"\r\n", 0, -1, "empty"},
        {ok + "\n\n" + kGoodRow2, 2, -1, "row is empty"},
        {ok + "\n" + kGoodRow2 + "\n\n", 3, -1, "row is empty"},
        {ok + "\n1,4,0.5,1,1,1,5", 2, 0, "listed twice (first in row 1)"},
        {"x,3,0.5,1,1,1,5", 1, 0, "\"x\" is not an integer"},
        {"5,3,0.5,1,1,1,5", 1, 0, "not a skill type"},
        {"1,3s,0.5,1,1,1,5", 1, 1, "\"3s\" is not a number"},
        {"1,3,0,5,1,1,1,5", 1, 7, "unexpected column"},  // "0,5" typed for 0.5 shifts the columns
        {"1,3,0.5,100|2oo|400,1,1,5", 1, 3, "price 1 \"2oo\" is not an integer"},
        {"1,3,0.5,100||400,1,1,5", 1, 3, "price 1 \"\" is not an integer"},
        {"1,3,0.5,100,1|-2,1,5", 1, 4, "negative"},
        {"1,3,0.5,100,1,,5", 1, 5, "price 0 \"\""},
        {"1,3,0.5,100,1,1,high", 1, 6, "not an integer"},
        {"1,3,0.5,100,1,1", 1, 6, "missing"},
        {ok + "\n2,3,0.5", 2, 3, "missing"},
        {"1,3,0.5,99999999999,1,1,5", 1, 3, "not an integer"},
        {"1,nan,0.5,1,1,1,5", 1, 1, "not a number"},
        {"1,3,0x10,1,1,1,5", 1, 2, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameTableError error;
        EXPECT_FALSE(SkillData::Parse(c.text, "Data/SkillData", &error));
        EXPECT_EQ(error.resource, "Data/SkillData");
        EXPECT_EQ(error.row, c.row);
        EXPECT_EQ(error.column, c.column);
        EXPECT_NE(error.ToString().find(c.inMessage), std::string::npos) << error.ToString();
    }
    GameTableError error;
    // Checks the whole message once, where the cases above look for a part of it. Prices inside a
    // column are counted from 0, so the x in 7|x is price 1, and the CR at the line end must not
    // show up in the text.
    SkillData::Parse(ok + "\r\n1,3,0.5,7|x,1,1,5\r\n", "Data/SkillData", &error);
    EXPECT_EQ(error.ToString(), "Data/SkillData: row 2, column 3 (up_price_fish): price 1 \"x\" is not an integer");
}

// Entries are separated by commas, each a money type and a price split by a bar. An entry has no
// number of its own: its position, from 0, is the cat or decoration it prices.
TEST(PriceListFormat, EntriesPriceItemsInOrder) {
    std::optional<CatBuyData> cats = CatBuyData::Parse("1|0,1|3000,0|50,0|120");
    ASSERT_TRUE(cats);
    ASSERT_EQ(cats->infoList.size(), 4u);
    EXPECT_EQ(cats->GetMoneyType(0), 1);
    EXPECT_EQ(cats->GetPrice(0), 0);
    EXPECT_EQ(cats->GetPrice(1), 3000);
    EXPECT_EQ(cats->GetMoneyType(2), 0);
    EXPECT_EQ(cats->GetPrice(2), 50);
    EXPECT_EQ(cats->GetMoneyType(3), 0);  // not 1: gold fish
    EXPECT_EQ(cats->GetPrice(3), 120);

    // Line breaks (LF or CR LF) around the entries are allowed.
    std::optional<CharCustomData> decos = CharCustomData::Parse("\xEF\xBB\xBF" "1|1500,\r\n1|2000,\n 2|30 \r\n");
    // The byte order mark above is a separate literal because a hex escape takes in every hex
    // digit after it, and the 1 of the first entry would become part of it.
    ASSERT_TRUE(decos);
    ASSERT_EQ(decos->infoList.size(), 3u);
    EXPECT_EQ(decos->GetMoneyType(2), 2);
    EXPECT_EQ(decos->GetPrice(2), 30);

    long errorsBefore = platform::Log::Count(platform::LogLevel::Error);
    EXPECT_EQ(cats->GetPrice(4), kUnavailablePrice);
    EXPECT_EQ(decos->GetPrice(-1), kUnavailablePrice);
    // The money type of an unknown item is only required not to be 1, so that it does not pass for
    // a fish price. Its refusal is logged like the two price lookups above, which makes three
    // errors.
    EXPECT_NE(decos->GetMoneyType(3), 1);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errorsBefore + 3);
}

// Here the row is the entry's position counted from 1, while the message names the item counted
// from 0: row 3 is cat 2. Column 0 is the money type and column 1 the price.
TEST(PriceListFormat, MalformedTextsFailNamingRowAndColumn) {
    struct Case {
        const char* text;
        int row;
        int column;
        const char* inMessage;
    };
    // A trailing comma opens one more entry, which is then empty, so "1|0,1|3000," fails at row 3.
    // With a semicolon in place of the comma the text is a single entry, and the error falls on
    // the price of row 1.
    const Case cases[] = {
        {"", 0, -1, "empty"},
        {" \r\n", 0, -1, "empty"},
        {"1|0,1|3000,", 3, -1, "cat 2 is empty"},
        {"1|0,,1|3000", 2, -1, "cat 1 is empty"},
        {"1|0,1", 2, 1, "price is missing"},
        {"1|0,one|3000", 2, 0, "\"one\" is not an integer"},
        {"1|0,1|3k", 2, 1, "\"3k\" is not an integer"},
        {"1|0,1|-5", 2, 1, "negative"},
        {"1|0;1|3000", 1, 1, "not an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GameTableError error;
        EXPECT_FALSE(CatBuyData::Parse(c.text, "Data/CatBuyData", &error));
        EXPECT_EQ(error.row, c.row);
        EXPECT_EQ(error.column, c.column);
        EXPECT_NE(error.ToString().find(c.inMessage), std::string::npos) << error.ToString();
    }
    GameTableError error;
    CharCustomData::Parse("1|1500,2|x", "Data/CharCustomData", &error);
    EXPECT_EQ(error.ToString(), "Data/CharCustomData: row 2, column 1 (price): decoration 1: \"x\" is not an integer");
}

TEST(GameTableLoad, AMalformedResourceLoadsNothingAndIsReported) {
    TempResources res;
    // The first row is good, the second is not: nothing of the table is used.
    res.Write("SkillData", std::string(kGoodRow1) + "\r\n2,6,0.25,50|6O,4|5,8|9|10,75");
    long errorsBefore = platform::Log::Count(platform::LogLevel::Error);
    std::optional<GameTableError> error = SkillData::Load();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->row, 2);
    EXPECT_EQ(error->column, 3);
    EXPECT_TRUE(SkillData::GetInstance().skillList.empty());
    ASSERT_TRUE(SkillData::LoadError());
    // Load returns the error and also keeps it for LoadError, so code that did not make the load
    // can still ask why it failed.
    EXPECT_EQ(SkillData::LoadError()->ToString(), error->ToString());
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errorsBefore + 1);
    // Read before the price lookup below, which logs an error of its own and would replace this
    // message.
    std::string logged = platform::Log::LastMessage(platform::LogLevel::Error);
    EXPECT_NE(logged.find("Data/SkillData: row 2, column 3 (up_price_fish)"), std::string::npos) << logged;
    EXPECT_EQ(SkillData::GetInstance().GetUpPrice_Fish(SkillType::INVINCIBLE, 0), kUnavailablePrice);

    // A good table loads; a later bad reload keeps the table in use.
    res.Write("SkillData", kGoodRow1);
    // Load returns an error or nothing, so false means that the table was loaded. The success also
    // clears the error kept from the failed load.
    EXPECT_FALSE(SkillData::Load());
    EXPECT_FALSE(SkillData::LoadError());
    // This row stops after two of its seven columns, so the reload fails. The price 400 checked
    // below can only come from the good row loaded before it.
    res.Write("SkillData", "1,3");
    EXPECT_TRUE(SkillData::Load());
    EXPECT_EQ(SkillData::GetInstance().GetUpPrice_Fish(SkillType::INVINCIBLE, 2), 400);

    // Removing a file that does not exist is no error for std::filesystem::remove, so this works
    // although the test wrote no cat table into the folder.
    res.Remove("CatBuyData");
    error = CatBuyData::Load();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->resource, "Data/CatBuyData");
    EXPECT_NE(error->ToString().find("missing"), std::string::npos);
    EXPECT_TRUE(CatBuyData::GetInstance().infoList.empty());

    // An existing but empty file is reported differently from a missing one.
    res.Write("CharCustomData", "");
    error = CharCustomData::Load();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ToString(), "Data/CharCustomData: the table is empty");
}

TEST(ShippedTables, SkillTableCoversEveryLevelBandWithFairNumbers) {
    // The test does not load the table itself. It relies on the shipped one being in place, which
    // is why TempResources loads it again when it goes away.
    const SkillData& t = SkillData::GetInstance();
    ASSERT_FALSE(SkillData::LoadError()) << SkillData::LoadError()->ToString();
    ASSERT_EQ(t.skillList.size(), 4u);
    int probabilitySum = 0;
    for (SkillType s : kSkills) {
        SCOPED_TRACE(static_cast<int>(s));
        const SkillDataInfo* info = t.Find(s);
        // ASSERT leaves the test on a missing row, before info is read through below. EXPECT would
        // go on and dereference null.
        ASSERT_NE(info, nullptr);
        probabilitySum += info->SkillProbability;
        EXPECT_EQ(info->up_price_fish.size(), 10u);
        EXPECT_EQ(info->up_price_gold.size(), 10u);
        EXPECT_EQ(info->superUp_price_gold.size(), 10u);
        // Normal upgrades from levels 0-9 in fish and in gold fish, super from 10-19 in gold fish.
        for (int lev = 0; lev < 10; ++lev) {
            EXPECT_GT(t.GetUpPrice_Fish(s, lev), 0);
            EXPECT_GT(t.GetUpPrice_Gold(s, lev), 0);
            // Level 0 has no level before it to compare with. Equal neighbours are allowed; only a
            // falling price fails.
            if (lev > 0) {
                EXPECT_GE(t.GetUpPrice_Fish(s, lev), t.GetUpPrice_Fish(s, lev - 1));
                EXPECT_GE(t.GetUpPrice_Gold(s, lev), t.GetUpPrice_Gold(s, lev - 1));
            }
        }
        for (int lev = 10; lev < 20; ++lev) {
            EXPECT_GT(t.GetSuperUpPrice_Gold(s, lev), 0);
            // The price before level 10 is in the normal list, not in this one, so the step
            // between the two lists is checked separately below.
            if (lev > 10) {
                EXPECT_GE(t.GetSuperUpPrice_Gold(s, lev), t.GetSuperUpPrice_Gold(s, lev - 1));
            }
        }
        EXPECT_GE(t.GetSuperUpPrice_Gold(s, 10), t.GetUpPrice_Gold(s, 9));
        // A new player (2000 fish) can afford the first upgrade; the last normal one takes many runs.
        EXPECT_LE(t.GetUpPrice_Fish(s, 0), 300);
        // Level 9 is the last normal upgrade: it leads to level 10, where the super prices begin.
        EXPECT_GE(t.GetUpPrice_Fish(s, 9), 1000);
        // Every level makes the skill better.
        EXPECT_GT(info->StartValue, 0.0f);
        EXPECT_GT(info->AddValue, 0.0f);
    }
    // The four probabilities are shares of 100. Changing one row of the table means adjusting
    // another to keep the sum.
    EXPECT_EQ(probabilitySum, 100);
    // Timed skills last a few seconds at level 0 and stay under a quarter of a minute at the top.
    for (SkillType s : {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BONUS}) {
        EXPECT_GE(t.GetSkillValue(s, 0), 2.0f);
        // Level 20 is the top, reached by the super upgrade priced at level 19. Values are
        // therefore asked for levels 0 to 20, prices only for 0 to 19.
        EXPECT_LE(t.GetSkillValue(s, 20), 15.0f);
    }
    // A fish box skill is worth about an ordinary fish box (25-100 fish) and grows with its level.
    EXPECT_GE(t.GetSkillValue(SkillType::FISH_BOX, 0), 25.0f);
    EXPECT_LE(t.GetSkillValue(SkillType::FISH_BOX, 20), 200.0f);
}

TEST(ShippedTables, TenCatsWithCatZeroFreeAndSevenDecorations) {
    const CatBuyData& cats = CatBuyData::GetInstance();
    ASSERT_FALSE(CatBuyData::LoadError()) << CatBuyData::LoadError()->ToString();
    ASSERT_EQ(cats.infoList.size(), 10u);
    EXPECT_EQ(cats.GetPrice(0), 0);
    // Starts at 1 because cat 0 is the free one, and its price of 0 would fail the check below.
    for (int i = 1; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(cats.GetPrice(i), 0);
        // Fish prices take a player some runs (a run earns some 40-300 fish); gold prices stay in reach.
        if (cats.GetMoneyType(i) == 1) {
            // Money type 1 is fish, and the other branch takes every other type as gold fish. The
            // limits differ because the two currencies are earned at very different rates.
            EXPECT_GE(cats.GetPrice(i), 2000);
        } else {
            EXPECT_LE(cats.GetPrice(i), 300);
        }
    }

    const CharCustomData& decos = CharCustomData::GetInstance();
    ASSERT_FALSE(CharCustomData::LoadError()) << CharCustomData::LoadError()->ToString();
    ASSERT_EQ(decos.infoList.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(decos.GetPrice(i), 0);
        if (decos.GetMoneyType(i) == 1) {
            // Compares bare amounts, as GetPrice does not tell the currency: a decoration sold for
            // fish costs no more than the number given for cat 1.
            EXPECT_LE(decos.GetPrice(i), cats.GetPrice(1));
        } else {
            EXPECT_LE(decos.GetPrice(i), 100);
        }
    }
}
