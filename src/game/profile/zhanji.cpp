/*
 * Connects a button to a handler that activates an object and then requests a scene load.
 */
#include "game/profile/zhanji.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(zhanji, zk::Component) {
    t.field("loadingParent", &zhanji::loadingParent).field("btn", &zhanji::btn);
}

void zhanji::start() {
    zk::Ref<zhanji> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            // A click can arrive after this component is gone, so test the handle first.
            if (!self) return;
            if (zk::GameObject* loading = self->loadingParent.get()) loading->set_active(true);
            self->engine()->load_scene("Battlefield");
        });
}
