/*
 * Scrolls the main texture of the first material on the renderer found at start, by an amount per
 * call that follows the drive input.
 */
#include "game/battle/tank_track_animation.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/renderer.hpp"

ZK_REFLECT(TankTrackAnimation, zk::Component) {
    t.field("render", &TankTrackAnimation::render)
        .field("UVDirection", &TankTrackAnimation::UVDirection);
}

void TankTrackAnimation::start() {
    render = get_component<zk::Renderer>();
}

void TankTrackAnimation::MoveTrack(const zk::Vec2& vector) {
    zk::Renderer* r = render.get();
    if (!r || r->materials.empty()) return;
    zk::Material& m = r->materials.front();
    // With UVDirection (1, 0), x at 0.5 and a 0.02 s frame, the offset grows by 0.01.
    m.set_main_texture_offset(m.main_texture_offset() +
                              UVDirection * vector.x * zk::time().delta_time);
}
