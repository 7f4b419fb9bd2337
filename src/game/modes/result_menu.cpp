/*
 * Connects up to three buttons to the methods that request the next scene or stop the application.
 * `start` attaches one listener to each button that is set, and the listener forwards the click to
 * this component.
 */
#include "game/modes/result_menu.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/device/device.hpp"
#include "engine/ui/button.hpp"
#include "game/battle/tank_game.hpp"

ZK_REFLECT(ResultMenu, zk::Component) {
    t.field("BattleButton", &ResultMenu::BattleButton)
        .field("MenuButton", &ResultMenu::MenuButton)
        .field("QuitButton", &ResultMenu::QuitButton)
        .field("BattleScene", &ResultMenu::BattleScene);
    // Also reachable from buttons set in content.
    t.message("ReturnToBattle", &ResultMenu::ReturnToBattle)
        .message("BackToMenu", &ResultMenu::BackToMenu)
        .message("Quit", &ResultMenu::Quit);
}

void ResultMenu::start() {
    // The listeners capture a reference instead of a bare `this`, so a click that comes after the
    // component is destroyed finds it empty and does nothing.
    zk::Ref<ResultMenu> self(this);
    if (zk::Button* b = BattleButton.get())
        b->on_click.add_listener([self] {
            if (self) self->ReturnToBattle();
        });
    if (zk::Button* b = MenuButton.get())
        b->on_click.add_listener([self] {
            if (self) self->BackToMenu();
        });
    if (zk::Button* b = QuitButton.get())
        b->on_click.add_listener([self] {
            if (self) self->Quit();
        });
}

void ResultMenu::ReturnToBattle() {
    // The scene set on this component wins over the battle last started; the fixed name is used
    // only when both are empty.
    if (!BattleScene.empty())
        engine()->load_scene(BattleScene);
    else if (!TankGame::BattleScene.empty())
        engine()->load_scene(TankGame::BattleScene);
    else
        engine()->load_scene("zolvek_duikang");
}

void ResultMenu::BackToMenu() {
    engine()->load_scene("zolvek_menu");
}

void ResultMenu::Quit() {
    engine()->subsystem<zk::Device>().quit();
}
