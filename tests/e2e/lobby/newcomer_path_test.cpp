// A newcomer's first session, played through the UI's event system by the
// scripted input in newcomer_first_session.jsonl: the title, the main screen,
// the free gift (an advertisement for 30 gold fish), browsing to a cat not
// owned and buying it with gold fish, the equip screen, buying and wearing the
// straw hat with fish, a run to its game over and the way back to the lobby. Then the game is started again on the same data folder: the bought
// cat is the one shown, wearing the hat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/base/json.h"
#include "platform/base/strings.h"

namespace {

std::string TempDir() {
    auto p = std::filesystem::temp_directory_path() / ("mewlark_e2e_newcomer_" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

int Play(const std::string& script, const std::string& dir, const std::string& name, platform::Json& report) {
    std::string reportPath = dir + "/" + name + ".json";
    std::string cmd = std::string(MEWLARK_GAME) + " --headless --lobby --seed 1 --data-dir " + dir + "/data" +
                      " --set ads.desktop.auto_close=true --input " + SCRIPT_DIR + "/" + script + " --report " +
                      reportPath + " > " + dir + "/" + name + ".txt 2>&1";
    int rc = std::system(cmd.c_str());
    bool ok = false;
    std::string text = platform::ReadTextFile(reportPath, &ok);
    if (ok) report = platform::Json::parse(text, nullptr, false);
    return rc;
}

TEST(NewcomerPath, BuysACatWithTheGiftAndAHatRunsAndFindsThemAgainAfterARestart) {
    std::string dir = TempDir();
    platform::Json first;
    ASSERT_EQ(Play("newcomer_first_session.jsonl", dir, "first", first), 0);
    ASSERT_TRUE(first.is_object()) << platform::ReadTextFile(dir + "/first.txt");
    const platform::Json& l = first["lobby"];
    // The run happened and ended against a wall, and the player came back to the lobby's main screen.
    ASSERT_TRUE(first["gameOver"].is_object()) << first.dump(2);
    EXPECT_EQ(l.value("scene", -1), 0);
    EXPECT_EQ(l.value("screen", -1), 1);
    EXPECT_EQ(l["CharHaveList"], platform::Json::parse("[0, 3]"));
    EXPECT_EQ(l.value("NowSelectedCharIdx", -1), 3);
    EXPECT_EQ(l["DecoHaveList"], platform::Json::parse("[0]"));
    EXPECT_EQ(l["selectedCatWears"], platform::Json::parse("[0]"));
    EXPECT_EQ(l["shownCatWears"], platform::Json::parse("[0]"));
    // 10 gold fish at the start and 30 from the gift paid the cat's 40; 2000
    // fish less the hat's 1500, plus the few the short run caught.
    EXPECT_EQ(l.value("GoldFishCount", -1), 0);
    EXPECT_GE(l.value("FishCount", -1), 500);
    EXPECT_LT(l.value("FishCount", 5000), 2000);
    EXPECT_TRUE(l["askPopups"].empty()) << l["askPopups"].dump();

    platform::Json second;
    ASSERT_EQ(Play("newcomer_second_session.jsonl", dir, "second", second), 0);
    ASSERT_TRUE(second.is_object()) << platform::ReadTextFile(dir + "/second.txt");
    const platform::Json& l2 = second["lobby"];
    EXPECT_TRUE(second["gameOver"].is_null());
    EXPECT_EQ(l2.value("screen", -1), 1);
    EXPECT_EQ(l2.value("shownCat", -1), 3);
    EXPECT_EQ(l2["shownCatWears"], platform::Json::parse("[0]"));
    EXPECT_EQ(l2["CharHaveList"], platform::Json::parse("[0, 3]"));
    EXPECT_EQ(l2.value("FishCount", -1), l.value("FishCount", -2));
    std::filesystem::remove_all(dir);
}

}  // namespace
