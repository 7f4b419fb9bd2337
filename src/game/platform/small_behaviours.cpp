/*
 * Four independent components that share no state and do not call one another. The walker and the
 * cycling effect do their work in update, one from held keys and the other from accumulated frame
 * time. The panel toggle works from a button listener added in start, and the sound from a trigger
 * callback. References to scene objects are tested before use, so an unset one makes that action
 * do nothing.
 */
#include "game/platform/small_behaviours.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/button.hpp"

#include <algorithm>

ZK_REFLECT(charactercontroller, zk::Component) {
    t.field("itsVelocity", &charactercontroller::itsVelocity);
}
ZK_REFLECT(UIxianshi, zk::Component) {
    t.field("UI", &UIxianshi::UI)
        .field("UIButton", &UIxianshi::UIButton)
        .field("kaiguan", &UIxianshi::kaiguan);
}
ZK_REFLECT(PZaudio, zk::Component) {
    t.field("audioS", &PZaudio::audioS).field("zhuangjisheng", &PZaudio::zhuangjisheng);
    t.field("gangti", &PZaudio::gangti);
}
ZK_REFLECT(Particlexunhuan, zk::Component) {
    t.field("Particle", &Particlexunhuan::Particle).field("cdTime", &Particlexunhuan::cdTime);
    t.field("StartTimer", &Particlexunhuan::StartTimer).field("time", &Particlexunhuan::time);
}

void charactercontroller::update() {
    const zk::Input& in = zk::input();
    const float dt = zk::time().delta_time;
    zk::Transform& tr = transform();
    // Left is tested first, so it wins when both turn keys are held.
    if (in.get_key("LeftArrow") || in.get_key("A"))
        tr.rotate(zk::Vec3(0, -4 * itsVelocity * dt, 0));
    else if (in.get_key("RightArrow") || in.get_key("D"))
        tr.rotate(zk::Vec3(0, 4 * itsVelocity * dt, 0));
    // Taken after the turn, so the move already follows this frame's new heading. Forward and back
    // held together cancel out.
    const zk::Vec3 step = tr.forward() * dt * itsVelocity;
    if (in.get_key("DownArrow") || in.get_key("S")) tr.set_position(tr.position() - step);
    if (in.get_key("UpArrow") || in.get_key("W")) tr.set_position(tr.position() + step);
    zk::Vec3 p = tr.position();
    // Clamps x and z to -50..50 and leaves the height alone. It runs without a key press too, so a
    // walker placed at x = 60 is pulled to 50 on its first update.
    p.z = std::max(std::min(p.z, 50.0f), -50.0f);
    p.x = std::max(std::min(p.x, 50.0f), -50.0f);
    tr.set_position(p);
}

void UIxianshi::start() {
    zk::Ref<UIxianshi> self(this);
    if (zk::Button* b = UIButton.get())
        b->on_click.add_listener([self] {
            if (self) self->Click();
        });
    // Overrides whatever value the scene gave the field, so the first click after start always
    // hides the panel and the second shows it.
    kaiguan = false;
}

void UIxianshi::Click() {
    const bool before = kaiguan;
    kaiguan = !kaiguan;
    if (zk::GameObject* panel = UI.get()) panel->set_active(before);
}

void PZaudio::on_trigger_enter(zk::Collider&) {
    if (zk::AudioSource* a = audioS.get()) a->play_one_shot(zhuangjisheng);
}

void Particlexunhuan::update() {
    if (zk::time().frame_count % 5 != 0) return;
    time += zk::time().delta_time;
    zk::GameObject* p = Particle.get();
    // The effect is on while `time` lies between cdTime and cdTime + 3. With cdTime 2 it goes on
    // at 2, and at 5 it goes off and the count restarts from 0.
    if (time >= cdTime && p) p->set_active(true);
    if (time >= cdTime + 3) {
        if (p) p->set_active(false);
        time = 0;
    }
}
