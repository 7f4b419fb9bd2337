/*
 * Prepares the archive on first run and wires the reset button with its optional confirmation.
 * Start reads the marker, removes the archive keys if it is 0, and stores it as 1 before adding
 * the listeners. The confirm button, or the reset button when there is no panel, leads to
 * ResetAll, which empties the store and then refreshes the statics that mirror it.
 */
#include "game/profile/player_data_manager.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "game/profile/profile_keys.hpp"

ZK_REFLECT(PlayerDataManager, zk::Component) {
    t.field("btn", &PlayerDataManager::btn).field("num", &PlayerDataManager::num);
    t.field("confirmPanel", &PlayerDataManager::confirmPanel)
        .field("confirmBtn", &PlayerDataManager::confirmBtn)
        .field("cancelBtn", &PlayerDataManager::cancelBtn);
    t.message("ResetAll", &PlayerDataManager::ResetAll);
}

void PlayerDataManager::LoadData() {
    num = profile().get(ProfileKey::Playerzhanji);
}

void PlayerDataManager::SaveData() {
    profile().set(ProfileKey::Playerzhanji, num);
}

void PlayerDataManager::ResetAll() {
    // The mirrors are reloaded only after a successful clear. `num` stays as it was and the stored
    // marker is gone, so the next start takes the first-run path again.
    if (profile().clear()) ReloadProfileMirrors();
}

void PlayerDataManager::start() {
    LoadData();
    if (num == 0) {
        for (const char* key : ProfileKey::Archive)
            profile().remove(key);
        num = 1;
    }
    SaveData();

    zk::Ref<PlayerDataManager> self(this);
    // Shared by the three listeners and by start; it tolerates a missing component or panel.
    const auto show_panel = [self](bool shown) {
        if (self)
            if (zk::GameObject* panel = self->confirmPanel.get()) panel->set_active(shown);
    };
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self, show_panel] {
            if (!self) return;
            if (self->confirmPanel)
                show_panel(true);
            else
                self->ResetAll();
        });
    if (zk::Button* b = confirmBtn.get())
        b->on_click.add_listener([self, show_panel] {
            if (!self) return;
            self->ResetAll();
            show_panel(false);
        });
    if (zk::Button* b = cancelBtn.get())
        b->on_click.add_listener([show_panel] { show_panel(false); });
    // Hides the panel whatever state the scene saved it in.
    show_panel(false);
}
