#include "engine/nav/nav_mesh_agent.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/transform.hpp"

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cmath>

namespace zk {

ZK_REFLECT_NAMED(NavMeshAgent, Component, "NavMeshAgent") {
    t.field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angular_speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stopping_distance)
        .field("autoBraking", &NavMeshAgent::auto_braking)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::base_offset)
        .field("updatePosition", &NavMeshAgent::update_position)
        .field("updateRotation", &NavMeshAgent::update_rotation)
        .field("isStopped", &NavMeshAgent::is_stopped)
        .field("destination", &NavMeshAgent::destination)
        .field("hasPath", &NavMeshAgent::has_path)
        .field("pathPending", &NavMeshAgent::path_pending)
        .field("pathPartial", &NavMeshAgent::path_partial)
        .field("isOnNavMesh", &NavMeshAgent::is_on_nav_mesh)
        .field("remainingDistance", &NavMeshAgent::remaining_distance)
        .field("velocity", &NavMeshAgent::velocity)
        .field("desiredVelocity", &NavMeshAgent::desired_velocity)
        .field("nextPosition", &NavMeshAgent::next_position)
        .field("steeringTarget", &NavMeshAgent::steering_target);
}

namespace {

constexpr int kMaxCorners = 16;
/// Closer than this to the end of its path, an agent has arrived.
constexpr float kArrived = 0.01f;
/// An object moved by something else by more than this is followed.
constexpr float kMovedAway = 1e-3f;
/// A move of the object up to this far is a nudge: the agent slides there along the mesh
/// and keeps its path. Further is a jump, planned afresh from where it landed. (The tank AI
/// drags its companion back to the tank whenever it runs over a metre ahead: that must not
/// cost a path search.)
constexpr float kNudge = 4.0f;

Vec3 to_vec(const float* p) {
    return Vec3(p[0], p[1], p[2]);
}
Vec3 flat(const Vec3& v) {
    return Vec3(v.x, 0, v.z);
}

} // namespace

NavMeshAgent::NavMeshAgent() = default;

// Copies the settings and the destination but not the running state: the corridor, path, velocity
// and place on the mesh belong to one agent, and the copy finds its own.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& o)
    : Component(o), speed(o.speed), angular_speed(o.angular_speed), acceleration(o.acceleration),
      stopping_distance(o.stopping_distance), auto_braking(o.auto_braking), radius(o.radius),
      height(o.height), base_offset(o.base_offset), update_position(o.update_position),
      update_rotation(o.update_rotation), is_stopped(o.is_stopped), destination(o.destination) {}

NavMeshAgent::~NavMeshAgent() = default;

Navigation* NavMeshAgent::navigation() {
    Engine* e = engine();
    return e ? &e->subsystem<Navigation>() : nullptr;
}

void NavMeshAgent::on_enable() {
    // Counted now, so that a scene holding agents has its mesh built when it loads.
    if (Navigation* nav = navigation()) nav->agent_enabled(+1);
    // With is_on_nav_mesh false, the next sync() looks up the agent's place whatever the
    // generation number says.
    generation_ = 0;
    is_on_nav_mesh = false;
}

// Takes back the count added in on_enable(). The subsystem is looked up by pointer here, and the
// count is skipped if there is none.
void NavMeshAgent::on_disable() {
    if (Engine* e = engine())
        if (auto* nav = e->find_subsystem<Navigation>()) nav->agent_enabled(-1);
    clear_path();
    is_on_nav_mesh = false;
    velocity = desired_velocity = Vec3(0);
}

void NavMeshAgent::clear_path() {
    has_path = path_partial = false;
    remaining_distance = 0;
    end_in_sight_ = false;
    planned_end_poly_ = 0;
    steering_target = next_position;
    if (corridor_ && corridor_->getFirstPoly())
        corridor_->reset(corridor_->getFirstPoly(), &next_position.x);
    corners_fresh_ = false;
}

bool NavMeshAgent::locate(const Vec3& position) {
    Navigation* nav = navigation();
    Vec3 nearest;
    Vec3 extents = nav ? nav->search_extents() : Vec3(0);
    extents.y = std::max(extents.y, 2.0f * height + std::abs(base_offset));
    const dtPolyRef ref = nav ? nav->nearest_poly(position, extents, &nearest) : 0;
    clear_path();
    if (!ref) {
        is_on_nav_mesh = false;
        return false;
    }
    if (!corridor_) {
        corridor_ = std::make_unique<dtPathCorridor>();
        corridor_->init(Navigation::kMaxPathPolys);
    }
    corridor_->reset(ref, &nearest.x);
    corners_fresh_ = false;
    next_position = steering_target = nearest;
    is_on_nav_mesh = true;
    return true;
}

