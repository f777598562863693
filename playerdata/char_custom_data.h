#pragma once
// Decoration prices, shipped as the text resource "Data/CharCustomData", in
// the format of the cat prices (cat_buy_data.h): entries separated by ",",
// each "moneyType|price"; entry i prices decoration i (the value of
// CharEquipment::EquipType: hat, glasses, bag, then the four hand-held items).
// moneyType 1 is fish, any other value gold fish.
//
//   1|1500,1|2000,2|30   hat and glasses for fish, bag for 30 gold fish
#include <optional>
#include <string_view>
#include <vector>

#include "playerdata/game_table.h"

namespace Mewlark {

struct CustomDataInfo {
    int moneyType = 0;
    int price = 0;
};

class CharCustomData : public GameTable<CharCustomData> {
public:
    static constexpr const char* ResourcePath = "Data/CharCustomData";

    std::vector<CustomDataInfo> infoList;

    static std::optional<CharCustomData> Parse(std::string_view text, std::string_view resource = ResourcePath,
                                               GameTableError* error = nullptr);

    // Entry Idx's fields. An index past the end is an error (logged): the money
    // type reads 0 (gold fish) and the price kUnavailablePrice.
    int GetMoneyType(int Idx) const;
    int GetPrice(int Idx) const;
};

}  // namespace Mewlark
