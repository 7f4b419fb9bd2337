#pragma once
// The player controller, on the battle camera beside the follow camera: finds and holds
// the player's tank (a TankPlayer whose IsMine is set), forwards the joysticks, the fire,
// shell-kind and camera buttons to it, feeds the radar and keeps the aim-mode flag the
// gun launcher reads. Every battle component reaches the player's tank through
// TankController.TargetTank.
//
// Desktop keys on top of the on-screen controls: W/S/A/D and the arrows drive the left
// stick, the left mouse button (off the on-screen widgets) or Space fires, Q switches the
// shell kind, C the camera view, Escape pauses (see desktop_key_bindings()).

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
// Complete, because every battle component reads the player's tank through TargetTank.
#include "game/battle/tank.hpp"

#include <string>

namespace zk {
class Button;
class Joystick;
} // namespace zk
class CameraFollow;
class RadarSystem;

class TankController : public zk::Component {
  public:
    zk::Ref<zk::GameObject> miaozhunUI;
    zk::Ref<zk::GameObject> miaozhunUIMask;
    zk::Ref<zk::GameObject> danyaoUI;
    /// Aim mode: the aiming widgets are shown, and the launcher shows its crosshair.
    bool miaozhun = false;
    /// Set by every fire request.
    bool kaiguan = false;
    zk::Ref<zk::Button> BulletChange;
    zk::Ref<zk::Button> CameraChange;
    zk::Ref<zk::Button> Fire;
    /// Left stick: drive.
    zk::Ref<zk::Joystick> joystick;
    /// Right stick.
    zk::Ref<zk::Joystick> joystick2;
    zk::Ref<CameraFollow> tankCamera;
    zk::Ref<RadarSystem> radar;
    /// The player's tank; none until found, and again after it is destroyed.
    zk::Ref<Tank> TargetTank;

    void start() override;
    void update() override;
    void on_destroy() override;

    void fire();
    void bullet();
    void camera();
    /// Flips the aim-mode flag and the aiming widgets.
    void miaozhunHide();
    /// The per-frame drive, aim and pause step (nothing without a tank or while paused).
    void KeyController();
};

/// The desktop key names the controls use.
namespace desktop_keys {
inline constexpr const char* kFire = "Space";
inline constexpr const char* kSwitchShell = "Q";
inline constexpr const char* kSwitchCamera = "C";
inline constexpr const char* kPause = "Escape";
inline constexpr const char* kHideInterface = "U";
inline constexpr const char* kShowInterface = "I";
} // namespace desktop_keys

/// The key bindings as lines of text, in the game's language ("chinese" or another).
std::string desktop_key_bindings(const std::string& language);
