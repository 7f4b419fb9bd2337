/*
 * Ties a button to a flag and copies the flag to a panel's active state.
 */
#include "game/profile/player_zhanji.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(PlayerZhanji, zk::Component) {
    t.field("mode", &PlayerZhanji::mode)
        .field("kaiguan", &PlayerZhanji::kaiguan)
        .field("musicBtn", &PlayerZhanji::musicBtn);
    t.message("OnClick", &PlayerZhanji::OnClick);
}

void PlayerZhanji::start() {
    zk::Ref<PlayerZhanji> self(this);
    if (zk::Button* b = musicBtn.get())
        b->on_click.add_listener([self] {
            // The handle is tested because the button can outlive this component.
            if (self) self->OnClick();
        });
    // Without this the first click would turn the initial true into false.
    kaiguan = false;
}

void PlayerZhanji::OnClick() {
    kaiguan = !kaiguan;
    if (zk::GameObject* panel = mode.get()) panel->set_active(kaiguan);
}
