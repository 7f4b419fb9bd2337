#include "game/platform/shuttle_mover.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <cmath>

ZK_REFLECT(ShuttleMover, zk::Component) {
    t.field("offset", &ShuttleMover::offset).field("speed", &ShuttleMover::speed);
    t.field("turn", &ShuttleMover::turn);
}

void ShuttleMover::start() {
    start_ = transform().position();
}

void ShuttleMover::update() {
    const float run = zk::length(offset);
    if (run <= 0) return;
    // One lap is out and back; the position on it is a triangle wave of the distance.
    travelled_ = std::fmod(travelled_ + speed * zk::time().delta_time, 2 * run);
    const bool outward = travelled_ < run;
    const float along = outward ? travelled_ : 2 * run - travelled_;
    const zk::Vec3 dir = offset / run;
    transform().set_position(start_ + dir * along);
    if (turn) transform().set_rotation(zk::look_rotation(outward ? dir : -dir));
}
