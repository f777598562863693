// Keys, buttons, pointer, emulated touches and tilt, focus, and the scripted
// input source, seen from a component's Update as game code sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/core/app.h"
#include "platform/core/screen.h"
#include "platform/core/test_harness.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

// What one frame's Update saw.
struct Seen {
    bool down = false, held = false, up = false;
    bool mDown = false, mHeld = false, mUp = false;
    Vector2 pointer, delta;
    int touches = 0;
    // Means something only when touches is above zero; otherwise it keeps this default.
    TouchPhase phase = TouchPhase::Stationary;
};

// Samples the input once per Update, so an index into frames is a frame number counted from the
// last clear. Tests watch another key by changing key before running frames.
struct Probe : Component {
    KeyCode key = KeyCode::Space;
    std::vector<Seen> frames;
    std::vector<bool> pauses;
    void Update() override {
        Seen s;
        s.down = Input::GetKeyDown(key);
        s.held = Input::GetKey(key);
        s.up = Input::GetKeyUp(key);
        s.mDown = Input::GetMouseButtonDown(0);
        s.mHeld = Input::GetMouseButton(0);
        s.mUp = Input::GetMouseButtonUp(0);
        s.pointer = Input::mousePosition();
        s.delta = Input::mouseDelta();
        s.touches = Input::touchCount();
        // Asked for only when there is a touch, since index 0 is not valid otherwise.
        if (s.touches) s.phase = Input::GetTouch(0).phase;
        frames.push_back(s);
    }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

class InputTest : public ::testing::Test {
protected:
    // Runs one frame and discards what it saw, so frames[0] is the first frame after a test feeds
    // its input. Time::frameCount is not set back and stays one ahead of the probe's count.
    void SetUp() override {
        Input::Install();
        probe = GameObject::Create("probe")->AddComponent<Probe>();
        h.Frame();  // Start
        probe->frames.clear();
    }
    // Leaves the app focused even if a test stops halfway through a focus change.
    void TearDown() override { App::SetFocused(true); }
    TestHarness h;
    Probe* probe = nullptr;
};

TEST_F(InputTest, KeyIsDownForOneFrameHeldUntilReleasedAndUpForOneFrame) {
    Input::FeedKey(KeyCode::Space, true);
    h.Frames(3);
    Input::FeedKey(KeyCode::Space, true);  // auto-repeat while held: not a new press
    h.Frame();
    Input::FeedKey(KeyCode::Space, false);
    h.Frames(2);

    ASSERT_EQ(probe->frames.size(), 6u);
    // Index is the frame. The press lands in 0 and the repeat in 3, where down must stay false.
    // The release lands in 4, which already reads as not held.
    const bool down[] = {true, false, false, false, false, false};
    const bool held[] = {true, true, true, true, false, false};
    const bool up[] = {false, false, false, false, true, false};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(probe->frames[i].down, down[i]) << "frame " << i;
        EXPECT_EQ(probe->frames[i].held, held[i]) << "frame " << i;
        EXPECT_EQ(probe->frames[i].up, up[i]) << "frame " << i;
    }
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));  // other keys untouched
}

TEST_F(InputTest, PressAndReleaseBetweenTwoFramesIsSeenAsATap) {
    Input::FeedKey(KeyCode::Space, true);
    Input::FeedKey(KeyCode::Space, false);
    h.Frames(2);
    ASSERT_EQ(probe->frames.size(), 2u);
    EXPECT_TRUE(probe->frames[0].down);
    // Held gives the state after the frame's events, while down and up record that a change took
    // place. A quick tap therefore shows both edges without ever being held.
    EXPECT_FALSE(probe->frames[0].held);
    EXPECT_TRUE(probe->frames[0].up);
    EXPECT_FALSE(probe->frames[1].down || probe->frames[1].up);
}

