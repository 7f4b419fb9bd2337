#include "game/weapons/damage_popup.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/gui.hpp"
#include "game/weapons/object_pool.hpp"

#include <string>

ZK_REFLECT(DamagePopup, zk::Component) {
    t.field("lowDamage", &DamagePopup::lowDamage)
        .field("HighDamage", &DamagePopup::HighDamage)
        .field("size", &DamagePopup::size)
        .field("mTarget", &DamagePopup::mTarget)
        .field("mScreen", &DamagePopup::mScreen)
        .field("DamageValue", &DamagePopup::DamageValue)
        .field("ContentWidth", &DamagePopup::ContentWidth)
        .field("ContentHeight", &DamagePopup::ContentHeight)
        .field("mPoint", &DamagePopup::mPoint)
        .field("FreeTime", &DamagePopup::FreeTime);
}

void DamagePopup::place() {
    mTarget = transform().position();
    zk::Camera* cam = zk::Camera::main();
    // Without a camera the point counts as behind it: nothing is drawn.
    mScreen = cam ? cam->world_to_screen_point(mTarget) : zk::Vec3(0, 0, -1);
    // The projection counts y from the bottom and the label from the top, so y is flipped: on a
    // screen 1080 high, 300 becomes 780.
    mPoint = zk::Vec2(mScreen.x, static_cast<float>(zk::Screen::height()) - mScreen.y);
}

void DamagePopup::start() {
    place();
    // A pooled number goes back to the pool by its record's lifetime instead.
    if (!get_component<ObjectPool>()) start_routine(Free());
}

void DamagePopup::on_enable() {
    if (started()) place(); // taken again from the pool
}

zk::Routine DamagePopup::Free() {
    // FreeTime is read once, when the wait begins; changing it later does not move the removal.
    co_await zk::seconds(FreeTime);
    engine()->destroy(game_object());
}

void DamagePopup::update() {
    zk::Transform& t = transform();
    // Half a unit per second along the object's own up axis, so the default 1.5 s lifetime gives a
    // rise of about 0.75, tilted if the object is.
    t.set_position(t.position() + t.up() * (engine()->time.delta_time * 0.5f));
    place();
}

zk::Color DamagePopup::colour_for(int value) const {
    // Each later rule overrides the earlier one, so the thresholds themselves fall to
    // the higher colour: lowDamage is yellow, HighDamage is red.
    zk::Color c = zk::Color::white();
    if (value <= lowDamage) c = zk::Color::white();
    if (lowDamage <= value && value <= HighDamage) c = zk::Color::yellow();
    if (value >= HighDamage) c = zk::Color::red();
    return c;
}

void DamagePopup::on_gui() {
    if (mScreen.z <= 0) return;
    zk::GuiStyle style;
    style.text_color = colour_for(DamageValue);
    style.font_size = size;
    // A number over the point hit in the world: under the HUD's panels.
    zk::gui::set_world_marks(true);
    zk::gui::label(zk::Rect{mPoint.x, mPoint.y, ContentWidth, ContentHeight},
                   std::to_string(DamageValue), style);
}
