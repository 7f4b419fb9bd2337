/*
 * Carries out the pause menu's choices through the engine: the handlers request a scene, set the
 * clock running or quit. A GameMenuButton holds only an action string; on a click it finds the
 * scene's GameMainmenu and calls the handler that string names. The handlers are also registered
 * as reflected messages, so they can be reached by name without such a button. The time scale is
 * engine state, shared with whatever paused the battle.
 */
#include "game/menus/game_mainmenu.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

#include <utility>
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/battle/tank_hud.hpp"
#include "game/weapons/mouse_lock.hpp"

void GameMainmenu::start() {
    engine()->time.time_scale = 1;
    MouseLock::Set(false);
    engine()->input.cursor_visible = true;
}

void GameMainmenu::BackToMainmenu() {
    engine()->load_scene("zolvek_menu");
}

void GameMainmenu::Play() {
    engine()->load_scene("Battlefield");
}

void GameMainmenu::Continue() {
    zk::Engine& e = *engine();
    GameManager* manager = TankGame::TankGameManager.get();
    TankController* control = manager ? manager->TankControl.get() : nullptr;
    // Each link from manager to controller to tank may be missing, so all are tested before
    // resuming. With no tank the current scene is requested again; with a tank but no HUD only the
    // clock restarts.
    if (!control || !control->TargetTank) {
        e.load_scene(e.scene_index());
    } else if (TankHUD* hud = manager->HUD.get()) {
        hud->ShowMenu(false);
    }
    e.time.time_scale = 1;
}

void GameMainmenu::GameOver() {
    engine()->time.time_scale = 1;
    engine()->load_scene("zolvek_menu");
}

void GameMainmenu::Restart() {
    engine()->time.time_scale = 1;
    engine()->load_scene(engine()->scene_index());
}

void GameMainmenu::ExitGame() {
    engine()->quit();
}

ZK_REFLECT(GameMainmenu, zk::Component) {
    t.message("BackToMainmenu", &GameMainmenu::BackToMainmenu)
        .message("Play", &GameMainmenu::Play)
        .message("Continue", &GameMainmenu::Continue)
        .message("GameOver", &GameMainmenu::GameOver)
        .message("Restart", &GameMainmenu::Restart)
        .message("ExitGame", &GameMainmenu::ExitGame)
        .message("GetProject", &GameMainmenu::GetProject);
}

ZK_REFLECT(GameMenuButton, zk::Component) {
    t.field("btn", &GameMenuButton::btn).field("action", &GameMenuButton::action);
}

void GameMenuButton::start() {
    // The listener captures a Ref and tests it on each click, so it does not call Press() on a
    // component that is gone.
    zk::Ref<GameMenuButton> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->Press();
        });
}

bool GameMenuButton::Press() {
    GameMainmenu* menu = engine()->find_object_of_type<GameMainmenu>();
    if (!menu) {
        zk::log_warning("GameMenuButton '" + action + "': no GameMainmenu in this scene");
        return false;
    }
    // Names must match exactly, case included. GetProject is registered as a message but is not in
    // this table, so a button naming it gets the warning and false.
    static const std::pair<const char*, void (GameMainmenu::*)()> actions[] = {
        {"Continue", &GameMainmenu::Continue},     {"Restart", &GameMainmenu::Restart},
        {"BackToMainmenu", &GameMainmenu::BackToMainmenu}, {"GameOver", &GameMainmenu::GameOver},
        {"Play", &GameMainmenu::Play},             {"ExitGame", &GameMainmenu::ExitGame}};
    for (const auto& [name, op] : actions)
        if (action == name) {
            (menu->*op)();
            return true;
        }
    zk::log_warning("GameMenuButton: unknown action '" + action + "'");
    return false;
}
