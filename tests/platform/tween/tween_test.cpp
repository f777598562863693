// Tweens and sequences driven by the engine's frames: when they end under
// each time scale, eases, loops, callbacks, targets, paths and rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/core/test_harness.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {

// Steps the engine frame by frame, 60 to the second, and checks where tweens and sequences stand
// after a known number of frames. Expected frames are durations times 60, rounded up, because a
// tween ends in the first frame that reaches its end time. The fixture supplies the harness and
// one target object, and tests that need a fresh engine reset it and make their own targets.
// Callbacks write to local variables, which the assertions read once the frames have run.
class TweenTest : public ::testing::Test {
protected:
    TestHarness h;
    GameObject* go = GameObject::Create("target");
    Transform* tr = go->transform();

    float x() const { return tr->localPosition().x; }
    // Frames stepped until done() holds (0 if it never did within max).
    template <typename F>
    int FramesUntil(F done, int max = 2000) {
        // The frame is stepped before done() is asked, so the result is the number of the frame in
        // which it became true. That leaves 0 free to mean never.
        for (int i = 1; i <= max; ++i) {
            h.Frame();
            if (done()) return i;
        }
        return 0;
    }
};

// --- timing under the time scale ---

TEST_F(TweenTest, EndsAtTheRightFrameForEachTimeScale) {
    struct Case {
        float timeScale;
        bool realtime;
        int frames;  // 0: never within 1000 frames
    } cases[] = {
        {1.f, false, 30},  // 0.5 s at 60 frames a second
        {0.2f, false, 150},
        {0.f, false, 0},
        {0.2f, true, 30},  // real time ignores the scale
        {0.f, true, 30},
    };
    for (const Case& c : cases) {
        // Reset removes what the previous case left, such as the tween that cannot advance at
        // scale 0. The time scale is set after it so that the reset cannot undo the setting.
        Engine::Get().Reset();
        GameObject* g = GameObject::Create("t");
        Time::timeScale = c.timeScale;
        bool done = false;
        Tween::LocalMoveX(g->transform(), 10, 0.5f).SetUpdate(c.realtime).OnComplete([&] { done = true; });
        int n = FramesUntil([&] { return done; }, 1000);
        EXPECT_EQ(n, c.frames) << "scale " << c.timeScale << " realtime " << c.realtime;
        // At scale 0 in game time the tween makes no progress, so x must still be at its start
        // value rather than near it.
        EXPECT_FLOAT_EQ(g->transform()->localPosition().x, c.frames ? 10.f : 0.f);
    }
}

TEST_F(TweenTest, SequenceEndsAtTheRightFrameForEachTimeScale) {
    struct Case {
        float timeScale;
        bool realtime;
        // The 2.09 s last 125.4 frames at full speed, so the end falls in frame 126. At scale 0.2
        // they take 10.45 s, which is 627 frames.
        int frames;
    } cases[] = {{1.f, false, 126}, {0.2f, false, 627}, {0.f, false, 0}, {0.f, true, 126}};
    for (const Case& c : cases) {
        Engine::Get().Reset();
        Transform* t = GameObject::Create("t")->transform();
        Time::timeScale = c.timeScale;
        bool done = false;
        // 0.33 + 0.5 + 0.2 + 0.2 + 0.33 + 0.33 + 0.2 = 2.09 s: 125.4 frames.
        Sequence s = Tween::NewSequence();
        s.Append(Tween::Scale(t, 1.f, 0.33f))
            .AppendInterval(0.5f)
            .Append(Tween::Scale(t, 0.f, 0.2f))
            .AppendInterval(0.2f)
            .Append(Tween::Scale(t, 1.f, 0.33f))
            .AppendInterval(0.33f)
            .Append(Tween::Scale(t, 0.f, 0.2f))
            .SetUpdate(c.realtime)
            .OnComplete([&] { done = true; });
        // The duration is in the sequence's own time, so it is the same for each time scale in the
        // table.
        EXPECT_FLOAT_EQ(s.Duration(), 2.09f);
        EXPECT_EQ(FramesUntil([&] { return done; }, 1000), c.frames) << c.timeScale;
    }
}

