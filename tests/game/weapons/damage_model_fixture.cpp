/*
 * Registers the tally's handler so that OnDead messages reach it.
 */
#include "damage_model_fixture.hpp"

ZK_REFLECT(DeathTally, zk::Component) {
    t.message("OnDead", &DeathTally::OnDead);
}
