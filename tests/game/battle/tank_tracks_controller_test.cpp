/*
 * Builds a small tracked vehicle on a flat floor and checks its controller, partly through whole
 * simulated steps and partly through direct calls of its force and read-out methods. The fixture
 * assembles the hull while it is inactive, so a test can still change the lists or the scene
 * before start() activates it and runs the first step. After that, run() holds a throttle and a
 * steering value over a number of steps. Results are read from the controller's public fields, the
 * wheel colliders and the hull's pose.
 */
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_tracks_controller.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float kRadius = 0.4f;
/// Wheel rpm whose rim runs at `kmh`.
float rpm_at(float kmh) {
    // Metres per minute divided by the rim's circumference: 40 km/h is 666.7 m a minute, and at
    // 2.513 m a turn that gives about 265 rpm.
    return kmh * 1000 / (60 * 2 * zk::kPi * kRadius);
}

/// A small hull on flat ground: a 5 t body, two road wheels with bones per side, one
/// return roller per side and two track meshes with a scrolling texture.
class Tracks : public ::testing::Test {
  protected:
    Tracks() {
        auto& ground = engine.create_object("Ground");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0. The height checks rely
        // on this when they compare a world y directly with an offset above the contact.
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<zk::BoxCollider>().size = {200, 1, 200};

        hull = &engine.create_object("Hull");
        // Stays inactive until start(), so that the template and the wheel, bone and roller lists
        // filled in below are complete before the controller first runs.
        hull->set_active(false);
        hull->transform().set_position({0, 0.75f, 0});
        auto& body = hull->add_component<zk::Rigidbody>();
        body.mass = 5000; // four wheels carry it
        hull->add_component<zk::BoxCollider>().size = {3, 1, 6};

        // The template hangs under the hull but stays inactive: it supplies settings for the road
        // wheels' own colliders and does not carry the hull itself.
        auto& prefab = child("WheelTemplate");
        prefab.set_active(false);
        auto& wc = prefab.add_component<zk::WheelCollider>();
        wc.radius = kRadius;
        wc.mass = 60;
        wc.center = {0, 0.15f, 0};
        wc.suspension_distance = 0.3f;
        wc.suspension_spring = {150000, 15000, 0.5f};
        wc.forward_friction = {0.4f, 1.2f, 0.8f, 0.8f, 1};
        wc.sideways_friction = {0.2f, 1.0f, 0.5f, 0.8f, 1};

        tracks = &hull->add_component<PlayerTracksController>();
        tracks->wheelCollider = &prefab;
        // The side letter selects the lists by reference, with negative x on the left. Wheel i and
        // bone i share x and z, so both lists have to be filled in the same order.
        for (const char* side : {"L", "R"}) {
            const float x = side[0] == 'L' ? -1.5f : 1.5f;
            auto& wheels = side[0] == 'L' ? tracks->leftTrackWheels : tracks->rightTrackWheels;
            auto& bones = side[0] == 'L' ? tracks->leftTrackBones : tracks->rightTrackBones;
            auto& rollers =
                side[0] == 'L' ? tracks->leftTrackUpperWheels : tracks->rightTrackUpperWheels;
            for (int i = 0; i < 2; ++i) {
                const float z = i == 0 ? -2.0f : 2.0f;
                wheels.push_back(
                    &child(std::string("Wheel") + side + std::to_string(i), {x, -0.3f, z})
                         .transform());
                bones.push_back(
                    &child(std::string("Bone") + side + std::to_string(i), {x, -0.7f, z})
                         .transform());
            }
            rollers.push_back(&child(std::string("Roller") + side, {x, 0.3f, 0}).transform());
            auto& track = child(std::string("Track") + side, {x, 0, 0});
            auto& mat = track.add_component<zk::MeshRenderer>().material();
            std::string error;
            // An ASSERT macro returns from its function and cannot be used in a constructor, so a
            // texture that fails to load is recorded here and the setup goes on.
            EXPECT_TRUE(mat.set_texture(zk::Material::kMainTex, "builtin:tracks", error)) << error;
            (side[0] == 'L' ? tracks->leftTrack : tracks->rightTrack) = &track;
        }
        tracks->showDebugInfo = true;
    }
    zk::GameObject& child(const std::string& name, zk::Vec3 at = zk::Vec3(0)) {
        auto& go = engine.create_object(name);
        // Positions are relative to the hull: a wheel at -0.3 under a hull at 0.75 starts 0.45
        // above the ground.
        go.transform().set_parent(&hull->transform(), false);
        go.transform().set_local_position(at);
        return go;
    }
    // Activates the hull and runs one step, after which the wheel data can be read. The downcast
    // is valid because the constructor added a PlayerTracksController and merely stored it through
    // a base pointer.
    PlayerTracksController& start() {
        hull->set_active(true);
        engine.tick(dt);
        return *static_cast<PlayerTracksController*>(tracks);
    }
    void run(float seconds, float accel, float steer) {
        auto& p = *static_cast<PlayerTracksController*>(tracks);
        // User input is switched off so that the two values written here are the ones that drive.
        // They stay in force after the loop, until the next call replaces them.
        p.enableUserInput = false;
        p.accelG = accel;
        p.steerG = steer;
        // Adding 0.5 before the cast rounds to the nearest whole step, since the division may land
        // just below an integer: 0.02 s gives one step and 0.5 s gives 25.
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i)
            engine.tick(dt);
    }
    zk::Rigidbody& body() { return *hull->get_component<zk::Rigidbody>(); }
    // Left wheels come before right ones, so front() is the first left wheel. The pointers are
    // borrowed from the wheel data.
    std::vector<zk::WheelCollider*> colliders() {
        std::vector<zk::WheelCollider*> out;
        for (auto* d : {&tracks->leftTrackWheelData, &tracks->rightTrackWheelData})
            for (auto& w : *d)
                out.push_back(w.col.get());
        return out;
    }

    // Initialised before the constructor body creates objects in it, and alive for the whole test,
    // so the plain pointers below can refer to objects it holds.
    zk::Engine engine{zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content"}};
    zk::GameObject* hull = nullptr;
    TankTracksController* tracks = nullptr;
    const float dt = 0.02f; // one frame, one fixed step
};