TEST_F(TweenTest, CountsTimeFromTheFrameItWasMadeIn) {
    // Makes its tween from inside a component update, part-way through a frame, as game code does.
    // The frame of creation must not count as elapsed time, so a 0.5 s tween ends exactly 30
    // frames later and not 29.
    struct Maker : Component {
        int frameMade = -1;
        int frameDone = -1;
        void Update() override {
            // Update runs each frame, and this guard keeps it to a single tween.
            if (frameMade >= 0) return;
            frameMade = static_cast<int>(Time::frameCount);
            Tween::LocalMoveX(transform(), 1, 0.5f).OnComplete([this] { frameDone = static_cast<int>(Time::frameCount); });
        }
    };
    auto* m = go->AddComponent<Maker>();
    h.Frames(40);
    // frameMade is still -1 if Update did not run, and the comparison below would then mean
    // nothing.
    ASSERT_GE(m->frameMade, 1);
    EXPECT_EQ(m->frameDone, m->frameMade + 30);
}

TEST_F(TweenTest, MiddleValuesFollowTheEaseAndTheDelay) {
    tr->SetLocalPosition({0, 0, 0});
    Tween linear = Tween::LocalMoveX(tr, 10, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    h.Frames(10);
    tr->SetLocalPosition({2, 0, 0});  // moved during the delay: the tween starts from here
    h.Frames(5 + 15);                 // delay over at frame 15, then half of the tween
    // The start value is read when the delay ends, not when the tween is made. Half-way from 2 to
    // 10 is 6; a start of 0 would give 5.
    EXPECT_NEAR(x(), 6.f, 1e-3);
    h.Frames(15);
    EXPECT_FLOAT_EQ(x(), 10.f);
    EXPECT_FALSE(linear.IsActive());  // finished and killed

    Tween::LocalMoveY(tr, 4, 1.f);  // default ease: out-quad
    h.Frames(30);
    EXPECT_NEAR(tr->localPosition().y, 3.f, 1e-3);  // 4 x 0.75
}

// --- eases ---

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Runs up to Ease::Count, so a curve added to the enum before Count is covered without
    // touching this test.
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        Ease e = static_cast<Ease>(i);
        // The ends are compared exactly, because a tween has to land on its end value and not just
        // close to it.
        EXPECT_EQ(EaseValue(e, 0.f), 0.f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 1.f), 1.f) << EaseName(e);
        // Continuous at the ends: no jump just inside them.
        EXPECT_NEAR(EaseValue(e, 1e-6f), 0.f, 0.01f) << EaseName(e);
        EXPECT_NEAR(EaseValue(e, 1.f - 1e-6f), 1.f, 0.01f) << EaseName(e);
        // Times outside 0 to 1 are clamped to the nearer end, even for curves that overshoot
        // inside the range.
        EXPECT_EQ(EaseValue(e, -0.5f), 0.f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 1.5f), 1.f) << EaseName(e);
    }
}

TEST(Ease, KnownValues) {
    // Some of these by hand: OutQuad is 1 - 0.5 x 0.5 = 0.75, OutExpo is 1 - 2^-5 = 0.96875, and
    // InOutSine at 0.25 is (1 - cos 45°) / 2 = 0.146447.
    struct {
        Ease e;
        float t, v;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InOutSine, 0.25f, 0.146447f}, {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutCubic, 0.5f, 0.875f},  {Ease::InOutQuad, 0.75f, 0.875f},
    };
    for (auto& c : cases) EXPECT_NEAR(EaseValue(c.e, c.t), c.v, 1e-5) << EaseName(c.e) << " " << c.t;
    // Out-elastic and out-back overshoot past 1 before settling.
    float peak = 0;
    // The highest point is found by sampling at steps of 0.01, so the check does not depend on
    // where exactly the curve peaks.
    for (int i = 1; i < 100; ++i) peak = std::max(peak, EaseValue(Ease::OutElastic, i / 100.f));
    EXPECT_GT(peak, 1.05f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.6f), 1.f);
}

