/*
 * Builds the cat price table from the shared price-list parser and answers lookups by cat index,
 * with a logged fallback value for an index outside the list.
 */
#include "playerdata/cat_buy_data.h"

#include "platform/base/log.h"

namespace Mewlark {

std::optional<CatBuyData> CatBuyData::Parse(std::string_view text, std::string_view resource, GameTableError* error) {
    auto entries = GameTableText::ParsePriceList(text, resource, "cat", error);
    // The parser has already filled in the error by now, so only the absence is passed on.
    if (!entries) return std::nullopt;
    CatBuyData table;
    table.infoList.reserve(entries->size());
    for (const auto& e : *entries) table.infoList.push_back(CatBuyDataInfo{e.moneyType, e.price});
    return table;
}

int CatBuyData::GetMoneyType(int Idx) const {
    // After a failed first load the list is empty, so even index 0 ends up here.
    if (Idx < 0 || static_cast<size_t>(Idx) >= infoList.size()) {
        platform::Log::Error(std::string(ResourcePath) + ": no cat " + std::to_string(Idx));
        return 0;
    }
    return infoList[static_cast<size_t>(Idx)].moneyType;
}

int CatBuyData::GetPrice(int Idx) const {
    if (Idx < 0 || static_cast<size_t>(Idx) >= infoList.size()) {
        platform::Log::Error(std::string(ResourcePath) + ": no cat " + std::to_string(Idx));
        return kUnavailablePrice;
    }
    return infoList[static_cast<size_t>(Idx)].price;
}

}  // namespace Mewlark
