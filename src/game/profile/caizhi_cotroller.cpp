/*
 * Keeps the tank's three tagged parts in the paint held by the static caizhitihuan::caizhi1. Start
 * fills that static from the profile and looks the parts up once; update then copies the matching
 * material onto them each frame, so a change of the static shows on the next update.
 */
#include "game/profile/caizhi_cotroller.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/profile/caizhitihuan.hpp"
#include "game/profile/profile_keys.hpp"

ZK_REFLECT(caizhiCotroller, zk::Component) {
    t.field("paota", &caizhiCotroller::paota)
        .field("cheti", &caizhiCotroller::cheti)
        .field("paoguan", &caizhiCotroller::paoguan);
    t.field("material1", &caizhiCotroller::material1)
        .field("material2", &caizhiCotroller::material2)
        .field("material3", &caizhiCotroller::material3);
}

void caizhiCotroller::LoadPlayerData() {
    caizhitihuan::caizhi1 = profile().get(ProfileKey::caizhi);
}

void caizhiCotroller::SavePlayerData() {
    profile().set(ProfileKey::caizhi, caizhitihuan::caizhi1);
}

void caizhiCotroller::start() {
    LoadPlayerData();
    zk::Engine& e = *engine();
    paota = e.find_with_tag("paota");
    cheti = e.find_with_tag("cheti");
    paoguan = e.find_with_tag("paoguan");
    SavePlayerData();
}

void caizhiCotroller::update() {
    const int paint = caizhitihuan::caizhi1;
    // 0 means no paint, so the parts keep their own material; other values outside 1 to 3 are
    // ignored too.
    if (paint < 1 || paint > 3) return;
    const zk::Material& m = paint == 1 ? material1 : paint == 2 ? material2 : material3;
    for (const auto& part : {paota, cheti, paoguan})
        ApplyPaint(part.get(), m);
}
