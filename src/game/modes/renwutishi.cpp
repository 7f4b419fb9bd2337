/*
 * Watches the distance between its own object and the player; the first time it is within reach, a
 * timer starts that shows a prompt and a sound, then destroys the prompt and later the marker.
 * Walking away does not stop the timer.
 */
#include "game/modes/renwutishi.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(renwutishi, zk::Component) {
    t.field("player", &renwutishi::player).field("renwulifetime", &renwutishi::renwulifetime);
    t.field("tishiyinxiao", &renwutishi::tishiyinxiao)
        .field("julixianshi", &renwutishi::julixianshi);
    t.field("xianshitime", &renwutishi::xianshitime)
        .field("isStartTimer", &renwutishi::isStartTimer)
        .field("time", &renwutishi::time)
        .field("renwu", &renwutishi::renwu);
}

void renwutishi::update() {
    if (renwu && player && zk::distance(player->position(), transform().position()) <= julixianshi)
        isStartTimer = true;
    if (!isStartTimer) return;

    if (zk::GameObject* prompt = renwu.get()) prompt->set_active(true);
    if (zk::GameObject* sound = tishiyinxiao.get()) sound->set_active(true);
    time += engine()->time.delta_time;
    if (time < xianshitime) return;

    // Destroyed at the end of the frame, so a prompt with no showing time is still seen
    // for this one frame.
    if (zk::GameObject* prompt = renwu.get()) engine()->destroy(*prompt);
    // With a delay above 0, `update` keeps running until the marker goes; the destroyed prompt
    // leaves `renwu` empty, which keeps the timer from starting again.
    engine()->destroy(game_object(), renwulifetime);
    if (zk::GameObject* sound = tishiyinxiao.get()) sound->set_active(false);
    isStartTimer = false;
    time = 0;
}
