/*
 * Matches the reticle object's active state to the view the follow camera has selected.
 * late_update looks the camera up while none is set, then lets InSight decide.
 */
#include "game/cameras/gun_sight_overlay.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "game/cameras/camera_follow.hpp"

ZK_REFLECT(GunSightOverlay, zk::Component) {
    t.field("Follow", &GunSightOverlay::Follow).field("Reticle", &GunSightOverlay::Reticle);
}

bool GunSightOverlay::InSight() const {
    const CameraFollow* follow = Follow.get();
    // Index 0 is the orbit view, so it never counts as a sight; the upper bound keeps a stale
    // index from reading past the list.
    if (!follow || follow->indexCamera <= 0 ||
        follow->indexCamera >= static_cast<int>(follow->Cameras.size()))
        return false;
    const zk::Camera* cam = follow->Cameras[static_cast<size_t>(follow->indexCamera)].get();
    return cam && cam->is_active_and_enabled();
}

void GunSightOverlay::late_update() {
    if (!Follow) Follow = engine()->find_object_of_type<CameraFollow>();
    if (zk::GameObject* reticle = Reticle.get()) {
        const bool on = InSight();
        if (reticle->active_self() != on) reticle->set_active(on);
    }
}
