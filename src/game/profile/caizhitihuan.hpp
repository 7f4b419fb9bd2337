#pragma once
// The paint shop on the garage screen. Paint 1 and paint 2 are bought once with money
// and then owned; paint 3 is free. A paint is applied by copying its material onto the
// first material of the turret, the hull and the gun (found by the tags "paota",
// "cheti" and "paoguan"); the choice is stored under "caizhi" and reapplied in battle by
// caizhiCotroller.
//
// Which paints are owned is kept under "caizhiyongyou" (one bit per paint) besides the
// count "caizhi2": from "caizhi" and "caizhi2" alone a paint bought and then replaced by
// another looks unowned, and the player would pay for it again.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"
#include "engine/render/material.hpp"

namespace zk {
class Button;
class Text;
} // namespace zk
class LocalizationManager;

/// Copies `paint` onto the first material of the part's mesh renderer.
void ApplyPaint(zk::GameObject* part, const zk::Material& paint);

class caizhitihuan : public zk::Component {
  public:
    /// The paint applied: 0 none (the tank's own material), 1, 2 or 3. Mirror of "caizhi".
    static int caizhi1;

    zk::Ref<zk::GameObject> paota, cheti, paoguan;
    int pifujiage1 = 0;
    int pifujiage2 = 0;
    zk::Ref<zk::Text> btn1text, btn2text, jiage1, jiage2, tishi;
    /// Optional: shows the money total, so the player sees what a purchase leaves.
    zk::Ref<zk::Text> moneyText;
    zk::Ref<zk::Button> btn1, btn2, btn3;
    /// Loaded "caizhi2": paints bought.
    int caizhi2 = 0;
    /// Loaded "caizhiyongyou": bit 1 paint 1 owned, bit 2 paint 2 owned.
    int caizhiyongyou = 0;
    zk::Material material1, material2, material3;
    /// Paint 1 / paint 2 seen as owned on this visit.
    bool caizhiBool1 = false;
    bool caizhiBool2 = false;
    LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;

    /// caizhi1 = "caizhi", caizhi2 = "caizhi2", ownership, zongMS.zongmoney = "Money".
    void LoadPlayerData();
    /// Writes "caizhi2", "caizhi", "Money" and the ownership, in that order, as one commit.
    bool SavePlayerData();

    /// The click on paint 1 or paint 2: buy it when not owned, else apply it.
    void BuyOrApply(int paint);
    /// The click on paint 3 (free).
    void ApplyFree();
    /// Paints the shown tank with paint 1, 2 or 3 (caizhi1 unchanged).
    void Apply(int paint);
    /// Whether paint 1 or 2 counts as owned on this visit.
    bool Owned(int paint) const;
};
