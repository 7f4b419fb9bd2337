/*
 * Simulates sprite particles: it emits them in bursts and at a steady rate, then ages and moves
 * them until their lifetime ends. Enabling registers the system with the RenderSystem, seeds its
 * random stream and may start play, which resets the cycle and emits the first burst. From then on
 * step does the work, emitting first and moving afterwards. Emission and survival are separate, so
 * particles already in flight live on after emitting stops, unless they are cleared.
 */
#include "engine/render/particle_system.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/render_system.hpp"
#include "engine/core/transform.hpp"

#include <atomic>

namespace zk {

// Only settings are listed here; run-time state such as the particles, cycle time and random state
// is left out. A new setting belongs both here and in the copy constructor, which names its
// members one by one.
ZK_REFLECT_NAMED(ParticleSystem, Component, "ParticleSystem") {
    t.field("preset", &ParticleSystem::preset);
    t.field("duration", &ParticleSystem::duration);
    t.field("looping", &ParticleSystem::looping);
    t.field("play_on_awake", &ParticleSystem::play_on_awake);
    t.field("start_lifetime", &ParticleSystem::start_lifetime);
    t.field("start_speed", &ParticleSystem::start_speed);
    t.field("start_size", &ParticleSystem::start_size);
    t.field("end_size", &ParticleSystem::end_size);
    t.field("start_color", &ParticleSystem::start_color);
    t.field("end_color", &ParticleSystem::end_color);
    t.field("emission_rate", &ParticleSystem::emission_rate);
    t.field("burst_count", &ParticleSystem::burst_count);
    t.field("cone_angle", &ParticleSystem::cone_angle);
    t.field("gravity_modifier", &ParticleSystem::gravity_modifier);
    t.field("drag", &ParticleSystem::drag);
    t.field("max_particles", &ParticleSystem::max_particles);
    t.field("additive", &ParticleSystem::additive);
    t.field("world_space", &ParticleSystem::world_space);
}

namespace {
// Each system draws from its own stream so effects never disturb the game's random
// sequence (runs with the same seed stay identical with or without effects).
uint32_t next_seed() {
    static std::atomic<uint32_t> s{12345};
    // fetch_add returns the value before the addition, so the first system gets 12345. The step is
    // odd, so the sequence passes through every 32-bit value before it repeats.
    return s.fetch_add(0x6d2b79f5u);
}
} // namespace

// Live particles, play state and the random state are not copied, so a copy starts idle and draws
// its own seed when enabled. applied_preset_ is copied so that the preset does not run again over
// fields changed since.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Component(o), preset(o.preset), duration(o.duration), looping(o.looping),
      play_on_awake(o.play_on_awake), start_lifetime(o.start_lifetime), start_speed(o.start_speed),
      start_size(o.start_size), end_size(o.end_size), start_color(o.start_color), end_color(o.end_color),
      emission_rate(o.emission_rate), burst_count(o.burst_count), cone_angle(o.cone_angle),
      gravity_modifier(o.gravity_modifier), drag(o.drag), max_particles(o.max_particles),
      additive(o.additive), world_space(o.world_space), applied_preset_(o.applied_preset_) {}

// This is a xorshift generator, which would stay at zero forever if its state were zero. The low
// 24 bits fit a float exactly, and the result covers 0 to 1 with both ends included.
float ParticleSystem::rand01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0xffffff);
}

void ParticleSystem::apply_preset() {
    // A preset is applied once; naming another one later applies that at the next play.
    if (preset == applied_preset_) return;
    // The name is recorded even if no branch below matches, in which case the fields stay as they
    // are.
    applied_preset_ = preset;
    // Presets describe the whole look; content that wants different numbers leaves the
    // preset empty and sets the fields.
    if (preset == "muzzle_flash") {
        duration = 0.1f; start_lifetime = 0.12f; start_speed = 6; start_size = 0.6f; end_size = 1.4f;
        start_color = {1, 0.85f, 0.4f, 1}; end_color = {1, 0.3f, 0.05f, 0};
        burst_count = 12; cone_angle = 12; additive = true; emission_rate = 0;
    } else if (preset == "explosion") {
        duration = 0.5f; start_lifetime = 0.9f; start_speed = 7; start_size = 1.2f; end_size = 3.5f;
        start_color = {1, 0.7f, 0.25f, 1}; end_color = {0.3f, 0.1f, 0.05f, 0};
        burst_count = 60; cone_angle = 180; additive = true; drag = 2.5f; emission_rate = 0;
    } else if (preset == "smoke") {
        duration = 2; looping = true; start_lifetime = 2.5f; start_speed = 1.2f; start_size = 0.8f;
        end_size = 3; start_color = {0.35f, 0.35f, 0.35f, 0.7f}; end_color = {0.6f, 0.6f, 0.6f, 0};
        // Negative gravity makes smoke rise: -9.81 * -0.05 is about 0.49 units per second squared
        // upward. At 12 particles a second living at most 2.5 seconds, about 30 are alive at once.
        burst_count = 0; emission_rate = 12; cone_angle = 20; gravity_modifier = -0.05f; drag = 0.5f;
    } else if (preset == "splash") {
        duration = 0.3f; start_lifetime = 0.8f; start_speed = 6; start_size = 0.35f; end_size = 0.8f;
        start_color = {0.8f, 0.9f, 1, 0.9f}; end_color = {0.8f, 0.9f, 1, 0};
        burst_count = 40; cone_angle = 30; gravity_modifier = 1; emission_rate = 0;
    }
}