TEST_F(Tracks, WakeUpGivesEveryRoadWheelAColliderLikeTheTemplate) {
    // Taken before start(), because the nudge happens during activation or the first step.
    const zk::Vec3 before = hull->transform().position();
    auto& t = start();
    // Two road wheels on two sides make 4; the return rollers are not counted.
    EXPECT_EQ(t.wheelsCount, 4);
    EXPECT_NEAR(hull->transform().position().z - before.z, 0.01f, 2e-3f)
        << "the hull is nudged along world z";
    ASSERT_EQ(t.leftTrackWheelData.size(), 2u);
    ASSERT_EQ(t.leftTrackUpperWD.size(), 1u);
    // The settings are compared for exact equality because they are copied from the template, not
    // computed.
    const zk::WheelCollider& from = *t.colliderFromPrefab;
    for (auto* d : {&t.leftTrackWheelData, &t.rightTrackWheelData})
        for (const WheelDataExt& w : *d) {
            const zk::WheelCollider* c = w.col.get();
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->game_object().name, "Collider_" + w.wheelTransform->game_object().name);
            EXPECT_EQ(c->transform().parent(), &hull->transform());
            EXPECT_EQ(c->radius, from.radius);
            EXPECT_EQ(c->center, from.center);
            EXPECT_EQ(c->suspension_distance, from.suspension_distance);
            EXPECT_EQ(c->suspension_spring.spring, from.suspension_spring.spring);
            EXPECT_EQ(c->forward_friction.extremum_value, from.forward_friction.extremum_value);
            EXPECT_EQ(c->attached_rigidbody(), &body());
        }
    // These indexes agree with the scrolling test below, which reads the spin from x, the wheel
    // height from y and the texture offset from y.
    EXPECT_EQ(t.wheelsAndBonesAxisSettings.WheelRotationAxisPointer, 0);
    EXPECT_EQ(t.wheelsAndBonesAxisSettings.wheelsPositionAxisPointer, 1);
    EXPECT_EQ(t.trackTextireAnimationSettings.trackTextureAxisPointer, 1);
}

