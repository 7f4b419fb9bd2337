#pragma once
// The legacy "Invasion" rule: waves of attackers that grow. After a pause the first wave
// of `first` copies of the attacker template comes in at the spawn points; each wave
// after it brings `growth` more, once every attacker of the wave before is destroyed and
// the pause has run again, or when the wave before has stood `waveTime` seconds (then
// both press on together). The battle is won when every attacker of the last wave is
// destroyed (the player's tank lost is a defeat, as in every battle).

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"
#include "engine/core/transform.hpp"

#include <vector>

namespace zk {
class Text;
}

class InvasionWaves : public zk::Component {
  public:
    /// What attacks.
    zk::Ref<zk::GameObject> attacker;
    /// Where the attackers come in, in turn.
    std::vector<zk::Ref<zk::Transform>> points;
    int waves = 5;
    int first = 2;
    int growth = 1;
    /// Seconds between the end of one wave (and the battle's start) and the next.
    float pause = 8;
    /// Seconds after which the next wave comes even though attackers still stand.
    float waveTime = 90;
    /// Half-width of the square around a spawn point in which an attacker appears.
    float spread = 8;
    /// Shows the wave and the attackers left.
    zk::Ref<zk::Text> waveText;

    /// The wave under way (0 before the first).
    int wave = 0;
    /// Attackers of the wave under way still standing.
    int left = 0;
    /// Seconds of the pause run so far.
    float time = 0;
    /// Seconds the wave under way has stood.
    float waveAge = 0;

    void update() override;

  private:
    void spawn_wave();
    std::vector<zk::Ref<zk::GameObject>> alive_;
};
