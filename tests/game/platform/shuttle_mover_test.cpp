/*
 * Checks that ShuttleMover carries its object to the offset and back at the given speed, facing
 * the way it travels.
 */
#include "engine/core/engine.hpp"
#include "game/platform/shuttle_mover.hpp"
#include "support/expect_vec.hpp"

#include <gtest/gtest.h>

TEST(ShuttleMover, GoesOutAndBackFacingTheWayItGoes) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& go = engine.create_object("Target");
    go.transform().set_position({2, 0, 0});
    auto& mover = go.add_component<ShuttleMover>();
    mover.offset = {0, 0, 10};
    mover.speed = 5;
    struct Case {
        float until; // seconds since the start
        float z;
        float facing_z;
    };
    // Each leg takes 10 / 5 = 2 s. At 2.5 s it is 2.5 back from 10, so 7.5; at 4.5 s it is 2.5
    // into the next trip out.
    const Case cases[] = {{1, 5, 1}, {2.5f, 7.5f, -1}, {4.5f, 2.5f, 1}};
    float now = 0;
    for (const Case& c : cases) {
        for (; now < c.until - 1e-4f; now += 0.01f)
            engine.tick(0.01f);
        SCOPED_TRACE(c.until);
        zk::test::expect_vec(go.transform().position(), zk::Vec3(2, 0, c.z), 0.06f);
        EXPECT_NEAR(go.transform().forward().z, c.facing_z, 1e-3f);
    }
}
