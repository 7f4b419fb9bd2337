/*
 * Ties an object's limited life to a kill announcement shared through one registered flag. start
 * schedules the removal and may play the sound, on_gui draws while the flag is set, and update
 * clears the flag once this object's own count reaches killtime. The flag is looked up by name on
 * each access.
 */
#include "game/weapons/life_time.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/gui.hpp"
#include "game/menus/localization_manager.hpp"

ZK_REFLECT(LifeTime, zk::Component) {
    t.field("kill", &LifeTime::kill).field("kill_en", &LifeTime::kill_en);
    t.field("killtime", &LifeTime::killtime).field("Lifetime", &LifeTime::Lifetime);
    t.field("time", &LifeTime::time).field("EnemyDead", &LifeTime::EnemyDead);
    t.field("AudioSource", &LifeTime::AudioSource);
}

namespace {
constexpr const char* kKilled = "TankIsDead.killed";
}

bool kill_announced() {
    const zk::StaticInfo* s = zk::StaticRegistry::instance().find(kKilled);
    if (!s) return false;
    const zk::Json v = s->get();
    // The type is tested first, so a value that is not a boolean reads as false instead of failing
    // in get.
    return v.is_boolean() && v.get<bool>();
}

void set_kill_announced(bool value) {
    // Nothing happens while the flag is unregistered. The callback returns null because a plain
    // boolean refers to no object.
    if (const zk::StaticInfo* s = zk::StaticRegistry::instance().find(kKilled))
        s->set(zk::Json(value),
               [](const zk::Json&, std::string&) -> zk::GameObject* { return nullptr; });
}

void LifeTime::start() {
    lomg = LocalizationManager::GetSingleton();
    AudioSource = get_component<zk::AudioSource>();
    engine()->destroy(game_object(), Lifetime);
    // The sound is tried only here, so a flag raised later in this object's life brings the image
    // without the sound.
    if (!kill.empty() && kill_announced())
        if (zk::AudioSource* source = AudioSource.get(); source && !EnemyDead.empty())
            source->play_one_shot(EnemyDead);
}

void LifeTime::update() {
    if (!kill_announced()) return;
    time += engine()->time.delta_time;
    if (time >= killtime) set_kill_announced(false);
}

void LifeTime::on_gui() {
    if (kill.empty() || !kill_announced()) return;
    const zk::Rect where{515, 100, static_cast<float>(zk::Screen::width() / 5),
                         static_cast<float>(zk::Screen::height() / 5)};
    zk::gui::draw_texture(where, pick_language(lomg, kill, kill_en));
}
