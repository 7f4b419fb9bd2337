#pragma once
// An armour plate of a tank (the glacis, say): hits on it remove half the damage, and
// while the player's notice lasts every drawing pass restarts the ricochet sound and
// shows the notice image (the same image in both languages).

#include "engine/audio/audio_source.hpp"
#include "game/weapons/hit_zone.hpp"

class HitMultiplier2 : public HitZone {
  public:
    /// Sound source holding the ricochet sound.
    zk::Ref<zk::AudioSource> tiaodan;

    void on_gui() override;

    /// truncate(damage / DamageMultiplier).
    int scaled(int damage) const override;
};
