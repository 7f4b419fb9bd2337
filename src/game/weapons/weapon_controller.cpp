/*
 * CurrentWeapon is the one record of which gun is selected. update() turns it into the launchers'
 * OnActive flags every frame, and both LaunchWeapon() forms resolve it through GetCurrentWeapon(),
 * so changing the index is enough to select another gun. awake() has to fill WeaponLists before
 * any of this has an effect.
 */
#include "game/weapons/weapon_controller.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/renderer.hpp"
#include "game/weapons/weapon_launcher.hpp"

ZK_REFLECT(WeaponController, zk::Component) {
    t.field("WeaponLauncher", &WeaponController::WeaponLauncher)
        .field("player", &WeaponController::player);
    t.field("TargetTag", &WeaponController::TargetTag)
        .field("WeaponLists", &WeaponController::WeaponLists);
    t.field("CurrentWeapon", &WeaponController::CurrentWeapon)
        .field("ShowCrosshair", &WeaponController::ShowCrosshair);
    t.field("danyaotext", &WeaponController::danyaotext)
        .field("danyao1", &WeaponController::danyao1);
    t.field("danyao1mask", &WeaponController::danyao1mask)
        .field("danyao2", &WeaponController::danyao2);
    t.field("miaozhun", &WeaponController::miaozhun)
        .field("miaozhun2", &WeaponController::miaozhun2);
    t.field("suoquan", &WeaponController::suoquan);
}

void WeaponController::awake() {
    WeaponLists.clear();
    for (::WeaponLauncher* l : game_object().get_components_in_children<::WeaponLauncher>(true)) {
        l->TargetTag = TargetTag;
        WeaponLists.emplace_back(l);
    }
}

void WeaponController::start() {
    for (auto& slot : WeaponLists)
        if (::WeaponLauncher* l = slot.get()) {
            // Copied a second time so that tags changed on the controller after awake() still
            // reach the launchers.
            l->TargetTag = TargetTag;
            l->ShowCrosshair = ShowCrosshair;
        }
}

void WeaponController::update() {
    // All flags are cleared before one is set, so at most one listed launcher is active, and none
    // when the index is out of range.
    for (auto& slot : WeaponLists)
        if (slot) slot->OnActive = false;
    if (::WeaponLauncher* l = GetCurrentWeapon()) l->OnActive = true;
}

::WeaponLauncher* WeaponController::GetCurrentWeapon() const {
    if (CurrentWeapon < 0 || CurrentWeapon >= static_cast<int>(WeaponLists.size())) return nullptr;
    return WeaponLists[static_cast<size_t>(CurrentWeapon)].get();
}

void WeaponController::LaunchWeapon() {
    ::WeaponLauncher* current = GetCurrentWeapon();
    if (!current) return;
    // The reserve is read from the WeaponLauncher field, not from the current launcher; if that
    // field is unset, nothing fires.
    if (!WeaponLauncher || WeaponLauncher->danyaoshu < 1.0f) return;
    current->Shoot();
}

void WeaponController::LaunchWeapon(int index) {
    // Stored even when out of range; then nothing fires and update() leaves every launcher
    // inactive.
    CurrentWeapon = index;
    if (::WeaponLauncher* current = GetCurrentWeapon()) current->Shoot();
}

void WeaponController::SwitchWeapon() {
    const int n = static_cast<int>(WeaponLists.size());
    CurrentWeapon += 1;
    // With three launchers, index 2 becomes 3 and wraps to 0. An empty list also gives 0.
    if (CurrentWeapon >= n) CurrentWeapon = 0;
    // Without a player only the index changes here, and update() sets the OnActive flags later.
    if (!player) return;
    auto show = [](const zk::Ref<zk::GameObject>& w, bool on) {
        if (zk::GameObject* go = w.get()) go->set_active(on);
    };
    // The widgets are shared by every slot and set once per slot in list order, so the
    // last slot's pass decides what stays shown.
    for (int i = 0; i < n; ++i) {
        // With two slots and CurrentWeapon 0, the first pass shows the six widgets and hides
        // danyao2, then the second pass reverses both. With CurrentWeapon 1 the six end up shown.
        const bool current = i == CurrentWeapon;
        if (::WeaponLauncher* l = WeaponLists[static_cast<size_t>(i)].get()) l->OnActive = current;
        for (auto* w : {&danyaotext, &danyao1, &miaozhun, &miaozhun2, &danyao1mask, &suoquan})
            show(*w, current);
        show(danyao2, !current);
    }
}

void WeaponController::HideWeapon(zk::GameObject& weapon, bool show) {
    for (zk::Renderer* r : weapon.get_components_in_children<zk::Renderer>(true))
        r->set_enabled(show);
}
