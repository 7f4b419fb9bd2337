/*
 * Registers a click listener on the referenced button that asks the engine to quit, provided this
 * component still exists at that moment.
 */
#include "game/menus/tuichuyouxi.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(tuichuyouxi, zk::Component) {
    t.field("btn", &tuichuyouxi::btn);
}

void tuichuyouxi::start() {
    zk::Ref<tuichuyouxi> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->engine()->quit();
        });
}