TEST_F(InputTest, PointerDeltaAndTouchPhasesFollowTheLeftButton) {
    Input::FeedPointer({100, 200});
    h.Frame();
    Input::FeedMouseButton(0, true);
    h.Frame();
    // Two moves before one frame: only the last position is seen, but the delta covers the way
    // from (100, 200) to (130, 180).
    Input::FeedPointer({110, 190});
    Input::FeedPointer({130, 180});
    h.Frame();
    h.Frame();
    Input::FeedMouseButton(0, false);
    h.Frames(2);

    auto& f = probe->frames;
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0].touches, 0);
    // The pointer starts at the origin, so the first move counts in full.
    EXPECT_EQ(f[0].delta, (Vector2{100, 200}));
    EXPECT_TRUE(f[1].mDown && f[1].mHeld);
    EXPECT_EQ(f[1].touches, 1);
    EXPECT_EQ(f[1].phase, TouchPhase::Began);
    EXPECT_EQ(f[2].pointer, (Vector2{130, 180}));
    EXPECT_EQ(f[2].delta, (Vector2{30, -20}));  // both moves of the frame add up
    EXPECT_EQ(f[2].phase, TouchPhase::Moved);
    EXPECT_EQ(f[3].delta, (Vector2{0, 0}));
    EXPECT_EQ(f[3].phase, TouchPhase::Stationary);
    EXPECT_TRUE(f[4].mUp && !f[4].mHeld);
    // The touch is still reported in the frame of the release, so that code can see Ended; it is
    // gone one frame later.
    EXPECT_EQ(f[4].touches, 1);
    EXPECT_EQ(f[4].phase, TouchPhase::Ended);
    EXPECT_EQ(f[5].touches, 0);
    EXPECT_FALSE(Input::GetMouseButton(7));  // out of range reads as not held
}

TEST_F(InputTest, TiltIsEmulatedFromArrowsOrMouseUntilARealValueArrives) {
    Input::SetTiltSource(TiltSource::Keys);
    struct Case {
        // With both arrows held the two directions cancel out.
        bool left, right;
        float x;
    } cases[] = {{false, false, 0}, {true, false, -1}, {false, true, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        // Both keys are fed in each case, so nothing held in the previous one leaks into the next.
        Input::FeedKey(KeyCode::LeftArrow, c.left);
        Input::FeedKey(KeyCode::RightArrow, c.right);
        h.Frame();
        EXPECT_EQ(Input::acceleration().x, c.x) << c.left << c.right;
    }
    Input::FeedKey(KeyCode::LeftArrow, false);
    Input::FeedKey(KeyCode::RightArrow, false);

    Input::SetTiltSource(TiltSource::Mouse);
    // The tilt is (x - 360) / 360 limited to the range -1 to 1: 180 gives -0.5, 720 gives 1, and
    // 900 would give 1.5 but stays at 1.
    const float px[] = {0, 180, 360, 720, 900};
    const float ax[] = {-1, -0.5f, 0, 1, 1};
    for (int i = 0; i < 5; ++i) {
        Input::FeedPointer({px[i], 10});
        h.Frame();
        EXPECT_FLOAT_EQ(Input::acceleration().x, ax[i]) << px[i];
    }

    // A fed value replaces the emulated one on all three axes, although the mouse is still the
    // chosen source.
    Input::FeedAcceleration({0.25f, -0.9f, 0.1f});
    h.Frame();
    EXPECT_EQ(Input::acceleration(), (Vector3{0.25f, -0.9f, 0.1f}));
    Engine::Get().Reset();  // back to emulation and to the setting
    EXPECT_EQ(Input::tiltSource(), TiltSource::Keys);
    EXPECT_EQ(Input::acceleration().x, 0.f);
}

TEST_F(InputTest, TiltSourceComesFromTheSetting) {
    Config::Set("input.tilt", "mouse");
    // The setting is read on reset, so changing it has no effect on the source until then.
    Engine::Get().Reset();
    EXPECT_EQ(Input::tiltSource(), TiltSource::Mouse);
    Config::Set("input.tilt", "sideways");  // unknown: warned, keys
    // Taken just before the reset, so that only warnings from the reset are counted.
    long warnings = Log::Count(LogLevel::Warning);
    Engine::Get().Reset();
    EXPECT_EQ(Input::tiltSource(), TiltSource::Keys);
    EXPECT_GT(Log::Count(LogLevel::Warning), warnings);
    // The configuration is shared between tests, so the usual value is put back.
    Config::Set("input.tilt", "keys");
}

TEST_F(InputTest, LosingFocusSendsTheAppToTheBackground) {
    Input::FeedFocus(false);
    EXPECT_TRUE(App::isFocused());  // applied at the next frame start, not at once
    h.Frame();
    EXPECT_FALSE(App::isFocused());
    Input::FeedFocus(true);
    h.Frame();
    EXPECT_TRUE(App::isFocused());
    // One call for each change of focus, paused first and resumed after.
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
}

TEST_F(InputTest, ResetReleasesEverything) {
    Input::FeedKey(KeyCode::A, true);
    Input::FeedMouseButton(1, true);
    h.Frame();
    ASSERT_TRUE(Input::GetKey(KeyCode::A));
    Input::FeedKey(KeyCode::B, true);  // queued, never applied
    Engine::Get().Reset();
    // A frame after the reset would apply the queued press of B if the reset had left it in the
    // queue.
    Engine::Get().StepFrames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::B));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::anyKey());
}