// --- loops ---

TEST_F(TweenTest, YoyoLoopsGoBackAndForthAndEndOnTheLastDirection) {
    // Counts finished passes. OnStepComplete runs at the end of each pass, the last included,
    // while OnComplete runs once at the very end.
    int steps = 0;
    bool done = false;
    Tween t = Tween::LocalMoveX(tr, 10, 0.5f)
                  .SetEase(Ease::Linear)
                  .SetLoops(3, LoopType::Yoyo)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { done = true; });
    EXPECT_FLOAT_EQ(t.Duration(), 1.5f);
    // A pass takes 30 frames, so these frames are the middles and turning points: up to 10 at 30,
    // back to 0 at 60, and half-way up again at 75.
    const int at[] = {15, 30, 45, 60, 75};
    const float want[] = {5, 10, 5, 0, 5};
    int frame = 0;
    for (int i = 0; i < 5; ++i) {
        // The table holds absolute frames, so only the difference is stepped.
        h.Frames(at[i] - frame);
        frame = at[i];
        EXPECT_NEAR(x(), want[i], 1e-3) << "frame " << at[i];
    }
    EXPECT_EQ(steps, 2);
    // This reaches frame 89, one short of the end, to show that completion does not come early.
    h.Frames(14);
    EXPECT_FALSE(done);
    h.Frame();  // frame 90
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(x(), 10.f);
    EXPECT_EQ(steps, 3);
}

TEST_F(TweenTest, RestartLoopsJumpBackAndEndlessLoopsNeverEnd) {
    Tween::LocalMoveX(tr, 10, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Restart);
    h.Frames(29);
    // After 29 of 30 frames x is 10 x 29 / 30, so the first loop is still just short of its end.
    EXPECT_NEAR(x(), 29.f / 3.f, 1e-3);
    h.Frames(7);  // 0.1 s into the second loop
    // Frame 36 is 6 frames into the second loop, which started from 0 again: 10 x 6 / 30 = 2.
    EXPECT_NEAR(x(), 2.f, 1e-3);

    Transform* bob = GameObject::Create("logo")->transform();
    bool done = false;
    Tween endless = Tween::LocalMoveY(bob, -50, 1.f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        done = true;
    });
    h.Frames(60 * 9 + 30);  // 9.5 s: half-way up again
    EXPECT_TRUE(endless.IsActive());
    EXPECT_FALSE(done);
    // Nine passes of 1 s are over and the odd ones go down, so the tenth runs from -50 back to 0
    // and is half done at -25.
    EXPECT_NEAR(bob->localPosition().y, -25.f, 0.01f);
    endless.Complete();  // endless loops have no end
    EXPECT_TRUE(endless.IsActive());
    EXPECT_TRUE(std::isinf(endless.Duration()));
}

// --- callbacks, control ---

