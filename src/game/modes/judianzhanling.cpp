/*
 * Runs a capture on one timer in `update`: proximity starts it, a sound marks its first second,
 * and reaching `holdTime` applies the result. `start` fetches the localization object that is
 * handed to `pick_language` for the status texts.
 */
#include "game/modes/judianzhanling.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"

ZK_REFLECT(judianzhanling, zk::Component) {
    t.field("hold", &judianzhanling::hold).field("textTime", &judianzhanling::textTime);
    t.field("player", &judianzhanling::player).field("judianpos", &judianzhanling::judianpos);
    t.field("wuzi", &judianzhanling::wuzi)
        .field("holdedUI", &judianzhanling::holdedUI)
        .field("enemyUI", &judianzhanling::enemyUI);
    t.field("holdedaudio", &judianzhanling::holdedaudio)
        .field("holdingaudio", &judianzhanling::holdingaudio);
    t.field("xiaohui1", &judianzhanling::xiaohui1).field("juli", &judianzhanling::juli);
    t.field("holdTime", &judianzhanling::holdTime)
        .field("isStartTimer", &judianzhanling::isStartTimer)
        .field("time", &judianzhanling::time);
}

namespace {
void set_text(const zk::Ref<zk::Text>& text, const char* value) {
    if (zk::Text* t = text.get()) t->text = value;
}
void show(const zk::Ref<zk::GameObject>& go, bool on) {
    if (zk::GameObject* g = go.get()) g->set_active(on);
}
} // namespace

void judianzhanling::start() {
    lomg = LocalizationManager::GetSingleton();
}

void judianzhanling::update() {
    // A missing emblem means there is nothing left to capture, so the timer cannot start.
    if (player && judianpos && xiaohui1 &&
        zk::distance(player->position(), judianpos->position()) <= juli) {
        set_text(hold, pick_language(lomg, "占领中", "In the occupation"));
        isStartTimer = true;
    }
    // Leaving the radius neither stops nor resets a capture under way.
    if (!isStartTimer) return;

    time += engine()->time.delta_time;
    // At 0.02 s a frame, about five frames fall into this window; the flag lets only the first one
    // play the sound.
    if (time >= 1.0f && time <= 1.1f && !holding_played_) {
        holding_played_ = true;
        if (zk::AudioSource* s = holdingaudio.get()) s->play();
    }
    // Everything below repeats each frame until `textTime`. With `holdTime` 5 and `textTime` 8,
    // the success text stands from second 5 to 8; with `textTime` at or below `holdTime`, it is
    // cleared in the same frame it is set.
    if (time < holdTime) return;

    if (!held_played_) {
        held_played_ = true;
        if (zk::AudioSource* s = holdedaudio.get()) s->play();
    }
    set_text(hold, pick_language(lomg, "成功占领！", "Successful occupation"));
    // The reference is empty once the emblem is gone, so later passes skip this.
    if (zk::GameObject* emblem = xiaohui1.get()) engine()->destroy(*emblem);
    show(holdedUI, true);
    show(enemyUI, false);
    show(wuzi, true);
    if (time >= textTime) {
        set_text(hold, "");
        isStartTimer = false;
    }
}
