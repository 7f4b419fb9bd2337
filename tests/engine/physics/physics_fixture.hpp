/*
 * Gives each physics test a fresh engine and short helpers that fill it with static shapes and
 * dynamic bodies. A test builds its objects, adjusts them through the returned references, then
 * calls run() to advance time in fixed steps.
 */
#pragma once
// Tiny physics scenes for the tests: an engine, static ground, boxes and balls.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

#include <gtest/gtest.h>

namespace zk::test {

class PhysicsScene : public ::testing::Test {
protected:
    Engine engine{EngineConfig{}};
    float dt() const { return engine.time.fixed_delta_time; }

    // The layer table is reached through static functions, not through an engine, so a pair
    // switched off in one test would still be off in the next.
    void TearDown() override { PhysicsWorld::reset_layer_collisions(); }

    PhysicsWorld& world() { return engine.subsystem<PhysicsWorld>(); }

    /// A static box whose top face is at y = 0 (by default), `size` wide.
    GameObject& ground(float size = 100, int layer = 0) {
        GameObject& g = engine.create_object("Ground");
        g.layer = layer;
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = {size, 1, size};
        return g;
    }
    GameObject& static_box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1), int layer = 0) {
        GameObject& g = engine.create_object(name);
        g.layer = layer;
        g.transform().set_position(pos);
        g.add_component<BoxCollider>().size = size;
        return g;
    }
    Rigidbody& body_box(const std::string& name, const Vec3& pos, float mass = 1, const Vec3& size = Vec3(1)) {
        GameObject& g = engine.create_object(name);
        g.transform().set_position(pos);
        g.add_component<BoxCollider>().size = size;
        // No step runs before the reference is returned, so a test can still switch off gravity,
        // make the body kinematic or set a velocity before it first moves.
        Rigidbody& rb = g.add_component<Rigidbody>();
        rb.mass = mass;
        return rb;
    }
    Rigidbody& ball(const std::string& name, const Vec3& pos, float radius = 0.5f, float mass = 1) {
        GameObject& g = engine.create_object(name);
        g.transform().set_position(pos);
        g.add_component<SphereCollider>().radius = radius;
        Rigidbody& rb = g.add_component<Rigidbody>();
        rb.mass = mass;
        return rb;
    }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest frame: at a 0.02 s step, 0.5 s may divide to 24.999 and
        // would be cut to 24 instead of 25.
        const int frames = static_cast<int>(seconds / dt() + 0.5f);
        for (int i = 0; i < frames; ++i) engine.tick(dt());
    }
};

} // namespace zk::test
