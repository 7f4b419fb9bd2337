// The red AI tank as its template builds it: shells reach its weak spot, armour and
// hull, a blast reaches each of its colliders once and never the shooter's own object,
// and its hit-point bar is drawn over it in the window. The whole tank is one body.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ai/tank_ai.hpp"
#include "game/battle/tank.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/damage_popup.hpp"
#include "game/weapons/hit_multiplier.hpp"
#include "game/weapons/hit_multiplier2.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/tank_is_dead.hpp"

#include <gtest/gtest.h>

namespace {

// Gives each test its own engine on the game's content, a way to place a motionless template tank
// and a way to launch a shell of known damage. Tests place their objects, tick once so the
// components can set themselves up, then launch and run on.
class TemplateTank : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 100;
    void SetUp() override {
        zk::set_console_log(false);
        zk::Screen::set_size(1280, 720);
        // The pool is static and outlives a test's engine, so it is cleared to keep one test's
        // pool out of the next.
        WeaponSystem::Pool = nullptr;
        // Keeps the text of log lines above or below Info level, so that a test can demand a
        // template that builds without complaint.
        engine.on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Log && e.level != zk::LogLevel::Info)
                problems.push_back(e.text);
        };
    }
    /// A red AI tank standing still (its driver switched off) at `at`.
    Tank& tank(zk::Vec3 at) {
        zk::GameObject* go = engine.spawn_template("AITankRed");
        EXPECT_NE(go, nullptr);
        go->transform().set_position(at);
        // With the driver off the tank stays where it was put, which the distances and headings in
        // the tests rely on.
        go->get_component<TankAI>()->set_enabled(false);
        return *go->get_component<Tank>();
    }
    /// A weightless contact or blast carrier of fixed damage flying along `heading` (yaw).
    Damage& shell(zk::Vec3 at, float heading, int damage, float speed = 40) {
        auto& go = engine.create_object("Shell");
        go.tag = "paodan";
        go.transform().set_position(at);
        go.transform().set_rotation(zk::euler(0, heading, 0));
        go.add_component<zk::Rigidbody>().use_gravity = false;
        go.add_component<zk::SphereCollider>().radius = 0.12f;
        auto& mover = go.add_component<MoverBullet>();
        mover.Speed = mover.SpeedMax = speed;
        mover.Lifetime = 5;
        auto& d = go.add_component<Damage>();
        // The carrier draws its damage from this range; equal ends make the amount certain.
        d.minDamge = d.maxDamge = damage;
        return d;
    }
    void run(float seconds) {
        // The small slack absorbs rounding in the summed float, which could otherwise add a tick:
        // run(0.05f) makes five ticks of 0.01 s.
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }

    // This is the real content folder, so a change to the AITankRed template can change the
    // numbers expected below.
    zk::Engine engine{zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 3, true}};
    std::vector<std::string> problems;
};

