#pragma once
// The demo scene's one behaviour: a button message "Fire" flashes the muzzle of the
// chosen tank, plays a shot and counts the shots on the button's label. The turret
// sweeps slowly so the picture moves.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {

class Text;
class GameObject;

class DemoController : public Component {
public:
    Ref<Text> label;
    Ref<GameObject> tank;
    std::string shot_sound = "shot";
    /// Degrees per second the turret sweeps (back and forth over ±40 degrees).
    float turret_speed = 12;
    int shots = 0;

    void Fire();
    void update() override;
};

} // namespace zk
