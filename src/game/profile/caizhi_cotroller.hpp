#pragma once
// The paint applier: in every scene with the player's tank it paints the turret, the
// hull and the gun (tags "paota", "cheti", "paoguan") with the stored paint, each frame.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"
#include "engine/render/material.hpp"

class caizhiCotroller : public zk::Component {
  public:
    zk::Ref<zk::GameObject> paota, cheti, paoguan;
    zk::Material material1, material2, material3;

    void start() override;
    void update() override;

    /// caizhitihuan.caizhi1 = "caizhi".
    void LoadPlayerData();
    /// "caizhi" = caizhitihuan.caizhi1.
    void SavePlayerData();
};
