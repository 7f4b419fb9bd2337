/*
 * Each start requests an interstitial, then raises a static tally that outlasts the component.
 */
#include "game/modes/victory.hpp"

#include "engine/core/reflection.hpp"
#include "game/online/admob_manager.hpp"

int Victory::shengli = 0;

ZK_REFLECT(Victory, zk::Component) {}
ZK_STATIC("Victory.shengli", &Victory::shengli);

void Victory::start() {
    AdmobManager::RequestInterstitialIfAny();
    shengli += 1;
}
