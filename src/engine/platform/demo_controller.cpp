/*
 * Drives the demo scene by swinging the tank's turret each update and answering the "Fire" message
 * with a count, a muzzle flash and a sound.
 */
#include "engine/platform/demo_controller.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/ui/graphic.hpp"

namespace zk {

ZK_REFLECT_NAMED(DemoController, Component, "DemoController") {
    t.field("label", &DemoController::label);
    t.field("tank", &DemoController::tank);
    t.field("shot_sound", &DemoController::shot_sound);
    t.field("turret_speed", &DemoController::turret_speed);
    t.field("shots", &DemoController::shots);
    t.message("Fire", &DemoController::Fire);
}

// Label, tank and audio source are checked separately, so a missing one skips only its own effect.
void DemoController::Fire() {
    ++shots;
    if (Text* t = label.get()) t->text = "开火 Fire ×" + std::to_string(shots);
    if (GameObject* go = tank.get()) {
        // Found by path, so renaming one of these child objects silently drops the flash.
        if (Transform* muzzle = go->transform().find("Turret/MainGun/Muzzle"))
            if (auto* p = muzzle->game_object().get_component<ParticleSystem>()) p->play();
    }
    if (auto* a = get_component<AudioSource>()) a->play_one_shot(shot_sound);
}

void DemoController::update() {
    GameObject* go = tank.get();
    if (!go) return;
    if (Transform* turret = go->transform().find("Turret")) {
        // Computed from absolute time, so no error builds up. At speed 12 the phase advances 24
        // degrees per second, a full sweep every 15 s.
        const float yaw = 40 * std::sin(static_cast<float>(time().time) * turret_speed * kDeg2Rad * 2);
        turret->set_local_euler_angles({0, yaw, 0});
    }
}

} // namespace zk
