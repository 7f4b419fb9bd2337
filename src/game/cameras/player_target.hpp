#pragma once
// How the battle cameras find the player's tank when they have no target: the first
// TankPlayer in the scene, taken without its IsMine test (the player controller makes
// that test, the cameras do not).

namespace zk {
class Engine;
class GameObject;
class Transform;
} // namespace zk

namespace player_target {

/// The object of the first TankPlayer's tank, or null when there is none.
zk::GameObject* tank_object(zk::Engine& engine);
/// The node a camera follows on that tank: its MainGun, else its Turret, else the
/// tank's object; null without a tank.
zk::GameObject* aim_node(zk::Engine& engine);
/// The transform of the first TankPlayer, or null.
zk::Transform* marker_transform(zk::Engine& engine);

} // namespace player_target
