#pragma once
// The battle's run-wide counters. They outlive scene loads, so the result scenes and
// the profile settlement read the values of the battle just played.

#include <cstdint>

struct TankGame {
    /// The player's score in the current (or last) battle.
    static int32_t PlayerScore;
    /// Battle money: earned by kills, spent on resupply and repair.
    static int32_t Money;
};
