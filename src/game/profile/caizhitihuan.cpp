/*
 * Sells and applies tank paints, with the profile store as the authority and the statics caizhi1
 * and zongMS::zongmoney as working copies. Start finds the tank parts and wires the three buttons;
 * update reloads the copies each frame and refreshes the labels. A click reloads, changes the
 * copies, saves them in one commit and paints the tank only if that succeeded. A failed save is
 * undone by loading again, so a change to the copies must be saved before the next update or it is
 * lost.
 */
#include "game/profile/caizhitihuan.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/profile/profile_keys.hpp"
#include "game/profile/zong_ms.hpp"

#include <string>

int caizhitihuan::caizhi1 = 0;

ZK_REFLECT(caizhitihuan, zk::Component) {
    t.field("paota", &caizhitihuan::paota)
        .field("cheti", &caizhitihuan::cheti)
        .field("paoguan", &caizhitihuan::paoguan);
    t.field("pifujiage1", &caizhitihuan::pifujiage1).field("pifujiage2", &caizhitihuan::pifujiage2);
    t.field("btn1text", &caizhitihuan::btn1text).field("btn2text", &caizhitihuan::btn2text);
    t.field("jiage1", &caizhitihuan::jiage1)
        .field("jiage2", &caizhitihuan::jiage2)
        .field("tishi", &caizhitihuan::tishi);
    t.field("moneyText", &caizhitihuan::moneyText);
    t.field("btn1", &caizhitihuan::btn1)
        .field("btn2", &caizhitihuan::btn2)
        .field("btn3", &caizhitihuan::btn3);
    t.field("caizhi2", &caizhitihuan::caizhi2).field("caizhiyongyou", &caizhitihuan::caizhiyongyou);
    t.field("material1", &caizhitihuan::material1)
        .field("material2", &caizhitihuan::material2)
        .field("material3", &caizhitihuan::material3);
    t.field("caizhiBool1", &caizhitihuan::caizhiBool1)
        .field("caizhiBool2", &caizhitihuan::caizhiBool2);
}
ZK_STATIC("caizhitihuan.caizhi1", &caizhitihuan::caizhi1);

namespace {

// Registers a callback during static initialisation that refreshes caizhi1 from the store. The
// bool exists to make that call happen; its value is not read.
[[maybe_unused]] const bool mirror =
    AddProfileMirror([] { caizhitihuan::caizhi1 = profile().get(ProfileKey::caizhi); });

// The bit in `caizhiyongyou`: 1 for paint 1, 2 for paint 2. A value of 3 means both are owned.
// Paint 3 is free and must not be passed, as it would map to paint 2's bit.
int owned_bit(int paint) {
    return paint == 1 ? 1 : 2;
}

void set_text(const zk::Ref<zk::Text>& text, const std::string& value) {
    if (zk::Text* t = text.get()) t->text = value;
}

} // namespace

// Copies properties into the renderer's existing material instead of replacing it. A null part or
// one without a mesh renderer is left alone.
void ApplyPaint(zk::GameObject* part, const zk::Material& paint) {
    if (!part) return;
    if (auto* r = part->get_component<zk::MeshRenderer>())
        r->material().copy_properties_from(paint);
}

void caizhitihuan::LoadPlayerData() {
    caizhi1 = profile().get(ProfileKey::caizhi);
    caizhi2 = profile().get(ProfileKey::caizhi2);
    caizhiyongyou = profile().get(ProfileKey::caizhiyongyou);
    zongMS::zongmoney = profile().get(ProfileKey::Money);
}

// Money, ownership and choice go into one set_all, so a purchase cannot be stored with the payment
// but without the paint. The return value tells the caller whether to undo its changes.
bool caizhitihuan::SavePlayerData() {
    return profile().set_all({{ProfileKey::caizhi2, caizhi2},
                              {ProfileKey::caizhi, caizhi1},
                              {ProfileKey::Money, zongMS::zongmoney},
                              {ProfileKey::caizhiyongyou, caizhiyongyou}});
}

// Any one sign of ownership is enough: the flag seen on this visit, the paint's bit, or a count of
// at least 2, which means both were bought. With `caizhiyongyou` 2 and the rest empty, paint 2 is
// owned (2 & 2) and paint 1 is not (2 & 1 is 0).
bool caizhitihuan::Owned(int paint) const {
    return (paint == 1 ? caizhiBool1 : caizhiBool2) || (caizhiyongyou & owned_bit(paint)) ||
           caizhi2 >= 2;
}

