/*
 * start() writes the text once, so a later change of language does not reach it by itself. Without
 * a localization manager the "american" bindings are used.
 */
#include "game/battle/key_bindings_text.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/menus/localization_manager.hpp"

ZK_REFLECT(KeyBindingsText, zk::Component) {}

void KeyBindingsText::start() {
    zk::Text* text = get_component<zk::Text>();
    if (!text) return;
    const LocalizationManager* lomg = LocalizationManager::GetSingleton();
    text->text = desktop_key_bindings(lomg ? lomg->Language() : std::string("american"));
}
