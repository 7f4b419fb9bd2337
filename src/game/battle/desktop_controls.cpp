#include "game/battle/desktop_controls.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

float DesktopControls::MouseSensitivity = 1.0f;
bool DesktopControls::InvertY = false;
float DesktopControls::StickSensitivity = 1.0f;

ZK_STATIC("DesktopControls.MouseSensitivity", &DesktopControls::MouseSensitivity);
ZK_STATIC("DesktopControls.InvertY", &DesktopControls::InvertY);
ZK_STATIC("DesktopControls.StickSensitivity", &DesktopControls::StickSensitivity);

namespace {
/// Mouse axes are a tenth of the pixels moved; at the orbit view's rates (250/120, times
/// 0.02) this makes one pixel 0.15 degree of yaw and 0.07 of pitch.
constexpr float kMouseScale = 0.3f;
/// A fully tilted stick counts as this many mouse-axis units per second: 60 degrees of
/// yaw per second at the orbit view.
constexpr float kStickPerSecond = 40.0f;
} // namespace

void DesktopControls::BindPad(zk::Input& input) {
    input.bind("Q", "GamepadX");
    input.bind("C", "GamepadY");
    input.bind("F", "GamepadB");
    input.bind("Escape", "GamepadStart");
    input.bind("Alpha1", "GamepadDPadLeft");
    input.bind("Alpha2", "GamepadDPadUp");
    input.bind("Alpha3", "GamepadDPadRight");
    input.bind("Space", "GamepadRightShoulder");
    input.bind("E", "GamepadA");
    input.bind("R", "GamepadLeftShoulder");
}

zk::Vec2 DesktopControls::Look(const zk::Engine& engine) {
    if (engine.time.time_scale == 0) return zk::Vec2(0);
    const zk::Input& in = engine.input;
    zk::Vec2 look(0);
    if (in.cursor_locked)
        look += zk::Vec2(in.get_axis("Mouse X"), in.get_axis("Mouse Y")) *
                (kMouseScale * MouseSensitivity);
    // Unscaled time: the stick turns the view at the same speed whatever the frame rate.
    look += in.gamepad_stick("Right") *
            (kMouseScale * kStickPerSecond * StickSensitivity * engine.time.unscaled_delta_time);
    if (InvertY) look.y = -look.y;
    return look;
}

bool DesktopControls::PadFire(const zk::Input& input) {
    return input.gamepad_trigger("Right") > 0.5f;
}
