#pragma once
// Showcase orbit camera: the middle mouse button turns it around its target, the wheel
// zooms within [minZoom, maxZoom], and a left click on a surface spawns an explosion
// effect there.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"

class ZoomCamera2 : public zk::Component {
  public:
    zk::Ref<zk::Transform> target;
    /// Explosion effect template spawned where a left click hits.
    zk::Ref<zk::GameObject> explosionPrefab;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float minZoom = 100;
    float maxZoom = 100;
    float zoomSpeed = 10;
    float currentZoom = 0;
    float currentYaw = 0;
    float currentPitch = 0;

    void start() override;
    void update() override;

  private:
    void UpdateTransform(float yaw, float pitch);
    void spawn_explosion_under_pointer();
};
