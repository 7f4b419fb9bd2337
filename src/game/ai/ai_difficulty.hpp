#pragma once
// AI difficulty: easy, normal, hard or custom. A level only scales the enemy AI's own numbers
// (aim scatter, sight range, pause between bursts, burst length, how long before a
// target is chosen again, reaction time) by the factors content/ai/difficulty.json
// gives it; the algorithms stay the same, and "normal" leaves the content's values as
// they are. Each AI component applies the level once, as it starts.
//
// The level in effect is the run-wide `AIDifficulty.Level` when set (a battle chosen
// with its own level, `play --difficulty`, the harness's --set), else the setting, the
// profile key "AIDifficulty" (0 normal, 1 easy, 2 hard, 3 custom). The custom level's
// factors are the profile keys "AICustom_<field>" in per cent (100 when absent).

#include "engine/core/component.hpp"

#include <map>
#include <string>
#include <vector>

struct AIDifficulty {
    /// The level chosen for the battles from now on; empty: the setting's.
    static std::string Level;

    static const std::vector<std::string>& Levels();
    /// Level or the setting's level.
    static std::string Effective();
    /// The setting's level as the profile holds it.
    static std::string Setting();
    /// Saves the setting; false for an unknown level.
    static bool SaveSetting(const std::string& level);
    /// The documented numbers a level may scale, by AI component type.
    static const std::map<std::string, std::vector<std::string>>& Scalable();
    /// Field -> factor for a component type at a level (empty for normal), for an AI on
    /// an object tagged `owner_tag` (null: whatever its side). Errors in the content file
    /// are logged, naming the file and place, and leave the values alone.
    static std::map<std::string, double> Factors(const std::string& type, const std::string& level,
                                                 const std::string* owner_tag = nullptr);
    /// Scales the AI numbers of `c` (a TankAI, an AITank) for the level in effect, when
    /// its object carries one of the file's "sides" tags (the player's enemies).
    static void Apply(zk::Component& c);
};
