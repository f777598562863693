// The animator's state machine as game code drives it: parameters and
// triggers, transitions, normalized time and speed, Play at a time, layers,
// events, pose drivers, activation and the frame clock.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/test_harness.h"
#include "platform/core/time.h"
#include "platform/render/animator.h"

using namespace platform;

namespace {

using Mode = AnimatorConditionMode;

// A cat-like controller: base layer Idle/Run/Dead on "CharState", a jump
// layer driven by triggers, and a looping state with events.
std::shared_ptr<AnimatorController> CatController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Cat";
    c->AddInt("CharState").AddFloat("MoveX").AddBool("Idle", true).AddTrigger("Jump").AddTrigger("CancelJump");
    c->AddFloat("RunSpeed", 1.f);
    AnimatorLayer& base = c->AddLayer("Base");
    base.AddState("Idle", 2.f, true);
    base.AddState("Run", 0.5f, true).speedParameter = "RunSpeed";
    base.AddState("Dead", 1.f, false);
    base.AddTransition("Idle", "Run").When("CharState", Mode::Equals, 1);
    base.AddTransition("Run", "Idle").When("CharState", Mode::Equals, 0);
    base.AddAnyStateTransition("Dead").When("CharState", Mode::Equals, 2);
    AnimatorLayer& jump = c->AddLayer("Jump");
    jump.AddState("Empty", 1.f, true);
    jump.AddState("Jump", 0.5f, false);
    jump.AddTransition("Empty", "Jump").When("Jump");
    jump.AddTransition("Jump", "Empty").When("CancelJump");
    jump.AddTransition("Jump", "Empty").ExitTime(1.f);
    return c;
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        go_ = GameObject::Create("cat");
        anim_ = go_->AddComponent<Animator>();
        anim_->SetController(CatController());
    }
    std::string State(int layer) const { return anim_->GetCurrentAnimatorStateInfo(layer).name(); }
    TestHarness h_;
    GameObject* go_ = nullptr;
    Animator* anim_ = nullptr;
};

TEST_F(AnimatorTest, StartsInTheDefaultStatesWithDefaultParameters) {
    EXPECT_EQ(anim_->layerCount(), 2);
    EXPECT_EQ(State(0), "Idle");
    EXPECT_EQ(State(1), "Empty");
    EXPECT_TRUE(anim_->GetBool("Idle"));
    EXPECT_FLOAT_EQ(anim_->GetFloat("RunSpeed"), 1.f);
    EXPECT_EQ(anim_->GetLayerIndex("Jump"), 1);
    EXPECT_EQ(anim_->GetLayerName(1), "Jump");
}

TEST_F(AnimatorTest, TransitionsFollowTheirConditions) {
    struct Step {
        int charState;
        const char* expected;
    };
    // Run from Idle, back to Idle, Dead from any state; Dead stays even when
    // the condition no longer holds, and does not re-enter itself.
    const Step steps[] = {{0, "Idle"}, {1, "Run"}, {1, "Run"}, {0, "Idle"}, {2, "Dead"}, {2, "Dead"}, {1, "Dead"}};
    for (const Step& s : steps) {
        anim_->SetInteger("CharState", s.charState);
        h_.Frame();
        EXPECT_EQ(State(0), s.expected) << "CharState " << s.charState;
    }
    // Dead was entered once: its time kept running (two frames) instead of restarting.
    EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.f / 60.f, 1e-4f);
}

TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndIsUsedUp) {
    anim_->SetTrigger("Jump");
    EXPECT_TRUE(anim_->GetTrigger("Jump"));
    h_.Frame();
    EXPECT_EQ(State(1), "Jump");
    EXPECT_FALSE(anim_->GetTrigger("Jump"));
    // The jump ends on its exit time (0.5 s) and does not start again by itself.
    h_.Seconds(0.55);
    EXPECT_EQ(State(1), "Empty");
    h_.Seconds(1.0);
    EXPECT_EQ(State(1), "Empty");
    // CancelJump set while no transition tests it stays set until one does.
    anim_->SetTrigger("CancelJump");
    h_.Frames(3);
    EXPECT_TRUE(anim_->GetTrigger("CancelJump"));
    anim_->SetTrigger("Jump");
    h_.Frame();  // Empty -> Jump uses up Jump
    h_.Frame();  // Jump -> Empty uses up the waiting CancelJump
    EXPECT_EQ(State(1), "Empty");
    EXPECT_FALSE(anim_->GetTrigger("CancelJump"));
    anim_->SetTrigger("Jump");
    anim_->ResetTrigger("Jump");
    h_.Frame();
    EXPECT_EQ(State(1), "Empty");
}

