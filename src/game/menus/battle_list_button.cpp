/*
 * Makes a click on the button load the scene named in this component.
 */
#include "game/menus/battle_list_button.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(BattleListButton, zk::Component) {
    t.field("btn", &BattleListButton::btn).field("scene", &BattleListButton::scene);
}

void BattleListButton::start() {
    zk::Ref<BattleListButton> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            // The Ref is tested and the scene name read at the click, not when the listener is
            // added.
            if (self) self->engine()->load_scene(self->scene);
        });
}
