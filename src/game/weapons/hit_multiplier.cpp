/*
 * Scales hits up for the shared HitZone code and draws the weak-spot image while that code's
 * notice is up.
 */
#include "game/weapons/hit_multiplier.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/gui.hpp"
#include "game/menus/localization_manager.hpp"

ZK_REFLECT(HitMultiplier, HitZone) {}

void HitMultiplier::start() {
    // The base start finds the tank; without it hits would be ignored and no notice shown.
    HitZone::start();
    lomg = LocalizationManager::GetSingleton();
}

int HitMultiplier::scaled(int damage) const {
    // With a multiplier of 1.5, a hit of 25 gives 37.5 and removes 37.
    return static_cast<int>(static_cast<float>(damage) * DamageMultiplier);
}

void HitMultiplier::on_gui() {
    if (!notice_shown()) return;
    const bool chinese = shows_chinese(lomg);
    const std::string& image = chinese ? Weakness : Weakness_en;
    // An unset image draws nothing rather than a blank quad over the battle.
    if (!image.empty()) zk::gui::draw_texture(notice_rect(), image);
}
