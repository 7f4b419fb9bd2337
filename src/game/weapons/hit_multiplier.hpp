#pragma once
// A weak spot of a tank (the engine deck, say): hits on it remove twice the damage, and
// the player sees the weak-spot notice, in the game's language, while it lasts.

#include "game/weapons/hit_zone.hpp"

class LocalizationManager;

class HitMultiplier : public HitZone {
  public:
    /// The language manager, taken at start.
    LocalizationManager* lomg = nullptr;

    void start() override;
    void on_gui() override;

    /// truncate(damage × DamageMultiplier).
    int scaled(int damage) const override;
};
