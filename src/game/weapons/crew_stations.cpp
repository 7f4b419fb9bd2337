/*
 * Accumulates trigger hits as injury and runs each crew member's unconscious period from update().
 * on_trigger_enter() raises `fill`; when update() finds it at `filled` it sets isStartTimer, and
 * from then on unconscious_frame() runs every frame until the time is up and may_recover() agrees,
 * after which recover() resets the station. The subclasses join in through apply(), which writes
 * the held value into another component and does nothing when the reference to it is empty.
 */
#include "game/weapons/crew_stations.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/weapon_launcher.hpp"

ZK_REFLECT(CrewStation, zk::Component) {
    t.field("yuyin", &CrewStation::yuyin).field("fill", &CrewStation::fill);
    t.field("filled", &CrewStation::filled).field("chengyuanHP", &CrewStation::chengyuanHP);
    t.field("shoushangHP", &CrewStation::shoushangHP).field("fillimage", &CrewStation::fillimage);
    t.field("shoushang", &CrewStation::shoushang).field("jiashiSpeed", &CrewStation::jiashiSpeed);
    t.field("hunmiSpeed", &CrewStation::hunmiSpeed).field("hunmiTime", &CrewStation::hunmiTime);
    t.field("TankController", &CrewStation::TankController);
    t.field("jiashitupian", &CrewStation::jiashitupian)
        .field("jiashiyuantext", &CrewStation::jiashiyuantext);
    t.field("isStartTimer", &CrewStation::isStartTimer).field("time", &CrewStation::time);
}

ZK_REFLECT(zhuangtian, CrewStation) {
    t.field("WeaponLauncher", &zhuangtian::WeaponLauncher);
}

ZK_REFLECT(jiashi, CrewStation) {
    t.field("tank", &jiashi::tank);
}

ZK_REFLECT(paoshou, CrewStation) {}

namespace {
const zk::Color kRed{1, 0, 0, 1};
const zk::Color kGreen{0, 1, 0, 1};

void show(const zk::Ref<zk::GameObject>& go, bool visible) {
    if (zk::GameObject* g = go.get()) g->set_active(visible);
}
} // namespace

void CrewStation::start() {
    lomg = LocalizationManager::GetSingleton();
    if (zk::Text* state = jiashiyuantext.get()) state->text = pick_language(lomg, "正常", "Normal");
    TankController = engine()->find_object_of_type<::TankController>();
    // apply() is not called here, so the tank keeps its own value until the first unconscious
    // period; jiashiSpeed takes effect only at recovery.
    if (zk::Image* bar = fillimage.get()) bar->fill_amount = 0;
}

void CrewStation::on_trigger_enter(zk::Collider&) {
    // With shoushangHP 25 and chengyuanHP 100 a hit adds 0.25, so `filled` at 1 is reached on the
    // fourth hit. chengyuanHP has to be non-zero for the quotient to be finite.
    fill += shoushangHP / chengyuanHP;
    show_fill();
}

void CrewStation::show_fill() {
    if (zk::Image* bar = fillimage.get()) bar->fill_amount = fill;
}

void CrewStation::update() {
    lomg = LocalizationManager::GetSingleton(); // the run's manager may have been replaced
    // `filled` must be above 0: an unhurt station would otherwise meet 0 >= 0 on its first frame.
    if (fill >= filled) isStartTimer = true;
    if (!isStartTimer) return;
    unconscious_frame();
    if (time >= hunmiTime && may_recover()) recover();
}

// Repeated every frame of the period, so anything that resets the quantity meanwhile
// is overwritten again.
void CrewStation::unconscious_frame() {
    show(yuyin, true);
    if (zk::Text* state = jiashiyuantext.get()) {
        state->color = kRed;
        state->text = pick_language(lomg, "昏迷中", "Coma");
    }
    if (zk::Text* effect = shoushang.get())
        effect->text = pick_language(lomg, effect_chinese(), effect_english());
    show(jiashitupian, false);
    apply(hunmiSpeed);
    // Counted after the effects, so the frame that completes the period applies hunmiSpeed and
    // recover() overwrites it at once. With hunmiTime 2 and frames of 0.5 s, recovery comes in the
    // fourth frame.
    time += zk::time().delta_time;
}

void CrewStation::recover() {
    show(yuyin, false);
    show(jiashitupian, true);
    apply(jiashiSpeed);
    if (zk::Text* state = jiashiyuantext.get()) {
        state->color = kGreen;
        state->text = pick_language(lomg, "正常", "Normal");
    }
    if (zk::Text* effect = shoushang.get()) effect->text.clear();
    // The flag, the time and the injury must be cleared together: a `fill` left at `filled` would
    // start a new period next frame, and a leftover `time` would cut that period short.
    isStartTimer = false;
    time = 0;
    fill = 0;
    show_fill();
    recovered();
}

void zhuangtian::apply(float value) {
    if (::WeaponLauncher* gun = WeaponLauncher.get()) gun->ReloadTime = value;
}

bool zhuangtian::may_recover() const {
    const ::WeaponLauncher* gun = WeaponLauncher.get();
    return gun && !gun->SoundReloaded.empty();
}

void jiashi::apply(float value) {
    if (zk::Rigidbody* body = tank.get()) body->drag = value;
}

void paoshou::apply(float value) {
    // The tank is looked up on every call, so the value follows TargetTank if it changes during a
    // period.
    if (::TankController* controls = TankController.get())
        if (Tank* target = controls->TargetTank.get()) target->TurretSpeed = value;
}
