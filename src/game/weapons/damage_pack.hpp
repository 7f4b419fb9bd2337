#pragma once
// The record every hit carries with the "ApplyDamage" message.

#include "engine/core/game_object.hpp"

struct DamagePack {
    int Damage = 0;
    /// A second amount; every sender sets it to 0.
    int Damage1 = 0;
    /// The object that fired (the shooting tank); may be none.
    zk::Ref<zk::GameObject> Owner;
};
