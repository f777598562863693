// Random draws, preferences, resources, settings and application services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/base/config.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/resources.h"
#include "platform/core/test_harness.h"
#include "tests/support/temp_folder.h"

using namespace platform;

TEST(Random, IntegerDrawsIncludeBothEndsAndSeedsRepeat) {
    // A fixed seed makes the 2000 draws the same on every run, so the test can't fail by chance.
    // With three possible values, an excluded upper end would show as a missing 3.
    Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(1, 3));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    Random::InitState(42);
    int a = Random::Range(0, 1000000);
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    for (int i = 0; i < 1000; ++i) {
        // Float arguments select the float overload. The checks accept both ends of the range.
        float f = Random::Range(0.5f, 0.75f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 0.75f);
    }
}

TEST(Prefs, ValuesSurviveReopeningTheFile) {
    testsupport::TempFolder folder("mewlark-prefs");
    const std::string& dir = folder.path();
    std::string file = dir + "/prefs.sqlite";
    ASSERT_TRUE(Prefs::Open(file));
    Prefs::SetInt("FishCount", 2000);
    Prefs::SetFloat("Sensitivity", 0.75f);
    Prefs::SetString("Nick", "고양이");
    Prefs::SetInt("Gone", 1);
    Prefs::DeleteKey("Gone");
    // Closing and reopening makes the reads below depend on what reached the file, not on values
    // held in memory. The deletion of one key has to survive in the same way.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_EQ(Prefs::GetInt("FishCount"), 2000);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Sensitivity"), 0.75f);
    EXPECT_EQ(Prefs::GetString("Nick"), "고양이");
    EXPECT_FALSE(Prefs::HasKey("Gone"));
    // A missing key gives the caller's fallback.
    EXPECT_EQ(Prefs::GetInt("Missing", -5), -5);
    EXPECT_EQ(Prefs::GetInt("Nick", 9), 9);  // a text read as a number gives the fallback
    Prefs::DeleteAll();
    // Reopened once more, since DeleteAll must also hold in the file.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_FALSE(Prefs::HasKey("FishCount"));
    Prefs::Open("");
    std::filesystem::remove_all(dir);
}

TEST(Resources, TextsByPathAndTemplatesByName) {
    TestHarness h;
    testsupport::TempFolder folder("mewlark-res");
    const std::string& dir = folder.path();
    std::filesystem::create_directories(dir + "/Data");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir + "/Data/Thing.txt") << "hello";
    // The resource folder is a shared setting, so the old one is put back once the text checks are
    // done.
    std::string saved = ResourceDir();
    SetResourceDir(dir);
    // Callers leave out the extension: Data/Thing finds Data/Thing.txt.
    EXPECT_EQ(Resources::LoadText("Data/Thing").value_or(""), "hello");
    EXPECT_FALSE(Resources::LoadText("Data/None").has_value());
    // A path that climbs out of the resource folder gives no value, the same result as a missing
    // text.
    EXPECT_FALSE(Resources::LoadText("../etc/passwd").has_value());
    SetResourceDir(saved);

    int builds = 0;
    // The builder receives the root object and adds to it. Counting its runs shows that the second
    // Load returns the first result instead of building again.
    Resources::RegisterTemplate("Popup/Test", [&](GameObject* root) {
        ++builds;
        GameObject::Create("panel", root->transform());
    });
    GameObject* t1 = Resources::Load("Popup/Test");
    GameObject* t2 = Resources::Load("Popup/Test");
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(t1->isTemplate());
    EXPECT_EQ(GameObject::Find("Test"), nullptr);  // templates are not in the scene
    // The copy is an ordinary object with its own children, so panel must be found under it too.
    GameObject* copy = Instantiate(t1);
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_NE(copy->transform()->Find("panel"), nullptr);
    EXPECT_EQ(Resources::Load("Popup/Unknown"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(App, OpensOnlyPlainWebAddresses) {
    std::vector<std::string> opened;
    // Stands in for the system's opener: nothing is launched, and as it reports success, a false
    // from OpenURL comes from the address check.
    App::SetUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme alone doesn't decide: the https address with a line break in it is refused as
    // well.
    for (Case c : {Case{"https://example.org/terms", true}, Case{"http://localhost:8080/x?a=1&b=2", true},
                   Case{"market://details?id=x", false}, Case{"file:///etc/passwd", false},
                   Case{"javascript:alert(1)", false}, Case{"https://a.b/\n--rm", false},
                   Case{"; rm -rf /", false}}) {
        EXPECT_EQ(App::OpenURL(c.url), c.ok) << c.url;
    }
    // Two of the seven addresses are accepted, so the refused ones did not reach the opener.
    EXPECT_EQ(opened.size(), 2u);
    // The opener holds a reference to the local vector and must be removed before that goes out of
    // scope.
    App::SetUrlOpener(nullptr);
}

TEST(Text, FormatsAndNumbers) {
    EXPECT_EQ(Format("PlayerUpgrade_{0}", 3), "PlayerUpgrade_3");
    // Placeholders go by index, not by position, and doubled braces come out as single literal
    // ones.
    EXPECT_EQ(Format("{1}-{0} {{x}}", "a", 2), "2-a {x}");
    EXPECT_EQ(FormatN0(1234567), "1,234,567");
    EXPECT_EQ(FormatN0(-1000), "-1,000");
    EXPECT_EQ(FormatN0(999), "999");
    EXPECT_EQ(FormatN2(1234.5), "1,234.50");
    // The whole text must be a number: trailing letters give no value, while spaces around it are
    // accepted.
    EXPECT_FALSE(ParseInt("12a").has_value());
    EXPECT_EQ(ParseInt(" -7 ").value_or(0), -7);
    // Too large for the integer type, which gives no value rather than a clamped or wrapped one.
    EXPECT_FALSE(ParseInt("99999999999999999999").has_value());
}

TEST(Config, LaterLayersWin) {
    testsupport::TempFolder folder("mewlark-cfg");
    const std::string& dir = folder.path();
    std::filesystem::create_directories(dir + "/config");
    // Covers both spellings of a key: the nested object is read back as backend.url, and the
    // dotted name is taken as it stands.
    std::ofstream(dir + "/config/settings.json") << R"({"backend": {"url": "embedded"}, "ranking.distance": "d1"})";
    Config::Clear();
    ::setenv("MEWLARK_RANKING_DISTANCE", "fromenv", 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/none").c_str(), 1);
    // The environment has to be set before this call. XDG_CONFIG_HOME points at a folder that was
    // not created, which keeps the settings of whoever runs the test out of the result.
    Config::Load(dir);
    EXPECT_EQ(Config::Get("backend.url"), "embedded");
    EXPECT_EQ(Config::Get("ranking.distance"), "fromenv");
    std::vector<std::string> args{"--set", "backend.url=http://127.0.0.1:9", "--headless"};
    // Takes out --set together with its value and leaves the other arguments for later parsing,
    // hence the one element that remains.
    Config::ApplyArgs(args);
    EXPECT_EQ(Config::Get("backend.url"), "http://127.0.0.1:9");
    EXPECT_EQ(args, (std::vector<std::string>{"--headless"}));
    ::unsetenv("MEWLARK_RANKING_DISTANCE");
    // Configuration and environment are shared by the whole process, so both are cleared for the
    // tests that follow.
    Config::Clear();
    std::filesystem::remove_all(dir);
}
