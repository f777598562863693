// Fuzzes the game table parsers. The first byte picks the parser, the rest is
// its input. Besides not crashing, each parser must either fail with an error
// that names the resource, or give a table that holds what the format allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "playerdata/cat_buy_data.h"
#include "playerdata/char_custom_data.h"
#include "playerdata/skill_data.h"
#include "playerdata/string_array_converter.h"
#include "playerdata/user_default_data.h"

using namespace Mewlark;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckFailure(const GameTableError& e, const char* resource) {
    Check(e.resource == resource);
    Check(e.row >= 0 && e.column >= -1 && !e.message.empty());
    Check(!e.ToString().empty());
}

void Skills(std::string_view text) {
    GameTableError error;
    std::optional<SkillData> t = SkillData::Parse(text, SkillData::ResourcePath, &error);
    if (!t) return CheckFailure(error, SkillData::ResourcePath);
    Check(!t->skillList.empty() && t->skillList.size() <= 4);
    for (const auto& [type, info] : t->skillList) {
        int n = static_cast<int>(type);
        Check(n >= 1 && n <= 4);
        for (const auto* list : {&info.up_price_fish, &info.up_price_gold, &info.superUp_price_gold}) {
            Check(!list->empty());
            for (int p : *list) Check(p >= 0);
        }
        // Lookups in and out of range never fail hard.
        for (int lev : {-1, 0, 9, 10, 19, 20, 1 << 30}) {
            (void)t->GetSkillValue(type, lev);
            (void)t->GetUpPrice_Fish(type, lev);
            (void)t->GetUpPrice_Gold(type, lev);
            (void)t->GetSuperUpPrice_Gold(type, lev);
        }
    }
}

template <typename Table>
void Prices(std::string_view text) {
    GameTableError error;
    std::optional<Table> t = Table::Parse(text, Table::ResourcePath, &error);
    if (!t) return CheckFailure(error, Table::ResourcePath);
    Check(!t->infoList.empty());
    for (const auto& e : t->infoList) Check(e.price >= 0);
    Check(t->GetPrice(static_cast<int>(t->infoList.size())) == kUnavailablePrice);
}

void Cell(std::string_view text) {
    if (text.empty()) return;
    Quillon::StringArrayConverter conv(text[0]);
    platform::Json cell = std::string(text.substr(1));
    std::optional<std::vector<int>> out;
    std::string error;
    if (!conv.TryReadJson(cell, out, &error)) {
        Check(!error.empty() && !out);
        return;
    }
    // A read cell written back reads the same (digits and the delimiter only).
    if (out && !out->empty() && !(text[0] >= '0' && text[0] <= '9') && text[0] != '-') {
        std::optional<std::vector<int>> again;
        Check(conv.TryReadJson(conv.WriteJson(out), again) && again == out);
    }
}

void Row(std::string_view text) {
    platform::Json row = platform::Json::parse(text.begin(), text.end(), nullptr, false);
    if (row.is_discarded()) return;
    GlobalData::UserDefaultData data;
    try {
        data = row.get<GlobalData::UserDefaultData>();
    } catch (const platform::Json::type_error&) {
        return;
    }
    // What was read is written back in a form that reads the same.
    platform::Json back = data;
    Check(back.get<GlobalData::UserDefaultData>() == data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        platform::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0: Skills(text); break;
        case 1: Prices<CatBuyData>(text); break;
        case 2: Prices<CharCustomData>(text); break;
        case 3: Cell(text); break;
        case 4: Row(text); break;
    }
    return 0;
}
