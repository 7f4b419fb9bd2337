// Desktop controls in the real battle scene, driven by input scripts as the harness
// plays them: captured-mouse movement on both axes and the pad's right stick turn the
// follow camera, and the turret and gun follow it; the pause frees the cursor.

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/sim/input_script.hpp"
#include "game/battle/desktop_controls.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/camera_follow.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

constexpr float kDt = 1.0f / 120;

/// World pitch of a transform, -180..180 (positive: pointing down).
float pitch_of(const zk::Transform& t) {
    return zk::delta_angle(0, t.euler_angles().x);
}

class DesktopLook : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        ASSERT_FALSE(engine.load_scene_now("Battlefield"));
        run(60); // the controller adopts the tank and captures the cursor
        controller = engine.find_object_of_type<TankController>();
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->TargetTank);
        follow = controller->tankCamera.get();
        ASSERT_NE(follow, nullptr);
    }
    void TearDown() override {
        DesktopControls::InvertY = false;
        zk::set_console_log(true);
    }
    /// Runs frames, applying `script` events as the harness does.
    void run(int frames, zk::InputScript* script = nullptr) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            if (script)
                for (const auto& e : script->apply(engine, frame, engine.time.time))
                    ADD_FAILURE() << e;
            engine.tick(kDt);
        }
    }
    /// A script giving `event` (a JSON object body) on each of the next `frames` frames.
    zk::InputScript each_frame(const std::string& event, int frames) {
        std::string s = R"({"events": [)";
        for (int i = 1; i <= frames; ++i)
            s += (i > 1 ? "," : "") + std::string(R"({"frame": )") + std::to_string(frame + i) +
                 ", " + event + "}";
        s += "]}";
        auto parsed = zk::InputScript::parse(s, "test");
        if (auto* err = std::get_if<zk::ContentError>(&parsed)) ADD_FAILURE() << err->text();
        return std::get<zk::InputScript>(std::move(parsed));
    }
    const zk::Transform& gun() const { return controller->TargetTank->MainGun->transform(); }
    const zk::Transform& turret() const { return controller->TargetTank->Turret->transform(); }

    zk::Engine engine{zk::EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 1, true}};
    unsigned long long frame = 0;
    TankController* controller = nullptr;
    CameraFollow* follow = nullptr;
};

TEST_F(DesktopLook, CapturedMouseMovementTurnsTheViewAndLaysTheGunOnBothAxes) {
    EXPECT_TRUE(engine.input.cursor_locked) << "the running battle captures the cursor";
    const float y0 = follow->y, x0 = follow->x;
    const float gun0 = pitch_of(gun());
    // Mouse up: the view and the gun rise (pitch falls).
    auto up = each_frame(R"("axes": {"Mouse Y": 1.5})", 60);
    run(60, &up);
    run(60);
    EXPECT_LT(follow->y, y0 - 5) << "the view pitches up";
    EXPECT_LT(pitch_of(gun()), gun0 - 1) << "the gun rises with it";
    // Mouse right: the view turns, and the turret after it.
    const float yaw0 = turret().euler_angles().y;
    auto right = each_frame(R"("axes": {"Mouse X": 2})", 30);
    run(30, &right);
    EXPECT_GT(follow->x, x0 + 20) << "the view turns right";
    run(60);
    EXPECT_GT(zk::delta_angle(yaw0, turret().euler_angles().y), 20) << "the turret follows";

    // Inverted: the same movement lowers the view.
    DesktopControls::InvertY = true;
    const float y1 = follow->y;
    auto inverted = each_frame(R"("axes": {"Mouse Y": 1.5})", 20);
    run(20, &inverted);
    EXPECT_GT(follow->y, y1 + 2);
}

TEST_F(DesktopLook, TheRightStickLooksTheLeftDrivesTheTriggerFires) {
    const float y0 = follow->y, x0 = follow->x;
    const float gun0 = pitch_of(gun());
    // Tilts inside the dead zone do nothing.
    auto drift = zk::InputScript(std::get<zk::InputScript>(zk::InputScript::parse(
        R"({"events": [{"frame": 61, "gamepad": {"RightX": 0.1, "RightY": -0.1}}]})", "t")));
    run(60, &drift);
    EXPECT_FLOAT_EQ(follow->x, x0);
    EXPECT_FLOAT_EQ(follow->y, y0);
    // Stick up and right for a second: the view rises and turns; the gun rises.
    auto look = std::get<zk::InputScript>(zk::InputScript::parse(
        R"({"events": [{"frame": 121, "gamepad": {"RightX": 1, "RightY": 1}},
                       {"frame": 241, "gamepad": {"RightX": 0, "RightY": 0}}]})",
        "t"));
    run(180, &look);
    EXPECT_GT(follow->x, x0 + 30);
    EXPECT_LT(follow->y, y0 - 5);
    EXPECT_LT(pitch_of(gun()), gun0 - 1);

    // The left stick drives, the right trigger fires.
    const zk::Vec3 start = controller->TargetTank->transform().position();
    const auto shells = [&] {
        const WeaponLauncher* l = controller->TargetTank->weapon->GetCurrentWeapon();
        return l->Ammo + l->danyaoshu;
    };
    const float shells0 = shells();
    auto drive = std::get<zk::InputScript>(zk::InputScript::parse(
        R"({"events": [{"frame": 301, "gamepad": {"LeftY": 1, "RightTrigger": 1}},
                       {"frame": 303, "gamepad": {"RightTrigger": 0}},
                       {"frame": 540, "gamepad": {"LeftY": 0}}]})",
        "t"));
    run(300, &drive);
    EXPECT_GT(glm::length(controller->TargetTank->transform().position() - start), 1.0f)
        << "it drove";
    EXPECT_LT(shells(), shells0) << "a shell left";
}

TEST_F(DesktopLook, PauseFreesTheCursorAndStopsTheLookABoundStartButtonPauses) {
    auto pause = std::get<zk::InputScript>(zk::InputScript::parse(
        R"({"events": [{"frame": 61, "keys_down": ["GamepadStart"], "keys_up": ["GamepadStart"]}]})",
        "t"));
    run(1, &pause);
    EXPECT_EQ(engine.time.time_scale, 0) << "a one-frame tap of the pad's Start pauses";
    EXPECT_FALSE(engine.input.cursor_locked);
    const float x0 = follow->x;
    auto move = each_frame(R"("axes": {"Mouse X": 3})", 10);
    run(10, &move);
    EXPECT_FLOAT_EQ(follow->x, x0) << "no mouse look on the pause menu";
}

} // namespace
