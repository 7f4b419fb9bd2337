/*
 * Takes this component's weight off TeamBattle's red count on each OnDead message; five of weight
 * 1 reach 0, and TeamBattle's next update requests Gameover.
 */
#include "game/modes/team_red.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/modes/team_battle.hpp"

ZK_REFLECT(TeamRed, zk::Component) {
    t.field("red", &TeamRed::red).field("red2", &TeamRed::red2);
    t.message("OnDead", &TeamRed::OnDead);
}

void TeamRed::start() {
    red2 = engine()->find_object_of_type<TeamBattle>();
}

void TeamRed::OnDead() {
    if (TeamBattle* battle = red2.get()) battle->red -= red;
}
