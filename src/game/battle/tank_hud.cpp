/*
 * Copies the player's ammunition, hit points, score and money into text widgets every frame. The
 * tank is reached through the TankController found once in start, but its TargetTank is read anew
 * each time, so a newly adopted tank shows up by itself. Each widget is optional and skipped when
 * absent.
 */
#include "game/battle/tank_hud.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <cmath>

ZK_REFLECT(TankHUD, zk::Component) {
    t.field("TankController", &TankHUD::TankController).field("HPText", &TankHUD::HPText);
    t.field("AmmoText", &TankHUD::AmmoText).field("ScoreText", &TankHUD::ScoreText);
    t.field("MoneyText", &TankHUD::MoneyText).field("GameMenu", &TankHUD::GameMenu);
    t.message("ShowMenu", &TankHUD::ShowMenu);
}

std::string ammo_text(bool reloading, float reloading_process, int ammo) {
    // Reloading shows the finished share, rounded down: a process value of 0.25 left gives "75%".
    // Otherwise the plain round count is shown.
    if (reloading)
        return std::to_string(static_cast<int>(std::floor((1 - reloading_process) * 100))) + "%";
    return std::to_string(ammo);
}

void TankHUD::start() {
    ShowMenu(false);
    TankController = engine()->find_object_of_type<::TankController>();
}

void TankHUD::update() {
    const ::TankController* control = TankController.get();
    const Tank* tank = control ? control->TargetTank.get() : nullptr;
    // Without a tank the texts keep their last values, score and money included.
    if (!tank) return;
    if (zk::Text* text = AmmoText.get())
        if (const WeaponController* weapon = tank->weapon.get())
            if (const WeaponLauncher* launcher = weapon->GetCurrentWeapon())
                text->text =
                    ammo_text(launcher->Reloading, launcher->ReloadingProcess, launcher->Ammo);
    if (zk::Text* text = HPText.get()) text->text = std::to_string(tank->HP);
    if (zk::Text* text = ScoreText.get()) text->text = std::to_string(TankGame::PlayerScore);
    if (zk::Text* text = MoneyText.get()) text->text = std::to_string(TankGame::Money);
}

void TankHUD::ShowMenu(bool active) {
    if (zk::GameObject* menu = GameMenu.get()) menu->set_active(active);
}
