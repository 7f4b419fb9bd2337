#include "game/battle/game_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/battle/tank_hud.hpp"
#include "game/online/admob_manager.hpp"
#include "game/weapons/mouse_lock.hpp"
#include "game/weapons/shengming.hpp"

ZK_REFLECT(GameManager, zk::Component) {
    t.field("textField", &GameManager::textField)
        .field("UI", &GameManager::UI)
        .field("map", &GameManager::map);
    t.field("timeLeft", &GameManager::timeLeft).field("TankControl", &GameManager::TankControl);
    t.field("HUD", &GameManager::HUD);
    // Available to buttons set in content.
    t.message("Pause", &GameManager::Pause).message("GameOver", &GameManager::GameOver);
    t.message("NewGame", &GameManager::NewGame);
}

namespace {
void show(const zk::Ref<zk::GameObject>& go, bool on) {
    if (zk::GameObject* g = go.get()) g->set_active(on);
}
} // namespace

void GameManager::start() {
    zk::Engine& e = *engine();
    if (textField) start_routine(Count());
    // Undo a pause left over from an earlier scene.
    e.time.time_scale = 1;
    e.time.target_frame_rate = 120;
    TankGame::TankGameManager = this;
    TankGame::BattleScene = e.scene_name();
    TankControl = e.find_object_of_type<::TankController>();
    HUD = e.find_object_of_type<TankHUD>();
    TankGame::PlayerScore = 0;
    TankGame::Money = 0;
    TankGame::BattlesStarted += 1;
}

zk::Routine GameManager::Count() {
    // start() does not launch the routine without a text object; launched some other way, it ends
    // the battle at once.
    if (!textField) {
        GameOver();
        co_return;
    }
    // Zero is shown for a second too: from 10 the text runs down to 0 in eleven waits, and only
    // then does GameOver() follow.
    while (timeLeft >= 0) {
        if (zk::GameObject* field = textField.get())
            if (auto* text = field->get_component<zk::Text>())
                text->text = std::to_string(timeLeft);
        // Game time: the wait stands still while the battle is paused.
        co_await zk::seconds(1);
        timeLeft -= 1;
    }
    GameOver();
}

void GameManager::late_update() {
    const ::TankController* control = TankControl.get();
    if (!control) return;
    const zk::Input& in = engine()->input;
    // Without a tank the game menu shows, but not over the wreck while the defeat is
    // still to come.
    if (!control->TargetTank)
        if (TankHUD* hud = HUD.get()) {
            const shengming* defeat = engine()->find_object_of_type<shengming>();
            if (!defeat || !defeat->DefeatPending()) hud->ShowMenu(true);
        }
    if (in.get_key_down(desktop_keys::kHideInterface)) {
        show(UI, false);
        show(map, false);
    }
    // After the hide step, so U together with I or Escape leaves both shown.
    if (in.get_key_down(desktop_keys::kShowInterface) || in.get_key_down(desktop_keys::kPause)) {
        AdmobManager::RequestInterstitialIfAny();
        show(UI, true);
        show(map, true);
    }
}

void GameManager::Pause() {
    MouseLock::Set(false);
    engine()->time.time_scale = 0;
    zk::log("GameManager: paused");
    if (TankHUD* hud = HUD.get()) hud->ShowMenu(true);
}

void GameManager::GameOver() {
    engine()->load_scene("GameOver");
}

void GameManager::NewGame() {
    TankGame::PlayerScore = 0;
    TankGame::Money = 0;
    TankGame::BattlesStarted += 1;
}