void caizhitihuan::start() {
    lomg = LocalizationManager::GetSingleton();
    zk::Engine& e = *engine();
    paota = e.find_with_tag("paota");
    cheti = e.find_with_tag("cheti");
    paoguan = e.find_with_tag("paoguan");
    zk::Ref<caizhitihuan> self(this);
    // Adds a click listener that runs `action` on this shop, provided the button is set and the
    // component reference still holds when the click comes.
    const auto on = [self](const zk::Ref<zk::Button>& button, auto action) {
        if (zk::Button* b = button.get())
            b->on_click.add_listener([self, action] {
                if (self) action(*self);
            });
    };
    on(btn1, [](caizhitihuan& s) { s.BuyOrApply(1); });
    on(btn2, [](caizhitihuan& s) { s.BuyOrApply(2); });
    on(btn3, [](caizhitihuan& s) { s.ApplyFree(); });
}

void caizhitihuan::update() {
    LoadPlayerData();
    // A paint in use counts as owned even when its bit is missing. These flags are only ever
    // raised here, so ownership stays for the visit after another paint is chosen.
    if (caizhi1 == 1 || (caizhiyongyou & 1)) caizhiBool1 = true;
    if (caizhi1 == 2 || (caizhiyongyou & 2)) caizhiBool2 = true;
    const std::string owned = pick_language(lomg, "已拥有", "Haved");
    // Two purchases mean both paints, whichever bits are set. The second button's label follows
    // from caizhiBool2 below.
    if (caizhi2 == 2) {
        caizhiBool1 = caizhiBool2 = true;
        set_text(btn1text, owned);
    } else if (caizhiBool1) {
        set_text(btn1text, owned);
    }
    if (caizhiBool2) set_text(btn2text, owned);
    set_text(jiage1, std::to_string(pifujiage1));
    set_text(jiage2, std::to_string(pifujiage2));
    set_text(moneyText, std::to_string(zongMS::zongmoney));
}

void caizhitihuan::Apply(int paint) {
    const zk::Material& m = paint == 1 ? material1 : paint == 2 ? material2 : material3;
    for (const auto& part : {paota, cheti, paoguan})
        ApplyPaint(part.get(), m);
}

void caizhitihuan::BuyOrApply(int paint) {
    // Tested before and after the reload: the first spares a store read, the second catches a
    // static that differed from the store.
    if (caizhi1 == paint) return;
    // The store is the truth about money and ownership, whatever the mirrors hold.
    LoadPlayerData();
    if (caizhi1 == paint) return;
    const int price = paint == 1 ? pifujiage1 : pifujiage2;
    if (!Owned(paint)) {
        if (zongMS::zongmoney <= price)
            set_text(tishi, pick_language(lomg, "金钱不足", "Lack of money"));
        if (zongMS::zongmoney < price) return;
        // The whole purchase is made in memory first and then saved together. With 500 money and a
        // price of 300, the total becomes 200, the count rises by one, the paint's bit is set and
        // the paint becomes the current one.
        zongMS::zongmoney -= price;
        caizhi2 += 1;
        caizhiyongyou |= owned_bit(paint);
        caizhi1 = paint;
        if (!SavePlayerData()) {
            LoadPlayerData(); // nothing was bought
            return;
        }
        (paint == 1 ? caizhiBool1 : caizhiBool2) = true;
        set_text(paint == 1 ? btn1text : btn2text, pick_language(lomg, "已购买", "Have buied"));
        set_text(tishi, "");
        Apply(paint);
        return;
    }
    // Already owned, so only the choice changes and no money is taken.
    caizhi1 = paint;
    if (!SavePlayerData()) {
        LoadPlayerData();
        return;
    }
    Apply(paint);
}

void caizhitihuan::ApplyFree() {
    if (caizhi1 == 3) return;
    // The save writes money and ownership as well as the choice, so they are refreshed first to
    // avoid storing stale values.
    LoadPlayerData();
    caizhi1 = 3;
    if (!SavePlayerData()) {
        LoadPlayerData();
        return;
    }
    Apply(3);
}
