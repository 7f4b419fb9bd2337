#pragma once
// The battle rating on a result screen: the battle's score (TankGame.PlayerScore, which
// outlives the battle scene) graded SSS, S, A, B, C or D by six lowest scores; the
// grade's badge is shown and the run's count of that grade raised. A score below the D
// threshold gets no grade. The profile's battle archive adds the counts to its totals.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class pingfen : public zk::Component {
  public:
    /// Lowest score of each grade; expected to descend from SSS to D.
    int SSSfenshu = 0;
    int Sfenshu = 0;
    int Afenshu = 0;
    int Bfenshu = 0;
    int Cfenshu = 0;
    int Dfenshu = 0;
    /// The grade badges, hidden until awarded.
    zk::Ref<zk::GameObject> SSS, S, A, B, C, D;

    /// Battles rated with each grade in this run; never reset.
    static int jiluSSS, jiluS, jiluA, jiluB, jiluC, jiluD;

    /// Grades TankGame.PlayerScore once.
    void start() override;
};
