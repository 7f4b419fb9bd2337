/*
 * Registers a click listener at start that sets the panel's active state to `show`. The target is
 * fixed, not toggled, so repeated clicks ask for the same state.
 */
#include "game/menus/panel_button.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(PanelButton, zk::Component) {
    t.field("btn", &PanelButton::btn)
        .field("panel", &PanelButton::panel)
        .field("show", &PanelButton::show);
}

void PanelButton::start() {
    zk::Ref<PanelButton> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (!self) return;
            if (zk::GameObject* p = self->panel.get()) p->set_active(self->show);
        });
}
