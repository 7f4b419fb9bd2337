/*
 * Turns touches into movement: one finger slides this object, two push the main camera forwards or
 * back. start() switches multi-touch on, and update() picks the mode from the touch count each
 * frame. The stored finger positions outlast the frame, so that isEnlarge() can compare the old
 * spacing with the new one.
 */
#include "game/battle/android_touch.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"

#include <cmath>

ZK_REFLECT(AndroidTouch, zk::Component) {
    t.field("isforward", &AndroidTouch::isforward).field("oposition1", &AndroidTouch::oposition1);
    t.field("oposition2", &AndroidTouch::oposition2)
        .field("m_screenPos", &AndroidTouch::m_screenPos);
}

bool AndroidTouch::isEnlarge(const zk::Vec2& oP1, const zk::Vec2& oP2, const zk::Vec2& nP1,
                             const zk::Vec2& nP2) {
    return glm::length(nP1 - nP2) > glm::length(oP1 - oP2);
}

void AndroidTouch::start() {
    engine()->input.multi_touch_enabled = true;
}

void AndroidTouch::update() {
    zk::Engine& e = *engine();
    const zk::Input& in = e.input;
    const float dt = e.time.delta_time;
    if (in.touch_count() == 0) return;
    if (in.touch_count() == 1) {
        const zk::Touch& t = in.get_touch(0);
        if (t.phase == zk::TouchPhase::Began) m_screenPos = t.position;
        if (t.phase == zk::TouchPhase::Moved)
            transform().translate({t.delta_position.x * dt, t.delta_position.y * dt, 0});
        return;
    }
    // Two fingers: the stored pair carries the previous frame's spacing, and is
    // refreshed during the walk, before the second finger is compared.
    zk::Camera* cam = zk::Camera::main();
    // Starting from the stored pair lets a finger that has not moved take part in the comparison
    // with its old position.
    zk::Vec2 pos[2] = {oposition1, oposition2};
    zk::Vec2 delta[2] = {zk::Vec2(0), zk::Vec2(0)};
    for (int i = 0; i < 2; ++i) {
        const zk::Touch& t = in.get_touch(i);
        // A lifted finger ends the walk; if it is the first one, the second is not looked at and
        // the camera stays put this frame.
        if (t.phase == zk::TouchPhase::Ended) break;
        if (t.phase == zk::TouchPhase::Moved) {
            pos[i] = t.position;
            delta[i] = t.delta_position;
            // With fingers stored at x 0 and 100, the first moving to -10 widens the spacing from
            // 100 to 110 and gives +1. An unchanged spacing gives -1.
            isforward = isEnlarge(oposition1, oposition2, pos[0], pos[1]) ? 1 : -1;
            oposition1 = pos[0];
            oposition2 = pos[1];
        }
        if (cam) {
            zk::Transform& ct = cam->transform();
            const float amount =
                std::abs(delta[0].x + delta[1].x) + std::abs(delta[0].y + delta[1].y);
            ct.set_position(ct.position() +
                            static_cast<float>(isforward) * ct.forward() * dt * amount);
        }
    }
}