TEST_F(TweenTest, CompletionCallbackIsReplacedNotAdded) {
    int first = 0, second = 0;
    Tween t = Tween::LocalMoveX(tr, 1, 0.1f).OnComplete([&] { ++first; });
    // A second OnComplete takes the place of the first. Code that restarts a kept sequence relies
    // on this, or old completions would run again.
    t.OnComplete([&] { ++second; });
    h.Frames(10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
    Tween t = Tween::LocalMoveX(tr, 10, 0.5f).SetEase(Ease::Linear);
    h.Frames(15);
    t.Pause();
    // Time spent paused must not count. The tween stands at 5 and needs its remaining 15 frames
    // after Play(), however long the pause was.
    h.Frames(100);
    EXPECT_NEAR(x(), 5.f, 1e-3);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    h.Frames(15);
    EXPECT_FLOAT_EQ(x(), 10.f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillOrStartTweens) {
    // Declared before the tween is made so that the callback can capture the handle and kill the
    // tween it is running in.
    Tween a;
    int chained = 0;
    a = Tween::LocalMoveX(tr, 1, 0.1f).OnUpdate([&] {
        // With the default out-quad ease over 6 frames, x is about 0.31 after one frame and 0.56
        // after two, so the kill comes in frame 2 and x stays below 1.
        if (x() > 0.5f) a.Kill();  // kills itself mid-way
    });
    // Fires in frame 3 and starts a new tween while the engine is in the middle of updating the
    // others.
    Tween::DelayedCall(0.05f, [&] {
        Tween::LocalMoveY(tr, 3, 0.1f).OnComplete([&] { ++chained; });
    });
    h.Frames(30);
    EXPECT_FALSE(a.IsActive());
    EXPECT_LT(x(), 1.f);
    EXPECT_EQ(chained, 1);
    EXPECT_FLOAT_EQ(tr->localPosition().y, 3.f);
    // The killed tween, the delayed call and the chained tween must all have left the active list.
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayedCallsRunOnGameOrRealTime) {
    int game = 0, real = 0;
    Tween::DelayedCall(0.5f, [&] { game = static_cast<int>(Time::frameCount); });
    Tween::DelayedCall(0.5f, [&] { real = static_cast<int>(Time::frameCount); }).SetUpdate(true);
    // Set after both calls were made, which shows that the scale is applied as time passes and not
    // fixed at creation.
    Time::timeScale = 0;
    h.Frames(60);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 30);
    Time::timeScale = 1;
    h.Frames(30);
    // No game time passed in the first 60 frames, so the 0.5 s runs from frame 60 to frame 90.
    EXPECT_EQ(game, 90);
}

TEST_F(TweenTest, IntegerCountStepsUpToTheEndValue) {
    std::vector<int> seen;
    int doneFrame = 0;
    Tween::Count(0, 1234, 1.f, [&](int v) { seen.push_back(v); }).OnComplete([&] {
        doneFrame = static_cast<int>(Time::frameCount);
    });
    // Ten frames more than the tween needs, so that a setter call after the end would show up in
    // the count below.
    h.Frames(70);
    EXPECT_EQ(doneFrame, 60);
    // The setter runs once in each of the 60 frames, the last included, and not at creation. The
    // first value is therefore already above 0.
    ASSERT_EQ(seen.size(), 60u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.front(), 0);
    EXPECT_EQ(seen.back(), 1234);
}

// --- targets ---

TEST_F(TweenTest, KillByTargetStopsOnlyThatTargetsTweens) {
    GameObject* other = GameObject::Create("other");
    float generic = 0;
    Tween a = Tween::LocalMoveX(tr, 10, 1.f);
    Tween b = Tween::Scale(tr, 2.f, 1.f);
    // A tween on plain getters and setters has no target of its own. SetTarget ties it to the
    // object so that Kill(tr) finds it too.
    Tween c = Tween::To([&] { return generic; }, [&](float v) { generic = v; }, 1.f, 1.f).SetTarget(go);
    Tween d = Tween::LocalMoveX(other->transform(), 10, 1.f);
    h.Frames(10);
    EXPECT_TRUE(Tween::IsTweening(tr));
    EXPECT_EQ(Tween::Kill(tr), 3);  // the transform and its object are one target
    EXPECT_FALSE(a.IsActive() || b.IsActive() || c.IsActive());
    EXPECT_TRUE(d.IsActive());
    // A plain kill leaves the value where it was, without jumping to the end or back to the start.
    float held = x();
    h.Frames(60);
    EXPECT_FLOAT_EQ(x(), held);
    EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 10.f);

    // Killing with complete jumps to the end and runs the completion.
    bool done = false;
    Tween::LocalMoveZ(tr, 7, 5.f).OnComplete([&] { done = true; });
    h.Frame();
    // After one frame of a 5 s tween the value is far from 7, so reaching it below is the work of
    // the complete flag.
    EXPECT_EQ(Tween::Kill(go, true), 1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(tr->localPosition().z, 7.f);
    EXPECT_EQ(Tween::Kill(static_cast<const void*>(nullptr)), 0);

    // A completion that starts the next tween of the same target keeps it.
    Tween next;
    // The completion runs inside Kill(). The tween it starts has the same target, yet must neither
    // be killed by that call nor counted in its result.
    Tween::LocalMoveZ(tr, 1, 5.f).OnComplete([&] { next = Tween::LocalMoveZ(tr, 9, 0.5f); });
    EXPECT_EQ(Tween::Kill(tr, true), 1);
    EXPECT_TRUE(next.IsActive());
    h.Frames(30);
    EXPECT_FLOAT_EQ(tr->localPosition().z, 9.f);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTweenQuietly) {
    int updates = 0, completes = 0, kills = 0;
    Tween t = Tween::LocalMoveX(tr, 10, 1.f)
                  .OnUpdate([&] { ++updates; })
                  .OnComplete([&] { ++completes; })
                  .OnKill([&] { ++kills; });
    h.Frames(10);
    Destroy(go);
    h.Frame();  // the destroy happens at the end of this frame
    // Taken after the frame in which the object goes, since the tween may still update during that
    // frame.
    int before = updates;
    // Long past the tween's 60 frames, so a tween that had lived on would have completed by now.
    h.Frames(80);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(updates, before);
    EXPECT_EQ(completes, 0);
    // The end of a destroyed target's tween is silent: neither the completion nor the kill
    // callback runs.
    EXPECT_EQ(kills, 0);
}

TEST_F(TweenTest, SequenceGoesOnWhenOneOfItsTargetsIsDestroyed) {
    GameObject* doomed = GameObject::Create("doomed");
    Transform* keep = GameObject::Create("keep")->transform();
    bool called = false, done = false;
    Sequence s = Tween::NewSequence();
    // The doomed part and the kept part run side by side. Losing the first must neither shorten
    // the sequence nor hold up the callback and completion that follow.
    s.Append(Tween::LocalMoveX(doomed->transform(), 5, 0.5f))
        .Join(Tween::LocalMoveX(keep, 5, 0.5f))
        .AppendCallback([&] { called = true; })
        .OnComplete([&] { done = true; });
    h.Frames(5);
    Destroy(doomed);
    h.Frames(40);
    EXPECT_TRUE(called);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(keep->localPosition().x, 5.f);

    // A sequence aimed at an object ends with it.
    bool ended = false;
    GameObject* owner = GameObject::Create("owner");
    // Here the whole sequence has a target, unlike the one above, so destroying the owner stops it
    // before the callback at 1 s.
    Tween::NewSequence().AppendInterval(1.f).AppendCallback([&] { ended = true; }).SetTarget(owner);
    h.Frames(5);
    Destroy(owner);
    h.Frames(80);
    EXPECT_FALSE(ended);
}

// --- sequences ---

TEST_F(TweenTest, SequencePlacesAppendJoinInsertAndCallbacksInTime) {
    Transform* a = GameObject::Create("a")->transform();
    Transform* b = GameObject::Create("b")->transform();
    Transform* c = GameObject::Create("c")->transform();
    int bDone = 0, cbFrame = 0, cStart = 0, doneFrame = 0;
    auto frame = [] { return static_cast<int>(Time::frameCount); };
    Sequence s = Tween::NewSequence();
    // Join starts b together with a at 0, the callback sits at 0.5 s, and Insert puts c at 0.1 s
    // without moving the end. The interval therefore runs from 0.5 to 0.7 s, which makes frame 42
    // the last.
    s.Append(Tween::LocalMoveX(a, 1, 0.5f))
        .Join(Tween::LocalMoveX(b, 1, 0.25f).OnComplete([&] { bDone = frame(); }))
        .AppendCallback([&] { cbFrame = frame(); })
        .Insert(0.1f, Tween::LocalMoveX(c, 1, 0.1f).OnStart([&] { cStart = frame(); }))
        .AppendInterval(0.2f)
        .OnComplete([&] { doneFrame = frame(); });
    EXPECT_FLOAT_EQ(s.Duration(), 0.7f);
    h.Frames(50);
    EXPECT_EQ(bDone, 15);
    // OnStart runs when the inserted tween's own time comes, 0.1 s or 6 frames in, and not when
    // the sequence starts.
    EXPECT_EQ(cStart, 6);
    EXPECT_EQ(cbFrame, 30);
    EXPECT_EQ(doneFrame, 42);
    EXPECT_FLOAT_EQ(a->localPosition().x, 1.f);
    EXPECT_FLOAT_EQ(c->localPosition().x, 1.f);
    EXPECT_FALSE(s.IsActive());
}

// The HUD countdown: built once, kept alive, restarted with a new completion.
TEST_F(TweenTest, KeptSequenceRestartsFromItsStartWithTheNewCompletion) {
    std::string label = "Ready";
    tr->SetLocalScale({0.5f, 0.5f, 0.5f});
    Sequence seq = Tween::NewSequence();
    // The parts add up to 2.09 s, so a run ends in frame 126. With auto-kill off, the sequence
    // outlives its end and can be restarted.
    seq.Append(Tween::Scale(tr, 1.f, 0.33f).SetEase(Ease::OutBounce))
        .AppendInterval(0.5f)
        .Append(Tween::Scale(tr, 0.f, 0.2f))
        .AppendInterval(0.2f)
        .AppendCallback([&] { label = "Go!"; })
        .Append(Tween::Scale(tr, 1.f, 0.33f).SetEase(Ease::OutBounce))
        .AppendInterval(0.33f)
        .Append(Tween::Scale(tr, 0.f, 0.2f))
        .SetAutoKill(false);

    int firstEnds = 0, secondEnds = 0;
    // Records 130 frames, a few more than one run needs. Index i holds the state after frame i +
    // 1, so s1[19] is frame 20.
    auto run = [&](std::vector<float>& scales, std::vector<std::string>& labels) {
        for (int i = 0; i < 130; ++i) {
            h.Frame();
            scales.push_back(tr->localScale().x);
            labels.push_back(label);
        }
    };
    seq.OnComplete([&] { ++firstEnds; });
    seq.Restart();
    std::vector<float> s1, s2;
    std::vector<std::string> l1, l2;
    run(s1, l1);
    EXPECT_EQ(firstEnds, 1);
    // A kept sequence is complete and active at the same time, so IsActive() alone does not tell
    // whether it is still running.
    EXPECT_TRUE(seq.IsActive());
    EXPECT_TRUE(seq.IsComplete());
    EXPECT_FLOAT_EQ(s1[19], 1.f);          // first pop over after 0.33 s (frame 20)
    EXPECT_FLOAT_EQ(s1[39], 1.f);          // holding until 0.83 s
    EXPECT_EQ(l1[72], "Ready");            // the label changes at 1.23 s: frame 74
    EXPECT_EQ(l1[73], "Go!");
    EXPECT_FLOAT_EQ(s1[125], 0.f);         // ended at frame 126
    // After one frame the scale has left 0.5 but not reached 1, which shows that the first part
    // starts from the scale set beforehand.
    EXPECT_GT(s1[0], 0.5f);
    EXPECT_LT(s1[0], 1.f);

    label = "Ready";
    // The first run left the scale at 0 and the label changed. Both are put back so that the two
    // recordings begin from the same state.
    tr->SetLocalScale({0.5f, 0.5f, 0.5f});
    seq.OnComplete([&] { ++secondEnds; });  // replaces the first
    seq.Restart();
    run(s2, l2);
    EXPECT_EQ(firstEnds, 1);
    EXPECT_EQ(secondEnds, 1);
    EXPECT_EQ(s1, s2);  // same values on the same frames
    EXPECT_EQ(l1, l2);
    // With auto-kill off the sequence does not remove itself, so its owner has to kill it.
    seq.Kill();
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, LoopedSequenceReplaysItsPartsAndNestedSequences) {
    Transform* a = GameObject::Create("a")->transform();
    int calls = 0, steps = 0;
    bool done = false;
    // The inner sequence is built first and then handed to the outer one, which plays it from 0.3
    // to 0.5 s of each loop.
    Sequence inner = Tween::NewSequence();
    inner.Append(Tween::LocalMoveY(a, 4, 0.2f).SetEase(Ease::Linear));
    Sequence outer = Tween::NewSequence();
    outer.Append(Tween::LocalMoveX(a, 6, 0.3f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++calls; })
        .Append(inner)
        .SetLoops(3, LoopType::Restart)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { done = true; });
    EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
    h.Frames(30);  // end of the first loop
    EXPECT_EQ(calls, 1);
    h.Frames(9);  // 0.15 s into the second: x half-way again, y back at its start
    EXPECT_NEAR(a->localPosition().x, 3.f, 1e-3);
    // The inner part has not begun again at this point, so y is 0 only because the new loop puts
    // its parts back to their starts.
    EXPECT_NEAR(a->localPosition().y, 0.f, 1e-3);
    h.Frames(15);  // 0.4 s in: y half-way
    // The inner sequence is 0.1 s into its 0.2 s, so y is half of 4.
    EXPECT_NEAR(a->localPosition().y, 2.f, 1e-3);
    // Up to frame 89, one short of three loops of 30 frames.
    h.Frames(35);
    EXPECT_FALSE(done);
    h.Frame();  // frame 90
    EXPECT_TRUE(done);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(a->localPosition(), (Vector3{6, 4, 0}));
    EXPECT_FALSE(inner.IsActive());  // went with its sequence
}

