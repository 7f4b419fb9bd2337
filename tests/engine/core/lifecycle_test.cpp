/*
 * Drives the engine frame by frame with fixed tick lengths and checks what components, handles,
 * messages, routines, scenes and subsystems see at each point. Recorder writes its callbacks
 * through a global pointer into the fixture's log, so a test can compare whole call sequences,
 * clearing the log between steps. Receiver and Waiter instead keep counters and stages that the
 * tests read directly. Much of the checking depends on what is put off: start waits for the next
 * frame, while destruction and scene loads wait for the end of one.
 */
#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"
#include "engine/sim/value_path.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// Points at the log of the running fixture and owns nothing. While it is null, as in tests that do
// not use the fixture, trace drops what it is given.
std::vector<std::string>* g_trace = nullptr;

void trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

/// Records every callback it gets, prefixed by its label.
class Recorder : public Component {
  public:
    // Tests set this after add_component returns, so a component added to an active object has
    // already logged its awake and enable under the default "r".
    std::string label = "r";
    int updates = 0, fixed = 0;
    void awake() override { trace(label + ".awake"); }
    void on_enable() override { trace(label + ".enable"); }
    void start() override { trace(label + ".start"); }
    void fixed_update() override {
        ++fixed;
        trace(label + ".fixed");
    }
    void update() override {
        ++updates;
        trace(label + ".update");
    }
    void late_update() override { trace(label + ".late"); }
    void on_disable() override { trace(label + ".disable"); }
    void on_destroy() override { trace(label + ".destroy"); }
};

// The payload of "Hurt". Its type is part of the match, so a bare int does not reach the handler.
struct Hit {
    int amount = 0;
};

class Receiver : public Component {
  public:
    int total = 0;
    int pings = 0;
    // A handle that turns false when its target is destroyed. It is reflected, which lets the
    // spawn test follow what a copy does with it.
    Ref<GameObject> partner;
    void Hurt(const Hit& h) { total += h.amount; }
    void Ping() { ++pings; }
};

class Waiter : public Component {
  public:
    int stage = 0;
    float wait = 1;
    bool real = false;
    // The routine begins here and not in awake, so a test can still change wait and real between
    // adding the component and the first tick.
    void start() override { start_routine(run()); }
    // Runs as a coroutine: stage 1 holds during the wait, stage 2 lasts for one frame, and stage 3
    // comes in the frame after. The wait length and kind are read once, when the first co_await is
    // reached.
    Routine run() {
        stage = 1;
        if (real)
            co_await real_seconds(wait);
        else
            co_await seconds(wait);
        stage = 2;
        co_await next_frame();
        stage = 3;
    }
};

} // namespace

// Only the label is reflected; the two counters are plain members.
ZK_REFLECT(Recorder, Component) {
    t.field("label", &Recorder::label);
}
ZK_REFLECT(Receiver, Component) {
    t.field("total", &Receiver::total).field("partner", &Receiver::partner);
    // Messages are found by these names. Recorder registers none, which is why sending to an
    // object that holds one does not add to the count of handlers.
    t.message("Hurt", &Receiver::Hurt).message("Ping", &Receiver::Ping);
}
ZK_REFLECT(Waiter, Component) {
    t.field("wait", &Waiter::wait).field("real", &Waiter::real);
}

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override { g_trace = &log; }
    // Runs before the fixture's members are destroyed, so callbacks made while the engine shuts
    // down find a null pointer and write nothing.
    void TearDown() override { g_trace = nullptr; }
    // Declared before the engine and therefore destroyed after it.
    std::vector<std::string> log;
    Engine engine{EngineConfig{}};
    // At 120 frames a second, 60 ticks make half a second and 120 make a whole one; the loop
    // counts below rely on this.
    const float dt = 1.0f / 120.0f;
};

TEST_F(Lifecycle, OrderOfCallbacks) {
    auto& go = engine.create_object("A");
    go.add_component<Recorder>().label = "a";
    // Added on a live object: wakes and enables at once, starts in the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r.awake", "r.enable"}));
    log.clear();
    // Set before the first tick so that the step counts can be worked out by hand.
    engine.time.fixed_delta_time = 0.02f;
    engine.tick(0.025f); // one fixed step is due, but the component has not started yet
    // Fixed steps come ahead of start within a frame, so the step that was due passed this
    // component by.
    EXPECT_EQ(log, (std::vector<std::string>{"a.start", "a.update", "a.late"}));
    log.clear();
    engine.tick(0.035f); // 0.005 left over + 0.035: two fixed steps this frame
    EXPECT_EQ(log, (std::vector<std::string>{"a.fixed", "a.fixed", "a.update", "a.late"}));
}

