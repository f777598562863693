/*
 * Turns the comma-separated skill table into a map keyed by skill, then answers value and price
 * lookups from that map. Parse goes row by row and gives up at the first bad cell, reporting
 * through one RowReader, so a caller gets a complete table or none. Lookups go through Find, and a
 * failed value or price lookup logs an error and returns a fallback instead of throwing. The three
 * price getters share PriceAt and differ in the list they select and the index they pass.
 */
#include "playerdata/skill_data.h"

#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace Mewlark {

using GlobalData::SkillType;

namespace {

// Position is the column number, so the order must match the cells[] indexes used in Parse. Fail
// takes the column name for its report from here.
constexpr const char* kColumnNames[] = {"skill type",    "StartValue",         "AddValue",        "up_price_fish",
                                        "up_price_gold", "superUp_price_gold", "SkillProbability"};
// Must equal the number of names above: Fail bounds its lookup with it, and Parse accepts a row
// only with exactly this many cells.
constexpr int kColumnCount = 7;

const char* SkillName(SkillType t) {
    switch (t) {
        case SkillType::INVINCIBLE: return "INVINCIBLE";
        case SkillType::FISH_MAGNET: return "FISH_MAGNET";
        case SkillType::FISH_BOX: return "FISH_BOX";
        case SkillType::FISH_BONUS: return "FISH_BONUS";
    }
    return "unknown skill";
}

// Number and name together for messages, such as "2 (FISH_MAGNET)".
std::string SkillText(SkillType t) { return std::to_string(static_cast<int>(t)) + " (" + SkillName(t) + ")"; }

// Carries the resource name and the caller's error slot through one Parse call. The name is held
// as a view, so its text must outlive the reader.
class RowReader {
public:
    RowReader(std::string_view resource, GameTableError* error) : resource_(resource), error_(error) {}

    // Returns nullopt so that Parse can report and leave in one return statement. Column -1 means
    // the whole row and column 7 the first surplus one; both are outside the name list and give an
    // empty column name.
    std::nullopt_t Fail(int row, int column, std::string message) {
        if (error_) {
            *error_ = GameTableError{std::string(resource_), row, column,
                                     column >= 0 && column < kColumnCount ? kColumnNames[column] : "",
                                     std::move(message)};
        }
        return std::nullopt;
    }

    // Reads one "|"-separated price cell, so "100|200|400" gives three prices. On false, out may
    // already hold the prices before the bad one; Parse then drops the whole row.
    bool Prices(const std::string& cell, int row, int column, std::vector<int>& out) {
        std::vector<std::string> pieces = platform::Split(cell, '|');
        out.clear();
        out.reserve(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::optional<int> v = GameTableText::ParseInt(pieces[i]);
            if (!v) {
                Fail(row, column, "price " + std::to_string(i) + " " + GameTableText::Quote(pieces[i]) +
                                      " is not an integer");
                return false;
            }
            // Zero passes as a price; only values below it are refused.
            if (*v < 0) {
                Fail(row, column, "price " + std::to_string(i) + " is negative (" + std::to_string(*v) + ")");
                return false;
            }
            out.push_back(*v);
        }
        return true;
    }

private:
    std::string_view resource_;
    GameTableError* error_;
};

}  // namespace

