/*
 * Runs the purchase and the delay of a resupply in one shared `update`, while the two kinds supply
 * price, shortage text and refill target through virtual calls. Each frame first checks the reach
 * and may take the money, then advances a running timer, and finally writes one prompt. Both kinds
 * pay from the same `TankGame::Money`.
 */
#include "game/modes/danyaobuji.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_game.hpp"
#include "game/modes/buji_button.hpp"
#include "game/modes/xiulixiang.hpp"
#include "game/weapons/weapon_launcher.hpp"

ZK_REFLECT(ResupplyPoint, zk::Component) {
    t.field("tupian", &ResupplyPoint::tupian).field("danyao", &ResupplyPoint::danyao);
    t.field("danyaoshu2", &ResupplyPoint::danyaoshu2);
    t.field("player", &ResupplyPoint::player).field("target", &ResupplyPoint::target);
    t.field("julixianshi", &ResupplyPoint::julixianshi)
        .field("bujitime", &ResupplyPoint::bujitime)
        .field("time", &ResupplyPoint::time);
    t.field("bujiwenzi", &ResupplyPoint::bujiwenzi)
        .field("isStartTimer", &ResupplyPoint::isStartTimer);
}

ZK_REFLECT(danyaobuji, ResupplyPoint) {
    t.field("huafei", &danyaobuji::huafei).field("WeaponLauncher", &danyaobuji::WeaponLauncher);
}

ZK_REFLECT(xiulibuji, ResupplyPoint) {
    t.field("huafei2", &xiulibuji::huafei2).field("xiulixiang", &xiulibuji::xiulixiang);
}

void ResupplyPoint::update() {
    const zk::Transform* tank = player.get();
    if (!tank) return;
    const int cost = price();
    std::string prompt;
    if (target && zk::distance(tank->position(), target->position()) <= julixianshi) {
        if (zk::GameObject* picture = tupian.get()) picture->set_active(true);
        prompt = "按补给按钮,将花费金钱" + std::to_string(cost);
        if (TankGame::Money < cost) prompt = short_text() + std::to_string(cost);
        // The price is paid at the start, and `isStartTimer` blocks a second charge until the
        // refill. A button still held after that buys again: with 1200 money and a price of 500,
        // holding on in reach buys twice and leaves 200.
        if (!isStartTimer && TankGame::Money >= cost && bujiButton::Held(*engine())) {
            TankGame::Money -= cost;
            isStartTimer = true;
        }
    } else {
        if (zk::GameObject* picture = tupian.get()) picture->set_active(false);
        // A resupply under way goes on, counting again from 0.
        time = 0;
    }
    // A purchase made just above already counts this frame's delta. The completion text stands for
    // a single frame, because `prompt` starts empty in the next update.
    if (isStartTimer) {
        prompt = "补给中";
        time += engine()->time.delta_time;
        if (time >= bujitime) {
            prompt = "补给完成";
            refill(danyaoshu2);
            if (zk::Text* count = danyao.get()) count->text = number_text(danyaoshu2);
            time = 0;
            isStartTimer = false;
        }
    }
    // The last prompt of the frame is the one shown.
    if (zk::Text* text = bujiwenzi.get()) text->text = prompt;
}

void danyaobuji::refill(float count) {
    // The member has the same name as the class, so the type needs the leading `::`.
    if (::WeaponLauncher* gun = WeaponLauncher.get()) gun->danyaoshu = count;
}

void xiulibuji::refill(float count) {
    if (::xiulixiang* box = xiulixiang.get()) box->geshu = count;
}