TEST_F(Tracks, ABoneListShorterThanTheWheelsIsReportedAndThoseWheelsAreLeftOut) {
    // The list has to be shortened before start(), which builds the wheel data. Two wheels with
    // one bone then leave one usable pair on the right.
    tracks->rightTrackBones.pop_back();
    std::vector<std::string> errors;
    // Installed before start() so that an error logged during activation is caught; other levels
    // and event kinds are ignored.
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log && e.level == zk::LogLevel::Error)
            errors.push_back(e.text);
    };
    auto& t = start();
    EXPECT_EQ(t.rightTrackWheelData.size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Hull"), std::string::npos) << errors[0];
    run(0.5f, 1, 0);
    EXPECT_GT(hull->transform().position().z, 0.05f) << "the other wheels still drive";
}

TEST_F(Tracks, MotorBrakeAndGripFollowTheCurves) {
    auto& t = start();
    // Set after start(), which leaves it at 4. The table holds for a count of 16, and the turning
    // results, which come back per wheel, are multiplied by 16 again at the check.
    t.wheelsCount = 16;
    zk::WheelCollider& c = *colliders().front();
    const zk::WheelFrictionCurve grip = t.colliderFromPrefab->sideways_friction;
    struct Case {
        const char* what;
        float accel, steer, kmh;
        bool grounded;
        float motor, brake;
        bool reduced_grip;
        float turn, damper; // summed over 16 wheels
    };
    // The rows follow straight lines in speed, whatever the rolling direction. Motor falls from
    // 750 at rest to 0 at 80 km/h and stays there, so 40 km/h gives 375. Braking rises from 1000
    // to 1100, but while steering on the ground from 0 to 1000. Turning force drops from 6.5 to
    // 5.5 and damping grows from 0 to 20. Turning force is positive for steer -1 too, so the
    // direction is not part of this result. A wheel in the air gets motor torque but no turning
    // force.
    const Case cases[] = {
        {"throttle from standstill", 1, 0, 0, true, 750, 0, false, 0, 0},
        {"throttle at 40 km/h", 1, 0, 40, true, 375, 0, false, 0, 0},
        {"throttle at 80 km/h", 1, 0, 80, true, 0, 0, false, 0, 0},
        {"throttle above 80 km/h", 1, 0, 120, true, 0, 0, false, 0, 0},
        {"reverse while rolling forward", -1, 0, 0.5f, true, -750 + 750 * 0.5f / 80,
         1000 + 100 * 0.5f / 80, false, 0, 0},
        {"reverse at 80 km/h forward", -1, 0, 80, true, 0, 1100, false, 0, 0},
        {"throttle while rolling backward", 1, 0, -40, true, 375, 1050, false, 0, 0},
        {"no input at standstill", 0, 0, 0, true, 0, 1000, false, 0, 0},
        {"no input at 40 km/h", 0, 0, 40, true, 0, 1050, false, 0, 0},
        {"steering on the spot", 0, 1, 0, true, 0, 0, true, 6.5f, 0},
        {"steering on the spot at 80 km/h", 0, -1, 80, true, 0, 1000, true, 5.5f, 20},
        {"steering with a wheel in the air", 0, 1, 0, false, 750, 0, false, 0, 0},
        {"steering while driving at 40 km/h", 1, 1, 40, true, 375, 500, true, 6.0f, 10},
        {"steering while driving, wheel in the air", 0.5f, -1, 0, false, 375, 0, false, 0, 0},
    };
    for (const Case& k : cases) {
        // The 9s match no expected value, so a call that left the grip untouched would fail in the
        // normal-grip rows as well as in the reduced ones.
        c.sideways_friction = {9, 9, 9, 9, 9}; // whatever the last step left
        // Speed and ground contact are written by hand, and no step runs inside the loop that
        // could overwrite them before the call.
        c.rpm = k.kmh >= 0 ? rpm_at(k.kmh) : -rpm_at(-k.kmh);
        c.is_grounded = k.grounded;
        const RFRD r = t.CalculateMotorForce(c, k.accel, k.steer);
        EXPECT_NEAR(c.motor_torque, k.motor, 1e-2f) << k.what;
        EXPECT_NEAR(c.brake_torque, k.brake, 1e-2f) << k.what;
        EXPECT_NEAR(r.rotationForce * 16, k.turn, 1e-4f) << k.what;
        EXPECT_NEAR(r.rotationDamper * 16, k.damper, 1e-4f) << k.what;
        // Turning on the ground cuts sideways grip to a tenth at the extremum and 8 % at the
        // asymptote, so the tracks can slide round. The slip stays as in the template.
        const float ext = k.reduced_grip ? grip.extremum_value * 0.1f : grip.extremum_value;
        const float asy = k.reduced_grip ? grip.asymptote_value * 0.08f : grip.asymptote_value;
        EXPECT_FLOAT_EQ(c.sideways_friction.extremum_value, ext) << k.what;
        EXPECT_FLOAT_EQ(c.sideways_friction.asymptote_value, asy) << k.what;
        EXPECT_FLOAT_EQ(c.sideways_friction.extremum_slip, grip.extremum_slip) << k.what;
    }
}

