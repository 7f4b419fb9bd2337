#pragma once
// The enemy war factory of the story battle: a hit-point keeper whose destruction wins
// the battle (the story-cleared flag is set and the victory scene "Gameover" loads).
// Its bar and number show the hit points every frame.

#include "engine/ui/graphic.hpp"
#include "game/weapons/damage_manager.hpp"
#include "game/weapons/damage_pack.hpp"

class Warfactory : public DamageManager {
  public:
    /// The object that last damaged the factory.
    zk::Ref<zk::GameObject> LatestHit;
    /// Bar filled by HP / hp.
    zk::Ref<zk::Image> filledimage;
    /// The hit points that fill the bar.
    float hp = 2;
    /// Shows HP.
    zk::Ref<zk::Text> hptext;
    /// The story-cleared flag: 1 once a factory has been destroyed, for the rest of the run.
    static int tongguan;

    void update() override;

    using DamageManager::ApplyDamage;
    /// Ignored once HP is below 0; at HP ≤ 0 the factory dies and the battle is won.
    void ApplyDamage(const DamagePack& pack);
};