TEST_F(AnimatorTest, NormalizedTimeAdvancesWithLengthAndSpeeds) {
    // Idle is 2 s long: 1 s is half a pass.
    h_.Seconds(1.0);
    EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);
    // The animator's speed scales everything.
    anim_->speed = 0.5f;
    h_.Seconds(1.0);
    EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-3f);
    // A state's speed parameter scales that state: Run is 0.5 s, at speed 2.
    anim_->speed = 1.f;
    anim_->SetInteger("CharState", 1);  // stay in Run
    anim_->SetFloat("RunSpeed", 2.f);
    anim_->Play("Run", 0, 0.f);
    h_.Seconds(0.4);
    AnimatorStateInfo run = anim_->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(run.name(), "Run");
    EXPECT_NEAR(run.normalizedTime, 1.6f, 1e-3f);
    EXPECT_NEAR(run.clipTime(), 0.3f, 1e-3f);  // looping: 0.6 into the second pass
    // A non-looping state's time passes 1 but its pose holds at the end.
    anim_->Play("Dead", 0, 0.f);
    h_.Seconds(1.5);
    AnimatorStateInfo dead = anim_->GetCurrentAnimatorStateInfo(0);
    EXPECT_GT(dead.normalizedTime, 1.4f);
    EXPECT_FLOAT_EQ(dead.clipTime(), 1.f);
}

TEST_F(AnimatorTest, FollowsScaledTimeUnlessUnscaled) {
    Time::timeScale = 0;
    h_.Seconds(0.5);
    EXPECT_FLOAT_EQ(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    anim_->updateMode = Animator::UpdateMode::UnscaledTime;
    h_.Seconds(0.5);
    EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-3f);
    Time::timeScale = 1;
}

TEST_F(AnimatorTest, PlayJumpsToAStateAtANormalizedTime) {
    anim_->Play("Dead", 0, 0.9346939f);
    AnimatorStateInfo info = anim_->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Dead"));
    EXPECT_TRUE(info.IsName("Base.Dead"));
    EXPECT_FALSE(info.IsName("Jump.Dead"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.9346939f);
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Dead"));
    // Without a time: the same state keeps its time, another starts at 0.
    h_.Seconds(0.5);
    float t = anim_->GetCurrentAnimatorStateInfo(0).normalizedTime;
    anim_->Play("Dead");
    EXPECT_FLOAT_EQ(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
    anim_->Play("Run");
    EXPECT_FLOAT_EQ(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.f);
    // Layer -1 finds the layer that has the state; other layers are untouched.
    anim_->Play("Jump", -1, 0.5f);
    EXPECT_EQ(State(1), "Jump");
    EXPECT_EQ(State(0), "Run");
    // An unknown state is reported and changes nothing.
    long before = Log::Count(LogLevel::Warning);
    anim_->Play("Nope", 0, 0.f);
    EXPECT_EQ(Log::Count(LogLevel::Warning), before + 1);
    EXPECT_EQ(State(0), "Run");
}

TEST_F(AnimatorTest, LayersRunTheirOwnStatesAndWeights) {
    anim_->SetInteger("CharState", 1);
    anim_->SetTrigger("Jump");
    h_.Frame();
    EXPECT_EQ(State(0), "Run");
    EXPECT_EQ(State(1), "Jump");
    h_.Seconds(0.25);
    EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(anim_->GetLayerWeight(1), 1.f);
    anim_->SetLayerWeight(1, 0.3f);
    EXPECT_FLOAT_EQ(anim_->GetLayerWeight(1), 0.3f);
    EXPECT_FALSE(anim_->GetCurrentAnimatorStateInfo(5).valid());
}

TEST_F(AnimatorTest, TransitionWithDurationReportsBothStatesUntilDone) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Go");
    auto& l = c->AddLayer("Base");
    l.AddState("A");
    l.AddState("B");
    l.AddTransition("A", "B").When("Go").Duration(0.5f);
    anim_->SetController(c);
    anim_->SetBool("Go", true);
    h_.Frame();
    EXPECT_TRUE(anim_->IsInTransition(0));
    EXPECT_EQ(State(0), "A");
    EXPECT_EQ(anim_->GetNextAnimatorStateInfo(0).name(), "B");
    h_.Seconds(0.25);
    EXPECT_NEAR(anim_->GetAnimatorTransitionInfo(0).normalizedTime, 0.5f, 0.05f);
    h_.Seconds(0.3);
    EXPECT_FALSE(anim_->IsInTransition(0));
    EXPECT_EQ(State(0), "B");
}

TEST_F(AnimatorTest, ExitTimeOfALoopingStateIsTakenEachTimeItIsPassed) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Leave");
    auto& l = c->AddLayer("Base");
    l.AddState("Loop", 1.f, true);
    l.AddState("Out", 1.f, true);
    l.AddTransition("Loop", "Out").When("Leave").ExitTime(0.5f);
    anim_->SetController(c);
    h_.Seconds(0.7);
    anim_->SetBool("Leave", true);  // past 0.5 of this pass: wait for the next one
    h_.Seconds(0.5);
    EXPECT_EQ(State(0), "Loop");
    h_.Seconds(0.4);
    EXPECT_EQ(State(0), "Out");
}

struct EventLog : AnimatorDriver {
    std::vector<std::string> events;
    int poses = 0;
    float lastTime = -1;
    void OnAnimatorPose(Animator& a) override {
        ++poses;
        lastTime = a.GetCurrentAnimatorStateInfo(0).normalizedTime;
    }
    void OnAnimationEvent(Animator&, const std::string& n) override { events.push_back(n); }
};

