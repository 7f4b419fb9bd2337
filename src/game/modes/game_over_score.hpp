#pragma once
// A result-screen label: the score earned in the battle just ended (TankGame's counter,
// which outlives the battle scene) added to a configured base.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Text;
}

class GameOverScore : public zk::Component {
  public:
    /// The score shown: the base set in content plus the battle's score.
    int overscore = 0;
    /// Label for `overscore`; the sum is made without it too.
    zk::Ref<zk::Text> ScoreText;

    /// Adds the battle's score once, when the label is created.
    void awake() override;
};
