// The crew stations of a tank: pellets flying into a station's trigger volume injure its
// crew member, the fourth hit of a 30-point injury on a 100-point crew member knocks
// them out, and the station's quantity is held until recovery sets the fit value.

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/joystick.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_tracks_controller.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/crew_stations.hpp"
#include "game/weapons/mover_bullet.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// One frame is 0.01 s, so run(1.5f) is 150 ticks and a whole hit() takes 0.03 s: one 0.02 s tick
// and one of kDt.
constexpr float kDt = 1.0f / 100;

enum Kind { Loader, Driver, Gunner };
// The enumerators double as indices into kNames, panels, stations and the tests' effects and fit
// tables, so a new order here must be repeated in all of them.
const Kind kAll[] = {Loader, Driver, Gunner};
const char* const kNames[] = {"Loader", "Driver", "Gunner"};

/// What one station shows on its panel.
struct Panel {
    zk::GameObject* alert = nullptr;
    zk::GameObject* portrait = nullptr;
    zk::Image* bar = nullptr;
    zk::Text* state = nullptr;
    zk::Text* effect = nullptr;
};

/// A kinematic tank with the three stations as trigger boxes 5 units apart, each with its
/// own panel. Scene values: injury 30 of 100 hit points, knocked out at 1. The gunner
/// keeps the default fit value 2 while the tank's turret speed starts at 20.
class CrewStations : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        LocalizationManager::GetSingleton()->Language("american");
        hull = &engine.create_object("Tank");
        body = &hull->add_component<zk::Rigidbody>();
        body->is_kinematic = true;
        body->drag = 0.05f;
        tank = &hull->add_component<Tank>();
        launcher = &engine.create_object("MainGun").add_component<WeaponLauncher>();
        launcher->ReloadTime = 3;
        launcher->SoundReloaded = "reload";
        controls = &engine.create_object("Controls").add_component<TankController>();

        auto& loader = add<zhuangtian>(Loader);
        loader.WeaponLauncher = launcher;
        loader.jiashiSpeed = 3;
        loader.hunmiSpeed = 6;
        auto& driver = add<jiashi>(Driver);
        driver.tank = body;
        driver.jiashiSpeed = 0.05f;
        driver.hunmiSpeed = 4;
        add<paoshou>(Gunner).hunmiSpeed = 5;

        engine.tick(kDt);
        controls->TargetTank = tank;
    }

    // Builds one station under the hull, wires it to a fresh panel and returns it by its own type,
    // so that SetUp can fill in the fields that differ between the three crew members. All of this
    // happens before the first tick.
    template <class S> S& add(Kind k) {
        const std::string name = kNames[k];
        auto& go = engine.create_object(name);
        go.transform().set_parent(&hull->transform(), false);
        // The enumerator sets the place: loader at x = 0, driver at 5, gunner at 10. The gap keeps
        // a pellet aimed at one station out of its neighbours.
        go.transform().set_local_position({5.0f * static_cast<float>(k), 0, 0});
        go.add_component<zk::BoxCollider>().is_trigger = true;
        auto& s = go.add_component<S>();
        s.chengyuanHP = 100;
        s.shoushangHP = 30;
        s.filled = 1;
        Panel& p = panels[k];
        p.alert = &engine.create_object(name + "Alert");
        // The alert starts hidden, so finding it active later proves that the station switched it
        // on.
        p.alert->set_active(false);
        p.portrait = &engine.create_object(name + "Portrait");
        p.bar = &engine.create_object(name + "Bar").add_component<zk::Image>();
        p.state = &engine.create_object(name + "State").add_component<zk::Text>();
        p.effect = &engine.create_object(name + "Effect").add_component<zk::Text>();
        s.yuyin = p.alert;
        s.jiashitupian = p.portrait;
        s.fillimage = p.bar;
        s.jiashiyuantext = p.state;
        s.shoushang = p.effect;
        stations[k] = &s;
        return s;
    }

    /// A pellet flies into the station's volume for one physics step and is removed.
    void hit(Kind k) {
        auto& pellet = engine.create_object("Pellet");
        // The pellet starts 0.3 in front of the centre and covers 5 * 0.02 = 0.1 units in the
        // step, so it stays close to the station it was aimed at.
        pellet.transform().set_position(stations[k]->transform().position() +
                                        zk::Vec3(0, 0, -0.3f));
        auto& rb = pellet.add_component<zk::Rigidbody>();
        rb.use_gravity = false;
        rb.set_velocity({0, 0, 5});
        pellet.add_component<zk::SphereCollider>().radius = 0.1f;
        engine.tick(0.02f);
        engine.destroy(pellet);
        // Another tick lets the removal of the pellet finish before the next hit, so one pellet
        // cannot count twice.
        engine.tick(kDt);
    }
    void run(float seconds) {
        // The small margin absorbs the rounding that builds up in t; without it a run could take
        // one tick too many.
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }
    // Reads the live value that a station controls, from the component that owns it. Each crew
    // member works on a different one: the gun's reload time, the body's drag or the tank's turret
    // speed.
    float quantity(Kind k) const {
        switch (k) {
        case Loader:
            return launcher->ReloadTime;
        case Driver:
            return body->drag;
        case Gunner:
            return tank->TurretSpeed;
        }
        // Not reached for the three enumerators; it gives the function a value on every path.
        return 0;
    }
    // Checks the state shared by all knocked-out crew: the timer runs, the quantity sits at the
    // station's hunmiSpeed (6, 4 or 5), and the alert has replaced the portrait. Injury and texts
    // are left to the callers, since they differ from test to test.
    void expect_unconscious(Kind k) {
        SCOPED_TRACE(kNames[k]);
        const Panel& p = panels[k];
        EXPECT_TRUE(stations[k]->isStartTimer);
        // For the driver, being unconscious means more drag, 4 instead of 0.05, while the loader's
        // penalty is a longer reload.
        EXPECT_FLOAT_EQ(quantity(k), stations[k]->hunmiSpeed);
        EXPECT_TRUE(p.alert->active_self());
        EXPECT_FALSE(p.portrait->active_self());
        EXPECT_EQ(p.state->color, zk::Color(1, 0, 0, 1));
    }
    // Checks a conscious crew member with the given injury. It does not look at the quantity,
    // because the right value depends on whether the station has been through a recovery.
    void expect_fit(Kind k, float fill) {
        SCOPED_TRACE(kNames[k]);
        const Panel& p = panels[k];
        EXPECT_FALSE(stations[k]->isStartTimer);
        EXPECT_NEAR(stations[k]->fill, fill, 1e-5f);
        EXPECT_NEAR(p.bar->fill_amount, fill, 1e-5f);
        EXPECT_FALSE(p.alert->active_self());
        EXPECT_TRUE(p.portrait->active_self());
        EXPECT_EQ(p.effect->text, "");
    }

    // Declared first and therefore destroyed last; the pointers below refer to objects and
    // components living in this engine and own nothing.
    zk::Engine engine{zk::EngineConfig{}};
    zk::GameObject* hull = nullptr;
    zk::Rigidbody* body = nullptr;
    Tank* tank = nullptr;
    WeaponLauncher* launcher = nullptr;
    TankController* controls = nullptr;
    CrewStation* stations[3] = {};
    Panel panels[3];
};

} // namespace

