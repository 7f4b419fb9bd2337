#include "game/modes/juli.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(juli, zk::Component) {
    t.field("player", &juli::player).field("target", &juli::target);
    t.field("others", &juli::others)
        .field("dianliang", &juli::dianliang)
        .field("dianliangtubiao", &juli::dianliangtubiao);
    t.field("julixianshi", &juli::julixianshi).field("xiaoshitime", &juli::xiaoshitime);
    t.field("time", &juli::time).field("isStartTimer", &juli::isStartTimer);
}

ZK_REFLECT(julixianshi, zk::Component) {
    t.field("player", &julixianshi::player).field("target", &julixianshi::target);
    t.field("wuti", &julixianshi::wuti).field("distance", &julixianshi::distance);
}

ZK_REFLECT(caidan, zk::Component) {
    t.field("player", &caidan::player).field("target", &caidan::target);
    t.field("wuti", &caidan::wuti).field("distance", &caidan::distance);
}

namespace {
/// Both ends exist and lie at most `radius` apart.
bool within(const zk::Ref<zk::Transform>& a, const zk::Ref<zk::Transform>& b, float radius) {
    return a && b && zk::distance(a->position(), b->position()) <= radius;
}
void show(const zk::Ref<zk::GameObject>& go, bool on) {
    if (zk::GameObject* g = go.get()) g->set_active(on);
}
} // namespace

void juli::update() {
    if (!player || !others) return;
    const bool near = within(player, target, julixianshi);
    if (near)
        isStartTimer = true;
    else
        time = 0;
    bool lit = near;
    if (isStartTimer) {
        time += engine()->time.delta_time;
        if (time >= xiaoshitime) lit = false;
    }
    // Each object is set once to its state at the end of the frame, so one that is shown
    // and hidden again in the same frame is not switched (and restarted) every frame.
    show(others, near);
    show(dianliang, lit);
    show(dianliangtubiao, lit);
}

void julixianshi::update() {
    if (!target || !wuti) return;
    if (within(player, target, distance)) show(wuti, true);
}

void caidan::update() {
    if (!target || !wuti) return;
    show(wuti, within(player, target, distance));
}
