#include "game/menus/scene_button.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"

ZK_REFLECT(SceneButton, zk::Component) {
    t.field("btn", &SceneButton::btn).field("scene", &SceneButton::scene);
}

void SceneButton::start() {
    zk::Ref<SceneButton> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->engine()->load_scene(self->scene);
        });
}