TEST_F(CrewStations, TheFourthHitKnocksOutAndTheThirdDoesNot) {
    const char* const effects[] = {"Slow Reload", "Speed Slow", "Turret Slow"};
    // The gunner's entry is the tank's starting 20, because no station has recovered yet and
    // injury alone leaves the quantity untouched.
    const float fit[] = {3, 0.05f, 20};
    for (Kind k : kAll) {
        EXPECT_EQ(panels[k].state->text, "Normal");
        // Three hits give 3 * 30 / 100 = 0.9, still below the limit of 1; the fourth brings 1.2
        // and the knockout.
        for (int i = 0; i < 3; ++i)
            hit(k);
        expect_fit(k, 0.9f);
        EXPECT_FLOAT_EQ(quantity(k), fit[k]) << kNames[k] << ": injury alone changes nothing";
        hit(k);
        EXPECT_NEAR(stations[k]->fill, 1.2f, 1e-5f);
        expect_unconscious(k);
        EXPECT_EQ(panels[k].state->text, "Coma");
        EXPECT_EQ(panels[k].effect->text, effects[k]);
    }
}

TEST_F(CrewStations, RecoverySetsTheFitValueNotTheOldOne) {
    for (Kind k : kAll)
        for (int i = 0; i < 4; ++i)
            hit(k);
    // The loader went down first, 8 hits or 0.24 s before the gunner, so it has been out for about
    // 1.74 s here and must still be unconscious.
    run(1.5f);
    for (Kind k : kAll)
        expect_unconscious(k);
    // Now even the gunner, the last to go down, has been out for about 2.1 s, so all three must
    // have recovered.
    run(0.6f);
    const float fit[] = {3, 0.05f, 2}; // the gunner's default, not the 20 the tank had
    for (Kind k : kAll) {
        expect_fit(k, 0);
        EXPECT_FLOAT_EQ(quantity(k), fit[k]) << kNames[k];
        EXPECT_EQ(panels[k].state->text, "Normal");
        EXPECT_EQ(panels[k].state->color, zk::Color(0, 1, 0, 1));
        // The timer goes back to zero, so that a later knockout is counted from its own start.
        EXPECT_EQ(stations[k]->time, 0);
    }
}

