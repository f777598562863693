/*
 * Builds the decoration price table from the shared price-list parser and answers lookups by
 * decoration index, logging an error and giving a fallback value when the index is outside the
 * list.
 */
#include "playerdata/char_custom_data.h"

#include "platform/base/log.h"

namespace Mewlark {

std::optional<CharCustomData> CharCustomData::Parse(std::string_view text, std::string_view resource,
                                                   GameTableError* error) {
    auto entries = GameTableText::ParsePriceList(text, resource, "decoration", error);
    // One bad entry fails the whole list, so a table never holds only the entries before the
    // fault.
    if (!entries) return std::nullopt;
    CharCustomData table;
    table.infoList.reserve(entries->size());
    for (const auto& e : *entries) table.infoList.push_back(CustomDataInfo{e.moneyType, e.price});
    return table;
}

int CharCustomData::GetMoneyType(int Idx) const {
    if (Idx < 0 || static_cast<size_t>(Idx) >= infoList.size()) {
        platform::Log::Error(std::string(ResourcePath) + ": no decoration " + std::to_string(Idx));
        return 0;
    }
    return infoList[static_cast<size_t>(Idx)].moneyType;
}

int CharCustomData::GetPrice(int Idx) const {
    if (Idx < 0 || static_cast<size_t>(Idx) >= infoList.size()) {
        platform::Log::Error(std::string(ResourcePath) + ": no decoration " + std::to_string(Idx));
        // INT_MAX rather than 0, since 0 would make an unknown decoration look free.
        return kUnavailablePrice;
    }
    return infoList[static_cast<size_t>(Idx)].price;
}

}  // namespace Mewlark