TEST_F(AnimatorTest, EventsFireWhenTheirTimeIsPassedNotWhenJumpedTo) {
    auto c = std::make_shared<AnimatorController>();
    auto& l = c->AddLayer("Base");
    l.AddState("Intro", 2.f, false).Event(0.5f, "IntroPlayEnd").Event(1.f, "AllPlayEnd");
    l.AddState("Loop", 0.5f, true).Event(0.5f, "Step");
    anim_->SetController(c);
    auto* log = go_->AddComponent<EventLog>();
    h_.Seconds(1.1);
    EXPECT_EQ(log->events, std::vector<std::string>{"IntroPlayEnd"});
    // Jumping past an event does not raise it; playing on to the end does.
    anim_->Play("Intro", 0, 0.9f);
    h_.Seconds(0.3);
    EXPECT_EQ(log->events, (std::vector<std::string>{"IntroPlayEnd", "AllPlayEnd"}));
    h_.Seconds(1.0);
    EXPECT_EQ(log->events.size(), 2u);
    // Paused at an event's exact time it does not fire again on resuming.
    anim_->Play("Intro", 0, 0.5f);
    anim_->speed = 0;
    h_.Frames(5);
    anim_->speed = 1;
    h_.Seconds(0.2);
    EXPECT_EQ(log->events.size(), 2u);
    // A looping state raises its event on every pass: 0.5 s long, 2 s = 4 passes.
    log->events.clear();
    anim_->Play("Loop", 0, 0.f);
    h_.Seconds(2.01);
    EXPECT_EQ(log->events.size(), 4u);
}

TEST_F(AnimatorTest, DriversPoseEveryFrameAndCopiesDriveTheirOwnAnimator) {
    GameObject* child = GameObject::Create("rig", go_->transform());
    auto* driver = child->AddComponent<EventLog>();
    h_.Frames(3);
    EXPECT_EQ(driver->poses, 3);
    EXPECT_EQ(driver->animator, anim_);

    GameObject* copy = Instantiate(go_);
    auto* copyDriver = copy->transform()->GetChild(0)->gameObject()->GetComponent<EventLog>();
    auto* copyAnim = copy->GetComponent<Animator>();
    ASSERT_NE(copyDriver, nullptr);
    EXPECT_EQ(copyDriver->animator, copyAnim);
    const int copied = copyDriver->poses;  // the counter came along with the copy
    copyAnim->Play("Run", 0, 0.f);
    h_.Frame();
    EXPECT_EQ(driver->poses, 4);
    EXPECT_EQ(copyDriver->poses, copied + 1);
    EXPECT_EQ(copyDriver->lastTime, copyAnim->GetCurrentAnimatorStateInfo(0).normalizedTime);
    EXPECT_NE(driver->lastTime, copyDriver->lastTime);
    // A disabled driver is not called; destroying the animator leaves the driver safe.
    driver->SetEnabled(false);
    h_.Frame();
    EXPECT_EQ(driver->poses, 4);
    EXPECT_EQ(copyDriver->poses, copied + 2);
    Destroy(copyAnim);  // gone at the end of the next frame, which still poses
    h_.Frames(3);
    EXPECT_EQ(copyDriver->poses, copied + 3);
}

TEST_F(AnimatorTest, ReactivationResetsUnlessStateIsKept) {
    anim_->SetInteger("CharState", 1);
    h_.Frame();
    go_->SetActive(false);
    go_->SetActive(true);
    EXPECT_EQ(State(0), "Idle");
    EXPECT_EQ(anim_->GetInteger("CharState"), 0);

    anim_->keepStateOnDisable = true;
    anim_->SetInteger("CharState", 1);
    h_.Frames(2);  // the transition, then one frame in Run
    go_->SetActive(false);
    h_.Frames(10);  // inactive: does not advance
    go_->SetActive(true);
    EXPECT_EQ(State(0), "Run");
    EXPECT_NEAR(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, (1.f / 60.f) / 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, WrongParametersAreReportedAndIgnored) {
    long before = Log::Count(LogLevel::Warning);
    anim_->SetInteger("NoSuchParam", 3);
    anim_->SetFloat("CharState", 1.f);  // wrong kind
    EXPECT_EQ(Log::Count(LogLevel::Warning), before + 2);
    EXPECT_EQ(anim_->GetInteger("CharState"), 0);
    EXPECT_EQ(anim_->GetInteger("NoSuchParam"), 0);
    // Without a controller nothing breaks.
    auto* bare = GameObject::Create("bare")->AddComponent<Animator>();
    bare->SetTrigger("Jump");
    h_.Frame();
    EXPECT_FALSE(bare->GetCurrentAnimatorStateInfo(0).valid());
}

TEST_F(AnimatorTest, TimeParameterSetsTheNormalizedTime) {
    auto c = std::make_shared<AnimatorController>();
    c->AddFloat("Normalized Time");
    c->AddLayer("Base").AddState("Spin", 2.f, true).timeParameter = "Normalized Time";
    anim_->SetController(c);
    anim_->SetFloat("Normalized Time", 0.35f);
    h_.Frame();
    EXPECT_FLOAT_EQ(anim_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.35f);
}

}  // namespace