TEST_F(Lifecycle, FixedStepsFollowAccumulatedTime) {
    auto& r = engine.create_object().add_component<Recorder>();
    engine.time.fixed_delta_time = 0.02f;
    // Uses up the start frame, so the count taken next begins with a component that already
    // receives fixed steps.
    engine.tick(dt); // start
    const int before = r.fixed;
    for (int i = 0; i < 120; ++i)
        engine.tick(dt); // one second
    // One second holds 50 steps of 0.02. The margin of one allows for time already in the
    // accumulator and for rounding.
    EXPECT_NEAR(r.fixed - before, 50, 1);
    engine.time.time_scale = 0;
    for (int i = 0; i < 120; ++i)
        engine.tick(dt);
    EXPECT_NEAR(r.fixed - before, 50, 1) << "time scale 0 freezes fixed steps";
    // One start frame, 120 running and 120 frozen make 241.
    EXPECT_EQ(r.updates, 241) << "frames still run";
}

TEST_F(Lifecycle, DeferredDestroyAndHandles) {
    auto& go = engine.create_object("Doomed");
    auto& child = engine.create_object("Child");
    child.transform().set_parent(&go.transform());
    auto& rec = child.add_component<Recorder>();
    rec.label = "c";
    // Handles to the object, to a component and to a transform, since all three must notice the
    // destruction. After it, the plain references go, child and rec dangle, so only the handles
    // may be used.
    Ref<GameObject> h(&go);
    Ref<Recorder> hc(&rec);
    Ref<Transform> ht(&child.transform());
    engine.tick(dt);
    engine.destroy(go);
    EXPECT_TRUE(h) << "destroy waits for the end of the frame";
    log.clear();
    engine.tick(dt);
    // The child goes with its parent but still gets its full last frame, then is disabled before
    // it is destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"c.update", "c.late", "c.disable", "c.destroy"}));
    EXPECT_FALSE(h);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(ht);
    EXPECT_EQ(engine.find("Doomed"), nullptr);
    EXPECT_EQ(engine.find("Child"), nullptr);
}

TEST_F(Lifecycle, DestroyAfterDelayUsesGameTime) {
    auto& go = engine.create_object("Later");
    Ref<GameObject> h(&go);
    // The delay of 0.5 is 60 ticks. After 59 the object must still be there; two more once the
    // pause is over carry it past the end without resting on exact rounding.
    engine.destroy(go, 0.5f);
    for (int i = 0; i < 59; ++i)
        engine.tick(dt);
    EXPECT_TRUE(h);
    engine.time.time_scale = 0;
    for (int i = 0; i < 120; ++i)
        engine.tick(dt);
    EXPECT_TRUE(h) << "a paused game does not advance the delay";
    engine.time.time_scale = 1;
    engine.tick(dt);
    engine.tick(dt);
    EXPECT_FALSE(h);
}

