/*
 * Each update adds to a timer that movement sets back to zero; when the timer reaches suoquantime,
 * the gun's Spread and the ring are switched to their narrow state. The result reaches the weapon
 * only through WeaponLauncher::Spread, which Shoot() reads for every bullet.
 */
#include "game/weapons/suoquan.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_tracks_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

ZK_REFLECT(suoquan, zk::Component) {
    t.field("TankController", &suoquan::TankController)
        .field("PlayerTracksController", &suoquan::PlayerTracksController);
    t.field("WeaponLauncher", &suoquan::WeaponLauncher)
        .field("huokongjisuan", &suoquan::huokongjisuan)
        .field("jisuanwanbi", &suoquan::jisuanwanbi);
    t.field("quan", &suoquan::quan).field("quanUI", &suoquan::quanUI);
    t.field("suoquantime", &suoquan::suoquantime)
        .field("time", &suoquan::time)
        .field("isStartTimer", &suoquan::isStartTimer);
}

namespace {
void show(const zk::Ref<zk::GameObject>& go, bool on) {
    if (zk::GameObject* g = go.get()) g->set_active(on);
}
void scale(const zk::Ref<zk::GameObject>& go, float s) {
    if (zk::GameObject* g = go.get()) g->transform().set_local_scale(zk::Vec3(s));
}
} // namespace

void suoquan::start() {
    TankController = engine()->find_object_of_type<::TankController>();
    PlayerTracksController = engine()->find_object_of_type<::PlayerTracksController>();
}

void suoquan::update() {
    zk::Engine& e = *engine();
    // Missing controls count as not aiming, so the ring widget is hidden.
    show(quanUI, TankController && TankController->miaozhun);
    ::WeaponLauncher* gun = WeaponLauncher.get();
    // A key pressed during a reload does not restart a stopped timer.
    if (!e.input.any_key_down() || !gun || !gun->Reloading)
        isStartTimer = true;
    else if (!isStartTimer)
        return;
    time += e.time.delta_time;
    const ::PlayerTracksController* tracks = PlayerTracksController.get();
    // Movement is judged by accelG and steerG, not by a change of position.
    if (tracks && (tracks->accelG != 0 || tracks->steerG != 0)) {
        scale(quan, 0.6f);
        show(huokongjisuan, true);
        show(jisuanwanbi, false);
        if (gun) gun->Spread = 5;
        isStartTimer = false;
        // Starts the wait over on each moving frame. With a suoquantime of 0 the test below still
        // passes at once, so the narrow state wins even while moving.
        time = 0;
    }
    if (time >= suoquantime) {
        if (gun) gun->Spread = 0;
        scale(quan, 0.2f);
        show(jisuanwanbi, true);
        show(huokongjisuan, false);
        isStartTimer = false;
        // While the tank stays still the timer runs again, and the same settings are simply
        // reapplied after each further suoquantime.
        time = 0;
    }
}
