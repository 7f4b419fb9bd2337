/*
 * Makes buttons that request a scene when clicked, plus a component that keeps a single instance
 * across scene loads. Each button class adds its listener in start() and captures a ref to itself,
 * which is tested at the click before any field is read. Two classes take the scene name from a
 * field; the other two have it fixed in code.
 */
#include "game/menus/scene_button.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/game_object.hpp"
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

ZK_REFLECT(qidongyouxi, zk::Component) {
    t.field("obj", &qidongyouxi::obj).field("btn", &qidongyouxi::btn);
}
ZK_REFLECT(MenuScene, zk::Component) {
    t.field("btn", &MenuScene::btn).field("scene", &MenuScene::scene);
}
ZK_REFLECT(NextScene, zk::Component) { t.field("btn", &NextScene::btn); }
ZK_REFLECT(gameleixingtext, zk::Component) {}

zk::Ref<gameleixingtext> gameleixingtext::Instance;
ZK_STATIC("gameleixingtext.Instance", &gameleixingtext::Instance);

void qidongyouxi::start() {
    zk::Ref<qidongyouxi> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (!self) return;
            // The load follows even when `obj` is unset.
            if (zk::GameObject* o = self->obj.get()) self->engine()->destroy(*o);
            self->engine()->load_scene("login");
        });
}

void MenuScene::start() {
    zk::Ref<MenuScene> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->engine()->load_scene(self->scene);
        });
}

void NextScene::start() {
    zk::Ref<NextScene> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->engine()->load_scene("zolvek");
        });
}

void gameleixingtext::start() {
    // A later instance returns before it touches Instance or asks to be kept, so the first one
    // stays registered.
    if (Instance && Instance.get() != this) {
        engine()->destroy(*this);
        return;
    }
    Instance = this;
    engine()->keep_across_loads(game_object());
}
