/*
 * Runs a paid draw and shows its outcome on a timed panel. A click enters Draw, which reloads
 * rewards and money from the store, takes the price, lets RandomNum decide, and saves both values
 * together. Update advances the panel timer and copies the two totals into their labels. Those
 * totals are statics shared with other screens, which is why Draw reloads them before charging.
 */
#include "game/profile/choujiang.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/profile/profile_keys.hpp"
#include "game/profile/zong_ms.hpp"

#include <string>

int choujiang::jiangli = 0;

ZK_REFLECT(choujiang, zk::Component) {
    t.field("huafei", &choujiang::huafei)
        .field("Min", &choujiang::Min)
        .field("Max", &choujiang::Max);
    t.field("shuzhi", &choujiang::shuzhi)
        .field("xianshi", &choujiang::xianshi)
        .field("tishi", &choujiang::tishi);
    t.field("text", &choujiang::text).field("Btn", &choujiang::Btn);
    t.field("moneyText", &choujiang::moneyText);
    t.field("Startime", &choujiang::Startime).field("time", &choujiang::time);
    t.message("Draw", &choujiang::Draw);
}
ZK_STATIC("choujiang.jiangli", &choujiang::jiangli);

namespace {
// Registers a callback during static initialisation that refreshes `jiangli` from the store; the
// bool itself is not read.
[[maybe_unused]] const bool mirror =
    AddProfileMirror([] { choujiang::jiangli = profile().get(ProfileKey::jiangli); });
}

void choujiang::LoadChoujiangData() {
    jiangli = profile().get(ProfileKey::jiangli);
    zongMS::zongmoney = profile().get(ProfileKey::Money);
}

// Price and reward are stored in one commit, so neither can be kept without the other. False tells
// Draw to reload the old values.
bool choujiang::SaveChoujiangData() {
    return profile().set_all(
        {{ProfileKey::jiangli, jiangli}, {ProfileKey::Money, zongMS::zongmoney}});
}

void choujiang::start() {
    lomg = LocalizationManager::GetSingleton();
    LoadChoujiangData();
    zk::Ref<choujiang> self(this);
    if (zk::Button* b = Btn.get())
        b->on_click.add_listener([self] {
            if (self) self->Draw();
        });
}

void choujiang::update() {
    StarTimer();
    if (zk::Text* t = xianshi.get()) t->text = std::to_string(jiangli);
    if (zk::Text* t = moneyText.get()) t->text = std::to_string(zongMS::zongmoney);
}

// Does nothing until Draw sets `Startime`. It then keeps the panel active each frame until 3
// seconds have added up, hides it and clears both fields for the next click. A click while it is
// running does not restart the count, since Draw leaves `time` alone.
void choujiang::StarTimer() {
    if (!Startime) return;
    time += engine()->time.delta_time;
    if (zk::GameObject* panel = text.get()) panel->set_active(true);
    if (time >= 3.0f) {
        if (zk::GameObject* panel = text.get()) panel->set_active(false);
        time = 0;
        Startime = false;
    }
}

// Changes `jiangli` in memory only, so the caller must save. With the default bounds 0 and 10 the
// number is 0 to 9 and only 1 wins, one chance in ten. Bounds that leave out 1 can never win. The
// reward is counted even when there is no text line to show it.
void choujiang::RandomNum() {
    shuzhi = engine()->random.range(Min, Max);
    zk::Text* line = tishi.get();
    if (shuzhi == 1) {
        jiangli += 1;
        if (line)
            line->text = pick_language(lomg, "申请成功", "Apply for success: one free battle");
    } else if (line) {
        line->text = pick_language(lomg, "申请失败", "Apply for failure");
    }
}

void choujiang::Draw() {
    Startime = true;
    // Charge what the store holds, not a mirror another screen may have left behind.
    LoadChoujiangData();
    if (zongMS::zongmoney > 0) {
        // The test above asks only for a positive total, not for the full price: 5 money and a
        // price of 10 still draws and stores -5.
        zongMS::zongmoney -= huafei;
        RandomNum();
        if (!SaveChoujiangData()) {
            LoadChoujiangData(); // the draw was not stored: it did not happen
            return;
        }
        if (zongMS::zongmoney > 0) return;
    }
    if (zk::Text* line = tishi.get()) line->text = pick_language(lomg, "金钱不足", "Lack of money");
}
