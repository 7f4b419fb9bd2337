#include "game/battle/tank_controller.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/joystick.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/desktop_controls.hpp"
#include "game/battle/fire_down.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/radar_system.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_game.hpp"
#include "game/cameras/camera_follow.hpp"
#include "game/online/admob_manager.hpp"
#include "game/weapons/mouse_lock.hpp"

#include <map>

ZK_REFLECT(TankController, zk::Component) {
    t.field("miaozhunUI", &TankController::miaozhunUI)
        .field("miaozhunUIMask", &TankController::miaozhunUIMask);
    t.field("danyaoUI", &TankController::danyaoUI).field("miaozhun", &TankController::miaozhun);
    t.field("kaiguan", &TankController::kaiguan)
        .field("BulletChange", &TankController::BulletChange);
    t.field("CameraChange", &TankController::CameraChange).field("Fire", &TankController::Fire);
    t.field("joystick", &TankController::joystick).field("joystick2", &TankController::joystick2);
    t.field("tankCamera", &TankController::tankCamera).field("radar", &TankController::radar);
    t.field("TargetTank", &TankController::TargetTank);
    t.message("fire", &TankController::fire).message("bullet", &TankController::bullet);
    t.message("camera", &TankController::camera)
        .message("miaozhunHide", &TankController::miaozhunHide);
}

namespace {

void show(const zk::Ref<zk::GameObject>& go, bool on) {
    if (zk::GameObject* g = go.get()) g->set_active(on);
}

/// Clicks a shown, usable button, so a desktop key reaches every listener of the button
/// it stands for (the shell-kind switch listens to the shell button). False when the
/// button is missing or hidden with the interface: the key then calls the controls'
/// own handler.
bool click_if_shown(zk::Button* button) {
    if (!button || !button->interactable || !button->is_active_and_enabled()) return false;
    button->click();
    return true;
}

/// The desktop drive keys (W/S/A/D and the arrows) and the pad's left stick as a stick value.
zk::Vec2 drive_keys(const zk::Input& in) {
    const zk::Vec2 pad = in.gamepad_stick("Left");
    return {zk::clamp(in.get_axis("Horizontal") + pad.x, -1.0f, 1.0f),
            zk::clamp(in.get_axis("Vertical") + pad.y, -1.0f, 1.0f)};
}

/// Feeds the drive keys into each player controller's left joystick before the
/// every-frame callbacks, so the tracks controller reading that joystick sees them in
/// the same frame whatever the component order. A stick held by a pointer is only
/// overridden while a key is held; releasing the keys springs it back once.
class DesktopDrive : public zk::Subsystem {
  public:
    explicit DesktopDrive(zk::Engine&) {}
    void before_update(zk::Engine& engine) override {
        for (TankController* c : engine.find_objects_of_type<TankController>()) {
            zk::Joystick* stick = c->joystick.get();
            if (!stick) continue;
            const zk::Vec2 keys =
                engine.time.time_scale == 0 ? zk::Vec2(0) : drive_keys(engine.input);
            const bool held = keys != zk::Vec2(0);
            bool& drove = driven_[stick];
            if (held) {
                stick->horizontal = keys.x;
                stick->vertical = keys.y;
            } else if (drove) {
                stick->horizontal = 0;
                stick->vertical = 0;
            }
            drove = held;
        }
    }

  private:
    std::map<const zk::Joystick*, bool> driven_;
};

} // namespace

std::string desktop_key_bindings(const std::string& language) {
    if (language == "chinese")
        return "W/S/A/D 或方向键：驾驶    鼠标：转动视角、炮塔和火炮\n"
               "鼠标左键 或 空格：开火    滚轮：缩放\n"
               "Q：切换炮弹    1/2/3：弹药架    C：切换视角\n"
               "F：呼叫支援坦克    U：隐藏界面    I：显示界面\n"
               "E（按住）：在补给点补给    R：修理\n"
               "Esc：暂停    F11：全屏\n"
               "手柄：左摇杆驾驶，右摇杆瞄准，右扳机开火，\n"
               "X 炮弹，Y 视角，B 支援，A 补给，LB 修理，十字键 弹药架，Start 暂停";
    return "W/S/A/D or arrows: drive    Mouse: turn the view, turret and gun\n"
           "Left mouse button or Space: fire    Wheel: zoom\n"
           "Q: shell kind    1/2/3: ammunition rack    C: camera view\n"
           "F: call a support tank    U: hide interface    I: show it\n"
           "E (hold): resupply on a supply pad    R: repair\n"
           "Esc: pause    F11: full screen\n"
           "Gamepad: left stick drive, right stick aim, right trigger fire,\n"
           "X shell, Y view, B support, A resupply, LB repair, d-pad racks, Start pause";
}

