#pragma once
// A foot enemy that wanders: when it starts it waits a random 0-3 s and then starts
// running (the "Run" clip of its figure's animation player); every 100-499 frames it
// picks a new world point in the square of +-200 around the origin and walks there in a
// straight line at Speed, its feet on the terrain's surface (when the scene has one).

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/transform.hpp"
#include "engine/math/math.hpp"
#include "engine/render/terrain.hpp"

class Enemy : public zk::Component {
  public:
    /// The animated figure.
    zk::Ref<zk::Transform> Myself;
    /// World units per second.
    int Speed = 3;
    zk::Vec3 targetPosition{0};
    /// Frames until a new target is drawn.
    int timethink = 0;

    void start() override;
    void update() override;

  private:
    zk::Routine StartRunning();
    /// Cross-fades the figure's animation to "Run" over 0.3 s.
    void Run();
    /// The scene's ground, taken when the enemy starts.
    zk::Ref<zk::Terrain> ground_;
};
