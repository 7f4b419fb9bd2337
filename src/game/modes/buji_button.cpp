/*
 * Turns pointer presses into a run-wide flag and a flag on the button itself, set and cleared
 * together.
 */
#include "game/modes/buji_button.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"

bool bujiButton::bujiBool = false;

ZK_REFLECT(bujiButton, zk::Component) {
    t.field("kaiguan", &bujiButton::kaiguan);
}
ZK_STATIC("bujiButton.bujiBool", &bujiButton::bujiBool);

bool bujiButton::Held(const zk::Engine& engine) {
    // A time scale of 0 blocks the key but not a pressed button.
    return bujiBool || (engine.time.time_scale != 0 && engine.input.get_key(kKey));
}

void bujiButton::on_pointer_down(const zk::PointerEvent&) {
    kaiguan = true;
    bujiBool = true;
    zk::log("按下！！！！");
}

void bujiButton::on_pointer_up(const zk::PointerEvent&) {
    kaiguan = false;
    bujiBool = false;
    zk::log("抬起！！！！");
}

void bujiButton::on_disable() {
    // A button that is not pressed must not clear the run-wide flag, which another one may have
    // set.
    if (!kaiguan) return;
    kaiguan = false;
    bujiBool = false;
}
