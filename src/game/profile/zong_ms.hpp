#pragma once
// The money and score totals screen. When it starts it adds the last battle's money and
// score (TankGame's counters) to the stored totals, once per battle: the battle is
// marked settled, so opening the screen again before the next battle adds nothing.
// Every frame it shows both totals.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Text;
}

class zongMS : public zk::Component {
  public:
    /// The single in-memory money total (mirror of "Money"); 0 until loaded.
    static int zongmoney;
    /// Mirror of "Score".
    static int zongScore;
    /// The battle (TankGame::BattlesStarted) whose money and score the totals hold;
    /// -1 before the first settlement of the run.
    static int settledBattle;

    zk::Ref<zk::Text> MoneyText;
    zk::Ref<zk::Text> ScoreText;

    void start() override;
    void update() override;

    /// zongmoney = "Money", zongScore = "Score".
    static void LoadPlayerData();
    /// Writes "Money" then "Score", both in one commit; false when the store refused.
    static bool SavePlayerData();
};
