/*
 * Takes this component's weight off TeamBattle's blue count on each OnDead message; a weight of 1
 * moves 5 to 4 and the loss bar to 0.2.
 */
#include "game/modes/team_blue.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "game/modes/team_battle.hpp"

ZK_REFLECT(TeamBlue, zk::Component) {
    t.field("blue", &TeamBlue::blue).field("blue2", &TeamBlue::blue2);
    t.message("OnDead", &TeamBlue::OnDead);
}

void TeamBlue::start() {
    blue2 = engine()->find_object_of_type<TeamBattle>();
}

void TeamBlue::OnDead() {
    if (TeamBattle* battle = blue2.get()) battle->blue -= blue;
}