TEST_F(TweenTest, SequenceRefusesChangesOnceStartedAndTweensThatStarted) {
    Tween loose = Tween::LocalMoveX(tr, 1, 1.f);
    h.Frame();  // started on its own
    Sequence s = Tween::NewSequence();
    // A refused change is reported as a warning, so the test counts warnings from this point on.
    long warnings = Log::Count(LogLevel::Warning);
    s.Append(loose);
    EXPECT_EQ(Log::Count(LogLevel::Warning), warnings + 1);
    EXPECT_TRUE(loose.IsPlaying());  // still its own
    s.AppendInterval(0.5f);
    // This frame starts the sequence, and from then on its parts are fixed.
    h.Frame();
    s.AppendInterval(0.5f);  // started: refused
    EXPECT_EQ(Log::Count(LogLevel::Warning), warnings + 2);
    // Just the first interval counts. The refused tween would have added 1 s and the refused
    // interval another 0.5 s.
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
}

TEST_F(TweenTest, EngineResetKillsEverything) {
    Tween t = Tween::LocalMoveX(tr, 1, 1.f);
    // Auto-kill is off here, to show that a reset also removes a sequence that would stay after
    // its end.
    Sequence s = Tween::NewSequence().AppendInterval(1.f).SetAutoKill(false);
    h.Frame();
    Engine::Get().Reset();
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0);
    // A handle may outlive its sequence. Calling it then does nothing and does not bring the
    // sequence back.
    s.Restart();  // inert
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

