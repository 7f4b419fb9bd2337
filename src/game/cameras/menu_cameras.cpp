/*
 * Turns mouse and finger input into yaw, pitch and distance, and places the camera around its
 * target from those three. CameraMenu gathers input in update and moves in late_update, while the
 * two mouse orbits do both in late_update. ShowcaseCamera works on two orbits of its own object,
 * keeping one enabled and copying the view state across at a handover. An orbit without a target
 * leaves its transform alone.
 */
#include "game/cameras/menu_cameras.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/cameras/camera_views.hpp"

#include <cmath>

using namespace zk;

ZK_REFLECT(CameraMenu, Component) {
    t.field("target", &CameraMenu::target).field("maxdistance", &CameraMenu::maxdistance);
    t.field("mindistance", &CameraMenu::mindistance).field("distance", &CameraMenu::distance);
    t.field("xSpeed", &CameraMenu::xSpeed).field("ySpeed", &CameraMenu::ySpeed);
    t.field("yMinLimit", &CameraMenu::yMinLimit).field("yMaxLimit", &CameraMenu::yMaxLimit);
    t.field("x", &CameraMenu::x).field("y", &CameraMenu::y);
    t.field("oldPosition1", &CameraMenu::oldPosition1).field("oldPosition2", &CameraMenu::oldPosition2);
}

ZK_REFLECT(cameraaround, Component) {
    t.field("target", &cameraaround::target).field("myTransform", &cameraaround::myTransform);
    t.field("targetHeight", &cameraaround::targetHeight).field("targetRight", &cameraaround::targetRight);
    t.field("distance", &cameraaround::distance).field("prevButtonRight", &cameraaround::prevButtonRight);
    t.field("maxDistance", &cameraaround::maxDistance).field("minDistance", &cameraaround::minDistance);
    t.field("xSpeed", &cameraaround::xSpeed).field("ySpeed", &cameraaround::ySpeed);
    t.field("yMinLimit", &cameraaround::yMinLimit).field("yMaxLimit", &cameraaround::yMaxLimit);
    t.field("zoomRate", &cameraaround::zoomRate).field("camSmoothness", &cameraaround::camSmoothness);
    t.field("rotationDampening", &cameraaround::rotationDampening).field("theta2", &cameraaround::theta2);
    t.field("x", &cameraaround::x).field("y", &cameraaround::y);
    t.field("fwd", &cameraaround::fwd).field("rightVector", &cameraaround::rightVector);
    t.field("upVector", &cameraaround::upVector).field("movingVector", &cameraaround::movingVector);
    t.field("collisionVector", &cameraaround::collisionVector).field("isColliding", &cameraaround::isColliding);
    t.field("distmod", &cameraaround::distmod).field("smoothness", &cameraaround::smoothness);
}

ZK_REFLECT(MouseOrbit2, Component) {
    t.field("target", &MouseOrbit2::target).field("distance", &MouseOrbit2::distance);
    t.field("xSpeed", &MouseOrbit2::xSpeed).field("ySpeed", &MouseOrbit2::ySpeed);
    t.field("yMinLimit", &MouseOrbit2::yMinLimit).field("yMaxLimit", &MouseOrbit2::yMaxLimit);
    t.field("x", &MouseOrbit2::x).field("y", &MouseOrbit2::y);
}

ZK_REFLECT(Rotateobject, Component) { t.field("speed", &Rotateobject::speed); }

ZK_REFLECT(ShowcaseCamera, Component) {
    t.field("touch", &ShowcaseCamera::touch).field("referenceAspect", &ShowcaseCamera::referenceAspect);
    t.field("baseFieldOfView", &ShowcaseCamera::baseFieldOfView);
}

namespace {

/// The orbit cameras start from the camera's own world yaw and pitch; a body on the
/// camera must not turn it.
void begin_orbit(Component& c, float& x, float& y) {
    // The names cross: yaw is the turn about the Y axis but is kept in x, and pitch the reverse.
    // Earlier values, such as CameraMenu's default pitch of 20, are overwritten.
    const Vec3 e = c.transform().euler_angles();
    x = e.y;
    y = e.x;
    if (auto* body = c.get_component<Rigidbody>()) body->freeze_rotation = true;
}

/// Whether a screen point lies on a widget that takes pointers (a button, a panel): a
/// press there belongs to the menu, not to the camera.
bool on_widget(Component& c, const Vec2& screen_point) {
    // Without a UI system no point counts as a widget, so every press goes to the camera.
    const auto* ui = c.engine()->find_subsystem<UiSystem>();
    return ui && ui->hit_test(screen_point);
}

} // namespace

