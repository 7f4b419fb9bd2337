/*
 * Runs small scenes built in code through the engine and checks the marks and trail that tracks
 * leave. The first test drops a box onto a ground slab and counts the copies made from a hidden
 * template object, with and without the tag that permits them. The second slides a sphere through
 * a trigger zone and watches two separate switches: the trail object's active state, which follows
 * a static setting, and its renderer's enabled state, which follows the trigger. Each case gets a
 * new engine, but the static setting outlives them and has to be put back.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderer.hpp"
#include "game/battle/track_marks.hpp"
#include "game/menus/settings.hpp"

#include <gtest/gtest.h>

namespace {

/// Copies of `original` in the scene (a copy of a hidden template is hidden too).
int copies_of(const zk::Engine& e, const zk::GameObject& original) {
    int n = 0;
    // A copy is recognised by sharing the template's name, so the template itself is ruled out by
    // address. Destroyed objects that are still listed do not count.
    for (const auto& go : e.objects())
        if (go->name == original.name && go.get() != &original && !go->destroyed()) ++n;
    return n;
}

TEST(TrackMarks, ATrackTouchingTheGroundLeavesAMarkAboveTheContact) {
    for (const char* tag : {"track", "Untagged"}) {
        zk::Engine engine{zk::EngineConfig{}};
        auto& mark = engine.create_object("Mark");
        mark.set_active(false);
        auto& ground = engine.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        // One unit thick and centred at y = -0.5, so the top face lies at y = 0 and heights
        // measured below are heights above the ground.
        ground.add_component<zk::BoxCollider>().size = {20, 1, 20};
        ground.add_component<trackhenji>().trackyinhen = &mark;
        auto& link = engine.create_object("Link");
        link.tag = tag;
        link.transform().set_position({2, 1, 3});
        link.add_component<zk::Rigidbody>().mass = 5;
        link.add_component<zk::BoxCollider>().size = {0.5f, 0.2f, 0.5f};
        // Two simulated seconds, for the link to fall from y = 1 and settle. Staying in contact
        // must not add further marks.
        for (int i = 0; i < 120; ++i)
            engine.tick(1.0f / 60);
        if (std::string(tag) == "track") {
            ASSERT_EQ(copies_of(engine, mark), 1) << "one mark for one collision that began";
            for (const auto& go : engine.objects())
                if (go->name == "Mark" && go.get() != &mark) {
                    EXPECT_NEAR(go->transform().position().y, 0.3f, 0.05f)
                        << "0.3 above the contact on the ground";
                    EXPECT_NEAR(go->transform().position().x, 2, 0.3f);
                    // The ground receives the contact, so its normal points out of the link into
                    // the ground.
                    EXPECT_NEAR(go->transform().forward().y, -1, 1e-3f)
                        << "looks along the contact normal";
                }
        } else {
            EXPECT_EQ(copies_of(engine, mark), 0) << "only objects tagged track leave marks";
        }
    }
}

TEST(TrackMarks, TheTrailFollowsTheSettingAndItsTrigger) {
    struct Case {
        int setting;
        bool shown;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        // Set before the engine exists, so the components see this case's value from their first
        // frame.
        trackbool::trackkaiguan = c.setting;
        zk::Engine engine{zk::EngineConfig{}};
        auto& trail = engine.create_object("Trail");
        trail.set_active(false);
        auto& ribbon = trail.add_component<zk::TrailRenderer>();
        ribbon.set_enabled(false);
        auto& zone = engine.create_object("Zone");
        auto& box = zone.add_component<zk::BoxCollider>();
        box.size = {2, 2, 2};
        box.is_trigger = true;
        zone.add_component<trackshow>().trail = &trail;
        auto& mover = engine.create_object("Mover");
        mover.transform().set_position({-4, 0, 0});
        auto& body = mover.add_component<zk::Rigidbody>();
        body.use_gravity = false;
        mover.add_component<zk::SphereCollider>().radius = 0.25f;

        engine.tick(1.0f / 50);
        EXPECT_EQ(trail.active_self(), c.shown) << "setting " << c.setting;
        // At 4 units a second for 100 steps of 1/50 s the mover covers 8 units, from x = -4 to
        // about 4. With its radius of 0.25 it touches the zone between x = -1.25 and 1.25, so it
        // has left before the loop ends.
        body.set_velocity({4, 0, 0});
        bool drawn_inside = false;
        for (int i = 0; i < 100; ++i) {
            engine.tick(1.0f / 50);
            const float x = mover.transform().position().x;
            // Sampled only well inside the zone, and one enabled frame is enough.
            if (std::abs(x) < 0.5f) drawn_inside = drawn_inside || ribbon.enabled();
        }
        EXPECT_TRUE(drawn_inside) << "enabled while a collider is inside, setting " << c.setting;
        EXPECT_FALSE(ribbon.enabled()) << "disabled when it left";
        EXPECT_EQ(trail.active_self(), c.shown)
            << "the trigger never changes what the setting chose";
    }
    trackbool::trackkaiguan = 0;
}

} // namespace
