#pragma once
// The AI driver of a tank actor. Without a target it patrols to random ground points;
// with one it circles the target at a random offset, lays its gun with a random
// spread and fires in bursts while it has a clear line of sight. A path companion
// (NavigatorInstance) made from a template carries the navigation agent; the tank
// follows the companion's heading.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/math/math.hpp"

#include <string>
#include <vector>

class Tank;
class NavigatorInstance;

class TankAI : public zk::Component {
  public:
    zk::Ref<Tank> tank;
    zk::Ref<zk::GameObject> currentTarget;
    zk::Ref<NavigatorInstance> navigator;
    float aiTime = 0;
    /// 0: plan a new goal point this frame; 1: follow the plan.
    int aiMoveState = 0;
    float aiFireDelay = 0;
    float aiFireTime = 0;
    /// Upper bound (seconds, exclusive) of a manoeuvre's length.
    int PatrolDurationMax = 20;
    /// Half-width of the square from which patrol points are drawn.
    int PatrolDistance = 100;
    float StopDistance = 2.0f;
    float FiringDurationMax = 5.0f;
    float FiringDelay = 10.0f;
    /// Longest firing distance; also the half-width of the square of goal points around a target.
    float FireDistance = 20.0f;
    /// Aim scatter in thousandths of a world unit.
    int FiringSpread = 500;
    float SwitchWeaponChance = 49.0f;
    /// Template of the path companion.
    zk::Ref<NavigatorInstance> Navigator;
    std::vector<std::string> TargetTag{"Enemy"};
    zk::Vec3 positionAround{0};
    zk::Vec3 aimAround{0};
    /// Frames until the line of sight is traced again (tanks take turns, see SeesTarget).
    int sightWait = 0;
    /// What the last trace found, and about which target.
    bool sightClear = false;
    zk::Ref<zk::GameObject> sightTarget;

    /// Frames between two traces of one tank's line of sight.
    static constexpr int kSightInterval = 4;

    void awake() override;
    void start() override;
    void update() override;

    /// The nearest tagged object other than the tank itself (see the tag rule in the .cpp).
    void SearchTarget();
    /// Whether the tank has a clear line to its target within FireDistance (traced now).
    bool CanSeeTarget() const;
    /// The same as the tank decides by it: the range is checked every frame, the line
    /// itself every kSightInterval frames (at once for a new target or one just come into
    /// range), the tanks of a battle taking turns; in between the last answer holds.
    bool SeesTarget();
    /// The ground point straight below `p`, or `p` itself above a hole.
    static zk::Vec3 GroundBelow(const zk::Vec3& p);

  protected:
    /// One frame of driving along the companion's path. The AI's own tanks move their
    /// hull directly (Tank.MoveTo); a driver of a physical hull overrides this.
    virtual void Drive(NavigatorInstance& companion);

  private:
    void patrol(float dGoal, float dt);
    void fight(float dGoal, float dt);
    void drive_to_goal();
    void keep_companion_close();
};
