#pragma once
// The lottery screen: a draw costs `huafei` money and wins one reward (a free battle
// entry) when the number drawn in [Min, Max) is 1. The result line shows for 3 seconds
// after the click that started it. A draw is made while the money is above 0, even
// when the price takes it below 0.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
class Text;
} // namespace zk
class LocalizationManager;

class choujiang : public zk::Component {
  public:
    /// Rewards held (mirror of "jiangli"); battle entry spends them.
    static int jiangli;
    /// Price of one draw.
    int huafei = 10;
    /// The draw's bounds: lower inclusive, upper exclusive.
    int Min = 0;
    int Max = 10;
    /// The number drawn last.
    int shuzhi = 0;
    /// Shows `jiangli`.
    zk::Ref<zk::Text> xianshi;
    /// Result or hint line.
    zk::Ref<zk::Text> tishi;
    /// The message panel holding `tishi`; shown for 3 seconds after a click.
    zk::Ref<zk::GameObject> text;
    /// Optional: shows the money total.
    zk::Ref<zk::Text> moneyText;
    /// The draw button.
    zk::Ref<zk::Button> Btn;
    /// Message timer running, and its seconds.
    bool Startime = false;
    float time = 0;
    LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;

    /// jiangli = "jiangli", zongMS.zongmoney = "Money".
    void LoadChoujiangData();
    /// Writes "jiangli" then "Money", as one commit.
    bool SaveChoujiangData();
    /// One draw.
    void RandomNum();
    /// Advances the message timer.
    void StarTimer();
    /// The draw button's click.
    void Draw();
};
