#pragma once
// The battle's run-wide counters and the current battle manager. They outlive scene
// loads, so the result scenes and the profile settlement read the values of the battle
// just played.

#include "engine/core/object.hpp"

#include <cstdint>
#include <string>

class GameManager;

struct TankGame {
    /// The player's score in the current (or last) battle.
    static int32_t PlayerScore;
    /// Battle money: earned by kills, spent on resupply and repair.
    static int32_t Money;
    /// Battles started in this run (raised where the two counters above are zeroed), so
    /// the profile settles each battle's money and score once.
    static int32_t BattlesStarted;
    /// The battle manager of the current battle scene; reads none before the first
    /// battle and after its scene was unloaded, so every user tests it first.
    static zk::Ref<GameManager> TankGameManager;
    /// The scene of the battle last started (set by its battle manager), so a result
    /// screen can send the player back into it.
    static std::string BattleScene;
};