TEST(InputKeys, NamesParseBothWays) {
    // Goes through the enum by number, so a key added below Count without a name that parses back
    // to it fails here. Value 0 is left out.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        auto k = static_cast<KeyCode>(i);
        EXPECT_EQ(Input::ParseKey(Input::KeyName(k)), k) << Input::KeyName(k);
    }
    struct {
        // Case doesn't matter, and some keys have a second name: Back for Escape, enter for
        // Return, a plain digit for the Alpha keys. Unknown and empty names give no key.
        const char* text;
        std::optional<KeyCode> key;
    } cases[] = {{"escape", KeyCode::Escape}, {"Back", KeyCode::Escape}, {"enter", KeyCode::Return},
                 {"w", KeyCode::W},           {"7", KeyCode::Alpha7},    {"f11", KeyCode::F11},
                 {"", std::nullopt},          {"Hyper", std::nullopt},   {"F13", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(Input::ParseKey(c.text), c.key) << c.text;
}

TEST_F(InputTest, ScriptDrivesKeysAndPointerAtTheirTimeOrFrame) {
    // 60 frames a second, counted from Start(): t 0.1 falls in the script's
    // frame 6, t 0.5 in its frame 30.
    testsupport::TempFolder folder("mewlark-input");
    // Times and frame numbers can be mixed. The comment line and the blank line count neither as
    // events nor as problems, which leaves seven events; the one at 0.5 s both moves the pointer
    // and presses the button.
    const std::string path = folder.Write("script.jsonl", R"(# a tap of Space, then a drag
{"t": 0.1, "key": "Space", "down": true}
{"frame": 10, "key": "Space", "down": false}

{"t": 0.5, "pointer": [360, 200], "button": 0, "down": true}
{"frame": 31, "pointer": [380, 220]}
{"frame": 32, "button": 0, "down": false}
{"frame": 32, "key": "Escape", "down": true}
{"frame": 33, "key": "Escape", "down": false}
)");
    auto script = InputScript::Load(path);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->problems().empty());
    EXPECT_EQ(script->eventCount(), 7u);
    script->Start();
    // The harness frame in SetUp was frame 1, so the script starts counting
    // after it: the probe's first frame is the script's frame 1.
    h.Frames(34);
    // Turns the script's frame number, which starts at 1, into an index. vector::at throws on a
    // frame that was not run instead of reading past the end.
    auto at = [&](int frame) { return probe->frames.at(static_cast<size_t>(frame - 1)); };

    EXPECT_FALSE(at(5).held);
    EXPECT_TRUE(at(6).down && at(6).held);
    EXPECT_TRUE(at(7).held && !at(7).down);
    EXPECT_TRUE(at(9).held);
    EXPECT_TRUE(at(10).up && !at(10).held);
    EXPECT_FALSE(at(11).up);

    EXPECT_FALSE(at(29).mHeld);
    EXPECT_TRUE(at(30).mDown);
    EXPECT_EQ(at(30).pointer, (Vector2{360, 200}));  // the pointer moves before the press
    EXPECT_EQ(at(31).pointer, (Vector2{380, 220}));
    // From (360, 200) to (380, 220). The button is still held from frame 30, hence the Moved
    // phase.
    EXPECT_EQ(at(31).delta, (Vector2{20, 20}));
    EXPECT_EQ(at(31).phase, TouchPhase::Moved);
    EXPECT_TRUE(at(32).mUp);
    // The last event is at frame 33 and 34 frames were run.
    EXPECT_TRUE(script->finished());
    std::filesystem::remove(path);
}

