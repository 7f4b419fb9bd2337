/*
 * Builds a small tank from plain objects and checks its hit points, driving, aiming, firing and
 * damage one at a time. The fixture wires the turret and gun by hand, while the tank finds its
 * track, sound and weapon itself. Damage from lying tilted comes with engine ticks, but the drive,
 * aim and fire methods are called directly and act at once, using the frame time of the latest
 * tick. The death and popup components at the top are reached by name through reflection.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/renderer.hpp"
#include "game/ai/navigator_instance.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/battle/tank_paota.hpp"
#include "game/battle/tank_track_animation.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

namespace {
class DeathCounter : public zk::Component {
  public:
    int deaths = 0;
    /// Also counted here, which outlives the tank's object.
    int* tally = nullptr;
    void OnDead() {
        ++deaths;
        if (tally) ++*tally;
    }
};
/// Stands for the damage-number popup: all the tank knows of it is its value field.
class NumberPopup : public zk::Component {
  public:
    int DamageValue = 0;
};
} // namespace

// The message is delivered by name, so without this entry the tank's death would never reach the
// counter.
ZK_REFLECT(DeathCounter, zk::Component) {
    t.message("OnDead", &DeathCounter::OnDead);
}
// The tank writes the number through this field name, so the string must match the one it uses.
ZK_REFLECT(NumberPopup, zk::Component) {
    t.field("DamageValue", &NumberPopup::DamageValue);
}

namespace {

constexpr float kDt = 1.0f / 120;

/// A hull with a turret, a gun on the turret, a track mesh, an engine sound and a
/// weapon controller with one launcher.
class TankActor : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        hull = &engine.create_object("Hull");
        turret = &engine.create_object("Turret");
        turret->transform().set_parent(&hull->transform(), false);
        turret->transform().set_local_position({0, 1, 0});
        gun = &engine.create_object("Gun");
        gun->transform().set_parent(&turret->transform(), false);
        gun->transform().set_local_position({0, 0.2f, 1});
        auto& track_go = engine.create_object("Track");
        track_go.transform().set_parent(&hull->transform(), false);
        auto& renderer = track_go.add_component<zk::MeshRenderer>();
        std::string error;
        // The track animation scrolls the offset of the main texture, so the material needs a
        // texture in that slot.
        ASSERT_TRUE(
            renderer.material().set_texture(zk::Material::kMainTex, "builtin:checker", error))
            << error;
        track_go.add_component<TankTrackAnimation>();
        auto& weapons = engine.create_object("Weapons");
        weapons.transform().set_parent(&hull->transform(), false);
        auto& muzzle = engine.create_object("Muzzle");
        muzzle.transform().set_parent(&weapons.transform(), false);
        launcher = &muzzle.add_component<WeaponLauncher>();
        controller = &weapons.add_component<WeaponController>();
        controller->WeaponLauncher = launcher;
        sound = &hull->add_component<zk::AudioSource>();
        sound->play_on_awake = false;
        deaths = &hull->add_component<DeathCounter>();
        deaths->tally = &deaths_seen;
        // Added after the track, weapon and sound, so that they exist when the tank looks for
        // them. The turret and gun are assigned separately.
        tank = &hull->add_component<Tank>();
        tank->Turret = turret;
        tank->MainGun = gun;
        // Gives the components their first frame and sets the frame time that later direct calls
        // rely on.
        engine.tick(kDt);
    }
    zk::Vec2 track_offset() const {
        return tank->track->render->materials.front().main_texture_offset();
    }

    zk::Engine engine{zk::EngineConfig{}};
    zk::GameObject *hull = nullptr, *turret = nullptr, *gun = nullptr;
    Tank* tank = nullptr;
    WeaponLauncher* launcher = nullptr;
    WeaponController* controller = nullptr;
    zk::AudioSource* sound = nullptr;
    DeathCounter* deaths = nullptr;
    int deaths_seen = 0;
};

// The fixture assigns none of these three links, so each one shows that the tank's own search
// worked.
TEST_F(TankActor, FindsItsPartsAtWakeUp) {
    ASSERT_TRUE(tank->track);
    EXPECT_EQ(tank->audioSource.get(), sound);
    EXPECT_EQ(tank->weapon.get(), controller);
    EXPECT_EQ(tank->curHP, 100);
}

TEST_F(TankActor, OnItsRoofItIsDestroyedOnThe34thFrame) {
    // This reference becomes empty once the object is destroyed; the raw hull pointer would not
    // show it.
    zk::Ref<zk::GameObject> alive(hull);
    hull->transform().set_rotation(zk::euler(0, 0, 180));
    // 33 frames at 3 points leave 100 - 99 = 1, and the next one takes the tank below zero. The
    // upright tick in SetUp cost nothing.
    for (int frame = 1; frame <= 33; ++frame)
        engine.tick(kDt);
    EXPECT_EQ(tank->HP, 1) << "3 points a frame, no attacker needed";
    EXPECT_EQ(deaths_seen, 0);
    engine.tick(kDt);
    // The outside tally is read here because the counter component is gone together with the hull.
    EXPECT_EQ(deaths_seen, 1) << "OnDead on the 34th frame";
    EXPECT_FALSE(alive);
}

TEST_F(TankActor, RightedInTimeItKeepsTheReducedHitPoints) {
    // On its side the hull's up vector has no upward part, which is below the flip ratio. Ten
    // frames cost 30 points, and the ten upright ones neither cost nor restore any.
    hull->transform().set_rotation(zk::euler(0, 0, 90));
    for (int frame = 0; frame < 10; ++frame)
        engine.tick(kDt);
    hull->transform().set_rotation(zk::identity_quat());
    for (int frame = 0; frame < 10; ++frame)
        engine.tick(kDt);
    EXPECT_EQ(tank->HP, 70);
}

TEST_F(TankActor, TiltedExactlyToTheFlipRatioCountsAsUpright) {
    hull->transform().set_rotation(zk::euler(0, 0, 40));
    // The ratio comes from the same dot product the hull yields, about 0.766 at 40 degrees, so the
    // two are exactly equal. The check passes only if damage needs a value strictly below the
    // ratio, and the slightly raised ratio then costs 3 points.
    tank->FlipRatio = zk::dot(hull->transform().up(), zk::kUp);
    engine.tick(kDt);
    EXPECT_EQ(tank->HP, 100);
    tank->FlipRatio += 1e-4f;
    engine.tick(kDt);
    EXPECT_EQ(tank->HP, 97);
}

TEST_F(TankActor, MoveScrollsTheTracksAtTheClampedSumAndLeavesThePitchAt1) {
    struct Case {
        zk::Vec2 stick;
        float rate;
    };
    // The rate is the sum of both stick axes held between -1 and 1: 0.8 + 0.6 = 1.4 becomes 1, -1
    // + 1 cancels to 0, and -2 becomes -1.
    for (const Case& c :
         {Case{{0.8f, 0.6f}, 1}, Case{{-1, 1}, 0}, Case{{0.25f, 0}, 0.25f}, Case{{-1, -1}, -1}}) {
        // The offset builds up over the cases, so each one is measured from its own start.
        const zk::Vec2 before = track_offset();
        // Set to an odd value first, so reading 1 afterwards proves that Move wrote it.
        sound->pitch = 1.7f;
        tank->Move(c.stick);
        EXPECT_NEAR(track_offset().x - before.x, c.rate * kDt, 1e-6f)
            << c.stick.x << "," << c.stick.y;
        EXPECT_FLOAT_EQ(track_offset().y, before.y);
        EXPECT_FLOAT_EQ(sound->pitch, 1) << "Move does not displace the hull";
        EXPECT_FLOAT_EQ(sound->spatial_blend, 1);
    }
    EXPECT_EQ(hull->transform().position(), zk::Vec3(0));
}

TEST_F(TankActor, MoveToDrivesForwardTurnsTowardTheNavigatorAndRaisesThePitch) {
    auto& navigator_go = engine.create_object("Navigator");
    navigator_go.transform().set_rotation(zk::euler(0, 90, 0));
    auto& navigator = navigator_go.add_component<NavigatorInstance>();
    navigator.Owner = hull;
    tank->MoveTo(navigator);
    // One call moves 5 units a second for one frame of 1/120 s, about 0.042 units.
    EXPECT_NEAR(zk::length(hull->transform().position()), 5.0f / 120, 1e-5f);
    EXPECT_FLOAT_EQ(sound->pitch, 2) << "clamp(100 x 0.042, 1, 2)";
    const float turned = hull->transform().euler_angles().y;
    EXPECT_GT(turned, 0.1f);
    EXPECT_LT(turned, 2.0f) << "a lerp step of TurnSpeed x 0.1 x frame time, not a snap";
    // No ticks are needed, because each call applies one frame's worth of turning. A lerp covers a
    // share of the remaining angle each time, so it closes in on 90 without passing it.
    for (int i = 0; i < 2000; ++i)
        tank->MoveTo(navigator);
    EXPECT_NEAR(hull->transform().euler_angles().y, 90, 0.5f);
}

TEST_F(TankActor, TiltedTanksIgnoreTheDriveCalls) {
    auto& navigator = engine.create_object("Navigator").add_component<NavigatorInstance>();
    // At 120 degrees the up vector points partly down, its dot product with world up being -0.5.
    // No tick follows, so damage from lying tilted does not enter into it.
    hull->transform().set_rotation(zk::euler(0, 0, 120));
    const zk::Vec2 before = track_offset();
    tank->Move({1, 0});
    tank->MoveTo(navigator);
    EXPECT_EQ(hull->transform().position(), zk::Vec3(0));
    EXPECT_EQ(track_offset(), before);
}

TEST_F(TankActor, StickAimHoldsTheGunInTheLayingBand) {
    auto& laying = hull->add_component<Tank_paota>();
    laying.gun = &gun->transform();
    // This component joins after the tank has woken up, so the link has to be set by hand.
    tank->paoguan = &laying;
    struct Case {
        float camera_pitch, gun_pitch;
    };
    for (const Case& c : {Case{20, 10}, Case{-20, -4}, Case{5, 5}, Case{-3, -3}}) {
        laying.turretRollTarget = c.camera_pitch;
        // A Vec2 selects the stick version of Aim, a Vec3 the one for a point. The gun's pitch
        // follows the stored camera pitch here, whatever the stick holds.
        tank->Aim(zk::Vec2(0.3f, -0.7f));
        float pitch = gun->transform().local_euler_angles().x;
        if (pitch > 180) pitch -= 360;
        EXPECT_NEAR(pitch, c.gun_pitch, 1e-3f) << c.camera_pitch;
    }
}

TEST_F(TankActor, PointAimHoldsTheGunUntilTheTurretIsWithin3Degrees) {
    // Seen from the turret at the origin of x and z, the bearing is atan(40 / 0.5), the 89.3
    // degrees expected at the end.
    const zk::Vec3 target{40, 1.2f, 0.5f}; // to the right of the hull, level with the gun
    const zk::Quat gun_start = gun->transform().local_rotation();
    engine.tick(kDt);
    tank->Aim(target);
    EXPECT_GT(tank->AimingAngle, 3);
    EXPECT_EQ(gun->transform().local_rotation(), gun_start) << "the gun waits for the turret";
    float previous = tank->AimingAngle;
    int frames = 0;
    // The frame limit ends the loop if the turret stops short, and the check after it then reports
    // the failure.
    while (tank->AimingAngle >= 5 && frames < 5000) {
        engine.tick(kDt);
        tank->Aim(target);
        // The error may never grow from one frame to the next, which rules out swinging past the
        // target; the small slack covers rounding.
        EXPECT_LE(tank->AimingAngle, previous + 1e-3f);
        previous = tank->AimingAngle;
        ++frames;
    }
    EXPECT_LT(tank->AimingAngle, 5) << "laid within the AI's firing error";
    EXPECT_NEAR(turret->transform().local_euler_angles().y, 89.3f, 5) << "turned toward the target";
}

TEST_F(TankActor, PointAimLaysAnUprightGunAlongTheLineToTargetsAboveLevelAndBelow) {
    // Ahead of the gun (which sits at height 1.2, 1 unit ahead of the hull's origin).
    struct Case {
        float height;
        const char* where;
    };
    // The gun sits at height 1.2 and the targets are 40 units ahead of it, so they lie about 9.9
    // degrees up, level and 8.5 degrees down. The first is above the 4 degrees that stick aiming
    // allows, so that band does not apply here.
    for (const Case c : {Case{8.2f, "above"}, Case{1.2f, "level"}, Case{-4.8f, "below"}}) {
        const zk::Vec3 target{0, c.height, 41};
        // The first pass is forced because AimingAngle still holds the small error left by the
        // previous target.
        for (int i = 0; i < 2000 && (i == 0 || tank->AimingAngle > 0.05f); ++i) {
            engine.tick(kDt);
            tank->Aim(target);
        }
        // The gun rests pointing up its local y axis; laid, that axis points at the target.
        const zk::Transform& g = gun->transform();
        const zk::Vec3 barrel = g.transform_direction({0, 1, 0});
        const zk::Vec3 wanted = glm::normalize(target - g.position());
        // A dot product of 0.9995 corresponds to an error of about 1.8 degrees.
        EXPECT_GT(glm::dot(barrel, wanted), 0.9995f) << c.where;
    }
}

TEST_F(TankActor, FiringNeedsAFullReserveShell) {
    for (int i = 0; i < 24; ++i)
        engine.tick(kDt); // past the first fire interval
    // Half a shell in reserve blocks the shot although the magazine holds 10; one whole shell
    // below is enough.
    launcher->danyaoshu = 0.5f;
    tank->FireWeapon();
    EXPECT_EQ(launcher->Ammo, 10) << "a full magazine does not help";
    EXPECT_FALSE(launcher->shoot);
    launcher->danyaoshu = 1;
    tank->FireWeapon();
    EXPECT_EQ(launcher->Ammo, 9);
    EXPECT_TRUE(launcher->shoot);
    tank->FireWeapon(3);
    EXPECT_EQ(launcher->Ammo, 9) << "an index outside the gun list fires nothing";
}

TEST_F(TankActor, DamageFromAPackIsLoggedAndRecordsTheAttacker) {
    std::vector<std::string> lines;
    // Console output is off, but log events still arrive here, so the messages can be compared.
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log) lines.push_back(e.text);
    };
    auto& shooter = engine.create_object("Enemy");
    // Sent by name, as other objects do it, so the message registration is tested along with the
    // damage itself.
    EXPECT_EQ(zk::send_message(*hull, "ApplyDamage", DamagePack{30, 0, &shooter}), 1);
    EXPECT_EQ(tank->HP, 70);
    EXPECT_EQ(tank->LatestHit.get(), &shooter);
    // Compared before the second hit, so only the lines of the first one count.
    EXPECT_EQ(lines, (std::vector<std::string>{"被击中", "30"}));
    zk::send_message(*hull, "ApplyDamage", 5); // the keeper's bare-int entry still works
    EXPECT_EQ(tank->HP, 65);
}

TEST_F(TankActor, OnlyThePlayersHitsRaiseADamageNumber) {
    auto& popup = engine.create_object("Popup");
    popup.add_component<NumberPopup>();
    // Serves as the template for the popups. It stays inactive, and the count below leaves it out.
    popup.set_active(false);
    tank->damageObject = &popup;
    auto& player_go = engine.create_object("Hero");
    auto& player_tank = player_go.add_component<Tank>();
    auto& manager = engine.create_object("Manager").add_component<GameManager>();
    manager.TankControl = &engine.create_object("Controls").add_component<TankController>();
    manager.TankControl->TargetTank = &player_tank;
    // The tank learns who the player is through this static: manager, then controller, then target
    // tank. No tick runs in this test, so the controller's own search cannot change the target.
    TankGame::TankGameManager = &manager;
    hull->transform().set_position({3, 0, 4});
    auto& stranger = engine.create_object("Stranger");
    auto& namesake = engine.create_object("Hero"); // credit goes by name, not by object
    auto popups = [&] {
        std::vector<NumberPopup*> out;
        for (auto& go : engine.objects())
            if (go.get() != &popup)
                if (auto* p = go->get_component<NumberPopup>()) out.push_back(p);
        return out;
    };
    // This hit still costs 20 points, so with the 25 of the next one the tank ends at 55; the
    // popup depends on who fired, not on the damage.
    tank->ApplyDamage(DamagePack{20, 0, &stranger});
    EXPECT_TRUE(popups().empty());
    tank->ApplyDamage(DamagePack{25, 0, &namesake});
    const auto shown = popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->DamageValue, 25);
    // The number appears 8 units above the hull's position.
    EXPECT_EQ(shown[0]->transform().position(), zk::Vec3(3, 8, 4));
    EXPECT_EQ(tank->HP, 55);
    // The static outlives this engine, which owns the manager, so it must not keep pointing there
    // for later tests.
    TankGame::TankGameManager = nullptr;
}

TEST(TankPlayerMarker, TakesTheTankOnItsObject) {
    zk::Engine engine{zk::EngineConfig{}};
    auto& go = engine.create_object("Player");
    auto& tank = go.add_component<Tank>();
    auto& marker = go.add_component<TankPlayer>();
    // No tick is needed: the link is set as soon as the marker is added, provided the tank is
    // already on the object.
    EXPECT_EQ(marker.tank.get(), &tank);
}

} // namespace
