#pragma once
// The battle archive screen. When it starts it adds the battles played since its last
// settlement to the stored archive: the victories and defeats counted by the result
// screens, the grades given by the battle rating, and the story-cleared flag. The
// result counters grow for the whole run, so only the part not yet settled is added
// (the `settled…` values); opening the screen twice adds nothing the second time.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Text;
}

class wanjiadangan : public zk::Component {
  public:
    /// Mirrors of the nine archive keys ("shengli" … "dScore"); 0 until loaded.
    static int shengli, shibai, juqing, sssScore, sScore, aScore, bScore, cScore, dScore;
    /// How much of each run-wide result counter (Victory.shengli, Fail.ShiBai,
    /// pingfen.jiluSSS … jiluD) is already in the archive.
    static int settledShengli, settledShiBai, settledSSS, settledS, settledA, settledB, settledC,
        settledD;

    zk::Ref<zk::Text> sssText, sText, aText, bText, cText, dText, shengliText, shibaiText,
        juqingText;

    void start() override;
    void update() override;

    /// Reads the nine archive keys into the mirrors, in the key table's order.
    static void LoadPlayerData();
    /// Writes the nine mirrors back in the same order, as one commit.
    static bool SavePlayerData();
};
