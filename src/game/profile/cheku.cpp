/*
 * Start gives the button, if one is set, a listener that loads the garage scene while this
 * component still exists.
 */
#include "game/profile/cheku.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(cheku, zk::Component) {
    t.field("btn", &cheku::btn);
}

void cheku::start() {
    zk::Ref<cheku> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->engine()->load_scene("zolvek_garage");
        });
}