TEST_F(InputTest, ScriptEscapeIsTheBackKeyForOneFrame) {
    probe->key = KeyCode::Escape;
    // Press and release fall in the same frame, so this also checks that a script can produce a
    // tap and that neither event is dropped.
    auto script = InputScript::Parse("{\"frame\": 3, \"key\": \"Back\", \"down\": true}\n"
                                     "{\"frame\": 3, \"key\": \"Back\", \"down\": false}\n");
    script->Start();
    h.Frames(3);
    ASSERT_EQ(probe->frames.size(), 3u);
    EXPECT_FALSE(probe->frames[1].down);
    EXPECT_TRUE(probe->frames[2].down);  // the script's frame 3
    EXPECT_EQ(probe->frames[0].down, false);
}

TEST_F(InputTest, BadScriptLinesAreReportedWithTheirNumberAndSkipped) {
    const std::string text =
        "{\"t\": 0.05, \"key\": \"A\", \"down\": true}\n"    // 1 good
        "{\"t\": 0.1, \"key\": \"A\", \"down\": tru}\n"      // 2 not JSON
        "[1, 2]\n"                                           // 3 not an object
        "{\"key\": \"A\", \"down\": false}\n"                // 4 no time
        "{\"t\": 0.1, \"key\": \"Hyper\", \"down\": true}\n" // 5 unknown key
        "{\"t\": 0.1, \"key\": \"B\"}\n"                     // 6 no down
        "{\"t\": -1, \"key\": \"B\", \"down\": true}\n"      // 7 negative time
        "{\"frame\": 2.5, \"key\": \"B\", \"down\": true}\n" // 8 fractional frame
        "{\"t\": 0.1, \"pointer\": [1]}\n"                   // 9 short pointer
        "{\"t\": 0.1, \"button\": 4, \"down\": true}\n"      // 10 no such button
        "{\"t\": 0.1, \"kye\": \"B\", \"down\": true}\n"     // 11 unknown field
        "{\"t\": 0.1, \"frame\": 3, \"focus\": false}\n"     // 12 two times
        "{\"t\": 0.1}\n"                                     // 13 no event
        "{\"t\": 0.2, \"key\": \"A\", \"down\": false}\n";   // 14 good
    long warnings = Log::Count(LogLevel::Warning);
    // The second argument is the name used in the messages, as there is no file here to take it
    // from.
    auto script = InputScript::Parse(text, "bad.jsonl");
    std::vector<int> lines;
    for (auto& p : script->problems()) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // Exactly one warning per bad line, so a line with a mistake isn't reported twice.
    EXPECT_EQ(Log::Count(LogLevel::Warning) - warnings, 12);
    // Messages carry name and line number, and the last one belongs to the last bad line.
    EXPECT_NE(Log::LastMessage(LogLevel::Warning).find("bad.jsonl:13:"), std::string::npos);
    EXPECT_EQ(script->eventCount(), 2u);

    script->Start();
    // At 60 frames a second the press at 0.05 s falls in frame 3 and the release at 0.2 s in frame
    // 12, so A is held after 6 frames and released after 12.
    h.Frames(6);
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    h.Frames(6);
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    // B and the focus change appear only in bad lines. Had part of such a line been applied, it
    // would show here.
    EXPECT_FALSE(Input::GetKey(KeyCode::B));
    EXPECT_TRUE(App::isFocused());
}

TEST(InputScriptFile, MissingFileIsAnError) {
    long errors = Log::Count(LogLevel::Error);
    EXPECT_EQ(InputScript::Load("/nonexistent/mewlark/input.jsonl"), nullptr);
    // One error in the log besides the null result.
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
}

TEST_F(InputTest, ScriptQuitRequestsTheEndOfTheRun) {
    auto script = InputScript::Parse("{\"frame\": 4, \"quit\": true}");
    script->Start();
    h.Frames(10);  // stops once quit is asked
    EXPECT_TRUE(App::quitRequested());
    // Asking for 10 frames ends after 4, because the frame in which quit is requested is the last
    // one run: 1 from the fixture and 4 here.
    EXPECT_EQ(Time::frameCount, 5);  // the script's frame 4, after the fixture's first frame
}

}  // namespace