void NavMeshAgent::sync() {
    Navigation* nav = navigation();
    dtNavMeshQuery* q = nav ? nav->query() : nullptr;
    if (!q) {
        if (is_on_nav_mesh) {
            clear_path();
            is_on_nav_mesh = false;
            velocity = desired_velocity = Vec3(0);
        }
        if (nav) generation_ = nav->generation();
        return;
    }
    const Vec3 object_position = transform().position() - Vec3(0, base_offset, 0);
    if (generation_ != nav->generation() || !is_on_nav_mesh) {
        // A new mesh (or none before): find our place again, and our way if we had one.
        const bool replan = has_path;
        const Vec3 from = (update_position || !is_on_nav_mesh) ? object_position : next_position;
        generation_ = nav->generation();
        if (locate(from) && replan) plan(destination);
        written_position_ = transform().position();
        return;
    }
    if (!update_position) return;
    const float moved = distance(transform().position(), written_position_);
    if (moved <= kMovedAway) return;
    // Moved by someone else. A nudge: slide there along the mesh, keeping the path (the
    // corridor takes in the polygons crossed, so the path still starts where we are).
    // A jump (or a nudge the mesh does not allow, through a wall say): find our place
    // afresh and plan the way again from there, since the old path may now be a detour.
    if (moved < kNudge) {
        corridor_->movePosition(&object_position.x, q, &nav->filter());
        corners_fresh_ = false;
        const Vec3 reached = to_vec(corridor_->getPos());
        if (distance(flat(reached), flat(object_position)) < 0.05f) {
            next_position = reached;
            written_position_ = transform().position();
            if (has_path) refresh_corners();
            return;
        }
    }
    const bool replan = has_path;
    if (locate(object_position) && replan) plan(destination);
    written_position_ = transform().position();
}

bool NavMeshAgent::plan(const Vec3& target) {
    Navigation* nav = navigation();
    dtNavMeshQuery* q = nav ? nav->query() : nullptr;
    if (!q || !is_on_nav_mesh) {
        clear_path();
        return false;
    }
    // The same point asked again (callers repeat their destination every frame) lands
    // where it did, while the mesh is the same one.
    if (!end_query_ref_ || target != end_query_target_ || end_query_generation_ != nav->generation()) {
        end_query_target_ = target;
        end_query_generation_ = nav->generation();
        end_query_ref_ = nav->nearest_poly(target, nav->search_extents(), &end_query_end_);
    }
    Vec3 end = end_query_end_;
    const dtPolyRef eref = end_query_ref_;
    if (!eref) {
        clear_path();
        return false;
    }
    // Callers often ask for the same destination every frame: keep the path.
    if (has_path && eref == planned_end_poly_ && distance(end, planned_end_) < kArrived) {
        destination = requested_ = to_vec(corridor_->getTarget());
        return true;
    }
    planned_end_poly_ = eref;
    planned_end_ = end;
    // Same end polygon as the path we follow: move the end point only.
    if (has_path && !path_partial && corridor_->getLastPoly() == eref) {
        corridor_->moveTargetPosition(&end.x, q, &nav->filter());
        corners_fresh_ = false;
        if (distance(flat(to_vec(corridor_->getTarget())), flat(end)) < kArrived) {
            destination = requested_ = to_vec(corridor_->getTarget());
            refresh_corners();
            return true;
        }
    }
    dtPolyRef polys[Navigation::kMaxPathPolys];
    int npolys = 0;
    const dtStatus st = q->findPath(corridor_->getFirstPoly(), eref, corridor_->getPos(), &end.x,
                                    &nav->filter(), polys, &npolys, Navigation::kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) {
        clear_path();
        return false;
    }
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != eref;
    if (partial) {
        float closest[3];
        q->closestPointOnPoly(polys[npolys - 1], &end.x, closest, nullptr);
        end = to_vec(closest);
    }
    corridor_->setCorridor(&end.x, polys, npolys);
    corners_fresh_ = false;
    destination = requested_ = end;
    has_path = true;
    path_partial = partial;
    refresh_corners();
    return true;
}