void CameraMenu::start() { begin_orbit(*this, x, y); }

void CameraMenu::update() {
    const Input& in = engine()->input;
    const int n = in.touch_count();
    // A finger that lands on a button presses the button; it does not turn the view.
    if (n == 1 && in.get_touch(0).phase == TouchPhase::Began) finger_on_scene_ = !on_widget(*this, in.get_touch(0).position);
    // The flag is decided when the finger lands and then kept, so a drag that began on the scene
    // goes on turning the view while it passes over a button.
    if (n == 1 && in.get_touch(0).phase == TouchPhase::Moved && finger_on_scene_) {
        // The engine reports a single finger's movement on the mouse axes.
        x += in.get_axis("Mouse X") * xSpeed * 0.02f;
        // At the default ySpeed an axis reading of 1 lowers the pitch by 120 * 0.02 = 2.4 degrees.
        // The limits are applied in late_update.
        y -= in.get_axis("Mouse Y") * ySpeed * 0.02f;
    } else if (n >= 2 &&
               (in.get_touch(0).phase == TouchPhase::Moved || in.get_touch(1).phase == TouchPhase::Moved)) {
        const Vec2 p = in.get_touch(0).position, q = in.get_touch(1).position;
        // Against the last two-finger frame, even one of an earlier gesture.
        if (length(p - q) > length(oldPosition1 - oldPosition2)) {
            // Each frame of spreading moves 0.5 nearer, however far the fingers went: from 10 down
            // to 1 takes 18 frames. An unchanged gap falls to the other branch, which does nothing
            // until the distance is below mindistance.
            if (distance > maxdistance) distance -= 0.5f;
        } else if (distance < mindistance) {
            distance += 0.5f;
        }
        // Stored only on frames where one of the first two fingers moved, so the next comparison
        // is against the last gap that was acted on.
        oldPosition1 = p;
        oldPosition2 = q;
    }
}

