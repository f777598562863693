// Array cells of the chart records and the "UserDefault" record read from
// chart rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playerdata/string_array_converter.h"
#include "playerdata/user_default_data.h"

using platform::Json;
using Quillon::StringArrayConverter;
using Ints = std::vector<int>;

TEST(StringArrayConverter, ReadsCellsAndWritesThemBack) {
    struct Case {
        Json cell;
        std::optional<Ints> read;
    };
    // Spaces around a piece are skipped, and 2147483647 is the largest value an int holds.
    const Case cases[] = {
        {"4|5|6", Ints{4, 5, 6}},
        {"3|7|12", Ints{3, 7, 12}},
        {"-2|0|2147483647", Ints{-2, 0, 2147483647}},
        {" 8 | 9 ", Ints{8, 9}},
        {"5", Ints{5}},
        {5, Ints{5}},  // a number cell is read as its decimal text
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    StringArrayConverter conv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.dump());
        // Starts out filled so that a null cell has to clear it: leaving {99} in place would fail
        // the check against absent.
        std::optional<Ints> out = Ints{99};
        std::string error;
        ASSERT_TRUE(conv.TryReadJson(c.cell, out, &error)) << error;
        EXPECT_EQ(out, c.read);
        EXPECT_EQ(conv.ReadJson(c.cell), c.read);
        // Writing is the inverse of reading.
        EXPECT_EQ(conv.ReadJson(conv.WriteJson(out)), c.read);
    }
    EXPECT_EQ(conv.WriteJson(std::optional<Ints>(Ints{3, 7, 12})), Json("3|7|12"));
    EXPECT_EQ(conv.WriteJson(std::optional<Ints>()), Json(nullptr));
    // An empty array is written as an empty cell, which reads back as absent.
    EXPECT_EQ(conv.WriteJson(std::optional<Ints>(Ints{})), Json(""));

    StringArrayConverter commas(',');
    EXPECT_EQ(commas.ReadJson(Json("1,2")), (Ints{1, 2}));
    EXPECT_EQ(commas.WriteJson(std::optional<Ints>(Ints{1, 2})), Json("1,2"));
    std::optional<Ints> piped;
    // With a comma as delimiter "1|2" is one piece, and that piece is no integer. The message
    // pointer is left out here, so it is optional.
    EXPECT_FALSE(commas.TryReadJson(Json("1|2"), piped));

    // The element type of the target decides the range; a target that is not an array reads absent.
    EXPECT_EQ(conv.ReadJson<std::vector<std::int64_t>>(Json("5000000000|1")),
              (std::vector<std::int64_t>{5000000000LL, 1}));
    EXPECT_EQ(conv.ReadJson<std::string>(Json("1|2")), std::nullopt);
}

TEST(StringArrayConverter, MalformedCellsAreErrorsThatLeaveTheFieldAlone) {
    struct Case {
        Json cell;
        const char* inMessage;
    };
    // Pieces are numbered from 0. "3|7|" has an empty piece 2 after its last delimiter, and a
    // blank cell counts as one bad piece 0 rather than as absent. 2147483648 is one past the int
    // range. The number 5 is accepted above as its text, but 2.5 is refused as a cell.
    const Case cases[] = {
        {"3|x|12", "piece 1 \"x\" is not an integer"},
        {"3||12", "piece 1 \"\" is not an integer"},
        {"3|7|", "piece 2 \"\" is not an integer"},
        {"|3", "piece 0"},
        {" ", "piece 0"},
        {"1.5|2", "piece 0 \"1.5\" is not an integer"},
        {"2147483648", "out of range"},
        {"-99999999999999999999", "out of range"},
        {"0x10", "not an integer"},
        {true, "not a delimited integer list"},
        {Json::array({1, 2}), "not a delimited integer list"},
        {2.5, "not a delimited integer list"},
    };
    StringArrayConverter conv;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.dump());
        // Holds a value beforehand, so the check below catches a converter that writes the pieces
        // it read before the bad one, such as the 3 of "3|x|12".
        std::optional<Ints> field = Ints{1, 2};
        std::string error;
        EXPECT_FALSE(conv.TryReadJson(c.cell, field, &error));
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
        EXPECT_EQ(field, (Ints{1, 2}));
        EXPECT_THROW(conv.ReadJson(c.cell), Json::type_error);
    }
}

TEST(UserDefaultData, ChartRowsReadByColumnNameAndMalformedRowsFailTheRead) {
    // Cells arrive as numbers or as their texts; a missing column keeps its default.
    Json rows = Json::parse(R"([
        {"FishCount": "2000", "GoldFishCount": 10, "CharacterIDs": "0|3", "note": "ignored"},
        {"FishCount": 150, "CharacterIDs": ""},
        {"GoldFishCount": " 7 ", "CharacterIDs": null}
    ])");
    // One malformed row would throw out of the whole vector read; the cases below feed such rows
    // one at a time.
    auto data = rows.get<std::vector<Mewlark::GlobalData::UserDefaultData>>();
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].FishCount, 2000);
    EXPECT_EQ(data[0].GoldFishCount, 10);
    EXPECT_EQ(data[0].CharacterIDs, (Ints{0, 3}));
    EXPECT_EQ(data[1].FishCount, 150);
    EXPECT_EQ(data[1].GoldFishCount, 0);
    EXPECT_EQ(data[1].CharacterIDs, std::nullopt);
    EXPECT_EQ(data[2].GoldFishCount, 7);

    // Written back, the record reads the same.
    Json back = data[0];
    EXPECT_EQ(back["CharacterIDs"], Json("0|3"));
    EXPECT_EQ(back.get<Mewlark::GlobalData::UserDefaultData>(), data[0]);

    struct Case {
        const char* row;
        const char* inMessage;
    };
    // 3000000000 does not fit an int, "+" is a sign with no digits, and the last row is an array
    // where an object is needed. Each message has to name the column at fault, or the row itself.
    const Case cases[] = {
        {R"({"FishCount": 1, "CharacterIDs": "0|x"})", "CharacterIDs"},
        {R"({"FishCount": "lots"})", "FishCount"},
        {R"({"FishCount": 3000000000})", "FishCount"},
        {R"({"GoldFishCount": [1]})", "GoldFishCount"},
        {R"({"GoldFishCount": "+"})", "GoldFishCount"},
        {R"(["FishCount", 5])", "chart row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // In the first case FishCount is a good 1 and CharacterIDs is malformed, yet the record
        // must still hold 5 at the end: a row is applied whole or not at all.
        Mewlark::GlobalData::UserDefaultData record{5, 6, Ints{1}};
        try {
            Mewlark::GlobalData::from_json(Json::parse(c.row), record);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test.
            ADD_FAILURE() << "read without an error";
        } catch (const Json::type_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
        }
        EXPECT_EQ(record, (Mewlark::GlobalData::UserDefaultData{5, 6, Ints{1}}));
    }
}
