// Settings layers: the command line's flags win over the shipped and user
// files and the environment, whichever was read first. Deployment keys: a
// configured key wins; otherwise one is made once, kept owner-only in the
// data folder and used again on later starts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/config.h"
#include "platform/crypto/deployment_key.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Config;

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

class ConfigLayers : public ::testing::Test {
protected:
    void SetUp() override {
        Config::Clear();
        setenv("XDG_CONFIG_HOME", (dir_.path() + "/user").c_str(), 1);
        WriteFile(dir_.path() + "/data/config/settings.json",
                  R"({"backend": {"mode": "embedded", "url": "http://shipped"}, "game": {"a": "shipped"}})");
        WriteFile(dir_.path() + "/user/mewlark/settings.json", R"({"game": {"b": "user"}})");
    }
    void TearDown() override {
        unsetenv("MEWLARK_GAME_B");
        Config::Clear();
    }
    testsupport::TempFolder dir_;
};

TEST_F(ConfigLayers, FlagsAreTheLastLayerEvenWhenTheFilesAreReadAfterThem) {
    setenv("MEWLARK_GAME_B", "environment", 1);
    std::vector<std::string> args{"--headless", "--set", "backend.mode=http", "--set=game.b=flag", "--seed", "3"};
    Config::ApplyArgs(args);
    EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--seed", "3"}));
    Config::Load(dir_.path() + "/data");
    EXPECT_EQ(Config::Get("backend.mode"), "http");
    EXPECT_EQ(Config::Get("game.b"), "flag");
    EXPECT_EQ(Config::Get("backend.url"), "http://shipped");  // no flag: the file's value
    EXPECT_EQ(Config::Get("game.a"), "shipped");
    Config::Load(dir_.path() + "/data");  // a reload keeps the flags on top
    EXPECT_EQ(Config::Get("backend.mode"), "http");
}

TEST_F(ConfigLayers, WithoutFlagsTheEnvironmentBeatsTheFiles) {
    setenv("MEWLARK_GAME_B", "environment", 1);
    Config::Load(dir_.path() + "/data");
    EXPECT_EQ(Config::Get("game.b"), "environment");
    EXPECT_EQ(Config::Get("backend.mode"), "embedded");
}

class DeploymentKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Config::Clear();
        platform::SetDataDir(dir_.path());
    }
    void TearDown() override { Config::Clear(); }
    testsupport::TempFolder dir_;
};

TEST_F(DeploymentKeys, AMissingKeyIsMadeOnceKeptOwnerOnlyAndUsedAgain) {
    std::string key = platform::crypto::DeploymentKey("signin.local.key", 48);
    ASSERT_EQ(key.size(), 48u);
    for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
    EXPECT_EQ(Config::Get("signin.local.key"), key);  // the rest of the process reads it

    struct stat st {};
    std::string path = platform::crypto::DeploymentKeyPath("signin.local.key");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Config::Clear();  // a later start
    EXPECT_EQ(platform::crypto::DeploymentKey("signin.local.key", 48), key);
    // Each key of its own.
    std::string cipher = platform::crypto::DeploymentKey("cipher.key", 16);
    EXPECT_EQ(cipher.size(), 16u);
    EXPECT_NE(cipher, key.substr(0, 16));

    // Another data folder (another deployment) makes another key.
    testsupport::TempFolder other;
    platform::SetDataDir(other.path());
    Config::Clear();
    EXPECT_NE(platform::crypto::DeploymentKey("signin.local.key", 48), key);
}

TEST_F(DeploymentKeys, AConfiguredKeyWinsAndNothingIsWritten) {
    Config::Set("cipher.key", "0123456789abcdef");
    EXPECT_EQ(platform::crypto::DeploymentKey("cipher.key", 16), "0123456789abcdef");
    EXPECT_FALSE(std::filesystem::exists(platform::crypto::DeploymentKeyPath("cipher.key")));
}

}  // namespace
