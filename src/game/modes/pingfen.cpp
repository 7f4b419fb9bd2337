/*
 * Grades the battle's score once at start, shows the badge of the grade and raises its run-wide
 * count. A table pairs each band's test with its badge and counter, so one loop handles every
 * grade. The table holds references, which makes the loop change the real counters and not copies.
 */
#include "game/modes/pingfen.hpp"

#include "engine/core/reflection.hpp"
#include "game/battle/tank_game.hpp"

int pingfen::jiluSSS = 0;
int pingfen::jiluS = 0;
int pingfen::jiluA = 0;
int pingfen::jiluB = 0;
int pingfen::jiluC = 0;
int pingfen::jiluD = 0;

ZK_REFLECT(pingfen, zk::Component) {
    t.field("SSSfenshu", &pingfen::SSSfenshu).field("Sfenshu", &pingfen::Sfenshu);
    t.field("Afenshu", &pingfen::Afenshu).field("Bfenshu", &pingfen::Bfenshu);
    t.field("Cfenshu", &pingfen::Cfenshu).field("Dfenshu", &pingfen::Dfenshu);
    t.field("SSS", &pingfen::SSS).field("S", &pingfen::S).field("A", &pingfen::A);
    t.field("B", &pingfen::B).field("C", &pingfen::C).field("D", &pingfen::D);
}
ZK_STATIC("pingfen.jiluSSS", &pingfen::jiluSSS);
ZK_STATIC("pingfen.jiluS", &pingfen::jiluS);
ZK_STATIC("pingfen.jiluA", &pingfen::jiluA);
ZK_STATIC("pingfen.jiluB", &pingfen::jiluB);
ZK_STATIC("pingfen.jiluC", &pingfen::jiluC);
ZK_STATIC("pingfen.jiluD", &pingfen::jiluD);

void pingfen::start() {
    const int p = TankGame::PlayerScore;
    // Each band is tested on its own, in this order; with descending thresholds at most
    // one holds. Thresholds out of order may award more than one grade or none.
    const struct {
        // A band includes its lower bound and stops short of the next one: with `Sfenshu` 800 and
        // `SSSfenshu` 1000, scores 800 to 999 earn S and 1000 earns SSS.
        bool awarded;
        zk::Ref<zk::GameObject>& badge;
        int& counter;
    } grades[] = {
        {p >= SSSfenshu, SSS, jiluSSS},          {Sfenshu <= p && p < SSSfenshu, S, jiluS},
        {Afenshu <= p && p < Sfenshu, A, jiluA}, {Bfenshu <= p && p < Afenshu, B, jiluB},
        {Cfenshu <= p && p < Bfenshu, C, jiluC}, {Dfenshu <= p && p < Cfenshu, D, jiluD},
    };
    for (const auto& g : grades) {
        if (!g.awarded) continue;
        if (zk::GameObject* badge = g.badge.get()) badge->set_active(true);
        // The count goes up even when no badge is set.
        g.counter += 1;
    }
}