TEST_F(CrewStations, AfterRecoveryOneHitKnocksOutOnlyTheDriver) {
    for (Kind k : kAll)
        for (int i = 0; i < 4; ++i)
            hit(k);
    run(2.2f);
    struct Case {
        Kind kind;
        float fill;
        bool out;
    };
    // The injury added by a hit is shoushangHP / chengyuanHP. The driver comes out of recovery
    // with 1 hit point, so one hit adds 30 / 1 = 30 and is far over the limit; the other two still
    // have 100 and gain 0.3.
    const Case cases[] = {{Loader, 0.3f, false}, {Driver, 30, true}, {Gunner, 0.3f, false}};
    for (const Case& c : cases) {
        hit(c.kind);
        EXPECT_NEAR(stations[c.kind]->fill, c.fill, 1e-4f) << kNames[c.kind];
        EXPECT_EQ(stations[c.kind]->isStartTimer, c.out) << kNames[c.kind];
    }
    EXPECT_EQ(stations[Driver]->chengyuanHP, 1);
}

TEST_F(CrewStations, TheLoaderRecoversOnlyWhenTheGunHasAReloadEndSound) {
    // With no sound name set, the loader stays out however long the timer has run, and the reload
    // time stays at the slow 6.
    launcher->SoundReloaded.clear();
    for (int i = 0; i < 4; ++i)
        hit(Loader);
    run(5);
    expect_unconscious(Loader);
    EXPECT_FLOAT_EQ(launcher->ReloadTime, 6);
    launcher->SoundReloaded = "reload";
    // One tick is enough once the sound is back: the waiting time has already passed and does not
    // start over.
    engine.tick(kDt);
    expect_fit(Loader, 0);
    EXPECT_FLOAT_EQ(launcher->ReloadTime, 3);
}

// Six hits add up to 6 * 0.3 = 1.8, and the bar shows that value without a cap at 1. The two late
// hits do not restart the countdown, since recovery still comes about 2.16 s after the knockout.
TEST_F(CrewStations, HitsWhileUnconsciousRaiseTheInjuryButRecoveryClearsIt) {
    for (int i = 0; i < 4; ++i)
        hit(Gunner);
    run(0.5f);
    hit(Gunner);
    hit(Gunner);
    EXPECT_NEAR(stations[Gunner]->fill, 1.8f, 1e-5f);
    EXPECT_NEAR(panels[Gunner].bar->fill_amount, 1.8f, 1e-5f);
    run(1.6f);
    expect_fit(Gunner, 0);
}

TEST_F(CrewStations, TextsFollowTheLanguage) {
    LocalizationManager::GetSingleton()->Language("chinese");
    // In the order of Kind, like the English table in the first test.
    const char* const effects[] = {"装填变慢", "速度变慢", "炮塔变慢"};
    for (Kind k : kAll)
        for (int i = 0; i < 4; ++i)
            hit(k);
    for (Kind k : kAll) {
        EXPECT_EQ(panels[k].state->text, "昏迷中") << kNames[k];
        EXPECT_EQ(panels[k].effect->text, effects[k]) << kNames[k];
    }
    run(2.2f);
    for (Kind k : kAll)
        EXPECT_EQ(panels[k].state->text, "正常") << kNames[k];
    // The localization manager is a singleton that outlives this test, so the language is put back
    // for whatever runs next.
    LocalizationManager::GetSingleton()->Language("american");
}

