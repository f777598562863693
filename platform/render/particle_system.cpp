/*
 * Runs particle effects on the CPU, from emission to the end of the effect. Play starts a cycle;
 * Simulate then emits what is due, ages and moves the living particles, and checks whether the
 * effect is over. New particles come from Emit, which calls SpawnOne for each and holds the count
 * under maxParticles. Both Simulate and Stop can reach Finish, and running_ makes it act once per
 * run. Enabling and disabling the component adds it to and removes it from the shared render list.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/render_system.h"

namespace platform {

namespace {
// Effects draw from their own generator so they never disturb the game's
// seeded random sequence.
std::atomic<std::uint64_t> g_seed{0x9e3779b97f4a7c15ull};
constexpr float kGravity = 9.81f;

// Serves colour and number keys alike through the member pointer. Keys must be in ascending t,
// because the first key at or after t ends the search. With keys at 0 and 0.5, t = 0.2 gives u =
// 0.4 between them.
template <typename K, typename V, typename Lerp>
V EvalKeys(const std::vector<K>& keys, float t, V fallback, V K::*field, Lerp lerp) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().t) return keys.front().*field;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].t) {
            float span = keys[i].t - keys[i - 1].t;
            // Keys closer than 1e-6 act as a step to the later value, which avoids dividing by a
            // span near zero.
            float u = span > 1e-6f ? (t - keys[i - 1].t) / span : 1.f;
            return lerp(keys[i - 1].*field, keys[i].*field, u);
        }
    }
    return keys.back().*field;
}
}  // namespace

Color EvaluateKeys(const std::vector<ColorKey>& keys, float t) {
    return EvalKeys(keys, t, Color::white(), &ColorKey::color, [](Color a, Color b, float u) { return Color::Lerp(a, b, u); });
}
float EvaluateKeys(const std::vector<FloatKey>& keys, float t) {
    return EvalKeys(keys, t, 1.f, &FloatKey::value, [](float a, float b, float u) { return a + (b - a) * u; });
}

// The atomic add gives each system a different seed, and the low bit is forced on because a
// xorshift state of zero would stay zero for good.
ParticleSystem::ParticleSystem() : rng_(g_seed.fetch_add(0x9e3779b97f4a7c15ull) | 1) { RenderSystem::Install(); }

// Settings are listed by hand, so a new one must be added here or copies fall back to its default.
// The run state, the particles, the list membership and onStopped are left out on purpose and
// start fresh.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o),
      duration(o.duration),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      startDelay(o.startDelay),
      startLifetimeMin(o.startLifetimeMin),
      startLifetimeMax(o.startLifetimeMax),
      startSpeedMin(o.startSpeedMin),
      startSpeedMax(o.startSpeedMax),
      startSizeMin(o.startSizeMin),
      startSizeMax(o.startSizeMax),
      startColorMin(o.startColorMin),
      startColorMax(o.startColorMax),
      gravityModifier(o.gravityModifier),
      drag(o.drag),
      rotationSpeedMin(o.rotationSpeedMin),
      rotationSpeedMax(o.rotationSpeedMax),
      maxParticles(o.maxParticles),
      rateOverTime(o.rateOverTime),
      bursts(o.bursts),
      shape(o.shape),
      shapeRadius(o.shapeRadius),
      shapeAngle(o.shapeAngle),
      simulationSpace(o.simulationSpace),
      useUnscaledTime(o.useUnscaledTime),
      colorOverLifetime(o.colorOverLifetime),
      sizeOverLifetime(o.sizeOverLifetime),
      stopAction(o.stopAction),
      renderMesh(o.renderMesh),
      renderMaterial(o.renderMaterial),
      additive(o.additive),
      rng_(g_seed.fetch_add(0x9e3779b97f4a7c15ull) | 1) {}

// The list holds raw pointers, so a freed system must leave it. After OnDisable this second
// removal does nothing.
ParticleSystem::~ParticleSystem() { RenderList<ParticleSystem>::Remove(this); }

float ParticleSystem::Rand01() {
    // xorshift64*
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    std::uint64_t r = rng_ * 2685821657736338717ull;
    // The top 24 bits fit a float exactly, so the result lies in 0 to 1 with 1 itself excluded.
    return static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::OnEnable() {
    RenderList<ParticleSystem>::Add(this);
    if (playOnAwake) {
        particles_.clear();
        // Play returns early while a run is emitting, so the old run's flags have to go first for
        // a real restart.
        playing_ = emitting_ = running_ = false;
        Play();
    }
}

// Resets the flags directly instead of going through Finish, so being disabled neither calls
// onStopped nor applies the stop action.
void ParticleSystem::OnDisable() {
    RenderList<ParticleSystem>::Remove(this);
    // An inactive effect keeps nothing alive and reports nothing.
    particles_.clear();
    playing_ = emitting_ = running_ = false;
}

// Does nothing while the system still emits. Once emission has ended but particles live on, it
// starts a new cycle and leaves those particles in place.
void ParticleSystem::Play() {
    if (playing_ && emitting_) return;
    playing_ = emitting_ = running_ = true;
    delayLeft_ = startDelay;
    cycleTime_ = 0;
    emitCarry_ = 0;
    nextBurst_ = 0;
    auto earlier = [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; };
    // Sorting needs a buffer; bursts set up in order (the usual case) need none.
    if (!std::is_sorted(bursts.begin(), bursts.end(), earlier)) std::stable_sort(bursts.begin(), bursts.end(), earlier);
}

// With particles still alive, running_ stays set and Simulate ends the run later. With none left,
// onStopped and the stop action happen inside this call.
void ParticleSystem::Stop(ParticleStopBehavior behavior) {
    emitting_ = false;
    playing_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) particles_.clear();
    if (running_ && particles_.empty()) Finish();
}

void ParticleSystem::Clear() { particles_.clear(); }

// Particles over the maxParticles limit are dropped, not saved for later.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) SpawnOne();
    // Lets Simulate age particles emitted by hand without Play, and end that run too.
    if (count > 0) running_ = true;
}

void ParticleSystem::SpawnOne() {
    Vector3 dir{0, 1, 0}, pos{};
    switch (shape) {
        case ParticleShape::Point:
            break;
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            // An even height plus an even angle spreads directions evenly over the sphere.
            float z = RandRange(-1.f, 1.f);
            float a = RandRange(0.f, 6.2831853f);
            float r = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = {r * std::cos(a), z, r * std::sin(a)};
            if (shape == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
            // The cube root fills the volume evenly: a draw of 0.125 lands at half the radius,
            // which encloses an eighth of the volume.
            pos = dir * (shapeRadius * std::cbrt(Rand01()));
            break;
        }
        case ParticleShape::Cone: {
            float a = RandRange(0.f, 6.2831853f);
            // The square root fills the base disc evenly. The same spread sets the tilt, so with a
            // 25 degree angle a particle halfway out leans 12.5 degrees and one at the centre goes
            // straight up.
            float spread = std::sqrt(Rand01());
            float tilt = shapeAngle * kDeg2Rad * spread;
            dir = {std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a)};
            pos = Vector3{std::cos(a), 0, std::sin(a)} * (shapeRadius * spread);
            break;
        }
    }
    Particle p;
    if (simulationSpace == ParticleSimulationSpace::World) {
        // World particles are placed once at birth and stay behind when the object moves; local
        // ones keep object coordinates.
        p.position = transform()->TransformPoint(pos);
        dir = transform()->TransformDirection(dir);
    } else {
        p.position = pos;
    }
    p.velocity = dir.normalized() * RandRange(startSpeedMin, startSpeedMax);
    // Simulate divides age by lifetime, so it must stay above zero.
    p.lifetime = std::max(1e-3f, RandRange(startLifetimeMin, startLifetimeMax));
    p.startSize = p.size = RandRange(startSizeMin, startSizeMax);
    // One draw for all channels keeps the colour on the line between the two ends.
    float u = Rand01();
    p.startColor = p.color = Color::Lerp(startColorMin, startColorMax, u);
    p.angularVelocity = RandRange(rotationSpeedMin, rotationSpeedMax);
    p.rotation = RandRange(0.f, 360.f);
    p.spinAxis = Vector3{RandRange(-1.f, 1.f), RandRange(-1.f, 1.f), RandRange(-1.f, 1.f)}.normalized();
    // A unit vector has squared length 1, so less than 0.5 means the random vector was too short
    // to normalize.
    if (p.spinAxis.sqrMagnitude() < 0.5f) p.spinAxis = Vector3::up();
    particles_.push_back(p);
}

// Particles born in this call are also aged and moved by the full dt.
void ParticleSystem::Simulate(float dt) {
    if (!running_ || dt < 0) return;
    if (emitting_) {
        float emitDt = dt;
        if (delayLeft_ > 0) {
            delayLeft_ -= dt;
            // Time past the end of the delay still emits: 0.1 s left and a dt of 0.25 leave 0.15 s
            // for emission.
            emitDt = delayLeft_ < 0 ? -delayLeft_ : 0.f;
            if (delayLeft_ < 0) delayLeft_ = 0;
        }
        // Splits the step at cycle ends. With a looping duration of 1, a cycle time of 0.9 and 0.3
        // s to spend, it emits for 0.1, wraps, then emits for 0.2.
        while (emitting_ && emitDt > 0) {
            float cycleLeft = std::max(0.f, duration - cycleTime_);
            float step = std::min(emitDt, cycleLeft);
            float to = cycleTime_ + step;
            // A burst exactly at the step's end waits for the next step, except at the end of the
            // cycle, where the small allowance still lets a burst timed at duration fire.
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time < to + (to >= duration ? 1e-6f : 0.f)) {
                Emit(bursts[nextBurst_].count);
                ++nextBurst_;
            }
            // Fractions carry over: a rate of 30 over 0.05 s gives 1.5, so one particle appears
            // and 0.5 waits.
            emitCarry_ += rateOverTime * step;
            int n = static_cast<int>(emitCarry_);
            if (n > 0) {
                Emit(n);
                emitCarry_ -= float(n);
            }
            cycleTime_ = to;
            emitDt -= step;
            if (cycleTime_ >= duration - 1e-6f) {
                if (loop) {
                    cycleTime_ = 0;
                    nextBurst_ = 0;
                    if (duration <= 1e-6f) break;  // a zero-length loop emits its bursts once a frame
                } else {
                    emitting_ = false;
                }
            }
        }
    }
    const Vector3 g = Vector3::down() * (kGravity * gravityModifier);
    // Clamped so that strong drag stops a particle instead of reversing it: drag 4 with dt 0.5
    // would give -1.
    const float keep = std::max(0.f, 1.f - drag * dt);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle takes the dead one's place, so i stays put and the moved particle
            // still gets its step.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position, so the move already uses this step's gravity and drag.
        p.velocity += g * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        float t = p.age / p.lifetime;
        Color k = EvaluateKeys(colorOverLifetime, t);
        // Multiplies the start colour, not the current one, or the factors would compound from
        // step to step.
        p.color = {p.startColor.r * k.r, p.startColor.g * k.g, p.startColor.b * k.b, p.startColor.a * k.a};
        p.size = p.startSize * EvaluateKeys(sizeOverLifetime, t);
        ++i;
    }
    if (!emitting_ && particles_.empty()) Finish();
}

void ParticleSystem::Finish() {
    if (!running_) return;
    // The flags drop before the callback, so a Stop made from inside it cannot enter here again,
    // and a Play from there starts a new run.
    running_ = false;
    playing_ = false;
    emitting_ = false;
    if (onStopped) {
        auto cb = onStopped;  // the callback may replace or clear it
        cb(*this);
    }
    if (!gameObject()) return;
    if (stopAction == ParticleStopAction::Disable) gameObject()->SetActive(false);
    else if (stopAction == ParticleStopAction::Destroy) Destroy(gameObject());
}

void ParticleSystem::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

}  // namespace platform