std::optional<SkillData> SkillData::Parse(std::string_view text, std::string_view resource, GameTableError* error) {
    RowReader reader(resource, error);
    std::vector<std::string> lines = platform::Split(GameTableText::WithoutBom(text), '\n');
    // A text ended with one line break has an empty last piece: not a row.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    // Runs after the trailing piece is dropped, so a text of one bare line break also counts as an
    // empty table. Row 0 marks an error of the table as a whole.
    if (lines.size() == 1 && GameTableText::IsBlank(lines[0])) return reader.Fail(0, -1, "the table is empty");

    SkillData table;
    std::map<SkillType, int> rowOf;
    for (size_t li = 0; li < lines.size(); ++li) {
        // Rows are reported from 1, columns from 0.
        int row = static_cast<int>(li) + 1;
        const std::string& line = lines[li];
        if (GameTableText::IsBlank(line)) return reader.Fail(row, -1, "the row is empty");
        std::vector<std::string> cells = platform::Split(line, ',');
        if (cells.size() < kColumnCount) {
            // The cell count is also the index of the first missing column: a row of 5 cells is
            // reported at column 5, superUp_price_gold.
            return reader.Fail(row, static_cast<int>(cells.size()),
                               "the column is missing (the row has " + std::to_string(cells.size()) + " of " +
                                   std::to_string(kColumnCount) + ")");
        }
        if (cells.size() > kColumnCount) {
            // Most often a "," typed for a "." or a "|", which shifts every later column.
            return reader.Fail(row, kColumnCount,
                               "unexpected column (the row has " + std::to_string(cells.size()) + " columns, not " +
                                   std::to_string(kColumnCount) + ")");
        }

        std::optional<int> type = GameTableText::ParseInt(cells[0]);
        if (!type) return reader.Fail(row, 0, GameTableText::Quote(cells[0]) + " is not an integer");
        // The range check comes before the cast, so only a number from 1 to 4 becomes a SkillType.
        if (*type < static_cast<int>(SkillType::INVINCIBLE) || *type > static_cast<int>(SkillType::FISH_BONUS)) {
            return reader.Fail(row, 0, std::to_string(*type) + " is not a skill type (1 to 4)");
        }
        SkillType skill = static_cast<SkillType>(*type);

        SkillDataInfo info;
        std::optional<float> start = GameTableText::ParseFloat(cells[1]);
        if (!start) return reader.Fail(row, 1, GameTableText::Quote(cells[1]) + " is not a number");
        std::optional<float> add = GameTableText::ParseFloat(cells[2]);
        if (!add) return reader.Fail(row, 2, GameTableText::Quote(cells[2]) + " is not a number");
        info.StartValue = *start;
        info.AddValue = *add;
        if (!reader.Prices(cells[3], row, 3, info.up_price_fish)) return std::nullopt;
        if (!reader.Prices(cells[4], row, 4, info.up_price_gold)) return std::nullopt;
        if (!reader.Prices(cells[5], row, 5, info.superUp_price_gold)) return std::nullopt;
        std::optional<int> probability = GameTableText::ParseInt(cells[6]);
        if (!probability) return reader.Fail(row, 6, GameTableText::Quote(cells[6]) + " is not an integer");
        info.SkillProbability = *probability;

        // On a duplicate, emplace keeps the first entry, so it->second is still the earlier row
        // number for the message.
        auto [it, added] = rowOf.emplace(skill, row);
        if (!added) {
            return reader.Fail(row, 0,
                               "skill " + SkillText(skill) + " is listed twice (first in row " +
                                   std::to_string(it->second) + ")");
        }
        table.skillList.emplace(skill, std::move(info));
    }
    return table;
}

// The pointer refers into the map: it is null for a missing skill and must not be used after the
// table is gone or the entry is removed.
const SkillDataInfo* SkillData::Find(SkillType type) const {
    auto it = skillList.find(type);
    return it == skillList.end() ? nullptr : &it->second;
}

float SkillData::GetSkillValue(SkillType type, int lev) const {
    const SkillDataInfo* info = Find(type);
    if (!info) {
        platform::Log::Error(std::string(ResourcePath) + ": no skill " + SkillText(type));
        return 0;
    }
    // With StartValue 3 and AddValue 0.5, level 4 gives 3 + 0.5 x 4 = 5.
    return info->StartValue + info->AddValue * static_cast<float>(lev);
}

namespace {
// The member pointer selects the price list. The index is separate from nowLev because the super
// upgrade list starts at a later level; nowLev serves only the log message.
int PriceAt(const SkillData& table, SkillType type, const std::vector<int> SkillDataInfo::*list, long long index,
            int nowLev, const char* listName) {
    const SkillDataInfo* info = table.Find(type);
    if (!info) {
        platform::Log::Error(std::string(SkillData::ResourcePath) + ": no skill " + SkillText(type));
        return kUnavailablePrice;
    }
    const std::vector<int>& prices = info->*list;
    // A list of three prices covers indexes 0 to 2. The negative test must come first, as the cast
    // below would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<long long>(prices.size())) {
        platform::Log::Error(std::string(SkillData::ResourcePath) + ": skill " + SkillText(type) + " has no " +
                             listName + " for level " + std::to_string(nowLev));
        return kUnavailablePrice;
    }
    return prices[static_cast<size_t>(index)];
}
}  // namespace

int SkillData::GetUpPrice_Fish(SkillType type, int nowLev) const {
    return PriceAt(*this, type, &SkillDataInfo::up_price_fish, nowLev, nowLev, "up_price_fish");
}
int SkillData::GetUpPrice_Gold(SkillType type, int nowLev) const {
    return PriceAt(*this, type, &SkillDataInfo::up_price_gold, nowLev, nowLev, "up_price_gold");
}
int SkillData::GetSuperUpPrice_Gold(SkillType type, int nowLev) const {
    // Level 10 reads index 0 and level 12 index 2, while level 9 gives -1 and so
    // kUnavailablePrice. Widening before the subtraction keeps very low levels from overflowing
    // int.
    return PriceAt(*this, type, &SkillDataInfo::superUp_price_gold,
                   static_cast<long long>(nowLev) - SuperUpStartLevel, nowLev,
                   "superUp_price_gold");
}

}  // namespace Mewlark
