/*
 * Draws a two-button menu in immediate mode: each on_gui call lays everything out again from the
 * current screen size, and a button that reports a press requests its scene at once.
 */
#include "game/menus/mainmeu.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/texture.hpp"

ZK_REFLECT(Mainmeu, zk::Component) { t.field("skin", &Mainmeu::skin).field("useSkin", &Mainmeu::useSkin).field("Logo", &Mainmeu::Logo); }

void Mainmeu::on_gui() {
    if (useSkin) zk::gui::set_skin(&skin);
    const int hw = zk::Screen::width() / 2, hh = zk::Screen::height() / 2;
    if (!Logo.empty()) {
        std::string error;
        if (auto tex = zk::load_texture(Logo, error)) {
            const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
            // Centred across, with its top 150 above the middle: on an 800 by 600 screen a logo
            // 200 wide starts at (300, 150). If loading fails, only the logo is left out.
            zk::gui::draw_texture({hw - w / 2, static_cast<float>(hh - 150), w, h}, Logo);
        }
    }
    const float x = static_cast<float>(hw - 150);
    if (zk::gui::button({x, static_cast<float>(hh + 50), 300, 40}, "经典")) engine()->load_scene("Classic");
    if (zk::gui::button({x, static_cast<float>(hh + 150), 300, 40}, "侵袭")) engine()->load_scene("Invasion");
    zk::gui::skin().label.alignment = zk::TextAnchor::MiddleCenter;
}