TEST_F(Tracks, SteeringAloneTurnsTheHullWithATorqueAboutItsUpAxis) {
    start();
    run(1.0f, 0, 0); // settle on the suspension
    const float yaw0 = hull->transform().euler_angles().y;
    const zk::Vec3 at0 = hull->transform().position();
    // Exactly one step, so the torque is read while the hull is still almost at rest. The sum
    // reaches 6.5 with the wheels on the ground, which is why the hull settles first.
    run(0.02f, 0, 1);
    EXPECT_NEAR(tracks->rotationVector.y, 6.5f, 0.05f)
        << "the whole on-the-spot torque, summed over the wheels";
    EXPECT_NEAR(tracks->rotationVector.z, -tracks->rotationDamper.evaluate(0), 0.05f);
    for (zk::WheelCollider* c : colliders())
        EXPECT_EQ(c->motor_torque, 0);
    run(1.0f, 0, 1);
    // delta_angle gives the signed shortest difference, so a heading that passes 360 degrees still
    // counts as a small turn.
    EXPECT_GT(zk::delta_angle(yaw0, hull->transform().euler_angles().y), 5)
        << "steering right turns the nose to +x";
    EXPECT_LT(zk::distance(hull->transform().position(), at0), 0.5f) << "on the spot";
    run(0.5f, 0, -1);
    EXPECT_LT(tracks->rotationVector.y, 0);
}

TEST_F(Tracks, WheelsSitOnTheGroundSpinAndScrollTheTracks) {
    auto& t = start();
    run(1.0f, 0, 0);
    run(2.0f, 1, 0);
    EXPECT_GT(hull->transform().position().z, 0.5f);
    const float rpm = t.leftTrackMiddleRPM;
    EXPECT_GT(rpm, 10);
    for (auto* d : {&t.leftTrackWheelData, &t.rightTrackWheelData})
        for (const WheelDataExt& w : *d) {
            // Placed each step: its centre wheelsOffset above the contact, the bone bonesOffset.
            EXPECT_NEAR(w.wheelTransform->position().y, t.wheelsOffset, 0.03f);
            EXPECT_NEAR(w.boneTransform->position().y, t.bonesOffset, 0.03f);
        }
    // Values are saved just before a single step, so each difference below is the work of one
    // step. The rpm is read again afterwards because that step uses its own fresh value.
    const zk::Vec2 off0 = t.leftTrackTextureOffset;
    const float angle0 = t.leftTrackWheelData[0].wheelRotationAngles.x;
    const float roller0 = t.leftTrackUpperWD[0].wheelRotationAngles.x;
    engine.tick(dt);
    const float step_rpm = t.leftTrackMiddleRPM;
    // The offset may wrap round, so the difference is brought back into 0 to 1: going from 0.99 to
    // 0.01 counts as 0.02.
    EXPECT_NEAR(zk::repeat(t.leftTrackTextureOffset.y - off0.y, 1),
                dt * step_rpm * t.trackTextureSpeed / 60, 1e-4f);
    EXPECT_EQ(t.leftTrackTextureOffset.x, 0);
    // One rpm is 6 degrees a second, so 100 rpm over 0.02 s turns a wheel by 12 degrees. The
    // roller is expected to turn by the same angle as the road wheel.
    EXPECT_NEAR(zk::delta_angle(angle0, t.leftTrackWheelData[0].wheelRotationAngles.x),
                dt * step_rpm * 6, 1e-2f);
    EXPECT_NEAR(zk::delta_angle(roller0, t.leftTrackUpperWD[0].wheelRotationAngles.x),
                dt * step_rpm * 6, 1e-2f);
    const zk::Material& m = t.leftTrack->get_component<zk::Renderer>()->materials.front();
    EXPECT_EQ(m.get_texture_offset(zk::Material::kMainTex), t.leftTrackTextureOffset);
    EXPECT_EQ(t.rightTrack->get_component<zk::Renderer>()->materials.front().get_texture_offset(
                  zk::Material::kMainTex),
              t.rightTrackTextureOffset);
}

