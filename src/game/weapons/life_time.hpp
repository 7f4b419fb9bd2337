#pragma once
// On effect templates spawned in battle: removes its object after Lifetime seconds and,
// when it carries a kill-notice image, announces the player's kill (the notice image
// and the enemy's destruction sound) while TankIsDead.killed is set. Every live effect
// counts the announcement's time; the first to reach killtime ends it for everyone.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

#include <string>

namespace zk {
class AudioSource;
}
class LocalizationManager;

class LifeTime : public zk::Component {
  public:
    /// Kill-notice images for Chinese and English; without `kill` no notice is shown.
    std::string kill, kill_en;
    /// Seconds the kill announcement lasts.
    float killtime = 0;
    /// Seconds the object lives.
    float Lifetime = 5;
    /// Seconds the announcement has run in this object.
    float time = 0;
    /// Sound of an enemy's destruction.
    std::string EnemyDead;
    zk::Ref<zk::AudioSource> AudioSource;
    const LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;
    void on_gui() override;
};

/// The run-wide "a kill by the player is being announced" flag, TankIsDead.killed,
/// reached by its registered name (false while nobody registers it).
bool kill_announced();
void set_kill_announced(bool value);
