/*
 * Runs the physics world through the engine as game code would: objects get colliders and rigid
 * bodies, frames advance, and the resulting transforms, velocities, query answers and callbacks
 * are compared with values worked out by hand. The fixture's helpers build boxes and balls, and
 * its run() advances game time; the layer and determinism tests build an Engine of their own.
 * Changes to transforms and bodies take effect when the engine steps, and some tests call
 * sync_transforms() to apply them without advancing time. ContactLog sits on an object to count
 * the callbacks it gets and can run a hook in the middle of delivery.
 */
#include "physics_fixture.hpp"

#include "engine/core/reflection.hpp"
#include "engine/sim/value_path.hpp"

#include <cmath>
#include <map>

using namespace zk;
using zk::test::PhysicsScene;

namespace {

/// Counts the contact and trigger callbacks its object receives.
class ContactLog : public Component {
public:
    // Collisions and triggers are counted apart, so a test can show that a trigger raises no
    // collision callback.
    int enter = 0, stay = 0, exit = 0;
    int trigger_enter = 0, trigger_stay = 0, trigger_exit = 0;
    // Assigned from the callback's argument, so a test can read it after the run. The object
    // pointers in it are good only while those objects live.
    Collision last;
    // Not owned. Enter and exit both set it, stay does not, so after a pass through a zone it
    // holds what the exit reported.
    Collider* last_trigger = nullptr;
    // Optional; runs after the counter and `last` are updated, which lets a test hide or destroy
    // objects while events are still being delivered.
    std::function<void(const Collision&)> on_enter;
    void on_collision_enter(const Collision& c) override {
        ++enter;
        last = c;
        if (on_enter) on_enter(c);
    }
    void on_collision_stay(const Collision&) override { ++stay; }
    void on_collision_exit(const Collision&) override { ++exit; }
    void on_trigger_enter(Collider& c) override {
        ++trigger_enter;
        last_trigger = &c;
    }
    void on_trigger_stay(Collider&) override { ++trigger_stay; }
    void on_trigger_exit(Collider& c) override {
        ++trigger_exit;
        last_trigger = &c;
    }
};

} // namespace

