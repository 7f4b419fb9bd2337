#pragma once
// A simple particle system: bursts and a steady rate of camera-facing sprites that
// fly, fall, grow and fade over their lifetime. The simulation runs headless too, so
// play state and particle counts are the same with or without a window.
// `preset` gives the look of the usual effects ("muzzle_flash", "explosion", "smoke",
// "splash"): when the system wakes it replaces the look and timing fields.

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class ParticleSystem : public Component {
public:
    std::string preset;
    /// Seconds one cycle lasts; with `looping` it starts over.
    float duration = 1;
    bool looping = false;
    bool play_on_awake = true;
    float start_lifetime = 1;
    float start_speed = 5;
    float start_size = 0.5f;
    float end_size = 1;
    Color start_color = Color::white();
    Color end_color{1, 1, 1, 0};
    /// Particles per second while playing.
    float emission_rate = 0;
    /// Particles emitted at once at the start of each cycle.
    int burst_count = 10;
    /// Half angle of the emission cone around the object's forward axis, degrees; 180 = all round.
    float cone_angle = 25;
    float gravity_modifier = 0;
    /// Speed lost per second, as a fraction.
    float drag = 0;
    int max_particles = 500;
    /// Additive blending (flashes, fire) instead of alpha blending (smoke, spray).
    bool additive = false;
    bool world_space = true;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        float rotation = 0;
    };

    void play();
    /// Stops emitting; with `clear` the living particles vanish too.
    void stop(bool clear = false);
    /// Emits `count` particles now.
    void emit(int count);
    void clear() { particles_.clear(); }
    /// Playing: emitting, or particles still alive.
    bool is_playing() const { return emitting_ || !particles_.empty(); }
    bool is_emitting() const { return emitting_; }
    bool is_alive() const { return is_playing(); }
    int particle_count() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Advances by `dt` seconds (the render system calls it once per frame).
    void step(float dt);

    /// Colour and size of a particle at its age.
    Color color_at(const Particle& p) const;
    float size_at(const Particle& p) const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& o);

private:
    void apply_preset();
    float rand01();

    std::vector<Particle> particles_;
    bool emitting_ = false;
    std::string applied_preset_;
    float cycle_time_ = 0;
    float emit_carry_ = 0;
    uint32_t rng_ = 0x9e3779b9u;
};

} // namespace zk
