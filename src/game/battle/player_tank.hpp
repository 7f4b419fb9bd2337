#pragma once
// The player's tank as the battle knows it, and the name test by which kill credit,
// damage numbers and notices recognise the player's shots.

namespace zk {
class GameObject;
}
class Tank;

/// TankGame.TankGameManager → its player controls → their TargetTank; null when any
/// link is missing.
Tank* battle_player_tank();

/// True when `shooter` exists and is named like the player's tank object (which must
/// exist too). Credit goes by name, so a namesake counts as the player.
bool named_like_player_tank(const zk::GameObject* shooter);