TEST_F(Lifecycle, ActivationRunsEnableAndDisable) {
    auto& parent = engine.create_object("P");
    auto& child = engine.create_object("C");
    child.transform().set_parent(&parent.transform());
    // The parent is hidden before the component is added, so the component's awake has to wait
    // until the object is first shown.
    parent.set_active(false);
    child.add_component<Recorder>().label = "c";
    EXPECT_TRUE(log.empty()) << "nothing wakes under a hidden parent";
    parent.set_active(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.awake", "c.enable"}));
    log.clear();
    parent.set_active(false);
    // Hiding disables the component without destroying it, so no destroy entry follows.
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable"}));
    EXPECT_EQ(engine.find_object_of_type<Recorder>(), nullptr);
}

TEST_F(Lifecycle, MessagesReachOnlyTheAddressedObject) {
    auto& a = engine.create_object("A");
    auto& b = engine.create_object("B");
    auto& ra1 = a.add_component<Receiver>();
    auto& ra2 = a.add_component<Receiver>();
    auto& rb = b.add_component<Receiver>();
    a.add_component<Recorder>(); // has no handler: ignores it
    // The return value is the number of handlers called: both receivers on A, and none for its
    // Recorder.
    EXPECT_EQ(send_message(a, "Hurt", Hit{7}), 2);
    EXPECT_EQ(ra1.total, 7);
    EXPECT_EQ(ra2.total, 7);
    EXPECT_EQ(rb.total, 0);
    EXPECT_EQ(send_message(a, "Hurt", 7), 0) << "an int is not a Hit";
    EXPECT_EQ(send_message(b, "Ping"), 1);
    EXPECT_EQ(rb.pings, 1);
    EXPECT_EQ(send_message(b, "Unknown"), 0);
}

TEST_F(Lifecycle, RoutinesWaitOnScaledTimeAndFreezeAtTimeScaleZero) {
    auto& w = engine.create_object().add_component<Waiter>();
    w.wait = 0.5f;
    // The first tick starts the routine and brings it to its wait.
    engine.tick(dt);
    EXPECT_EQ(w.stage, 1);
    engine.time.time_scale = 0;
    for (int i = 0; i < 200; ++i)
        engine.tick(dt);
    EXPECT_EQ(w.stage, 1) << "scaled waits are frozen at time scale 0";
    engine.time.time_scale = 1;
    // 60 ticks are exactly the wait of 0.5. Stage 2 afterwards shows that it ended on the last of
    // them: a frame late would still read 1, and a frame early would already read 3.
    for (int i = 0; i < 60; ++i)
        engine.tick(dt);
    EXPECT_EQ(w.stage, 2);
    engine.tick(dt);
    EXPECT_EQ(w.stage, 3);
}

TEST_F(Lifecycle, RealTimeWaitsIgnoreTheTimeScale) {
    auto& w = engine.create_object().add_component<Waiter>();
    w.wait = 0.25f;
    w.real = true;
    engine.time.time_scale = 0;
    // 20 ticks add up to about 0.17 s, short of the 0.25 s wait; 40 make about 0.33 s, enough for
    // the wait and the extra frame behind it. Real time is thus the sum of tick lengths before
    // scaling.
    for (int i = 0; i < 20; ++i)
        engine.tick(dt);
    EXPECT_EQ(w.stage, 1);
    for (int i = 0; i < 20; ++i)
        engine.tick(dt);
    EXPECT_EQ(w.stage, 3);
}

TEST_F(Lifecycle, RoutinesEndWithTheirObject) {
    auto& go = engine.create_object();
    auto& w = go.add_component<Waiter>();
    w.wait = 0.1f;
    engine.tick(dt);
    go.set_active(false);
    // 40 ticks are about 0.33 s, well past the wait of 0.1, so a routine still running would have
    // left stage 1.
    for (int i = 0; i < 40; ++i)
        engine.tick(dt);
    EXPECT_EQ(w.stage, 1) << "hiding the object stops its routines";
}

TEST_F(Lifecycle, LookupsByTypeTagNameAndHierarchy) {
    auto& root = engine.create_object("Root");
    auto& mid = engine.create_object("Mid");
    auto& leaf = engine.create_object("Leaf");
    mid.transform().set_parent(&root.transform());
    leaf.transform().set_parent(&mid.transform());
    leaf.tag = "Player";
    auto& rec = leaf.add_component<Recorder>();
    auto& recv = root.add_component<Receiver>();
    // A bare name matches at any depth, while a path with slashes is followed from a root object.
    EXPECT_EQ(engine.find("Leaf"), &leaf);
    EXPECT_EQ(engine.find("Root/Mid/Leaf"), &leaf);
    EXPECT_EQ(engine.find("Mid/Leaf"), nullptr) << "a path starts at a root";
    EXPECT_EQ(engine.find_with_tag("Player"), &leaf);
    EXPECT_EQ(engine.find_object_of_type<Recorder>(), &rec);
    EXPECT_EQ(root.get_component_in_children<Recorder>(), &rec);
    EXPECT_EQ(leaf.get_component_in_parent<Receiver>(), &recv);
    // Searching from a transform takes a path relative to it, so Root itself is not named.
    EXPECT_EQ(root.transform().find("Mid/Leaf"), &leaf.transform());
    // Hides Leaf as well, since an object is active only if all its parents are.
    mid.set_active(false);
    EXPECT_EQ(root.get_component_in_children<Recorder>(), nullptr);
    // The argument asks for components on inactive objects too.
    EXPECT_EQ(root.get_component_in_children<Recorder>(true), &rec);
    EXPECT_EQ(engine.find("Leaf"), nullptr) << "find sees active objects only";
}

TEST_F(Lifecycle, TagSearchesFollowEveryWayATagChangesAndKeepCreationOrder) {
    // Joins the names in the order found, each followed by a space, so a single comparison checks
    // both members and order.
    auto names = [](const std::vector<zk::GameObject*>& found) {
        std::string out;
        for (const zk::GameObject* g : found) out += g->name + " ";
        return out;
    };
    zk::GameObject* made[4];
    for (int i = 0; i < 4; ++i) {
        made[i] = &engine.create_object("E" + std::to_string(i));
        made[i]->tag = "Enemy";
    }
    // Tagged before it joins the scene: a copy of a tagged object.
    zk::GameObject& copy = engine.spawn(*made[0]);
    // Renaming tells the copy from E0 in the lists; its tag came over with the spawn.
    copy.name = "Copy";
    EXPECT_EQ(names(engine.find_all_with_tag("Enemy")), "E0 E1 E2 E3 Copy ");

    made[1]->tag = "Ally"; // leaves one list for another
    made[1]->tag = "Enemy"; // and comes back in its place of creation, not at the end
    EXPECT_EQ(names(engine.find_all_with_tag("Enemy")), "E0 E1 E2 E3 Copy ");
    made[0]->tag = "Ally";
    EXPECT_EQ(engine.find_with_tag("Enemy"), made[1]);
    EXPECT_EQ(names(engine.find_all_with_tag("Ally")), "E0 ");

    made[2]->set_active(false); // hidden: not found, listed again when shown
    engine.destroy(*made[3]);   // gone at the end of the frame
    engine.tick(0.01f);
    EXPECT_EQ(names(engine.find_all_with_tag("Enemy")), "E1 Copy ");
    made[2]->set_active(true);
    EXPECT_EQ(names(engine.find_all_with_tag("Enemy")), "E1 E2 Copy ");

    // Written by name, as the harness and replays do.
    EXPECT_EQ(zk::write_value(engine, "Copy/GameObject.tag", "Ally"), "");
    EXPECT_EQ(names(engine.find_all_with_tag("Ally")), "E0 Copy ");
    EXPECT_EQ(names(engine.find_all_with_tag("Enemy")), "E1 E2 ");
    // Untagged is every object without a tag of its own.
    made[1]->tag = zk::Tag::kUntagged;
    EXPECT_EQ(engine.find_with_tag("Untagged"), made[1]);
    EXPECT_EQ(names(engine.find_all_with_tag("Enemy")), "E2 ");
    EXPECT_TRUE(engine.find_all_with_tag("Nobody").empty());
}

TEST_F(Lifecycle, SpawnCopiesFieldsAndPointsInternalReferencesAtTheCopy) {
    auto& original = engine.create_object("Tank");
    auto& turret = engine.create_object("Turret");
    turret.transform().set_parent(&original.transform());
    turret.transform().set_local_position({0, 2, 0});
    auto& outsider = engine.create_object("Outsider");
    auto& r = original.add_component<Receiver>();
    r.total = 42;
    // Points inside the copied tree, so the copy must point at its own turret. The turret's
    // partner below lies outside the tree and has to stay the same object.
    r.partner = &turret;
    auto& r2 = turret.add_component<Receiver>();
    r2.partner = &outsider;
    auto& copy = engine.spawn(original, {10, 0, 0}, euler(0, 90, 0));
    auto* cr = copy.get_component<Receiver>();
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->total, 42);
    ASSERT_TRUE(cr->partner);
    EXPECT_NE(cr->partner.get(), &turret);
    EXPECT_EQ(cr->partner.get(), &copy.transform().find("Turret")->game_object());
    EXPECT_EQ(cr->partner->get_component<Receiver>()->partner.get(), &outsider)
        << "outside references stay";
    // The turret sits 2 straight above the tank, on the axis the spawn turns around, so the turn
    // leaves it there and it ends at (10, 2, 0).
    const Vec3 p = cr->partner->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4f);
    EXPECT_NEAR(p.y, 2, 1e-4f);
}

