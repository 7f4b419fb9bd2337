#include "game/menus/mode_buttons.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/profile/choujiang.hpp"
#include "game/profile/profile_keys.hpp"
#include "game/profile/zong_ms.hpp"

#include <algorithm>

ZK_REFLECT(ModeButton, zk::Component) {
    t.field("btn", &ModeButton::btn).field("tishiText", &ModeButton::tishiText);
}
ZK_REFLECT(ModeEntryText, zk::Component) { t.field("text", &ModeEntryText::text); }
ZK_REFLECT(juqing, ModeButton) {}
ZK_REFLECT(duikang, ModeButton) {}
ZK_REFLECT(duikang2, ModeButton) {}

std::string missing_scene_message(const std::string& scene) {
    return pick_language(LocalizationManager::GetSingleton(), std::string("该场景尚未开放：") + scene,
                         "Not in this version yet: " + scene);
}

std::string ModeEntryText::Line(int money, int free_entries) {
    const std::string n = std::to_string(std::max(free_entries, 0));
    LocalizationManager* lomg = LocalizationManager::GetSingleton();
    if (free_entries > 0)
        return pick_language(lomg, "免费入场券：" + n + " 张（本场使用 1 张，不扣金钱）",
                             "Free entries: " + n + " (this battle uses one, no money taken)");
    if (money > 0)
        return pick_language(lomg, "入场费：200 金钱    免费入场券：0 张",
                             "Entry fee: 200 money    Free entries: 0");
    return pick_language(lomg, "金钱为 0 或以下：本场免费入场    免费入场券：0 张",
                         "Money at 0 or below: this battle is free    Free entries: 0");
}

void ModeEntryText::on_enable() {
    if (zk::Text* t = text.get()) t->text = Line(zongMS::zongmoney, profile().get(ProfileKey::jiangli));
}

void ModeButton::start() {
    choujiang::jiangli = profile().get(ProfileKey::jiangli);
    zk::Ref<ModeButton> self(this);
    zk::Button* b = btn.get();
    if (!b) return;
    // The choice of handler stays for the life of the scene, as the player saw it.
    if (choujiang::jiangli <= 0)
        b->on_click.add_listener([self] {
            if (self) self->PaidEntry();
        });
    else
        b->on_click.add_listener([self] {
            if (self) self->TicketEntry();
        });
}

bool ModeButton::CheckBattle() {
    zk::Content& c = engine()->content();
    for (const char* scene : {LoadingScene(), BattleScene()})
        if (!c.find_scene(scene)) {
            const std::string message = missing_scene_message(scene);
            zk::log_warning(message);
            if (zk::Text* t = tishiText.get()) t->text = message;
            return false;
        }
    return true;
}

namespace {
// The money and free entries the store holds now, into the shared mirrors: another screen
// (or another game on the same profile) may have changed them since this scene started,
// and the entry is charged from what is stored, so a stale mirror neither charges wrongly
// nor writes an old value back over a newer one.
void load_purse() {
    zongMS::zongmoney = profile().get(ProfileKey::Money);
    choujiang::jiangli = profile().get(ProfileKey::jiangli);
}

bool save_purse() {
    if (profile().set_all({{ProfileKey::Money, zongMS::zongmoney}, {ProfileKey::jiangli, choujiang::jiangli}}))
        return true;
    load_purse(); // the charge was not stored: it did not happen
    return false;
}
} // namespace

void ModeButton::PaidEntry() {
    if (!CheckBattle()) return;
    engine()->load_scene(LoadingScene());
    load_purse();
    if (zongMS::zongmoney > 0) {
        zongMS::zongmoney -= 200;
        save_purse();
    }
}

void ModeButton::TicketEntry() {
    if (!CheckBattle()) return;
    load_purse();
    // The free entry was spent elsewhere after this scene started: the battle is paid.
    if (choujiang::jiangli <= 0) return PaidEntry();
    engine()->load_scene(LoadingScene());
    choujiang::jiangli -= 1;
    save_purse();
}
