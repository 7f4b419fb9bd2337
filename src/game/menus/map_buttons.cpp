/*
 * Turns a click on a map button into a scene request. start() attaches Click() to the button, and
 * Click() asks the subclass for its scene name, looks that name up in the content, and then either
 * shows the overlay and requests the scene or shows a refusal. The subclasses differ only in that
 * name, so their reflection entries add no fields.
 */
#include "game/menus/map_buttons.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "game/menus/mode_buttons.hpp"

ZK_REFLECT(MapButton, zk::Component) {
    t.field("loadingParent", &MapButton::loadingParent).field("btn", &MapButton::btn);
    t.field("tishiText", &MapButton::tishiText);
}
ZK_REFLECT(buyudao, MapButton) {}
ZK_REFLECT(conglin, MapButton) {}
ZK_REFLECT(hangmu, MapButton) {}
ZK_REFLECT(tank_city, MapButton) {}
ZK_REFLECT(tank_nongchang, MapButton) {}
ZK_REFLECT(tank_oldtown, MapButton) {}
ZK_REFLECT(bubing1, MapButton) {}

void MapButton::start() {
    zk::Ref<MapButton> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->Click();
        });
}

void MapButton::Click() {
    const char* scene = MapScene();
    if (!engine()->content().find_scene(scene)) {
        // Showing the overlay would leave the player in front of a load that never comes.
        const std::string message = missing_scene_message(scene);
        zk::log_warning(message);
        if (zk::Text* t = tishiText.get()) t->text = message;
        return;
    }
    // Reached only once the scene is known to exist; the overlay is optional and the load is
    // requested without it too.
    if (zk::GameObject* overlay = loadingParent.get()) overlay->set_active(true);
    engine()->load_scene(scene);
}
