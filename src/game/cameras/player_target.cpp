/*
 * Finds the first TankPlayer and returns its tank's object, the node to aim from or the marker's
 * own transform. Nothing is cached, so each call searches the scene again; CameraFollow asks only
 * while its Target is empty.
 */
#include "game/cameras/player_target.hpp"

#include "engine/core/engine.hpp"
#include "game/battle/tank.hpp"

using namespace zk;

namespace player_target {

namespace {
Tank* first_player_tank(Engine& engine) {
    TankPlayer* marker = engine.find_object_of_type<TankPlayer>();
    // Null covers both a scene without a marker and a marker without a tank.
    return marker ? marker->tank.get() : nullptr;
}
} // namespace

GameObject* tank_object(Engine& engine) {
    Tank* tank = first_player_tank(engine);
    return tank ? &tank->game_object() : nullptr;
}

GameObject* aim_node(Engine& engine) {
    Tank* tank = first_player_tank(engine);
    if (!tank) return nullptr;
    if (GameObject* gun = tank->MainGun.get()) return gun;
    if (GameObject* turret = tank->Turret.get()) return turret;
    return &tank->game_object();
}

Transform* marker_transform(Engine& engine) {
    TankPlayer* marker = engine.find_object_of_type<TankPlayer>();
    return marker ? &marker->transform() : nullptr;
}

} // namespace player_target