void CameraMenu::late_update() {
    const Transform* t = target.get();
    if (!t) return;
    // The limited pitch is written back, so dragging on past a limit builds up no excess that must
    // be dragged back first.
    y = ClampAngle(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    const Quat r = euler(y, x, 0);
    transform().set_rotation(r);
    // Steps back from the target along the view's own forward axis, which keeps the target
    // centred. With both angles 0, distance 10 and the target at the origin, the camera stands at
    // (0, 0, -10).
    transform().set_position(r * Vec3(0, 0, -distance) + t->position());
}

void cameraaround::start() {
    begin_orbit(*this, x, y);
    myTransform = &transform();
}

void cameraaround::late_update() {
    const Transform* t = target.get();
    if (!t) return;
    const Input& in = engine()->input;
    // The clamp keeps the divisor above zero and the result between 1 and 100; the default 0.5
    // gives 2.
    smoothness = 1 / clamp(camSmoothness, 0.01f, 1.0f);
    // A drag turns the view from the frame after the press (the mouse's way to the press
    // point is no drag) and only when it began on the scene, not on a button.
    if (in.get_mouse_button_down(0)) drag_on_scene_ = !on_widget(*this, in.mouse_position());
    if (!in.get_mouse_button(0)) drag_on_scene_ = false;
    if (in.get_mouse_button(0) && !in.get_mouse_button_down(0) && drag_on_scene_) {
        x += in.get_axis("Mouse X") * xSpeed * 0.02f;
        y -= in.get_axis("Mouse Y") * ySpeed * 0.02f;
    } else if (!in.get_mouse_button(0) && prevButtonRight) {
        // Starts from the transform's actual yaw, not from x, and closes part of the gap to the
        // target's yaw: with dampening 3 and a frame of 1/60 s, 5 % per frame.
        x = lerp_angle(transform().euler_angles().y, t->euler_angles().y, rotationDampening * zk::time().delta_time);
    }
    // The step grows with the distance, so a wheel reading changes the view by the same ratio near
    // and far: 0.1 at distance 10 and rate 1 gives 9.
    distance -= in.get_axis("Mouse ScrollWheel") * zoomRate * std::abs(distance);
    distance = clamp(distance, minDistance, maxDistance);
    y = ClampAngle(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    const Quat r = euler(y, x, 0);
    transform().set_rotation(r);
    // The orbit point is the target raised along world Y; the camera backs off from it by distance
    // - distmod and shifts sideways by targetRight. With the defaults, zero angles and a target at
    // the origin this gives (0, 2, -6).
    transform().set_position(t->position() + Vec3(0, targetHeight, 0) - (r * Vec3(0, 0, 1)) * (distance - distmod) +
                             (r * Vec3(1, 0, 0)) * targetRight);
}

void MouseOrbit2::start() { begin_orbit(*this, x, y); }

// Asks for no button and tests no widget, so the view also turns while the pointer crosses the
// menu.
void MouseOrbit2::late_update() {
    const Transform* t = target.get();
    if (!t) return;
    const Input& in = engine()->input;
    x += in.get_axis("Mouse X") * xSpeed * 0.02f;
    y = ClampAngle(y - in.get_axis("Mouse Y") * ySpeed * 0.02f, static_cast<float>(yMinLimit),
                   static_cast<float>(yMaxLimit));
    const Quat r = euler(y, x, 0);
    transform().set_rotation(r);
    transform().set_position(r * Vec3(0, 0, -distance) + t->position());
}

// The random first heading is added to the model's own rotation, and update turns on from there.
void Rotateobject::start() { transform().rotate(Vec3(0, 1, 0), rng().range(0.0f, 360.0f)); }

// Scaling by the frame time keeps the turn independent of the frame rate: speed 30 at 1/60 s gives
// half a degree.
void Rotateobject::update() { transform().rotate(Vec3(0, 1, 0), speed * zk::time().delta_time); }

void ShowcaseCamera::start() {
    // Until a finger touches, the mouse camera drives (on a desktop the left button also
    // counts as a finger, which would orbit twice).
    touch = false;
    // Set directly, because Use(false) would return early with touch already false and leave both
    // orbits as they were.
    if (auto* menu = get_component<CameraMenu>()) menu->set_enabled(false);
    if (auto* around = get_component<cameraaround>()) around->set_enabled(true);
}

float ShowcaseCamera::FieldOfViewFor(float base, float aspect, float reference) {
    // The negated tests also catch NaN, and a zero aspect never reaches the division below.
    if (!(aspect > 0) || !(reference > 0) || aspect >= reference) return base;
    const float half = glm::radians(base) / 2;
    // Width follows tan(fov / 2) * aspect, so the tangent grows by reference / aspect. A base of
    // 60 degrees at 4:3 against 16:9 gives atan(0.577 * 1.333) * 2, about 75.2 degrees.
    return glm::degrees(2 * std::atan(std::tan(half) * reference / aspect));
}

void ShowcaseCamera::late_update() {
    if (auto* cam = get_component<Camera>()) {
        // The base is taken once, before the first write below. Working from the camera's current
        // value instead would widen the view further every frame.
        if (baseFieldOfView <= 0) baseFieldOfView = cam->field_of_view;
        cam->field_of_view = FieldOfViewFor(baseFieldOfView, cam->aspect(), referenceAspect);
    }
}

void ShowcaseCamera::update() {
    const Input& in = engine()->input;
    bool finger = false;
    for (const Touch& t : in.touches()) finger = finger || !t.from_mouse;
    // Fingers are tested first, so they win over a mouse button reported in the same frame. With
    // no input the current orbit stays.
    if (finger) Use(true);
    else if (in.get_mouse_button(0) || in.get_mouse_button(1) || in.get_axis("Mouse ScrollWheel") != 0)
        Use(false);
}

void ShowcaseCamera::Use(bool fingers) {
    auto* around = get_component<cameraaround>();
    auto* menu = get_component<CameraMenu>();
    // With either orbit missing only the flag is recorded, and no component is switched on or off.
    if (fingers == touch || !around || !menu) {
        touch = fingers;
        return;
    }
    touch = fingers;
    if (fingers) {
        menu->x = around->x;
        menu->y = around->y;
        // cameraaround stands at distance - distmod from its orbit point, while CameraMenu uses
        // its distance as it is. With 10 and distmod 2 the menu gets 8, and the way back restores
        // 10.
        menu->distance = around->distance - around->distmod;
    } else {
        around->x = menu->x;
        around->y = menu->y;
        around->distance = menu->distance + around->distmod;
    }
    // Switched after the copy, so the orbit taking over already holds the current view when it
    // first runs.
    menu->set_enabled(fingers);
    around->set_enabled(!fingers);
}
