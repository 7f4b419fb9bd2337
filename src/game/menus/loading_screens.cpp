#include "game/menus/loading_screens.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/online/admob_manager.hpp"

ZK_REFLECT(LoadingScreen, zk::Component) {
    t.field("jiazai", &LoadingScreen::jiazai).field("mask", &LoadingScreen::mask);
    t.field("time", &LoadingScreen::time).field("startTimer", &LoadingScreen::startTimer);
}
ZK_REFLECT(loadjuqing, LoadingScreen) {}
ZK_REFLECT(loadduikang, LoadingScreen) {}
ZK_REFLECT(loadduikang2, LoadingScreen) {}

void LoadingScreen::update() {
    startTimer = true;
    time += zk::time().delta_time;
    if (zk::Image* m = mask.get()) m->fill_amount = jiazai > 0 ? (jiazai - time) / jiazai : 0;
    if (time < jiazai) return;
    // One request: a battle missing from the build is reported once, and the screen
    // goes back to the main menu instead of standing still.
    if (!requested_) {
        requested_ = true;
        if (!engine()->load_scene(BattleScene())) engine()->load_scene("zolvek_menu");
        if (AdmobManager* ads = AdmobManager::instance.get()) ads->closeBanner();
    }
    startTimer = false;
}
