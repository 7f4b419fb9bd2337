/*
 * Turns mouse or touch input into gesture calls and keeps a short text log of them. A controller
 * polls the input each frame, reports begin, move, scale or end, and finishes with tick; Init
 * supplies the callbacks. ControllerObject adds a touch controller to its own object at wake-up
 * and logs its moves and scales.
 */
#include "game/battle/touch_gestures.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <sstream>

ZK_REFLECT(PlatformController, zk::Component) {}
ZK_REFLECT(MouseController, PlatformController) {
    t.field("scrollDistance", &MouseController::scrollDistance)
        .field("mousePressStatus", &MouseController::mousePressStatus);
}
ZK_REFLECT(TouchController, PlatformController) {
    t.field("rate", &TouchController::rate)
        .field("lastScaleDistance", &TouchController::lastScaleDistance);
    t.field("scaleDistance", &TouchController::scaleDistance);
}
ZK_REFLECT(ControllerObject, zk::Component) {
    t.field("controller", &ControllerObject::controller)
        .field("textList", &ControllerObject::textList);
}

void PlatformController::Init(TouchCallback::Begin b, TouchCallback::Move m, TouchCallback::Scale s,
                              TouchCallback::Update u, TouchCallback::End e) {
    // All five callbacks are replaced together, so a second Init leaves none of the earlier set.
    beginCallback = std::move(b);
    moveCallback = std::move(m);
    scaleCallback = std::move(s);
    updateCallback = std::move(u);
    endCallback = std::move(e);
}

void MouseController::update() {
    const zk::Input& in = engine()->input;
    if (in.get_mouse_button_down(0)) {
        mousePressStatus = true;
        begin();
    }
    if (in.get_mouse_button_up(0)) {
        mousePressStatus = false;
        end();
    }
    // Tested after both button checks: the press frame reports a move right after begin, and the
    // release frame reports none after end.
    if (mousePressStatus) move({in.get_axis("Mouse X"), in.get_axis("Mouse Y")});
    scrollDistance = in.get_axis("Mouse ScrollWheel");
    if (scrollDistance != 0) scale(scrollDistance);
    tick();
}

void TouchController::update() {
    const zk::Input& in = engine()->input;
    if (in.touch_count() == 1) {
        oneTouch = in.get_touch(0);
        switch (oneTouch.phase) {
        case zk::TouchPhase::Began:
            begin();
            break;
        case zk::TouchPhase::Moved:
            move(oneTouch.delta_position / rate);
            break;
        case zk::TouchPhase::Ended:
            end();
            break;
        default:
            break; // stationary and cancelled touches call nothing
        }
    } else if (in.touch_count() >= 2) {
        oneTouch = in.get_touch(0);
        twoTouch = in.get_touch(1);
        // Both fingers must move in the same frame. Otherwise lastScaleDistance stays, and the
        // change is reported later: spacing 200, a skipped frame at 220, then 230 gives 30 / rate.
        if (oneTouch.phase == zk::TouchPhase::Moved && twoTouch.phase == zk::TouchPhase::Moved) {
            // The spacing of the previous gesture is kept, so a new gesture's first
            // scale can be large.
            scaleDistance = glm::length(oneTouch.position - twoTouch.position);
            scale((scaleDistance - lastScaleDistance) / rate);
            lastScaleDistance = scaleDistance;
        }
    }
    tick();
}

namespace {
// Default stream formatting keeps six significant digits and drops trailing zeros, so 2.0 prints
// as "2".
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
} // namespace

void ControllerObject::awake() {
    textList.clear();
    auto& touch = game_object().add_component<TouchController>();
    // The callbacks capture this reference and test it before each append, instead of holding a
    // bare pointer.
    zk::Ref<ControllerObject> self(this);
    touch.Init([] {},
               [self](zk::Vec2 v) {
                   if (self) self->append("移动：" + number(v.x) + ":" + number(v.y));
               },
               [self](float d) {
                   if (self) self->append("缩放：" + number(d));
               },
               [] {}, [] {});
    controller = &touch;
}

void ControllerObject::append(const std::string& line) {
    // Trimming comes before adding, so the log settles at 11 lines.
    if (textList.size() > 10) textList.erase(textList.begin());
    textList.push_back(line);
}

std::string ControllerObject::GetText() const {
    // Oldest line first, each ending in a newline, the last included; an empty log gives an empty
    // string.
    std::string out;
    for (const auto& line : textList)
        out += line + "\n";
    return out;
}
