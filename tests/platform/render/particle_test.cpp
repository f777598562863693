// Particle effects on the frame clock: when they end (reported once, after the
// last particle dies), Stop, loops, the stop actions, activation, and the
// simulation of gravity, emission rate and colour over life.
#include <gtest/gtest.h>

#include "platform/core/test_harness.h"
#include "platform/core/time.h"
#include "platform/render/particle_system.h"

using namespace platform;

namespace {

// Systems made by MakeBurst share one stop counter, so a test with two effects expects two stops.
// A stop time of -1 means none has been reported yet.
class ParticleTest : public ::testing::Test {
protected:
    // Equal lifetime ends take the randomness out, and the single burst at time 0 gives the
    // particles one birth time. The run then ends at a time the tests can work out. Fields changed
    // by a test after this returns are set on a system that is already playing.
    ParticleSystem* MakeBurst(float lifetime, int count = 12) {
        GameObject* go = GameObject::Create("fx");
        go->SetActive(false);  // configure before it plays on activation
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->duration = 0.2f;
        ps->startLifetimeMin = ps->startLifetimeMax = lifetime;
        ps->bursts = {{0.f, count}};
        ps->onStopped = [this](ParticleSystem&) {
            ++stops_;
            stopTime_ = Time::time;
        };
        go->SetActive(true);
        return ps;
    }
    TestHarness h_;
    int stops_ = 0;
    double stopTime_ = -1;
};

TEST_F(ParticleTest, LastParticleDeathIsReportedOnceAfterTheLifetime) {
    ParticleSystem* ps = MakeBurst(1.0f);
    EXPECT_TRUE(ps->isPlaying());
    h_.Frame();
    EXPECT_EQ(ps->particleCount(), 12);
    // About 0.92 seconds have passed here, counting the single frame, which is short of the
    // lifetime of 1. The next 0.2 seconds carry the clock beyond it.
    h_.Seconds(0.9);
    EXPECT_EQ(stops_, 0);
    EXPECT_TRUE(ps->IsAlive());
    h_.Seconds(0.2);
    EXPECT_EQ(stops_, 1);
    // This compares with the absolute clock, so it relies on the effect starting near time zero;
    // two frames of slack cover the stepping.
    EXPECT_NEAR(stopTime_, 1.0, 2.0 / 60.0);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    h_.Seconds(1.0);
    EXPECT_EQ(stops_, 1);
    // Played again, it reports again.
    ps->Play();
    h_.Seconds(1.2);
    EXPECT_EQ(stops_, 2);
}

TEST_F(ParticleTest, LifetimesBetweenTwoEndsEndWithTheLongest) {
    ParticleSystem* ps = MakeBurst(0.5f, 40);
    ps->startLifetimeMax = 1.5f;
    // MakeBurst has already started a run with fixed lifetimes. It is cleared so that the new
    // range applies to the particles measured, and the counter goes back to zero because this stop
    // may itself be reported.
    ps->Stop(ParticleStopBehavior::StopEmittingAndClear);
    stops_ = 0;
    ps->Play();
    h_.Frame();
    // Lifetimes are drawn at random, so the expected end is the longest one drawn, not the upper
    // limit of 1.5.
    float longest = 0;
    for (const Particle& p : ps->particles()) {
        EXPECT_GE(p.lifetime, 0.5f);
        EXPECT_LE(p.lifetime, 1.5f);
        longest = std::max(longest, p.lifetime);
    }
    double start = Time::time;
    // Two hundred frames at 60 a second are about 3.3 seconds, well beyond the longest possible
    // lifetime, so a missing report ends in a failure and not an endless loop.
    h_.FramesUntil([&] { return stops_ > 0; }, 200);
    EXPECT_NEAR(stopTime_ - start, longest, 2.0 / 60.0);
}

TEST_F(ParticleTest, LoopingSystemEndsOnlyAfterStop) {
    ParticleSystem* ps = MakeBurst(0.3f);
    ps->loop = true;
    ps->rateOverTime = 20;
    // Three seconds are fifteen rounds of the 0.2 second duration, and none of them may count as
    // an end.
    h_.Seconds(3.0);
    EXPECT_EQ(stops_, 0);
    EXPECT_TRUE(ps->isEmitting());
    EXPECT_GT(ps->particleCount(), 0);
    // Stop: no more particles; the end comes when the live ones have died.
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(stops_, 0);
    int before = ps->particleCount();
    h_.Frame();
    EXPECT_LE(ps->particleCount(), before);
    // Together with the frame above, this outlasts the 0.3 seconds of a particle born just before
    // the stop.
    h_.Seconds(0.35);
    EXPECT_EQ(stops_, 1);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, StopAndClearEndsAtOnce) {
    ParticleSystem* ps = MakeBurst(2.0f);
    h_.Frame();
    ps->Stop(ParticleStopBehavior::StopEmittingAndClear);
    // No frame runs between the call and this check, so the callback must fire inside Stop itself.
    EXPECT_EQ(stops_, 1);
    EXPECT_EQ(ps->particleCount(), 0);
    h_.Seconds(0.5);
    EXPECT_EQ(stops_, 1);
    // Stopping a stopped system reports nothing more.
    ps->Stop();
    EXPECT_EQ(stops_, 1);
}

TEST_F(ParticleTest, DeactivatedEffectKeepsNothingAndReportsNothing) {
    ParticleSystem* ps = MakeBurst(0.5f);
    h_.Frame();
    ps->gameObject()->SetActive(false);
    // Particles go at deactivation, yet the callback stays silent: being switched off is not an
    // end.
    EXPECT_EQ(ps->particleCount(), 0);
    h_.Seconds(1.0);
    EXPECT_EQ(stops_, 0);
    // Playing on activation starts a fresh run that ends normally.
    ps->gameObject()->SetActive(true);
    h_.Seconds(0.6);
    EXPECT_EQ(stops_, 1);
}

TEST_F(ParticleTest, StopActionsDisableOrDestroyTheObject) {
    ParticleSystem* a = MakeBurst(0.2f);
    a->stopAction = ParticleStopAction::Disable;
    ParticleSystem* b = MakeBurst(0.2f);
    b->stopAction = ParticleStopAction::Destroy;
    // The Destroy action removes the object that b points into, so b must not be used after the
    // wait. The weak handle can still be asked.
    Weak<GameObject> bObj(b->gameObject());
    h_.Seconds(0.3);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(bObj);
    // Both stop actions come in addition to the callback and do not replace it.
    EXPECT_EQ(stops_, 2);
}

TEST_F(ParticleTest, GravitySpeedAndColourOverLife) {
    GameObject* go = GameObject::Create("fx");
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->shape = ParticleShape::Point;  // straight up
    ps->startSpeedMin = ps->startSpeedMax = 5.f;
    ps->gravityModifier = 1.f;
    ps->startLifetimeMin = ps->startLifetimeMax = 2.f;
    ps->bursts = {{0, 1}};
    // Curve keys run from 0 to 1 as a fraction of the lifetime. At age 1 of 2 seconds the particle
    // is half way, so alpha, green and size stand at half.
    ps->colorOverLifetime = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 0, 0, 0)}};
    ps->sizeOverLifetime = {{0, 1}, {1, 0}};
    go->transform()->SetPosition({0, 1, 0});
    go->SetActive(true);
    h_.Frame();
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_GT(ps->particles()[0].velocity.y, 4.5f);
    h_.Seconds(1.0);
    const Particle& p = ps->particles()[0];
    // Up at 5, pulled down at 9.81: falling after about half a second.
    EXPECT_LT(p.velocity.y, -4.0f);
    // At age 1 the height is 1 + 5 - 4.905 = 1.095. The slack allows for motion advanced in frame
    // steps, which may drift about 0.08 from the exact curve by then.
    EXPECT_NEAR(p.position.y, 1.f + 5.f * p.age - 0.5f * 9.81f * p.age * p.age, 0.15f);
    EXPECT_NEAR(p.color.a, 1.f - p.age / 2.f, 0.02f);
    EXPECT_NEAR(p.color.g, 1.f - p.age / 2.f, 0.02f);
    EXPECT_NEAR(p.size, p.startSize * (1.f - p.age / 2.f), 0.02f);
}

