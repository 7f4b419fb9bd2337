/*
 * Turns a kick into a fading oscillation that other nodes add to their position.
 * CameraEffects::Shake forwards to the registered source, which stores an amplitude; the source's
 * update shrinks it and derives PositionShaker, and CameraEffects::Offset hands that value to
 * readers such as TankCameraFPS. Kicks sent through CameraEffects before a source has started are
 * dropped.
 */
#include "game/cameras/tank_camera_effect.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

#include <cmath>

using namespace zk;

Ref<TankCameraEffect> CameraEffects::CameraFX;

void CameraEffects::Shake(const Vec3& power, const Vec3& position) {
    if (TankCameraEffect* fx = CameraFX.get()) fx->Shake(power, position);
}

Vec3 CameraEffects::Offset() {
    const TankCameraEffect* fx = CameraFX.get();
    return fx ? fx->PositionShaker : Vec3(0);
}

void TankCameraEffect::start() {
    CameraEffects::CameraFX = this;
}

void TankCameraEffect::Shake(const Vec3& power, const Vec3& position) {
    const float d = distance(transform().position(), position);
    // Keeps the division below from dividing by zero; without a positive range the shake is
    // cancelled.
    if (MaxDistance <= 0) {
        forcePower = Vec3(0);
        return;
    }
    // Falls off linearly with distance and points against `power`: with MaxDistance 100, a power
    // of (0, 2, 0) from 25 units away gives (0, -1.5, 0). Beyond the range the result is zero,
    // which also ends a shake still running.
    forcePower = -power * clamp(MaxDistance - d, 0.0f, MaxDistance) / MaxDistance;
}

void TankCameraEffect::update() {
    const Time& t = engine()->time;
    // A frame of 0.02 seconds gives a factor of 0.1, so a tenth of the amplitude is lost in that
    // frame.
    forcePower = lerp(forcePower, Vec3(0), 5 * t.delta_time);
    // The shake oscillates with game time, so a paused game holds the camera still.
    PositionShaker = static_cast<float>(std::cos(80.0 * t.time)) * forcePower;
}

void TankCameraFPS::start() {
    positionTemp = transform().local_position();
}

void TankCameraFPS::update() {
    // Adds the offset to the stored rest position, not the current one, so offsets do not pile up
    // from frame to frame.
    if (CameraEffects::CameraFX)
        transform().set_local_position(positionTemp + CameraEffects::Offset());
}

ZK_REFLECT(TankCameraEffect, zk::Component) {
    t.field("MaxDistance", &TankCameraEffect::MaxDistance)
        .field("PositionShaker", &TankCameraEffect::PositionShaker)
        .field("forcePower", &TankCameraEffect::forcePower);
}
ZK_REFLECT(TankCameraFPS, zk::Component) {
    t.field("positionTemp", &TankCameraFPS::positionTemp);
}
ZK_STATIC("CameraEffects.CameraFX", &CameraEffects::CameraFX);