TEST_F(PhysicsScene, DroppedBoxFallsThenComesToRestOnTheGround) {
    ground();
    Rigidbody& box = body_box("Box", {0, 5, 0});
    run(0.5f);
    // Free fall: 5 - g t^2 / 2 = 3.77 after half a second (one step of Euler error allowed).
    EXPECT_NEAR(box.transform().position().y, 3.77f, 0.1f);
    // The tolerance covers a little more than one step's gain in speed, 9.81 * 0.02 = 0.2 m/s.
    EXPECT_NEAR(box.velocity.y, -9.81f * 0.5f, 0.25f);
    // The 4.5 m drop takes about 0.96 s, so four seconds in all leave some three for the box to
    // settle and fall asleep.
    run(3.5f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(box.transform().position().x, 0.0f, 0.05f);
    EXPECT_LT(glm::length(box.velocity), 0.05f);
    EXPECT_TRUE(box.is_sleeping());
}

TEST_F(PhysicsScene, MovingTheObjectTeleportsTheBodyAndTheStepWritesItBack) {
    ground();
    Rigidbody& box = body_box("Box", {0, 0.5f, 0});
    run(0.5f);
    // Only the transform is written here; the body has to notice the change and take over the new
    // place.
    box.transform().set_position({10, 3, 0});
    run(0.1f);
    // It fell from the new place rather than snapping back.
    EXPECT_NEAR(box.transform().position().x, 10.0f, 1e-3f);
    // In 0.1 s a body falls about 0.05 m. A height just under 3 therefore shows both that the body
    // took the new place and that the step wrote its motion back to the transform.
    EXPECT_LT(box.transform().position().y, 3.0f);
    EXPECT_GT(box.transform().position().y, 2.5f);
    // A body under a moved parent follows the parent too.
    GameObject& parent = engine.create_object("Parent");
    Rigidbody& child = body_box("Child", {20, 0.5f, 0});
    child.transform().set_parent(&parent.transform());
    run(0.5f);
    // The child's own local position is untouched. Its body must still follow, because the world
    // position changed through the parent.
    parent.transform().set_position({0, 0, 5});
    run(0.02f);
    EXPECT_NEAR(child.transform().position().z, 5.0f, 0.01f);
}

TEST_F(PhysicsScene, ForceModesChangeVelocityByTheirOwnRules) {
    struct Case {
        ForceMode mode;
        float expected; // velocity after one step of a 2 kg body pushed with 10
    };
    // Force and Acceleration act over the 0.02 s step, Impulse and VelocityChange at once; Force
    // and Impulse are divided by the mass. For 2 kg and a push of 10 the results are 0.1, 0.2, 5
    // and 10 m/s.
    const Case cases[] = {{ForceMode::Force, 10.0f / 2 * 0.02f},
                          {ForceMode::Acceleration, 10.0f * 0.02f},
                          {ForceMode::Impulse, 10.0f / 2},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        Rigidbody& rb = body_box("Body", {0, 10, 0}, 2);
        // Gravity would not alter x, but without it the push is the only thing acting on the body.
        rb.use_gravity = false;
        rb.add_force({10, 0, 0}, c.mode);
        run(0.02f);
        EXPECT_NEAR(rb.velocity.x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        engine.destroy(rb.game_object());
        // A frame of zero length follows the destroy without advancing the simulation, since the
        // next case places its body on the same spot.
        engine.tick(0);
    }
}

TEST_F(PhysicsScene, TorquesTurnTheBodyAboutWorldOrLocalAxes) {
    Rigidbody& rb = body_box("Body", {0, 10, 0});
    rb.use_gravity = false;
    // Damping would take a little off the 1 rad/s within the step and blur the comparison.
    rb.angular_drag = 0;
    rb.transform().set_rotation(euler(0, 90, 0));
    // Local x of a body yawed 90 degrees is world -z.
    rb.add_relative_torque({1, 0, 0}, ForceMode::VelocityChange);
    run(0.02f);
    EXPECT_NEAR(rb.angular_velocity.z, -1.0f, 1e-3f);
    EXPECT_NEAR(rb.angular_velocity.x, 0.0f, 1e-3f);
    // The velocity of a point moving with the body: w x r.
    rb.set_angular_velocity({0, 1, 0});
    // Back to no rotation, so that the body's local x is world x again for the point below.
    rb.transform().set_rotation(identity_quat());
    run(0.02f);
    // With w = (0, 1, 0) and r = (1, 0, 0), w x r is (0, 0, -1). The body turns by 0.02 rad during
    // the step, which the tolerance allows for.
    const Vec3 v = rb.get_relative_point_velocity({1, 0, 0});
    EXPECT_NEAR(v.z, -1.0f, 0.03f);
    // A force off the centre of mass both pushes and turns.
    Rigidbody& other = body_box("Other", {5, 10, 0});
    other.use_gravity = false;
    // The lever (0.5, 0, 0) crossed with the impulse (0, 0, 1) gives (0, -0.5, 0). A 1 kg unit
    // cube has an inertia of 1/6, so it should spin at about 3 rad/s around y, well over the 0.5
    // asked for.
    other.add_force_at_position({0, 0, 1}, other.world_center_of_mass() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
    run(0.02f);
    EXPECT_NEAR(other.velocity.z, 1.0f, 1e-3f);
    EXPECT_GT(std::abs(other.angular_velocity.y), 0.5f);
}

TEST_F(PhysicsScene, CompoundBodyTakesItsCentreOfMassFromItsColliders) {
    GameObject& root = engine.create_object("Root");
    root.transform().set_position({0, 10, 0});
    // Both colliders exist before the Rigidbody is added, so the body has to gather those already
    // on its object and on its children.
    root.add_component<BoxCollider>();
    GameObject& arm = engine.create_object("Arm");
    arm.transform().set_parent(&root.transform());
    arm.transform().set_local_position({2, 0, 0});
    arm.add_component<BoxCollider>();
    Rigidbody& rb = root.add_component<Rigidbody>();
    rb.use_gravity = false;
    // Brings the mass data up to date without a step. Two equal boxes at x = 0 and x = 2 balance
    // at x = 1.
    world().sync_transforms();
    EXPECT_NEAR(rb.center_of_mass.x, 1.0f, 1e-4f);
    EXPECT_NEAR(rb.world_center_of_mass().x, 1.0f, 1e-4f);
    // Both colliders answer for the body.
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({2, 20, 0}, {0, -1, 0}, &hit));
    // The hit names the object that holds the struck collider, while body_object() names the one
    // that carries the Rigidbody.
    EXPECT_EQ(hit.game_object(), &arm);
    EXPECT_EQ(hit.body_object(), &root);
    EXPECT_EQ(hit.rigidbody, &rb);
    // A set centre of mass stays.
    rb.set_center_of_mass({0, 0, 0});
    // A step that worked the centre out from the colliders again would bring back 1 instead of 0.
    run(0.02f);
    EXPECT_NEAR(rb.world_center_of_mass().x, 0.0f, 1e-4f);
}

TEST_F(PhysicsScene, RaysNameTheSamePartsOfABodyAsOfTheSameShapesStandingAlone) {
    // A tilted, turned body of four parts (one on a turning child, one on its child),
    // and the same shapes 50 m aside as plain static colliders. Rays from all round at
    // points on and about each part meet the same part at the same distance on both,
    // also after the turret has turned.
    auto build = [&](const Vec3& at, bool body) {
        GameObject& hull = engine.create_object("Hull");
        hull.transform().set_position(at);
        hull.transform().set_rotation(euler(10, 35, 5));
        hull.add_component<BoxCollider>().size = {3, 1, 5};
        auto part = [&](const char* name, Transform& parent, const Vec3& local, const Vec3& size) -> GameObject& {
            GameObject& g = engine.create_object(name);
            g.transform().set_parent(&parent);
            g.transform().set_local_position(local);
            // Quat takes w first, so this is the identity: each part inherits its parent's tilt
            // and adds none.
            g.transform().set_local_rotation(Quat(1, 0, 0, 0));
            g.add_component<BoxCollider>().size = size;
            return g;
        };
        part("Front", hull.transform(), {0, 0, 2.8f}, {3, 1, 0.6f});
        GameObject& turret = part("Turret", hull.transform(), {0, 1, 0}, {2, 0.8f, 2.5f});
        part("Gun", turret.transform(), {0, 0, 2}, {0.3f, 0.3f, 2.5f});
        if (body) {
            Rigidbody& rb = hull.add_component<Rigidbody>();
            // A kinematic body goes where its transform puts it, so the two builds keep matching
            // poses.
            rb.is_kinematic = true;
            rb.use_gravity = false;
        }
        // The turret is the only part turned later; the gun moves along as its child.
        return &turret;
    };
    const Vec3 aside(50, 0, 0);
    GameObject* turrets[] = {build({0, 1, 0}, true), build(aside + Vec3(0, 1, 0), false)};
    const char* parts[] = {"Hull", "Front", "Turret", "Gun"};
    std::map<std::string, int> met;
    auto compare = [&] {
        world().sync_transforms();
        // Seeding inside compare() starts both passes from the same number sequence, so a failing
        // ray number can be reproduced.
        uint32_t seed = 7;
        auto next = [&seed] {
            // Unsigned arithmetic wraps at 2^32, which serves as the generator's modulus. The top
            // 24 bits are kept because a float holds them exactly, and the result lies from -0.5
            // up to but not including 0.5.
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
        };
        for (int i = 0; i < 400; ++i) {
            const char* aim_at = parts[i % 4];
            Transform* target = nullptr;
            // Each name exists twice, and the search stops at the first match. The rays need the
            // build near the origin, which was made first: aimed at the other, both casts would
            // miss, one of them 50 m further out.
            for (const auto& go : engine.objects())
                if (go->name == aim_at) {
                    target = &go->transform();
                    break;
                }
            ASSERT_NE(target, nullptr);
            // Up to 1.5 m off the part's origin on each axis, so some rays graze an edge, strike a
            // neighbour or miss.
            const Vec3 aim = target->position() + Vec3(next(), next(), next()) * 3.0f;
            // Rays start 12 m from the aim point, more often from above because of the 0.2, and
            // their 30 m reach carries them well past it.
            const Vec3 from = aim + glm::normalize(Vec3(next(), next() + 0.2f, next())) * 12.0f;
            RaycastHit a, b;
            const bool hit_a = world().raycast(from, aim - from, &a, 30);
            const bool hit_b = world().raycast(from + aside, aim - from, &b, 30);
            // A failed ASSERT leaves only this lambda, so the rest of the test still runs.
            ASSERT_EQ(hit_a, hit_b) << "ray " << i;
            if (!hit_a) continue;
            ASSERT_EQ(a.game_object()->name, b.game_object()->name) << "ray " << i;
            EXPECT_NEAR(a.distance, b.distance, 1e-3f) << "ray " << i;
            ++met[a.game_object()->name];
        }
    };
    compare();
    // Only a child's local rotation changes here. The body must update the parts it took from that
    // child and from the gun below it.
    for (GameObject* t : turrets) t->transform().set_local_rotation(euler(0, 40, 0));
    compare();
    // Each part is aimed at 100 times per pass. Asking for more than 20 hits keeps the test from
    // passing on misses alone.
    for (const char* name : parts) EXPECT_GT(met[name], 20) << name;
}

TEST_F(PhysicsScene, RayHitsTheNearestBoxAndSkipsMaskedLayersAndTriggers) {
    GameObject& near_box = static_box("Near", {0, 0, 5}, Vec3(1), 8);
    GameObject& far_box = static_box("Far", {0, 0, 10}, Vec3(1), 9);
    GameObject& zone = static_box("Zone", {0, 0, 2}, Vec3(1), 0);
    zone.get_component<BoxCollider>()->is_trigger = true;
    struct Case {
        uint32_t mask;
        QueryTriggers triggers;
        GameObject* expected;
        float distance;
    };
    // The boxes are 1 m deep, so their near faces lie half a metre before their centres: 1.5, 4.5
    // and 9.5. Clearing bits 8 and 9 leaves just the zone, which Ignore drops, so the third case
    // expects no hit. UseGlobal follows the world's setting, under which the zone counts.
    const Case cases[] = {
        {kAllLayers, QueryTriggers::Ignore, &near_box, 4.5f},
        {~(1u << 8), QueryTriggers::Ignore, &far_box, 9.5f},
        {~((1u << 8) | (1u << 9)), QueryTriggers::Ignore, nullptr, 0},
        {kAllLayers, QueryTriggers::UseGlobal, &zone, 1.5f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool got = world().raycast({0, 0, 0}, {0, 0, 1}, &hit, PhysicsWorld::kInfinity, c.mask, c.triggers);
        ASSERT_EQ(got, c.expected != nullptr) << c.mask;
        if (!got) continue;
        EXPECT_EQ(hit.game_object(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
    // A limited ray stops short.
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, nullptr, 4.0f, kAllLayers, QueryTriggers::Ignore));
    // Every hit, nearest first.
    const auto all = world().raycast_all({0, 0, 0}, {0, 0, 1});
    // Called without a mask or trigger mode, the query includes the zone as well as both boxes.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].game_object(), &zone);
    EXPECT_EQ(all[1].game_object(), &near_box);
    EXPECT_EQ(all[2].game_object(), &far_box);
}

TEST_F(PhysicsScene, OverlapSphereFindsExactlyTheCollidersInRangeNearestFirst) {
    // Balls of radius 0.5 whose surfaces lie 1, 2.5 and 4 from the origin; the
    // second one is on layer 3.
    static_box("Inside", {0, 0, 0}, Vec3(0.5f));
    GameObject& a = engine.create_object("A");
    a.transform().set_position({1.5f, 0, 0});
    a.add_component<SphereCollider>();
    GameObject& b = engine.create_object("B");
    b.layer = 3;
    b.transform().set_position({0, 3, 0});
    b.add_component<SphereCollider>();
    GameObject& c = engine.create_object("C");
    c.transform().set_position({0, 0, -4.5f});
    c.add_component<SphereCollider>();
    struct Case {
        float radius;
        uint32_t mask;
        std::vector<std::string> expected;
    };
    // Range is measured to the surface, not the centre: C is found at radius 4.1 though its centre
    // is 4.5 away. The first box encloses the origin, so the smallest sphere already touches it.
    const Case cases[] = {
        {0.1f, kAllLayers, {"Inside"}},
        {1.01f, kAllLayers, {"Inside", "A"}},
        {3.0f, kAllLayers, {"Inside", "A", "B"}},
        {3.0f, ~(1u << 3), {"Inside", "A"}},
        {4.1f, kAllLayers, {"Inside", "A", "B", "C"}},
        {4.1f, 1u << 3, {"B"}},
    };
    for (const Case& cs : cases) {
        std::vector<std::string> names;
        for (Collider* col : world().overlap_sphere({0, 0, 0}, cs.radius, cs.mask))
            names.push_back(col->game_object().name);
        EXPECT_EQ(names, cs.expected) << "radius " << cs.radius << " mask " << cs.mask;
    }
    // Rotated boxes are tested by their real shape, not their bounds.
    GameObject& slab = static_box("Slab", {10, 0, 0}, {4, 0.2f, 4});
    // Turned by 45 degrees, the slab reaches 2.83 m along x, so a sphere at 2.6 touches it. The
    // point (2.6, 2.6) lies 3.68 m out along the normal of a side that is 2 m from the centre, so
    // the 0.2 m sphere is clear of it by far.
    slab.transform().set_rotation(euler(0, 45, 0));
    EXPECT_TRUE(world().overlap_sphere({10 + 2.6f, 0, 0}, 0.2f).size() == 1);  // along its diagonal
    EXPECT_TRUE(world().overlap_sphere({10 + 2.6f, 0, 2.6f}, 0.2f).empty()); // its bounds' corner
}

TEST_F(PhysicsScene, ExplosionPushesAwayFromTheCentreAndNotBeyondTheRadius) {
    Rigidbody& near_body = body_box("Near", {2, 0, 0});
    Rigidbody& far_body = body_box("Far", {-5, 0, 0});
    Rigidbody& lifted = body_box("Lifted", {0, 0, 2});
    for (Rigidbody* rb : {&near_body, &far_body, &lifted}) rb->use_gravity = false;
    // The pushes come before the first step, and their strength depends on where the bodies'
    // shapes are.
    world().sync_transforms();
    // The far box's nearest face is 4.5 m from the centre, just outside the radius, so its
    // velocity must stay exactly zero.
    const float force = 10, radius = 4;
    for (Rigidbody* rb : {&near_body, &far_body})
        rb->add_explosion_force(force, {0, 0, 0}, radius, 0, ForceMode::Impulse);
    lifted.add_explosion_force(force, {0, 0, 0}, radius, 3, ForceMode::Impulse);
    run(0.02f);
    // Nearest point of the near box is 1.5 away: 10 * (1 - 1.5 / 4) along +x.
    EXPECT_NEAR(near_body.velocity.x, 6.25f, 0.01f);
    EXPECT_NEAR(near_body.velocity.y, 0.0f, 1e-4f);
    EXPECT_EQ(far_body.velocity, Vec3(0));
    // The upward modifier lowers the apparent centre: the push gains an upward part.
    EXPECT_GT(lifted.velocity.y, 0.5f * lifted.velocity.z);
    EXPECT_GT(lifted.velocity.z, 0.0f);
}

TEST_F(PhysicsScene, TriggerReportsEnterAndExitOnceEachToBothSides) {
    GameObject& zone = static_box("Zone", {0, 0, 0}, Vec3(2));
    zone.get_component<BoxCollider>()->is_trigger = true;
    ContactLog& zone_log = zone.add_component<ContactLog>();
    Rigidbody& ball_body = ball("Ball", {0, 0, -3});
    // Gravity would pull the ball off the straight line through the zone.
    ball_body.use_gravity = false;
    ball_body.velocity = {0, 0, 5};
    ContactLog& ball_log = ball_body.game_object().add_component<ContactLog>();
    // The ball covers 7.5 m, from one side of the zone to the other. Crossing the zone's 2 m alone
    // takes 0.4 s, or 20 steps, well above the five stays asked for.
    run(1.5f);
    EXPECT_GT(ball_body.transform().position().z, 3.0f); // passed straight through
    for (ContactLog* log : {&zone_log, &ball_log}) {
        EXPECT_EQ(log->trigger_enter, 1);
        EXPECT_EQ(log->trigger_exit, 1);
        EXPECT_GT(log->trigger_stay, 5);
        EXPECT_EQ(log->enter, 0);
    }
    // Each side is handed the other's collider, not its own.
    EXPECT_EQ(zone_log.last_trigger, ball_body.get_component<SphereCollider>());
    EXPECT_EQ(ball_log.last_trigger, zone.get_component<BoxCollider>());
}

TEST_F(PhysicsScene, CollisionEventsCarryTheOtherSideAndContactPoints) {
    GameObject& g = ground();
    ContactLog& ground_log = g.add_component<ContactLog>();
    Rigidbody& box = body_box("Box", {0, 1.5f, 0});
    ContactLog& box_log = box.game_object().add_component<ContactLog>();
    // The box's underside starts 1 m up and lands after about 0.45 s, leaving over half a second
    // of contact for the stay events.
    run(1.0f);
    ASSERT_EQ(box_log.enter, 1);
    EXPECT_EQ(ground_log.enter, 1);
    EXPECT_GT(box_log.stay, 10);
    const Collision& c = box_log.last;
    EXPECT_EQ(c.game_object, &g);
    // The ground has no Rigidbody, so this pointer is null and body_object falls back to the
    // ground's own object.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.body_object, &g);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.06f); // mid-way through the first step's overlap
    EXPECT_LT(std::abs(c.contacts[0].point.x), 0.55f);
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);
    // Dropped 1 m: it struck at about sqrt(2 g) = 4.4 m/s; the ground moves up relative to it.
    EXPECT_NEAR(c.relative_velocity.y, 4.4f, 0.35f);
    EXPECT_EQ(ground_log.last.rigidbody, &box);
    // The normal points towards the receiver: up for the box, down for the ground.
    EXPECT_NEAR(ground_log.last.contacts[0].normal.y, -1.0f, 1e-3f);
    // Lifting the box away ends the contact. In 0.1 s it falls only about 5 cm, so it cannot land
    // again and add a second enter.
    box.transform().set_position({0, 5, 0});
    run(0.1f);
    EXPECT_EQ(box_log.exit, 1);
    EXPECT_EQ(ground_log.exit, 1);
}

TEST_F(PhysicsScene, ObjectsHiddenOrDestroyedInACallbackDoNotBreakDelivery) {
    GameObject& g = ground();
    ContactLog& ground_log = g.add_component<ContactLog>();
    // Both boxes start at the same height so that they land in the same step, and A's callback
    // then destroys B during the delivery of that step's events.
    Rigidbody& a = body_box("A", {-2, 0.6f, 0});
    Rigidbody& b = body_box("B", {2, 0.6f, 0});
    // On its first contact A hides itself and B is destroyed.
    ContactLog& a_log = a.game_object().add_component<ContactLog>();
    a_log.on_enter = [&](const Collision&) {
        a.game_object().set_active(false);
        engine.destroy(b.game_object());
    };
    run(1.0f);
    // The reference `b` is dead from here on; the checks use only A and the ground.
    EXPECT_EQ(a_log.enter, 1);
    EXPECT_FALSE(a.game_object().active_self());
    // The ground heard both arrive in that step, then A leave (A still exists, hidden)
    // and nothing of B once it was gone.
    EXPECT_EQ(ground_log.enter, 2);
    EXPECT_EQ(ground_log.exit, 1);
}

TEST_F(PhysicsScene, IgnoredPairsAndLayersNeverCollide) {
    struct Case {
        const char* what;
        bool ignore_pair, ignore_layers, falls_through;
    };
    const Case cases[] = {{"control", false, false, false},
                          {"ignored pair", true, false, true},
                          {"ignored layers", false, true, true}};
    for (const Case& c : cases) {
        // A fresh world for each case, so an ignored pair cannot carry over into the next one.
        Engine e{EngineConfig{}};
        GameObject& g = e.create_object("Ground");
        g.layer = 11;
        g.transform().set_position({0, -0.5f, 0});
        BoxCollider& gc = g.add_component<BoxCollider>();
        gc.size = {20, 1, 20};
        ContactLog& log = g.add_component<ContactLog>();
        GameObject& box = e.create_object("Box");
        box.layer = 10;
        box.transform().set_position({0, 1, 0});
        BoxCollider& bc = box.add_component<BoxCollider>();
        box.add_component<Rigidbody>();
        PhysicsWorld& w = e.subsystem<PhysicsWorld>();
        if (c.ignore_pair) w.ignore_collision(gc, bc);
        PhysicsWorld::ignore_layer_collision(10, 11, c.ignore_layers);
        // Asked with the layers swapped: the setting must hold in both orders.
        EXPECT_EQ(PhysicsWorld::get_ignore_layer_collision(11, 10), c.ignore_layers);
        // Two seconds. A box that nothing stops falls nearly 20 m, far below -2, while the control
        // case rests at 0.5.
        for (int i = 0; i < 100; ++i) e.tick(0.02f);
        EXPECT_EQ(box.transform().position().y < -2, c.falls_through) << c.what;
        EXPECT_EQ(log.enter == 0, c.falls_through) << c.what;
        // The layer table is static and shared by all engines, so the last case would otherwise
        // leave layers 10 and 11 ignoring each other in later tests.
        PhysicsWorld::reset_layer_collisions();
    }
}

TEST_F(PhysicsScene, KinematicBodyFollowsItsTransformAndPushesOthers) {
    ground();
    Rigidbody& pusher = body_box("Pusher", {-3, 0.5f, 0}, 1, {1, 1, 3});
    pusher.is_kinematic = true;
    Rigidbody& crate = body_box("Crate", {0, 0.5f, 0});
    run(0.5f);
    for (int i = 0; i < 50; ++i) {
        // Asked for again before every tick: 0.05 m per 0.02 s step is the 2.5 m/s checked below.
        // Over 50 steps the front face moves from -2.5 to 0, and the crate's near face starts at
        // -0.5, so the crate is pushed about half a metre.
        pusher.move_position(pusher.transform().position() + Vec3(0.05f, 0, 0));
        engine.tick(dt());
    }
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-4f); // no gravity on it
    EXPECT_NEAR(pusher.velocity.x, 2.5f, 0.1f);
    EXPECT_GT(crate.transform().position().x, 0.3f);
}

TEST_F(PhysicsScene, TerrainAndMeshCollidersCarryBodies) {
    GameObject& land = engine.create_object("Land");
    land.transform().set_position({-10, 0, -10});
    TerrainCollider& t = land.add_component<TerrainCollider>();
    // 21 samples span 20 m, one per metre. Heights run from 0 to 1 and are scaled by size.y, with
    // x changing fastest in the list.
    t.resolution = 21;
    t.size = {20, 4, 20};
    // A slope rising along x: height = x / 20 * 4.
    for (int z = 0; z < 21; ++z)
        for (int x = 0; x < 21; ++x) t.heights.push_back(x / 20.0f);
    GameObject& ramp = engine.create_object("Ramp");
    ramp.transform().set_position({30, 0, 0});
    MeshCollider& m = ramp.add_component<MeshCollider>();
    m.mesh = "box";
    // Scaled after the collider was added, so the shape has to follow. The ray at x = 31 hits only
    // if it does: unscaled, the box would end at 30.5.
    ramp.transform().set_local_scale({4, 1, 4});
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({5, 10, 3}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.game_object(), &land);
    EXPECT_NEAR(hit.point.y, 15.0f / 20 * 4, 1e-3f);
    // World (5, 3) less the terrain's corner at (-10, -10) gives sample (15, 13), and the height
    // comes back in metres.
    EXPECT_NEAR(t.heightfield().height_at(15, 13), 3.0f, 1e-4f);
    ASSERT_TRUE(world().raycast({31, 10, 1}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.game_object(), &ramp);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    Rigidbody& b = ball("Ball", {0, 8, 0});
    run(3.0f);
    // Resting on or rolling down the slope, but above it.
    const Vec3 p = b.transform().position();
    EXPECT_GT(p.y, (p.x + 10) / 20 * 4);
    // The slope rises along x, so a ball released at x = 0 must have rolled towards negative x.
    EXPECT_LT(p.x, 0.0f);
}

TEST_F(PhysicsScene, BodyStateIsReadableByValuePath) {
    Rigidbody& rb = body_box("Box", {0, 10, 0});
    run(0.2f);
    auto v = read_value(engine, "Box/Rigidbody.velocity");
    // read_value() returns a variant, so the alternative is checked before std::get, which would
    // throw on the wrong one.
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(v));
    EXPECT_NEAR(std::get<nlohmann::json>(v)[1].get<float>(), rb.velocity.y, 1e-5f);
    // Guards against two zeros agreeing: after 0.2 s of falling the speed is close to 2 m/s.
    EXPECT_LT(rb.velocity.y, -1.5f);
    // Writing the velocity takes effect at the next step.
    EXPECT_EQ(write_value(engine, "Box/Rigidbody.velocity", nlohmann::json::array({3, 0, 0})), "");
    run(0.02f);
    // Gravity acts on y alone, so x still holds the written 3.
    EXPECT_NEAR(rb.velocity.x, 3.0f, 1e-4f);
}

TEST(PhysicsDeterminism, TheSameSceneRunsTheSameEveryTime) {
    // Builds the whole scene in its own Engine and returns plain floats, so nothing points into
    // the engine once it is gone.
    auto run_once = [] {
        Engine e{EngineConfig{}};
        GameObject& g = e.create_object("Ground");
        g.transform().set_position({0, -0.5f, 0});
        g.add_component<BoxCollider>().size = {50, 1, 50};
        std::vector<Transform*> boxes;
        for (int i = 0; i < 12; ++i) {
            GameObject& b = e.create_object("Box");
            // The small offsets and growing tilts make the falling boxes strike each other
            // unevenly, which gives the solver many contacts whose order could alter the result.
            b.transform().set_position({0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)});
            b.transform().set_rotation(euler(7.0f * i, 11.0f * i, 0));
            b.add_component<BoxCollider>();
            b.add_component<Rigidbody>();
            boxes.push_back(&b.transform());
        }
        for (int i = 0; i < 200; ++i) e.tick(0.02f);
        std::vector<float> state;
        for (Transform* t : boxes) {
            const Vec3 p = t->position();
            const Quat q = t->rotation();
            // Seven floats per box, position first, so index 1 is the first box's height.
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return state;
    };
    const auto a = run_once();
    const auto b = run_once();
    EXPECT_EQ(a, b); // bit for bit
    // And it is a real run: the first box has landed on the ground.
    EXPECT_NEAR(a[1], 0.5f, 0.05f);
}