void TankController::start() {
    zk::Ref<TankController> self(this);
    if (zk::Button* b = Fire.get())
        b->on_click.add_listener([self] {
            if (self) self->fire();
        });
    if (zk::Button* b = BulletChange.get())
        b->on_click.add_listener([self] {
            if (self) self->bullet();
        });
    if (zk::Button* b = CameraChange.get())
        b->on_click.add_listener([self] {
            if (self) self->camera();
        });
    miaozhun = true;
    show(miaozhunUI, true);
    show(danyaoUI, true);
    show(miaozhunUIMask, true);
    tankCamera = get_component<CameraFollow>();
    radar = get_component<RadarSystem>();
    if (CameraFollow* cam = tankCamera.get())
        if (Tank* tank = TargetTank.get()) cam->AddCameras(tank->game_object());
    engine()->subsystem<DesktopDrive>();
    DesktopControls::BindPad(engine()->input);
}

void TankController::on_destroy() {
    // Leaving the battle (a result screen, the menu) frees the cursor.
    if (MouseLock::MouseLocked) MouseLock::Set(false);
}

namespace {
/// Fire on the desktop: Space, the pad's right trigger, or the left mouse button: always
/// while the cursor is captured, else when it is not over a widget (so pressing an
/// on-screen button or the touch pad does not also fire).
bool desktop_fire(zk::Engine& engine) {
    const zk::Input& in = engine.input;
    if (in.get_key(desktop_keys::kFire) || DesktopControls::PadFire(in)) return true;
    if (!in.get_mouse_button(0)) return false;
    if (in.cursor_locked) return true;
    const zk::UiSystem* ui = engine.find_subsystem<zk::UiSystem>();
    return !ui || !ui->hit_test(in.mouse_position());
}
} // namespace

void TankController::update() {
    zk::Engine& e = *engine();
    // Every frame while held: the launcher's interval and magazine decide what leaves.
    if (FireDown::FireButton || (TargetTank && e.time.time_scale != 0 && desktop_fire(e))) fire();
    if (!TargetTank) {
        if (TankPlayer* marker = e.find_object_of_type<TankPlayer>())
            if (marker->IsMine && marker->tank) {
                TargetTank = marker->tank;
                if (CameraFollow* cam = tankCamera.get())
                    cam->AddCameras(marker->tank->game_object());
            }
        Tank* tank = TargetTank.get();
        CameraFollow* cam = tankCamera.get();
        if (tank && cam && !cam->Target) {
            if (tank->MainGun)
                cam->Target = tank->MainGun;
            else if (tank->Turret)
                cam->Target = tank->Turret;
            else
                cam->Target = &tank->game_object();
        }
    }
    if (RadarSystem* r = radar.get())
        if (Tank* tank = TargetTank.get()) r->Player = &tank->game_object();
    // Mouse look while the battle runs on a desktop: the cursor is captured, and freed by
    // the pause (and the menus). A touch screen keeps its pointer.
    const bool capture = TargetTank && e.time.time_scale != 0 && !e.input.touch_in_use;
    if (capture != MouseLock::MouseLocked) MouseLock::Set(capture);
    KeyController();
}

void TankController::KeyController() {
    zk::Engine& e = *engine();
    Tank* tank = TargetTank.get();
    if (!tank || e.time.time_scale == 0) return;
    const zk::Input& in = e.input;
    if (in.get_key_down(desktop_keys::kPause)) {
        // Paused first, so the advert request is logged and held back: never an advert
        // over the pause menu.
        if (GameManager* manager = TankGame::TankGameManager.get()) manager->Pause();
        AdmobManager::RequestInterstitialIfAny();
    }
    const zk::Joystick* left = joystick.get();
    tank->Move(left ? left->value() : drive_keys(in));
    const zk::Joystick* right = joystick2.get();
    tank->Aim(right ? right->value() : zk::Vec2(0));
    // Desktop keys press the two buttons, so everything listening to a button (the
    // shell-kind switch listens to the shell button) hears the key too. With the
    // interface hidden the keys call the controls' own handlers. Not while paused
    // (returned above).
    if (in.get_key_down(desktop_keys::kSwitchShell) && !click_if_shown(BulletChange.get()))
        bullet();
    if (in.get_key_down(desktop_keys::kSwitchCamera) && !click_if_shown(CameraChange.get()))
        camera();
}

void TankController::fire() {
    if (Tank* tank = TargetTank.get()) tank->FireWeapon();
    kaiguan = true;
}

void TankController::bullet() {
    if (Tank* tank = TargetTank.get()) tank->SwitchWeapon();
}

void TankController::camera() {
    if (CameraFollow* cam = tankCamera.get()) cam->SwitchCameras();
    miaozhunHide();
}

void TankController::miaozhunHide() {
    const bool f = miaozhun;
    show(miaozhunUI, !f);
    show(miaozhunUIMask, !f);
    show(danyaoUI, !f);
    miaozhun = !f;
}
