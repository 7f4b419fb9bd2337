/*
 * Serves the pause menu's buttons by requesting scenes, hiding the menu or restoring the time
 * scale. Buttons reach the handlers through the message names registered at the end, and the class
 * keeps no state of its own: Continue looks up the running battle through TankGame each time it is
 * called.
 */
#include "game/menus/game_mainmenu.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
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
    // The manager, its controller and the controller's tank may each be missing; a gap at any step
    // counts as having no tank and reloads the current scene.
    TankController* control = manager ? manager->TankControl.get() : nullptr;
    if (!control || !control->TargetTank) {
        e.load_scene(e.scene_index());
    } else if (TankHUD* hud = manager->HUD.get()) {
        // With a live tank but no HUD there is no menu to hide, and the call just lets time run
        // again.
        hud->ShowMenu(false);
    }
    e.time.time_scale = 1;
}

void GameMainmenu::GameOver() {
    engine()->time.time_scale = 1;
    engine()->load_scene("zolvek_menu");
}

void GameMainmenu::ExitGame() {
    engine()->quit();
}

ZK_REFLECT(GameMainmenu, zk::Component) {
    // The strings are the names the handlers are called by, so changing one cuts off whatever
    // still uses the old name.
    t.message("BackToMainmenu", &GameMainmenu::BackToMainmenu)
        .message("Play", &GameMainmenu::Play)
        .message("Continue", &GameMainmenu::Continue)
        .message("GameOver", &GameMainmenu::GameOver)
        .message("ExitGame", &GameMainmenu::ExitGame)
        .message("GetProject", &GameMainmenu::GetProject);
}