TEST(Transform, HierarchyAndConversions) {
    Engine engine{EngineConfig{}};
    auto& parent = engine.create_object("P");
    auto& child = engine.create_object("C");
    parent.transform().set_position({1, 2, 3});
    parent.transform().set_rotation(euler(0, 90, 0));
    parent.transform().set_local_scale({2, 2, 2});
    // The false keeps the child's local values instead of its world pose, so it takes on the
    // parent's move, turn and scale.
    child.transform().set_parent(&parent.transform(), false);
    child.transform().set_local_position({0, 0, 1});
    const Vec3 wp = child.transform().position();
    // The local point (0, 0, 1) is scaled to 2, turned onto +x and added to (1, 2, 3), giving (3,
    // 2, 3).
    EXPECT_NEAR(wp.x, 3, 1e-4f); // forward of the parent is +x, scaled by 2
    EXPECT_NEAR(wp.z, 3, 1e-4f);
    const Vec3 back = parent.transform().inverse_transform_point(wp);
    EXPECT_NEAR(back.z, 1, 1e-4f);
    // Re-parenting keeps the world pose.
    child.transform().set_parent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 3, 1e-4f);
    EXPECT_NEAR(child.transform().euler_angles().y, 90, 1e-3f);
    // The target differs from the child's position only in z, so forward must become +z.
    child.transform().look_at({3, 2, 10});
    EXPECT_NEAR(child.transform().forward().z, 1, 1e-4f);
}

