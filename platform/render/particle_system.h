#pragma once
// Particle effects: bursts and a steady emission rate over a duration, each
// particle with a lifetime, speed, size and colour drawn between two ends,
// pulled by gravity, coloured and sized over its life. Simulated on the frame
// clock, headless too, so effects report their end in tests as in the game.
//
// The end: once the system has stopped emitting (its duration ran out, or
// Stop) and its last particle has died, it is no longer alive; onStopped is
// called once at that moment and the stop action applies. A looping system
// ends only after Stop.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_list.h"

namespace platform {

struct ParticleBurst {
    float time = 0;  // seconds after the start of each cycle
    int count = 10;
};

// Linear keys over a particle's life (t from 0 to 1).
struct ColorKey {
    float t;
    Color color;
};
struct FloatKey {
    float t;
    float value;
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone };
enum class ParticleSimulationSpace { World, Local };
enum class ParticleStopAction { None, Disable, Destroy };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
    Vector3 position;  // world space, or local with the Local simulation space
    Vector3 velocity;
    Color startColor;
    Color color;       // current, after colour over life
    float startSize = 1;
    float size = 1;    // current
    float age = 0;
    float lifetime = 1;
    float rotation = 0;       // degrees, about the particle's spin axis
    float angularVelocity = 0;
    Vector3 spinAxis{0, 1, 0};
};

class ParticleSystem : public Component {
public:
    ParticleSystem();
    // Copies the settings; the copy has no live particles and no onStopped.
    ParticleSystem(const ParticleSystem& o);
    ~ParticleSystem() override;

    // --- settings ---
    float duration = 1.f;  // seconds of one emission cycle
    bool loop = false;
    bool playOnAwake = true;  // plays each time the object becomes active
    float startDelay = 0;
    float startLifetimeMin = 1.f, startLifetimeMax = 1.f;
    float startSpeedMin = 2.f, startSpeedMax = 4.f;
    float startSizeMin = 0.2f, startSizeMax = 0.3f;
    Color startColorMin = Color::white(), startColorMax = Color::white();
    float gravityModifier = 0;  // times 9.81 units/s² downwards
    float drag = 0;             // velocity lost per second (share)
    float rotationSpeedMin = 0, rotationSpeedMax = 0;  // degrees per second
    int maxParticles = 500;
    float rateOverTime = 0;  // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.2f;
    float shapeAngle = 25.f;  // cone half-angle, degrees; cones open along the object's up axis
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    bool useUnscaledTime = false;
    std::vector<ColorKey> colorOverLifetime;  // multiplies the start colour; empty: none
    std::vector<FloatKey> sizeOverLifetime;   // multiplies the start size; empty: none
    ParticleStopAction stopAction = ParticleStopAction::None;

    // Drawing: camera-facing soft discs, or a small mesh per particle when
    // renderMesh is set (drawn with renderMaterial, tinted by the particle).
    std::shared_ptr<Mesh> renderMesh;
    std::shared_ptr<Material> renderMaterial;
    bool additive = false;  // discs: add light instead of blending

    // Called once when the last particle of a stopped system has died.
    std::function<void(ParticleSystem&)> onStopped;

    // --- control ---
    void Play();
    void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Clear();
    // Advances the simulation by dt seconds (Update does it each frame).
    void Simulate(float dt);
    // Emits count particles at once.
    void Emit(int count);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isStopped() const { return !playing_; }
    // Emitting, or any particle alive.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return cycleTime_; }  // seconds into the current cycle

    static const std::vector<ParticleSystem*>& All() { return RenderList<ParticleSystem>::All(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    friend class RenderList<ParticleSystem>;
    float Rand01();
    float RandRange(float a, float b) { return a + (b - a) * Rand01(); }
    void SpawnOne();
    void Finish();

    RenderListLink renderLink_;
    std::vector<Particle> particles_;
    bool playing_ = false;   // Play called, not stopped, not yet finished
    bool emitting_ = false;  // still making particles
    bool running_ = false;   // something to finish: emitting or particles alive
    float delayLeft_ = 0;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    size_t nextBurst_ = 0;
    std::uint64_t rng_;
};

// Value of linear keys at t (the first key's value before it, the last's after).
Color EvaluateKeys(const std::vector<ColorKey>& keys, float t);
float EvaluateKeys(const std::vector<FloatKey>& keys, float t);

}  // namespace platform
