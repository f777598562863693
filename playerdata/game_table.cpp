/*
 * Handles the text side of the game tables: reading the resource, strict parsing of cells and
 * price lists, and wording the errors. ParsePriceList drops the byte order mark, splits the text
 * into entries and fields, and reads each number through ParseInt. It stops at the first fault and
 * records its position in the caller's error, which ToString later turns into the log line. No
 * state is kept between calls.
 */
#include "playerdata/game_table.h"

#include <charconv>
#include <cmath>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/resources.h"

namespace Mewlark {

std::string GameTableError::ToString() const {
    std::string out = resource.empty() ? std::string("game table") : resource;
    // The position is printed only as far as it is known: row 0 leaves just the resource and the
    // message, and column -1 stops after the row.
    if (row > 0) {
        out += ": row " + std::to_string(row);
        if (column >= 0) {
            out += ", column " + std::to_string(column);
            if (!columnName.empty()) out += " (" + columnName + ")";
        }
    }
    out += ": " + message;
    return out;
}

namespace GameTableText {
namespace {

// A fixed list, so the answer does not depend on the locale as std::isspace does.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The cell without its surrounding white space and trailing NULs.
std::string_view Strip(std::string_view cell) {
    while (!cell.empty() && (cell.back() == '\0' || IsSpace(cell.back()))) cell.remove_suffix(1);
    while (!cell.empty() && IsSpace(cell.front())) cell.remove_prefix(1);
    // Still a view into the caller's text, not a copy. NULs come off the end only; a leading one
    // stays and makes the number parse fail.
    return cell;
}

// [+-]digits[.digits][(e|E)[+-]digits], or [+-].digits[...]
bool IsDecimal(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++intDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++fracDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (intDigits + fracDigits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == t.size();
}

}  // namespace

std::string_view WithoutBom(std::string_view text) {
    // substr shortens itself on a text under three bytes, so an empty text is fine here.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

bool IsBlank(std::string_view text) {
    // An empty text counts as blank, since the loop finds nothing against it.
    for (char c : text)
        if (c != '\0' && !IsSpace(c)) return false;
    return true;
}

std::string Quote(std::string_view cell) {
    std::string s;
    for (char c : cell.substr(0, 40)) s += (c == '\0' || c == '\r' || c == '\n') ? ' ' : c;
    if (cell.size() > 40) s += "...";
    return "\"" + s + "\"";
}

std::optional<int> ParseInt(std::string_view cell) {
    std::string_view t = Strip(cell);
    // from_chars accepts a minus but not a plus, so "+7" loses its sign here. A lone "+" or "+-7"
    // is left alone and fails below.
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Both tests are needed: 2147483648 sets the error code, while "12a" converts to 12 and is
    // caught only by where the parse stopped.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view cell) {
    std::string_view t = Strip(cell);
    if (!IsDecimal(t)) return std::nullopt;
    // IsDecimal has guaranteed at least one digit, so front() exists, and at most one sign, so
    // what follows the plus is a plain number.
    if (t.front() == '+') t.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The right shape can still be out of range: "1e99" is a valid decimal but does not fit a
    // float.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::vector<PriceEntry>> ParsePriceList(std::string_view text, std::string_view resource,
                                                      std::string_view itemName, GameTableError* error) {
    // Callers may pass no error object; the failure is then reported by the absent result alone.
    auto fail = [&](int row, int column, std::string_view columnName, std::string message) {
        if (error) {
            *error = GameTableError{std::string(resource), row, column, std::string(columnName), std::move(message)};
        }
        return std::nullopt;
    };
    text = WithoutBom(text);
    if (IsBlank(text)) return fail(0, -1, "", "the table is empty");

    std::vector<PriceEntry> entries;
    std::vector<std::string> pieces = platform::Split(text, ',');
    entries.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Rows count from 1 but items from 0, so a fault in the second entry reads "row 2" and
        // "cat 1".
        int row = static_cast<int>(i) + 1;
        std::string item = std::string(itemName) + " " + std::to_string(i);
        std::vector<std::string> parts = platform::Split(pieces[i], '|');
        // Checked before the number parse, so a blank entry is reported as empty rather than as a
        // bad moneyType.
        if (IsBlank(pieces[i])) return fail(row, -1, "", "the entry for " + item + " is empty");
        PriceEntry e;
        std::optional<int> moneyType = ParseInt(parts[0]);
        if (!moneyType) return fail(row, 0, "moneyType", item + ": " + Quote(parts[0]) + " is not an integer");
        // "5" alone fails here. Fields after the second are not looked at, so "1|3000|9" reads as
        // money type 1, price 3000.
        if (parts.size() < 2) return fail(row, 1, "price", item + ": the price is missing");
        std::optional<int> price = ParseInt(parts[1]);
        if (!price) return fail(row, 1, "price", item + ": " + Quote(parts[1]) + " is not an integer");
        // Zero is allowed and means a free item.
        if (*price < 0) return fail(row, 1, "price", item + ": a price cannot be negative");
        e.moneyType = *moneyType;
        e.price = *price;
        entries.push_back(e);
    }
    return entries;
}

std::optional<std::string> LoadResource(const std::string& resource, GameTableError* error) {
    std::optional<std::string> text = platform::Resources::LoadText(resource);
    // Row 0 and column -1 mark a fault of the resource as a whole.
    if (!text && error) *error = GameTableError{resource, 0, -1, "", "the resource is missing or unreadable"};
    return text;
}

void LogLoadFailure(const GameTableError& error) { platform::Log::Error("game table failed to load: " + error.ToString()); }

}  // namespace GameTableText

}  // namespace Mewlark
