/*
 * Resolves the player by scene name once in start(), then compares two positions every frame and
 * switches renderers and a bar to match. update() leaves everything as it is while either
 * transform is unset.
 */
#include "game/ai/ai_find.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/renderer.hpp"

ZK_REFLECT(AIFind, zk::Component) {
    t.field("tankAI", &AIFind::tankAI)
        .field("Player", &AIFind::Player)
        .field("Playerpos", &AIFind::Playerpos);
    t.field("paota", &AIFind::paota).field("paoguan", &AIFind::paoguan);
    t.field("body", &AIFind::body).field("tracks", &AIFind::tracks);
    t.field("HPUI", &AIFind::HPUI).field("juli", &AIFind::juli);
}

void AIFind::start() {
    Playerpos = engine()->find("62");
    if (zk::GameObject* p = Playerpos.get()) Player = &p->transform();
}

void AIFind::update() {
    const zk::Transform* player = Player.get();
    const zk::Transform* own = tankAI.get();
    if (!player || !own) return;
    // The limit itself still counts as visible: with juli at 50, a distance of 50 shows the tank.
    const bool visible = zk::distance(own->position(), player->position()) <= juli;
    // Parts lose only their renderer and stay active objects; the bar is deactivated whole.
    for (const auto& part : {paota, paoguan, body, tracks})
        if (zk::GameObject* go = part.get())
            if (zk::Renderer* r = go->get_component<zk::Renderer>()) r->set_enabled(visible);
    if (zk::GameObject* bar = HPUI.get()) bar->set_active(visible);
}
