// Device settings over the local preferences: defaults, stored encodings,
// change events and persistence.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

#include "platform/core/prefs.h"
#include "playerdata/player_settings.h"
#include "tests/support/temp_folder.h"

using Mewlark::PlayerSettings;
using ControlType = PlayerSettings::ControlType;

namespace {

// PlayerSettings and Prefs are static, so what one test stores would reach the next; the store is
// reopened on both sides of each test. TearDown also runs after a failed ASSERT has cut a test
// short.
class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Prefs::Open(""); }
    void TearDown() override { platform::Prefs::Open(""); }
};

// Counts every settings event by name while alive.
class EventLog {
public:
    EventLog() {
        Watch("ControlType", PlayerSettings::OnControlTypeChanged);
        Watch("Music", PlayerSettings::OnMusicChanged);
        Watch("Fx", PlayerSettings::OnFxChanged);
        Watch("Push", PlayerSettings::OnPushChanged);
        Watch("InputBtnPos", PlayerSettings::OnInputBtnPosChanged);
    }
    std::map<std::string, int> counts;

private:
    void Watch(const std::string& name, platform::Event<>& ev) {
        // The name is captured by copy because the parameter refers to a temporary string.
        // Capturing this ties the callbacks to the object's address, so a log must stay where it
        // was built. An event that does not fire adds no key to counts.
        subs_.emplace_back(ev, [this, name] { ++counts[name]; });
    }
    // Declared after counts and so destroyed before it: the map outlives the subscriptions whose
    // callbacks write to it.
    std::vector<platform::EventSubscription> subs_;
};

void ExpectDefaults() {
    EXPECT_EQ(PlayerSettings::PlayerControlType(), ControlType::Tilt);
    EXPECT_FLOAT_EQ(PlayerSettings::TiltSensitivity(), 0.5f);
    EXPECT_FLOAT_EQ(PlayerSettings::JoystickSensitivity(), 1.0f);
    EXPECT_EQ(PlayerSettings::InputButtonPosition(), 1);
    EXPECT_TRUE(PlayerSettings::IsMusicOn());
    EXPECT_TRUE(PlayerSettings::IsFxOn());
    EXPECT_TRUE(PlayerSettings::IsPushOn());
}

}  // namespace

TEST_F(PlayerSettingsTest, FreshInstallAndWipedStoreReadTheDefaults) {
    ExpectDefaults();
    // Each value set here differs from its default, such as 0.9 against 0.5 for tilt, so a getter
    // that kept an old value would fail the second check.
    PlayerSettings::SetPlayerControlType(ControlType::Button);
    PlayerSettings::SetTiltSensitivity(0.9f);
    PlayerSettings::SetJoystickSensitivity(0.3f);
    PlayerSettings::SetInputButtonPosition(2);
    PlayerSettings::SetIsMusicOn(false);
    PlayerSettings::SetIsFxOn(false);
    PlayerSettings::SetIsPushOn(false);
    // Nothing is cached in the settings: wiping the store resets them all at once.
    platform::Prefs::DeleteAll();
    ExpectDefaults();
}

TEST_F(PlayerSettingsTest, EachSetterStoresItsKeyAndRaisesOnlyItsEvent) {
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* key;
        bool isFloat;
        double stored;
        const char* event;  // nullptr: none
    };
    // The stored numbers are pinned because a changed encoding would misread values saved before.
    // Push on sets what a wiped store already reads, and its event is still expected.
    const Case cases[] = {
        {"control type", [] { PlayerSettings::SetPlayerControlType(ControlType::Joystick); }, "PlayerControlType",
         false, 1, "ControlType"},
        {"tilt sensitivity", [] { PlayerSettings::SetTiltSensitivity(0.75f); }, "TiltSensitivity", true, 0.75,
         nullptr},
        {"joystick sensitivity", [] { PlayerSettings::SetJoystickSensitivity(1.5f); }, "JoystickSensitivity", true,
         1.5, nullptr},
        {"button position", [] { PlayerSettings::SetInputButtonPosition(0); }, "InputButtonPosition", false, 0,
         "InputBtnPos"},
        {"music off", [] { PlayerSettings::SetIsMusicOn(false); }, "IsMusicOn", false, 0, "Music"},
        {"effects off", [] { PlayerSettings::SetIsFxOn(false); }, "IsFxOn", false, 0, "Fx"},
        {"push off", [] { PlayerSettings::SetIsPushOn(false); }, "IsPushOn", false, 0, "Push"},
        {"push on", [] { PlayerSettings::SetIsPushOn(true); }, "IsPushOn", false, 1, "Push"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Prefs::DeleteAll();
        // A new log per case, made after the wipe, so counts holds just what this one setter
        // raises.
        EventLog log;
        c.set();
        // The key is checked first, and the fallback of -1 matches no stored value in the table; a
        // fallback of 0 would let a missing key pass as music off.
        ASSERT_TRUE(platform::Prefs::HasKey(c.key));
        if (c.isFloat) {
            EXPECT_FLOAT_EQ(platform::Prefs::GetFloat(c.key, -1), static_cast<float>(c.stored));
        } else {
            EXPECT_EQ(platform::Prefs::GetInt(c.key, -1), static_cast<int>(c.stored));
        }
        std::map<std::string, int> expected;
        if (c.event) expected[c.event] = 1;
        // The whole map is compared, so an extra or repeated event fails as well as a missing one.
        // With a null event the log has to be empty.
        EXPECT_EQ(log.counts, expected);
    }
}