TEST_F(Tracks, WheelsInTheAirHangBelowTheirStart) {
    // Without gravity and 5 units up, the wheels cannot reach the ground with their 0.3 suspension
    // travel during these few steps.
    body().use_gravity = false;
    hull->transform().set_position({0, 5, 0});
    auto& t = start();
    run(0.1f, 0, 0);
    for (const WheelDataExt& w : t.leftTrackWheelData) {
        // The drop is a fixed 0.05 from the start position: a wheel that began at local -0.3 hangs
        // at -0.35, a bone at -0.7 hangs at -0.75.
        EXPECT_NEAR(w.wheelTransform->local_position().y, w.wheelStartPos.y - 0.05f, 1e-5f);
        EXPECT_NEAR(w.boneTransform->local_position().y, w.boneStartPos.y - 0.05f, 1e-5f);
    }
}

TEST_F(Tracks, NoInputBrakesEveryWheelAndTheHullComesToRest) {
    start();
    run(1.0f, 0, 0);
    run(2.0f, 1, 0);
    // Proves that the hull is really moving; otherwise the final check for rest would pass without
    // any braking.
    ASSERT_GT(tracks->CurrentSpeed(), 3);
    run(0.02f, 0, 0);
    for (zk::WheelCollider* c : colliders()) {
        EXPECT_EQ(c->motor_torque, 0);
        EXPECT_GE(c->brake_torque, 1000);
    }
    run(3.0f, 0, 0);
    EXPECT_LT(tracks->CurrentSpeed(), 0.2f);
}

TEST_F(Tracks, TheGaugeFillsAtChuspdAndOverfills) {
    auto& t = start();
    auto& gauge = engine.create_object("Gauge").add_component<zk::Image>();
    auto& text = engine.create_object("Speed").add_component<zk::Text>();
    t.filledImage = &gauge;
    t.spdtext = &text;
    struct Case {
        float kmh, fill;
        const char* text;
    };
    // Fill is the speed divided by 2 and is not clamped, so 36 km/h gives 18. The text shows whole
    // numbers: 1.4 reads as 1.
    for (const Case c : {Case{0, 0, "0 km/h"}, Case{1.4f, 0.7f, "1 km/h"}, Case{2, 1, "2 km/h"},
                         Case{36, 18, "36 km/h"}}) {
        // Velocity is in metres per second, hence the 3.6. on_gui() is called directly, with no
        // step in between that could alter the speed.
        body().velocity = {0, 0, c.kmh / 3.6f};
        t.on_gui();
        EXPECT_NEAR(gauge.fill_amount, c.fill, 1e-4f) << c.kmh;
        EXPECT_EQ(text.text, c.text);
    }
    t.showDebugInfo = false;
    body().velocity = {0, 0, 10};
    t.on_gui();
    EXPECT_EQ(text.text, "36 km/h") << "the read-out only runs with showDebugInfo";
}

} // namespace
