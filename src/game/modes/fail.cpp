/*
 * Requests an interstitial, then raises the run-wide defeat count, at each component start.
 */
#include "game/modes/fail.hpp"

#include "engine/core/reflection.hpp"
#include "game/online/admob_manager.hpp"

int Fail::ShiBai = 0;

ZK_REFLECT(Fail, zk::Component) {}
ZK_STATIC("Fail.ShiBai", &Fail::ShiBai);

void Fail::start() {
    AdmobManager::RequestInterstitialIfAny();
    ShiBai += 1;
}
