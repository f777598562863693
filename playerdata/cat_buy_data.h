#pragma once
// Cat prices, shipped as the text resource "Data/CatBuyData": entries
// separated by "," (line breaks around them are allowed), each
// "moneyType|price"; entry i prices cat i. moneyType 1 is fish, any other
// value gold fish.
//
//   1|0,1|3000,0|50      cat 0 free, cat 1 for 3000 fish, cat 2 for 50 gold fish
#include <optional>
#include <string_view>
#include <vector>

#include "playerdata/game_table.h"

namespace Mewlark {

struct CatBuyDataInfo {
    int moneyType = 0;
    int price = 0;
};

class CatBuyData : public GameTable<CatBuyData> {
public:
    static constexpr const char* ResourcePath = "Data/CatBuyData";

    std::vector<CatBuyDataInfo> infoList;

    static std::optional<CatBuyData> Parse(std::string_view text, std::string_view resource = ResourcePath,
                                           GameTableError* error = nullptr);

    // Entry Idx's fields. An index past the end is an error (logged): the money
    // type reads 0 (gold fish) and the price kUnavailablePrice.
    int GetMoneyType(int Idx) const;
    int GetPrice(int Idx) const;
};

}  // namespace Mewlark