void ParticleSystem::awake() {
    apply_preset();
    // The render step moves particles, headless too.
    if (Engine* e = engine()) e->subsystem<RenderSystem>();
}

void ParticleSystem::on_enable() {
    if (Engine* e = engine()) e->subsystem<RenderSystem>().effect_enabled(*this);
    // The initial value of rng_ marks a system that has not been seeded, so enabling it again
    // normally carries on its stream. Setting the lowest bit rules out a zero state.
    if (rng_ == 0x9e3779b9u) rng_ = next_seed() | 1u;
    if (play_on_awake) play();
}

void ParticleSystem::on_disable() {
    if (Engine* e = engine())
        if (RenderSystem* r = e->find_subsystem<RenderSystem>()) r->effect_disabled(*this);
    emitting_ = false;
    particles_.clear();
}

void ParticleSystem::play() {
    apply_preset();
    emitting_ = true;
    // Restarting the cycle leaves living particles alone, so calling play repeatedly piles up
    // bursts until max_particles is reached.
    cycle_time_ = 0;
    emit_carry_ = 0;
    emit(burst_count);
}

void ParticleSystem::stop(bool clear_particles) {
    emitting_ = false;
    if (clear_particles) particles_.clear();
}

void ParticleSystem::emit(int count) {
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Quat rot = t.rotation();
    // Speed and size follow the largest axis of the object's scale, so uneven scaling does not
    // distort the effect.
    const float scale = std::max({t.lossy_scale().x, t.lossy_scale().y, t.lossy_scale().z});
    // Particles beyond max_particles are dropped, not held back for later, and a count of zero or
    // less emits nothing.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < max_particles; ++i) {
        // A direction inside the cone about forward, uniform over the cap's area.
        const float cos_max = std::cos(clamp(cone_angle, 0.0f, 180.0f) * kDeg2Rad);
        // Equal ranges of z cover equal areas of a sphere, so a uniform z spreads directions
        // evenly. An angle of 0 fixes z at 1, straight ahead; 180 lets it run from 1 to -1, all
        // round.
        const float z = 1 - rand01() * (1 - cos_max);
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        const float phi = 2 * kPi * rand01();
        const Vec3 dir = rot * Vec3(r * std::cos(phi), r * std::sin(phi), z);
        Particle p;
        p.position = origin;
        // start_speed and start_lifetime are upper limits: a speed of 5 gives 3 to 5 at scale 1,
        // and lifetimes fall between 70 and 100 percent.
        p.velocity = dir * start_speed * (0.6f + 0.4f * rand01()) * scale;
        p.lifetime = start_lifetime * (0.7f + 0.3f * rand01());
        p.size = scale * (0.8f + 0.4f * rand01());
        p.rotation = rand01() * 360;
        particles_.push_back(p);
    }
}

void ParticleSystem::step(float dt) {
    if (dt <= 0) return;
    if (emitting_) {
        cycle_time_ += dt;
        if (emission_rate > 0) {
            // The carry keeps the fraction of a particle between steps. At 12 per second and 60
            // steps a second each step adds 0.2, so about every fifth step emits one.
            emit_carry_ += emission_rate * dt;
            const int n = static_cast<int>(emit_carry_);
            emit_carry_ -= static_cast<float>(n);
            emit(n);
        }
        if (cycle_time_ >= duration) {
            if (looping) {
                // Subtracting the duration, instead of resetting to zero, keeps the overshoot:
                // with a duration of 2, a time of 2.05 continues at 0.05.
                cycle_time_ -= duration;
                emit(burst_count);
            } else {
                emitting_ = false;
            }
        }
    }
    const Vec3 gravity(0, -9.81f * gravity_modifier, 0);
    // Survivors are moved down over expired entries in one pass that keeps their order; out cannot
    // pass i, so no unread particle is overwritten.
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += gravity * dt;
        // The clamp stops strong drag from reversing the motion: drag 2.5 over 0.5 seconds would
        // give a factor of -0.25, which becomes 0.
        p.velocity *= std::max(0.0f, 1 - drag * dt);
        p.position += p.velocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);
}

Color ParticleSystem::color_at(const Particle& p) const {
    const float t = clamp01(p.age / p.lifetime);
    return {start_color.r + (end_color.r - start_color.r) * t, start_color.g + (end_color.g - start_color.g) * t,
            start_color.b + (end_color.b - start_color.b) * t, start_color.a + (end_color.a - start_color.a) * t};
}

float ParticleSystem::size_at(const Particle& p) const {
    const float t = clamp01(p.age / p.lifetime);
    // p.size is the particle's own factor on the blended size. Going from 0.5 to 1, half its
    // lifetime gives 0.75, and a factor of 1.2 makes that 0.9.
    return p.size * (start_size + (end_size - start_size) * t);
}

} // namespace zk