void NavMeshAgent::refresh_corners() {
    Navigation* nav = navigation();
    dtNavMeshQuery* q = nav ? nav->query() : nullptr;
    if (!q || !corridor_) return;
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    const int n = corridor_->findCorners(corners, flags, refs, kMaxCorners, q, &nav->filter());
    const Vec3 pos = to_vec(corridor_->getPos());
    float sum = 0;
    Vec3 prev = pos;
    for (int i = 0; i < n; ++i) {
        const Vec3 c = to_vec(&corners[i * 3]);
        sum += distance(prev, c);
        prev = c;
    }
    end_in_sight_ = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END);
    // Beyond the corners seen, the rest is at least the straight line to the end.
    if (!end_in_sight_) sum += distance(prev, to_vec(corridor_->getTarget()));
    remaining_distance = sum;
    steering_target = n > 0 ? to_vec(corners) : to_vec(corridor_->getTarget());
    found_steering_ = steering_target;
    found_remaining_ = remaining_distance;
    corners_fresh_ = true;
}

void NavMeshAgent::write_transform() {
    if (update_position) transform().set_position(next_position + Vec3(0, base_offset, 0));
    // Read back from the transform rather than computed, so the next sync() compares against what
    // the transform itself reports.
    written_position_ = transform().position();
}

bool NavMeshAgent::set_destination(const Vec3& target) {
    // Both are set together, so update() does not see the same request as new again, even if
    // planning fails.
    requested_ = destination = target;
    sync();
    if (!is_on_nav_mesh) {
        clear_path();
        return false;
    }
    return plan(target);
}

void NavMeshAgent::reset_path() {
    clear_path();
}

// Jumps to the mesh point nearest to `position`, losing path and speed. If none is near, the agent
// is off the mesh and the object stays where it was.
bool NavMeshAgent::warp(const Vec3& position) {
    Navigation* nav = navigation();
    if (!nav || !nav->query()) return false;
    // Marks the current mesh as known, so the next sync() does not locate the agent a second time.
    generation_ = nav->generation();
    velocity = desired_velocity = Vec3(0);
    if (!locate(position)) return false;
    write_transform();
    return true;
}

bool NavMeshAgent::calculate_path(const Vec3& target, NavPath& path) {
    sync();
    path = NavPath{};
    if (!is_on_nav_mesh) return false;
    return navigation()->calculate_path(next_position, target, path);
}

void NavMeshAgent::update() {
    if (destination != requested_) set_destination(destination);
    sync();
    const float dt = time().delta_time;
    if (!is_on_nav_mesh) {
        velocity = desired_velocity = Vec3(0);
        return;
    }
    if (dt <= 0) return;
    Navigation* nav = navigation();
    dtNavMeshQuery* q = nav->query();

    const Vec3 pos = next_position;
    Vec3 dir(0);
    float target_speed = 0;
    int corners_left = 0;
    if (has_path) {
        // Unchanged since the end of the last frame (nothing moved us or re-planned):
        // the corners found then still hold.
        if (corners_fresh_) {
            steering_target = found_steering_;
            remaining_distance = found_remaining_;
        } else {
            refresh_corners();
        }
        const Vec3 to = flat(steering_target - pos);
        const float len = length(to);
        if (len > 1e-5f) dir = to / len;
        const bool within_stop = end_in_sight_ && remaining_distance <= stopping_distance;
        target_speed = (is_stopped || within_stop) ? 0.0f : speed;
        if (auto_braking && end_in_sight_)
            target_speed = std::min(
                target_speed, std::sqrt(2.0f * acceleration *
                                        std::max(0.0f, remaining_distance - stopping_distance)));
        corners_left =
            end_in_sight_ && distance(steering_target, to_vec(corridor_->getTarget())) < kArrived
                ? 1
                : 2;
    }
    desired_velocity = dir * target_speed;

    Vec3 v = move_towards(flat(velocity), desired_velocity, acceleration * dt);
    Vec3 step = v * dt;
    // Never run past the end of the path.
    if (corners_left == 1 && length(step) >= distance(flat(pos), flat(steering_target)))
        step = flat(steering_target - pos);
    const Vec3 wanted = pos + step;
    corridor_->movePosition(&wanted.x, q, &nav->filter());
    corners_fresh_ = false;
    next_position = to_vec(corridor_->getPos());
    velocity = (next_position - pos) / dt;

    if (update_rotation && length(desired_velocity) > 1e-4f) {
        const Vec3 forward = flat(transform().forward());
        if (length(forward) > 1e-5f) {
            const float angle = signed_angle(forward, desired_velocity, kUp);
            const float turn = clamp(angle, -angular_speed * dt, angular_speed * dt);
            transform().set_rotation(angle_axis(turn, kUp) * transform().rotation());
        }
    }
    write_transform();

    if (has_path) {
        refresh_corners();
        if (end_in_sight_ && remaining_distance < kArrived) {
            // At the end of the path: it is used up.
            clear_path();
            velocity = Vec3(0);
        }
    }
}

} // namespace zk