// --- paths and rotations ---

TEST_F(TweenTest, CubicBezierPathCurvesAndEndsOnItsEndPoint) {
    tr->SetPosition({0, 0, 0});
    // One segment to (10, 0) with controls (0, 10) and (10, 10): symmetric, so
    // half the length is at the curve's middle, (5, 7.5).
    bool done = false;
    // For a cubic path the points come in threes: end point, then the two controls. The curve's
    // middle has y = 3/8 x 10 + 3/8 x 10 = 7.5 and x = 3/8 x 10 + 1/8 x 10 = 5.
    Tween::Path(tr, {{10, 0, 0}, {0, 10, 0}, {10, 10, 0}}, 1.f, PathType::CubicBezier, 10)
        .SetEase(Ease::Linear)
        .OnComplete([&] { done = true; });
    h.Frames(30);
    EXPECT_NEAR(tr->position().x, 5.f, 0.01f);
    EXPECT_NEAR(tr->position().y, 7.5f, 0.01f);
    EXPECT_EQ(tr->position().z, 0.f);
    h.Frames(30);
    EXPECT_TRUE(done);
    // Compared exactly: the path must finish on its end point, while the middle above is allowed a
    // small error.
    EXPECT_EQ(tr->position(), (Vector3{10, 0, 0}));
}