namespace {

/// The player's tank template resting on flat ground, shot at with the real shell.
class CrewOnPlayerTank : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        auto& ground = engine.create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        // Centred at y = -0.5 and 1 unit thick, the box has its top face at y = 0.
        ground.add_component<zk::BoxCollider>().size = {400, 1, 400};
        tank = engine.spawn_template("PlayerTank");
        ASSERT_NE(tank, nullptr);
        tank->transform().set_position({0, 1.2f, 0});
        tank->get_component<Tank>()->HP = 100000; // the shells must not destroy it
        // A second and a half of frames lets the tank drop from 1.2 and come to rest before a test
        // reads station positions.
        for (int i = 0; i < 90; ++i)
            engine.tick(1.0f / 60);
    }
    // Looks a station up by its path below the tank's root and gives null if the path or the
    // component is missing.
    CrewStation* station(const char* path) {
        zk::Transform* t = tank->transform().find(path);
        return t ? t->game_object().get_component<CrewStation>() : nullptr;
    }
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
    zk::GameObject* tank = nullptr;
};

} // namespace

TEST_F(CrewOnPlayerTank, AShellThroughAStationInjuresThatCrewMemberOnly) {
    const char* const paths[] = {"Turret/LoaderStation", "DriverStation", "Turret/GunnerStation"};
    struct Case {
        int station;
        zk::Vec3 from; // in the tank's frame; the shell flies at the station's centre
    };
    const Case cases[] = {{0, {30, 0, 0}}, {1, {0, 0, 30}}, {2, {-30, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(paths[c.station]);
        CrewStation* s = station(paths[c.station]);
        ASSERT_NE(s, nullptr);
        const zk::Vec3 at = s->transform().position();
        // The offset is turned with the tank, so the shell comes from the intended side whatever
        // way the hull faces after settling.
        const zk::Vec3 from = at + tank->transform().rotation() * c.from;
        zk::GameObject* shell = engine.spawn_template("Shell_AP");
        ASSERT_NE(shell, nullptr);
        shell->transform().set_position(from);
        shell->transform().set_rotation(zk::look_rotation(at - from));
        // Slowed to 0.6 units a physics step, so where it meets the armour does not
        // depend on where its steps happen to fall.
        auto* mover = shell->get_component<MoverBullet>();
        mover->Speed = mover->SpeedMax = 30;
        // In 1.5 s at 30 units a second the shell can cover 45 units, more than the 30 it needs to
        // reach the station.
        for (int i = 0; i < 90; ++i)
            engine.tick(1.0f / 60);
        // All three stations are read after every shot, so an injury leaking to a neighbour fails
        // the test as well.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(station(paths[k])->fill, k == c.station ? 0.3f : 0.0f, 1e-5f) << paths[k];
        // Clears the injury, so that the next shot is again measured from zero.
        for (int k = 0; k < 3; ++k)
            station(paths[k])->fill = 0;
    }
}

TEST_F(CrewOnPlayerTank, RammingAWallInjuresNobody) {
    auto& wall = engine.create_object("Wall");
    wall.transform().set_position(tank->transform().position() + zk::Vec3(0, 0, 8));
    // The wall is 1 unit deep and centred 8 ahead, so its near face is 7.5 units from the tank's
    // origin.
    wall.add_component<zk::BoxCollider>().size = {20, 6, 1};
    auto& stick = engine.create_object("Stick").add_component<zk::Joystick>();
    tank->get_component<PlayerTracksController>()->joystick = &stick;
    stick.vertical = 1;
    for (int i = 0; i < 6 * 60; ++i)
        engine.tick(1.0f / 60);
    // Without this check a tank that never moved would pass the test, as it would have no injuries
    // either.
    EXPECT_GT(tank->transform().position().z, 3.0f) << "the hull reached the wall";
    for (const char* path : {"Turret/LoaderStation", "DriverStation", "Turret/GunnerStation"})
        EXPECT_EQ(station(path)->fill, 0) << path;
}
