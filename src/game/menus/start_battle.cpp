/*
 * Handles the battle-entry click and the timed refusal text. Click() either flips the mode panel
 * or writes the refusal and sets `timer`; update() then counts frame time until `xiaoshitime` is
 * reached and clears the text.
 */
#include "game/menus/start_battle.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/platform/device_report.hpp"

ZK_REFLECT(StartBattle, zk::Component) {
    t.field("tishiText", &StartBattle::tishiText).field("mode", &StartBattle::mode);
    t.field("kaiguan", &StartBattle::kaiguan).field("musicBtn", &StartBattle::musicBtn);
    t.field("timer", &StartBattle::timer).field("time", &StartBattle::time);
    t.field("xiaoshitime", &StartBattle::xiaoshitime);
    // The mode panel's close button clicks through to the same toggle.
    t.message("Click", &StartBattle::Click);
}

void StartBattle::start() {
    lomg = LocalizationManager::GetSingleton();
    zk::Ref<StartBattle> self(this);
    if (zk::Button* b = musicBtn.get())
        b->on_click.add_listener([self] {
            if (self) self->Click();
        });
    // Overrides the field's initial true, so the first click opens the panel.
    kaiguan = false;
}

void StartBattle::Click() {
    if (MobileCtrl::MobilePeizhi) {
        kaiguan = !kaiguan;
        if (zk::GameObject* m = mode.get()) m->set_active(kaiguan);
        return;
    }
    if (zk::Text* t = tishiText.get())
        t->text = shows_chinese(lomg)
                      ? "检测到您的配置不能满足需求，无法进入"
                      : "Your configuration can't meet the demand, unable to enter";
    // `time` is not reset here, so a second click while the text is up does not extend it.
    timer = true;
}

void StartBattle::update() {
    if (!timer) return;
    time += zk::time().delta_time;
    if (time >= xiaoshitime) {
        if (zk::Text* t = tishiText.get()) t->text.clear();
        timer = false;
        // Back to zero so the next refusal gets its full time.
        time = 0;
    }
}
