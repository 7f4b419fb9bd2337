/*
 * Runs the reload countdown as a timer with two states, idle and counting, both handled in
 * update(). Arming looks at the player's current launcher, while the counting reads gun(), which
 * prefers the launcher set on this component. The count ends when the time is up and that launcher
 * has finished reloading.
 */
#include "game/weapons/danyao.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <fmt/format.h>

ZK_REFLECT(danyao, zk::Component) {
    t.field("WeaponLauncher", &danyao::WeaponLauncher)
        .field("TankController", &danyao::TankController);
    t.field("danyao1", &danyao::danyao1).field("cdTime", &danyao::cdTime);
    t.field("timerText", &danyao::timerText).field("isStartTimer", &danyao::isStartTimer);
    t.field("time", &danyao::time).field("filledImage", &danyao::filledImage);
}

void danyao::start() {
    TankController = engine()->find_object_of_type<::TankController>();
    lomg = LocalizationManager::GetSingleton();
    if (::WeaponLauncher* l = WeaponLauncher.get()) cdTime = l->ReloadTime;
    // Looks at direct children only and stops at the first one named "mask", even if it has no
    // image; filledImage then stays empty and the fill is skipped.
    if (!filledImage)
        for (zk::Transform* child : transform().children())
            if (child->game_object().name == "mask") {
                filledImage = child->game_object().get_component<zk::Image>();
                break;
            }
    if (zk::Image* fill = filledImage.get()) fill->fill_amount = 0;
}

::WeaponLauncher* danyao::current_launcher() const {
    ::TankController* controls = TankController.get();
    // Any missing link in the chain from controls to tank to weapons gives null, which update()
    // takes as nothing to arm.
    Tank* tank = controls ? controls->TargetTank.get() : nullptr;
    WeaponController* weapons = tank ? tank->weapon.get() : nullptr;
    return weapons ? weapons->GetCurrentWeapon() : nullptr;
}

::WeaponLauncher* danyao::gun() const {
    if (::WeaponLauncher* l = WeaponLauncher.get()) return l;
    return current_launcher();
}

void danyao::update() {
    zk::Image* fill = filledImage.get();
    // Emptied first, so an idle countdown shows no fill; a counting one overwrites this further
    // down.
    if (fill) fill->fill_amount = 0;

    ::WeaponLauncher* current = current_launcher();
    zk::GameObject* widget = danyao1.get();
    // TankController is used without a check of its own because a non-null `current` was reached
    // through it.
    if (current && widget && widget->active_in_hierarchy() && TankController->kaiguan &&
        !current->SoundReloaded.empty() && current->danyaoshu >= 1) {
        // May be set again while counting; `time` is left alone, so the countdown does not
        // restart.
        isStartTimer = true;
        cdTime = current->ReloadTime;
    }
    if (!isStartTimer) return;

    ::WeaponLauncher* l = gun();
    // Read every frame, so a reload slowed while counting lengthens the countdown at once.
    if (l) cdTime = l->ReloadTime;
    time += engine()->time.delta_time;
    // Over the time counted, not the whole: full for the first half, then emptying. The
    // image holds the value to 0..1 when it draws.
    if (fill) fill->fill_amount = time > 0 ? (cdTime - time) / time : 1.0f;
    if (zk::Text* text = timerText.get()) text->text = fmt::format("{:.1f}S", cdTime - time);

    if (time >= cdTime && l && !l->SoundReloaded.empty() && !l->Reloading) {
        // kaiguan is one of the arming conditions, so leaving it set would start another countdown
        // on the next frame.
        if (::TankController* controls = TankController.get()) controls->kaiguan = false;
        if (fill) fill->fill_amount = 0;
        time = 0;
        if (zk::Text* text = timerText.get()) text->text = pick_language(lomg, "完毕", "Finish");
        isStartTimer = false;
    }
}