TEST_F(TemplateTank, CarriesKillCreditAndTwoZonesThatFindIt) {
    Tank& t = tank({0, 0, 0});
    engine.tick(kDt);
    EXPECT_NE(t.get_component<TankIsDead>(), nullptr);
    auto* weak = engine.find("AITankRed/EngineDeck")->get_component<HitMultiplier>();
    auto* armour = engine.find("AITankRed/Glacis")->get_component<HitMultiplier2>();
    // Both pointers are used right after this, so a missing zone has to end the test here.
    ASSERT_TRUE(weak && armour);
    EXPECT_EQ(weak->tank.get(), &t);
    EXPECT_EQ(armour->tank.get(), &t);
    EXPECT_TRUE(armour->tiaodan) << "the ricochet sound source";
    // One body for the whole tank: the zones' colliders are parts of the hull's shape
    // (from the first physics step on).
    run(0.05f);
    const auto* body = t.get_component<zk::Rigidbody>();
    ASSERT_NE(body, nullptr);
    for (const HitZone* zone : {static_cast<const HitZone*>(weak), static_cast<const HitZone*>(armour)})
        EXPECT_EQ(zone->get_component<zk::Collider>()->attached_rigidbody(), body)
            << zone->game_object().name;
    EXPECT_EQ(t.game_object().get_components_in_children<zk::Rigidbody>(true).size(), 1u);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(TemplateTank, ContactShellsReachTheZoneTheyStrike) {
    struct Case {
        const char* what;
        zk::Vec3 from;
        float heading;
        int hp_after;
        /// The parts show every shooter's hits; the hull only the player's.
        int numbers;
    };
    // The tank faces +z and yaw 0 flies along +z, so the frontal shell starts at z = 15 and turns
    // by 180. Of 45 points the armour passes 45 / 2 = 22 in whole numbers, the weak spot 90 and
    // the hull 45, leaving 78, 10 and 55.
    const Case cases[] = {
        {"front: armour halves", {0, 0.3f, 15}, 180, 100 - 22, 1},
        {"rear: weak spot doubles", {0, 0.3f, -15}, 0, 100 - 90, 1},
        {"side: the hull takes it as it is", {15, 0.3f, 0}, -90, 100 - 45, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tank& target = tank({0, 0, 0});
        zk::GameObject& shooter = engine.create_object("Shooter");
        engine.tick(kDt);
        Damage& d = shell(c.from, c.heading, 45);
        d.Owner = &shooter;
        // At 40 m/s the shell could cover 24 m in this time, enough for the 15 m to the tank.
        run(0.6f);
        EXPECT_EQ(target.HP, c.hp_after);
        EXPECT_EQ(target.LatestHit.get(), &shooter);
        const auto numbers = engine.find_objects_of_type<DamagePopup>();
        ASSERT_EQ(static_cast<int>(numbers.size()), c.numbers);
        // A number shows the points actually taken, after the zone's scaling: 22 for the armour,
        // not 45. It is removed so that the next case counts from zero.
        for (DamagePopup* n : numbers) {
            EXPECT_EQ(n->DamageValue, 100 - c.hp_after);
            engine.destroy(n->game_object());
        }
        engine.destroy(target.game_object());
        engine.destroy(shooter);
        // Runs a tick after the removals, before the next case puts a new tank in the same place.
        engine.tick(kDt);
    }
}

TEST_F(TemplateTank, ABlastReachesEachColliderOnceAndNeverTheShootersOwnObject) {
    Tank& target = tank({0, 0, 0});
    Tank& shooter = tank({0, 0, -9});
    engine.tick(kDt);
    // Speed 0 holds the blast midway between the tanks at z = 0 and z = -9, and the radius of 12
    // covers both. The zones scale a blast as they do a shell, so 20 points become 40 on the weak
    // spot and 10 on the armour.
    Damage& blast = shell({0, 0.5f, -4.5f}, 0, 20, 0);
    blast.Explosive = true;
    blast.DamageRadius = blast.ExplosionRadius = 12;
    // Without a push the tanks stay put and only the damage is tested.
    blast.ExplosionForce = 0;
    blast.HitedActive = false; // time fuse: goes off at once
    // The owner is the shooter's root object, which carries the hull; its zones sit on child
    // objects and so are not spared.
    blast.Owner = &shooter.game_object();
    run(0.05f);
    EXPECT_EQ(target.HP, 100 - (20 + 40 + 10)) << "hull, weak spot and armour once each";
    EXPECT_EQ(shooter.HP, 100 - (40 + 10)) << "the shooter's parts are hit, its hull is not";
}

TEST_F(TemplateTank, ItsHitPointBarIsDrawnOverItAndFollowsTheHitPoints) {
    auto& cam = engine.create_object("Camera");
    cam.tag = "MainCamera";
    cam.add_component<zk::Camera>();
    cam.transform().set_position({0, 6, -20});
    cam.transform().set_rotation(zk::euler(10, 0, 0));
    Tank& t = tank({0, 0, 0});
    run(0.2f);
    t.ApplyDamage(DamagePack{40, 0, nullptr});
    run(0.2f);

    const zk::Vec3 over = cam.get_component<zk::Camera>()->world_to_screen_point({0, 3, 0});
    // Indexed by source; if a widget draws more than once, its last call is the one kept.
    std::map<std::string, zk::DrawCall> drawn;
    for (const zk::DrawCall& c : engine.subsystem<zk::UiSystem>().widget_draw_list().calls)
        drawn[c.source] = c;
    // Checked before the lookup, because operator[] would quietly insert an empty call for a
    // missing name.
    ASSERT_TRUE(drawn.count("AITankRed/HPBar/Fill"));
    const zk::DrawCall& fill = drawn["AITankRed/HPBar/Fill"];
    EXPECT_FLOAT_EQ(fill.fill, 0.6f);
    EXPECT_NEAR(fill.rect.center().x, over.x, 2) << "centred over the tank";
    // The camera's screen point counts y from the bottom and the draw list from the top, hence 720
    // - over.y; a smaller y is higher on the screen.
    EXPECT_LT(fill.rect.center().y, 720 - over.y) << "just above the bar's foot";
    EXPECT_GT(fill.rect.width, 20);
    EXPECT_EQ(drawn["AITankRed/HPBar/Value"].text, "60");
    EXPECT_EQ(drawn["AITankRed/HPBar/Max"].text, "/100");
    EXPECT_LT(zk::angle_between(engine.find("AITankRed/HPBar")->transform().rotation(),
                                cam.transform().rotation()),
              1e-3f)
        << "turned to face the view";
}

} // namespace
