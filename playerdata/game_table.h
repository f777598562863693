#pragma once
// Shared machinery of the shipped game tables (the skill table and the two
// price lists): the load error, the lazily loaded singleton and the price-list
// text format.
//
// A table is read from its text resource on the first GetInstance() and never
// again. A malformed text loads nothing: the error names the resource, the
// row and the column, goes to the log as an error, and stays readable through
// LoadError(); the table then stays empty, so every lookup fails (and says so)
// instead of working on half a table.
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Mewlark {

struct GameTableError {
    std::string resource;  // "Data/SkillData"
    int row = 0;           // 1-based row; 0 when the fault is the text as a whole
    int column = -1;       // 0-based column as the format numbers them; -1 for the whole row
    std::string columnName;
    std::string message;

    // "Data/SkillData: row 3, column 4 (up_price_gold): "x" is not an integer"
    std::string ToString() const;
};

// What a price lookup answers when there is no such entry (an index outside
// the table): no purse holds that much, so the purchase is refused.
inline constexpr int kUnavailablePrice = INT_MAX;

namespace GameTableText {

// Whole-cell integer and decimal parses of the table cells. Surrounding
// spaces, tabs and line breaks are allowed, and so are trailing carriage
// returns and NULs (lines ended with CR LF). Decimals use "." and are
// independent of the process locale. Integers must fit in 32 bits.
std::optional<int> ParseInt(std::string_view cell);
std::optional<float> ParseFloat(std::string_view cell);
// The text without a leading UTF-8 byte order mark (some editors write one).
std::string_view WithoutBom(std::string_view text);
// True when the text holds nothing but white space and NULs.
bool IsBlank(std::string_view text);
// The cell as messages show it: quoted, line breaks as spaces, cut at 40 bytes.
std::string Quote(std::string_view cell);

// The price-list format shared by the cat and decoration tables: entries
// separated by ",", each "moneyType|price". Entry i prices item i. A missing
// or non-integer piece, or a negative price, fails the whole list.
// `itemName` ("cat", "decoration") names the entry in messages.
struct PriceEntry {
    int moneyType = 0;
    int price = 0;
};
std::optional<std::vector<PriceEntry>> ParsePriceList(std::string_view text, std::string_view resource,
                                                      std::string_view itemName, GameTableError* error);

// Reads the resource text; the error when it is missing.
std::optional<std::string> LoadResource(const std::string& resource, GameTableError* error);

void LogLoadFailure(const GameTableError& error);

}  // namespace GameTableText

// Lazily loaded singleton of one table type. Table provides
//   static constexpr const char* ResourcePath;
//   static std::optional<Table> Parse(std::string_view text, std::string_view resource, GameTableError* error);
template <typename Table>
class GameTable {
public:
    // The table, loaded from its resource on the first call.
    static Table& GetInstance() {
        State& s = Instance();
        if (!s.loaded) Load();
        return s.table;
    }

    // Reads the resource and replaces the table. On failure the table in use
    // is kept (empty on a first load), the error is logged and returned.
    static std::optional<GameTableError> Load() {
        State& s = Instance();
        s.loaded = true;
        GameTableError error;
        std::optional<std::string> text = GameTableText::LoadResource(Table::ResourcePath, &error);
        std::optional<Table> parsed;
        if (text) parsed = Table::Parse(*text, Table::ResourcePath, &error);
        if (!parsed) {
            GameTableText::LogLoadFailure(error);
            s.error = error;
            return error;
        }
        s.table = std::move(*parsed);
        s.error.reset();
        return std::nullopt;
    }

    // The outcome of the last load: nothing when it succeeded (or has not run).
    static const std::optional<GameTableError>& LoadError() { return Instance().error; }

    // Puts a table in place as if it had been loaded (tests of the layers that
    // read prices and values, tools).
    static void SetInstance(Table table) {
        State& s = Instance();
        s.table = std::move(table);
        s.loaded = true;
        s.error.reset();
    }

private:
    struct State {
        Table table;
        bool loaded = false;
        std::optional<GameTableError> error;
    };
    static State& Instance() {
        static State s;
        return s;
    }
};

}  // namespace Mewlark