TEST_F(TweenTest, PathMovesAtAnEvenSpeed) {
    tr->SetPosition({0, 0, 0});
    // Legs of 10 and 30: a quarter of the time reaches the corner.
    Tween::Path(tr, {{10, 0, 0}, {10, 30, 0}}, 1.f).SetEase(Ease::Linear);
    // The path is 40 long and takes 60 frames, so 15 frames cover 10. Equal time per leg would
    // have reached only half-way to the corner.
    h.Frames(15);
    EXPECT_NEAR(tr->position().x, 10.f, 1e-3);
    EXPECT_NEAR(tr->position().y, 0.f, 1e-3);
    h.Frames(30);
    // Frame 45 is 30 along the path: the first leg of 10 and then 20 of the second.
    EXPECT_NEAR(tr->position().y, 20.f, 1e-3);
}

TEST_F(TweenTest, RotationsTakeTheShortWayAndYawKeepsPitch) {
    tr->SetLocalEulerAngles({0, 170, 0});
    // The target of -170 is the same direction as 190, so the short way is 20 degrees up from 170
    // and not 340 down.
    Tween::LocalRotate(tr, {0, -170, 0}, 1.f).SetEase(Ease::Linear);
    h.Frames(30);
    EXPECT_NEAR(tr->localEulerAngles().y, 180.f, 0.05f);  // through 180, not through 0
    h.Frames(30);
    // Angles are read back as positive values, hence 190 and not the -170 that was asked for.
    EXPECT_NEAR(tr->localEulerAngles().y, 190.f, 0.05f);

    Transform* rig = GameObject::Create("rig")->transform();
    rig->SetLocalEulerAngles({23.5f, 0, 0});
    Tween::LocalRotateY(rig, 144.f, 0.67f);
    // 0.67 s is 40.2 frames, so the tween ends in frame 41.
    h.Frames(41);
    Vector3 e = rig->localEulerAngles();
    // Only the yaw is tweened, so the pitch set beforehand must survive the turn.
    EXPECT_NEAR(e.x, 23.5f, 0.05f);
    EXPECT_NEAR(e.y, 144.f, 0.05f);
    EXPECT_NEAR(e.z, 0.f, 0.05f);

    Transform* looker = GameObject::Create("looker")->transform();
    Tween::LookAt(looker, {10, 0, 0}, 0.5f);
    h.Frames(30);
    Vector3 f = looker->forward();
    // The object stands at the origin, so looking at (10, 0, 0) turns its forward direction onto
    // the x axis.
    EXPECT_NEAR(f.x, 1.f, 1e-3);
    EXPECT_NEAR(f.z, 0.f, 1e-3);
}

TEST_F(TweenTest, GenericValuesOfEveryKind) {
    Vector2 v2;
    Color col = Color::white();
    Quaternion q;
    Tween::To([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2{4, -2}, 0.5f);
    Tween::To([&] { return col; }, [&](Color c) { col = c; }, Color{1, 1, 1, 0}, 0.5f).SetEase(Ease::Linear);
    Tween::To([&] { return q; }, [&](Quaternion v) { q = v; }, Quaternion::Euler(0, 90, 0), 0.5f);
    float fov = 60;
    // SetRelative makes the 10 an amount to add to the start value: 60 + 10 = 70.
    Tween::To([&] { return fov; }, [&](float v) { fov = v; }, 10.f, 0.5f).SetRelative();
    h.Frames(15);
    EXPECT_NEAR(col.a, 0.5f, 1e-3);
    h.Frames(15);
    EXPECT_EQ(v2, (Vector2{4, -2}));
    EXPECT_EQ(col, (Color{1, 1, 1, 0}));
    // Rotations are compared by the angle between them, because q and -q are the same rotation and
    // the components may differ by rounding.
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion::Euler(0, 90, 0)), 0.f, 0.05f);
    EXPECT_FLOAT_EQ(fov, 70.f);
}

}  // namespace
