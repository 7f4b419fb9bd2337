/*
 * Drives a repair as a small state machine stepped once per frame. A click or key press only sets
 * a request flag; the update turns that flag into a running cycle when hit points, kits and the
 * timer allow it, then advances the timer and refreshes bars and texts. The physics body's drag
 * values are swapped at the start and again in the completion window. Resetting the timer to 0 at
 * the end is what lets another cycle begin.
 */
#include "game/modes/xiulixiang.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <fmt/format.h>

ZK_REFLECT(xiulixiang, zk::Component) {
    t.field("Fix", &xiulixiang::Fix).field("fixbool", &xiulixiang::fixbool);
    t.field("geshu", &xiulixiang::geshu).field("geshuText", &xiulixiang::geshuText);
    t.field("TankController", &xiulixiang::TankController);
    t.field("turndrag", &xiulixiang::turndrag)
        .field("fixturndrag", &xiulixiang::fixturndrag)
        .field("xiuliwanchengdrag", &xiulixiang::xiuliwanchengdrag)
        .field("drag", &xiulixiang::drag);
    t.field("tank", &xiulixiang::tank).field("xiuli", &xiulixiang::xiuli);
    t.field("xiuliyinxiao", &xiulixiang::xiuliyinxiao).field("xiufuyuyin", &xiulixiang::xiufuyuyin);
    t.field("shousunHP", &xiulixiang::shousunHP).field("xiuliHP", &xiulixiang::xiuliHP);
    t.field("timetext", &xiulixiang::timetext).field("Fixtext", &xiulixiang::Fixtext);
    t.field("cdTime", &xiulixiang::cdTime).field("fixtime", &xiulixiang::fixtime);
    t.field("FixfilledImage", &xiulixiang::FixfilledImage)
        .field("timerText", &xiulixiang::timerText);
    t.field("isStartTimer", &xiulixiang::isStartTimer)
        .field("time", &xiulixiang::time)
        .field("time2", &xiulixiang::time2);
    t.field("filledImage", &xiulixiang::filledImage);
}

namespace {
void set_text(const zk::Ref<zk::Text>& text, const std::string& value) {
    if (zk::Text* t = text.get()) t->text = value;
}
void set_fill(const zk::Ref<zk::Image>& image, float fill) {
    if (zk::Image* i = image.get()) i->fill_amount = fill;
}
/// A bar over the time counted so far, not over the span: full for the first half of
/// `span`, then emptying towards its end (the image holds the value to 0..1). With no
/// time counted yet (a paused first frame) the bar is full instead of a division by 0.
float cycle_fill(float span, float elapsed) {
    // With a span of 2: at 0.5 s the value is 3, drawn as full; at 1 s it is 1, at 1.5 s about
    // 0.33, and at 2 s it reaches 0.
    return elapsed > 0 ? (span - elapsed) / elapsed : 1.0f;
}
} // namespace

void xiulixiang::start() {
    lomg = LocalizationManager::GetSingleton();
    set_text(geshuText, number_text(geshu));
    // Both lookups run once and replace any value the fields held before. Without a controller the
    // update leaves early on every frame.
    tank = get_component<zk::Rigidbody>();
    TankController = engine()->find_object_of_type<::TankController>();
    set_fill(FixfilledImage, 0);
    set_fill(filledImage, 0);
}

void xiulixiang::update() {
    // Both bars are emptied first, so they stay empty when no cycle runs or the target is missing;
    // a running cycle refills them further down.
    set_fill(FixfilledImage, 0);
    set_fill(filledImage, 0);
    ::TankController* controls = TankController.get();
    Tank* target = controls ? controls->TargetTank.get() : nullptr;
    // Losing the target also freezes a running cycle, because the timer is advanced below this
    // point.
    if (!target) return;
    const float hp = static_cast<float>(target->HP);

    if (armed_ && engine()->time.time_scale != 0 && engine()->input.get_key_down(kKey))
        fixbool = true;

    if (!armed_ && time == 0 && !fixbool && hp <= shousunHP && geshu >= 1) {
        if (zk::Button* button = Fix.get()) {
            // Never cleared again, so the listener is added once. Adding it for every repair would
            // stack listeners on the button.
            armed_ = true;
            zk::Ref<xiulixiang> self(this);
            button->on_click.add_listener([self] {
                if (self) self->fixbool = true;
            });
        }
    }

    // Also not while a cycle runs: a cycle started in a paused frame still reads time 0,
    // and would otherwise start again (spending a kit) on every paused frame.
    if (fixbool && time == 0 && !isStartTimer && hp <= shousunHP && geshu >= 1) {
        // The count is a float and the test asks for at least 1, so a remainder such as 0.5 does
        // not buy a repair.
        geshu -= 1;
        if (zk::AudioSource* s = xiuliyinxiao.get()) s->play();
        if (zk::Rigidbody* body = tank.get()) {
            body->drag = drag;
            body->angular_drag = turndrag;
        }
        if (zk::GameObject* fx = xiuli.get()) fx->set_active(true);
        set_text(timerText, pick_language(lomg, "修理中", "In the repair"));
        isStartTimer = true;
        voiced_ = false;
    }
    if (!isStartTimer) return;

    // Reached only during a cycle, so a kit count changed in between shows up with the next
    // repair.
    set_text(geshuText, number_text(geshu));
    time += engine()->time.delta_time;
    set_fill(FixfilledImage, cycle_fill(fixtime, time));
    set_text(Fixtext, pick_language(lomg, "修理中", "In the repair"));

    if (fixtime <= time && time <= time2) {
        set_text(timerText, pick_language(lomg, "修理完毕", "Repaired"));
        // Ends the request so that the next cycle needs a new one. A click during the remaining
        // cooldown sets the flag again and waits for the timer to return to 0.
        fixbool = false;
        target->HP = xiuliHP;
        if (!voiced_) {
            voiced_ = true;
            if (zk::AudioSource* s = xiufuyuyin.get()) s->play();
        }
        if (zk::Rigidbody* body = tank.get()) {
            body->drag = xiuliwanchengdrag;
            body->angular_drag = fixturndrag;
        }
        if (zk::GameObject* fx = xiuli.get()) fx->set_active(false);
    }

    set_fill(filledImage, cycle_fill(cdTime, time));
    set_text(timetext, fmt::format("{:.1f}S", cdTime - time));
    // The last frame usually overshoots the span; the bar and the remaining time written just
    // above are replaced here, so a negative remainder is not displayed.
    if (time >= cdTime) {
        set_fill(filledImage, 0);
        time = 0;
        set_text(timerText, "修理箱");
        set_text(timetext, "X");
        isStartTimer = false;
    }
}
