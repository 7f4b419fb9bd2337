/*
 * Keeps the chosen shell kind apart from the one set in the launcher. OnClick flips kaiguan and
 * renames the label at once, while update copies the choice to the launcher, controller and images
 * each frame unless a reload or an active jipao object holds it back. start must set lomg before
 * it calls name_kind, which picks the label's language with it.
 */
#include "game/weapons/change_gun.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

ZK_REFLECT(changeGun, zk::Component) {
    t.field("Text", &changeGun::Text).field("change", &changeGun::change);
    t.field("danyaoText", &changeGun::danyaoText).field("kaiguan", &changeGun::kaiguan);
    t.field("WeaponLauncher", &changeGun::WeaponLauncher)
        .field("WeaponController", &changeGun::WeaponController);
    t.field("APimage", &changeGun::APimage).field("HEimage", &changeGun::HEimage);
    t.field("AP", &changeGun::AP).field("HE", &changeGun::HE).field("jipao", &changeGun::jipao);
}

void changeGun::start() {
    kaiguan = false;
    lomg = LocalizationManager::GetSingleton();
    // The label names the starting kind in the run's language from the first frame.
    name_kind();
    if (zk::Button* b = change.get()) {
        zk::Ref<changeGun> self(this);
        b->on_click.add_listener([self] {
            if (self) self->OnClick();
        });
    }
}

void changeGun::OnClick() {
    // Two clicks during one reload cancel out, and the launcher keeps its kind.
    kaiguan = !kaiguan;
    name_kind();
}

void changeGun::name_kind() {
    if (zk::Text* label = danyaoText.get())
        label->text = kaiguan ? pick_language(lomg, "高爆弹", "High-explosive")
                              : pick_language(lomg, "穿甲弹", "Armor-piercing");
}

void changeGun::update() {
    ::WeaponLauncher* gun = WeaponLauncher.get();
    if (!gun) return;
    // Placed before the reload and jipao checks so the notice stays current while they hold the
    // kind back.
    if (zk::GameObject* notice = Text.get()) notice->set_active(gun->danyaoshu <= 0);
    if (gun->Reloading) return;
    if (zk::GameObject* busy = jipao.get(); busy && busy->active_in_hierarchy()) return;
    zk::GameObject* shown = kaiguan ? HEimage.get() : APimage.get();
    zk::GameObject* hidden = kaiguan ? APimage.get() : HEimage.get();
    if (shown) shown->set_active(true);
    if (hidden) hidden->set_active(false);
    // The controller gets the image just shown: with kaiguan true that is HEimage, matching the HE
    // template below.
    if (::WeaponController* controller = WeaponController.get())
        controller->danyao1 = kaiguan ? HEimage : APimage;
    gun->Missile = kaiguan ? HE : AP;
}
