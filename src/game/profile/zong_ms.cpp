/*
 * Adds the latest battle's counters to two stored totals and shows them as text. start() loads the
 * totals, then adds and saves only if the battle number differs from the settled one. update()
 * reads the static mirrors each frame, so a reload from the store reaches the labels too.
 */
#include "game/profile/zong_ms.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"
#include "game/online/admob_manager.hpp"
#include "game/profile/profile_keys.hpp"

#include <string>

int zongMS::zongmoney = 0;
int zongMS::zongScore = 0;
int zongMS::settledBattle = -1;

ZK_REFLECT(zongMS, zk::Component) {
    t.field("MoneyText", &zongMS::MoneyText).field("ScoreText", &zongMS::ScoreText);
}
ZK_STATIC("zongMS.zongmoney", &zongMS::zongmoney);
ZK_STATIC("zongMS.zongScore", &zongMS::zongScore);
ZK_STATIC("zongMS.settledBattle", &zongMS::settledBattle);

namespace {
[[maybe_unused]] const bool mirror = AddProfileMirror(zongMS::LoadPlayerData);
}

void zongMS::LoadPlayerData() {
    zongmoney = profile().get(ProfileKey::Money);
    zongScore = profile().get(ProfileKey::Score);
}

bool zongMS::SavePlayerData() {
    return profile().set_all({{ProfileKey::Money, zongmoney}, {ProfileKey::Score, zongScore}});
}

void zongMS::start() {
    if (AdmobManager* ads = AdmobManager::instance.get()) ads->showBanner();
    LoadPlayerData();
    // Placed after the load, so a repeat visit still shows the stored totals.
    if (settledBattle == TankGame::BattlesStarted) return;
    zongmoney += TankGame::Money;
    zongScore += TankGame::PlayerScore;
    // Marked only once saved: after a refusal, the next start() can add the same battle again.
    if (SavePlayerData())
        settledBattle = TankGame::BattlesStarted;
    else
        LoadPlayerData(); // nothing was stored: show what the profile holds
}

void zongMS::update() {
    if (zk::Text* t = MoneyText.get()) t->text = std::to_string(zongmoney);
    if (zk::Text* t = ScoreText.get()) t->text = std::to_string(zongScore);
}