TEST(Scenes, LoadAtEndOfFrameKeepsMarkedObjects) {
    test::TempContent content;
    // The order in this table is the scene index: One is 0 and Two is 1.
    content.write(
        "scenes/scenes.json",
        R"({"scenes": [{"name": "One", "file": "one.json"}, {"name": "Two", "file": "two.json"}]})");
    content.write("scenes/one.json",
                  R"({"objects": [{"name": "First"}, {"name": "Keeper", "keep": true}]})");
    content.write("scenes/two.json", R"({"objects": [{"name": "Second"}]})");
    Engine engine{EngineConfig{content.dir()}};
    ASSERT_FALSE(engine.load_scene_now("One"));
    auto& survivor = engine.create_object("Survivor");
    // Marks an object from code, as "keep" in the file marks Keeper; both ways are checked after
    // the load.
    engine.keep_across_loads(survivor);
    Ref<GameObject> first(engine.find("First"));
    // True means that the request was accepted, not that the scene is loaded.
    EXPECT_TRUE(engine.load_scene("Two"));
    EXPECT_EQ(engine.scene_name(), "One") << "the load waits for the end of the frame";
    engine.tick(0.01f);
    EXPECT_EQ(engine.scene_name(), "Two");
    EXPECT_EQ(engine.scene_index(), 1);
    EXPECT_FALSE(first);
    EXPECT_NE(engine.find("Second"), nullptr);
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_NE(engine.find("Survivor"), nullptr);
    EXPECT_TRUE(engine.load_scene(0));
    engine.tick(0.01f);
    EXPECT_EQ(engine.scene_name(), "One");
    // An unknown name or an index past the table is refused at once by the return value.
    EXPECT_FALSE(engine.load_scene("Nowhere"));
    EXPECT_FALSE(engine.load_scene(7));
}

namespace {

// Each N makes a separate type, and the engine keeps one subsystem per type, so five numbers give
// five independent counters.
template <int N> struct CountingSubsystem : Subsystem {
    explicit CountingSubsystem(Engine&) {}
    int updates = 0;
    void before_update(Engine&) override { ++updates; }
};

/// Asks for new subsystems from inside a pass over the subsystems, as a click handler
/// that reaches for the device does during the UI's event pass.
struct GrowingSubsystem : Subsystem {
    explicit GrowingSubsystem(Engine&) {}
    void before_update(Engine& e) override {
        // The first call for a type creates the subsystem and later calls return the same one.
        // Creating five at once makes the engine's set of subsystems grow while it is being
        // walked, which must not disturb the pass.
        e.subsystem<CountingSubsystem<1>>();
        e.subsystem<CountingSubsystem<2>>();
        e.subsystem<CountingSubsystem<3>>();
        e.subsystem<CountingSubsystem<4>>();
        e.subsystem<CountingSubsystem<5>>();
    }
};

} // namespace

TEST(Subsystems, OneCreatedDuringAPassJoinsFromTheNextPass) {
    Engine engine{EngineConfig{}};
    engine.subsystem<GrowingSubsystem>();
    engine.tick(1.0f / 60);
    // Created during this very pass, so it has missed it. The check itself would create the
    // subsystem if it did not exist.
    EXPECT_EQ(engine.subsystem<CountingSubsystem<1>>().updates, 0);
    engine.tick(1.0f / 60);
    // The second tick asks for the same types again. A count of 1 shows that the existing ones
    // were kept and updated, not replaced by new ones at 0.
    EXPECT_EQ(engine.subsystem<CountingSubsystem<1>>().updates, 1);
    EXPECT_EQ(engine.subsystem<CountingSubsystem<5>>().updates, 1);
}