TEST_F(PlayerSettingsTest, GettersReadTheStoredEncodings) {
    struct Case {
        int stored;
        bool on;
    };
    // These writes go straight to the store, past the setters. Just 1 reads as on, so the getters
    // must not treat every non-zero value as true.
    for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.stored);
        platform::Prefs::SetInt("IsMusicOn", c.stored);
        platform::Prefs::SetInt("IsFxOn", c.stored);
        platform::Prefs::SetInt("IsPushOn", c.stored);
        EXPECT_EQ(PlayerSettings::IsMusicOn(), c.on);
        EXPECT_EQ(PlayerSettings::IsFxOn(), c.on);
        EXPECT_EQ(PlayerSettings::IsPushOn(), c.on);
    }
    platform::Prefs::SetInt("PlayerControlType", 2);
    EXPECT_EQ(PlayerSettings::PlayerControlType(), ControlType::Button);
    // A value no build ever wrote (corrupted store) steers by tilt rather than not at all.
    platform::Prefs::SetInt("PlayerControlType", 7);
    EXPECT_EQ(PlayerSettings::PlayerControlType(), ControlType::Tilt);
}

TEST_F(PlayerSettingsTest, ListenersCanUnsubscribeAndValuesSurviveReopeningTheStore) {
    int calls = 0;
    platform::EventHandle h = PlayerSettings::OnMusicChanged.Subscribe([&] {
        ++calls;
        // The listener sees the new value already stored.
        EXPECT_FALSE(PlayerSettings::IsMusicOn());
    });
    PlayerSettings::SetIsMusicOn(false);
    PlayerSettings::OnMusicChanged.Unsubscribe(h);
    PlayerSettings::SetIsMusicOn(false);
    EXPECT_EQ(calls, 1);

    testsupport::TempFolder dir("mewlark-settings");
    std::string file = dir.File("prefs.sqlite");
    ASSERT_TRUE(platform::Prefs::Open(file));
    PlayerSettings::SetPlayerControlType(ControlType::Joystick);
    PlayerSettings::SetJoystickSensitivity(1.25f);
    PlayerSettings::SetInputButtonPosition(0);
    PlayerSettings::SetIsFxOn(false);
    // Closing and reopening the same path makes the values below come from the file, not from
    // state held by the open store.
    platform::Prefs::Close();
    ASSERT_TRUE(platform::Prefs::Open(file));
    EXPECT_EQ(PlayerSettings::PlayerControlType(), ControlType::Joystick);
    EXPECT_FLOAT_EQ(PlayerSettings::JoystickSensitivity(), 1.25f);
    EXPECT_FLOAT_EQ(PlayerSettings::TiltSensitivity(), 0.5f);
    EXPECT_EQ(PlayerSettings::InputButtonPosition(), 0);
    EXPECT_FALSE(PlayerSettings::IsFxOn());
    // The false set earlier went to the store that was open before this file, so music reads its
    // default here.
    EXPECT_TRUE(PlayerSettings::IsMusicOn());
    // dir is destroyed when the test body ends, before TearDown runs, so the store has to leave
    // the file here.
    platform::Prefs::Open("");
}