TEST_F(ParticleTest, EmissionRateOverTheDuration) {
    GameObject* go = GameObject::Create("fx");
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->duration = 1.f;
    ps->rateOverTime = 30;
    ps->startLifetimeMin = ps->startLifetimeMax = 5.f;
    ps->maxParticles = 1000;
    go->SetActive(true);
    h_.Seconds(1.5);
    // Thirty a second for one second gives 30, and a lifetime of 5 means none has died after 1.5
    // seconds.
    EXPECT_NEAR(ps->particleCount(), 30, 1);
    EXPECT_FALSE(ps->isEmitting());
    // The cap holds.
    ps->maxParticles = 10;
    // Clearing first makes the count start from nothing, so the 10 left out of 50 come from this
    // Emit, which works on a stopped system too.
    ps->Stop(ParticleStopBehavior::StopEmittingAndClear);
    ps->Emit(50);
    EXPECT_EQ(ps->particleCount(), 10);
}

TEST_F(ParticleTest, EffectsDoNotDisturbTheGamesRandomSequence) {
    TestHarness a(7);
    float first = Random::value();
    // The second harness seeds the sequence with 7 again. If the burst of 100 drew even one number
    // from it, the next value would no longer match the first.
    TestHarness b(7);
    MakeBurst(0.5f, 100);
    h_.Frames(5);
    EXPECT_EQ(Random::value(), first);
}

}  // namespace
