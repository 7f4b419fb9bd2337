#include "game/weapons/baotou.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"

ZK_REFLECT(baotou, zk::Component) {
    t.field("skin", &baotou::skin).field("isShowTip", &baotou::isShowTip);
}

void baotou::start() {
    isShowTip = false;
}

// Any collider counts; one leaving hides the tip even while another is still inside.
void baotou::on_trigger_enter(zk::Collider&) {
    isShowTip = true;
}

void baotou::on_trigger_exit(zk::Collider&) {
    isShowTip = false;
}

void baotou::on_gui() {
    if (!isShowTip) return;
    zk::gui::skin().label.alignment = zk::TextAnchor::MiddleCenter;
    const int w = zk::Screen::width(), h = zk::Screen::height();
    zk::gui::label({0, static_cast<float>(h / 2 - 10), static_cast<float>(w), 30}, "爆头！");
}
