/*
 * Defines the single shared fire flag and exposes it by name.
 */
#include "game/battle/fire_down.hpp"

#include "engine/core/reflection.hpp"

bool FireDown::FireButton = false;

ZK_REFLECT(FireDown, zk::Component) {}
ZK_STATIC("FireDown.FireButton", &FireDown::FireButton);
