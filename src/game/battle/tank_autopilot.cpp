#include "game/battle/tank_autopilot.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/ui/joystick.hpp"
#include "game/ai/navigator_instance.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_paota.hpp"
#include "game/battle/tank_tracks_controller.hpp"

#include <cmath>

ZK_REFLECT(TankAutopilot, TankAI) {
    t.field("SteerFullAngle", &TankAutopilot::SteerFullAngle)
        .field("TurnOnSpotAngle", &TankAutopilot::TurnOnSpotAngle)
        .field("SlowDownDistance", &TankAutopilot::SlowDownDistance);
    t.field("controller", &TankAutopilot::controller)
        .field("tracks", &TankAutopilot::tracks)
        .field("stick", &TankAutopilot::stick);
}

namespace {
/// Compass heading of a direction in degrees (0 along +z, 90 along +x).
float heading(const zk::Vec3& d) {
    return std::atan2(d.x, d.z) * zk::kRad2Deg;
}
} // namespace

void TankAutopilot::start() {
    TankAI::start();
    controller = engine()->find_object_of_type<TankController>();
    tracks = get_component<PlayerTracksController>();
    // The turret and gun are laid on the target by the AI's aim, not by the camera.
    if (Tank_paota* laying = get_component<Tank_paota>()) laying->set_enabled(false);
}

void TankAutopilot::update() {
    stick = zk::Vec2(0);
    TankAI::update();
    push_stick();
    // The controller's stick aim re-applies the laying component's gun pitch every
    // frame (within the gun's limits): the pitch is set towards the point the AI aims
    // at, or kept where the gun is when there is no target.
    if (Tank* t = tank.get())
        if (Tank_paota* laying = t->paoguan.get())
            if (zk::Transform* gun = laying->gun.get()) {
                float pitch = gun->euler_angles().x;
                if (const zk::GameObject* aimed = currentTarget.get()) {
                    const zk::Vec3 d = aimed->transform().position() + aimAround - gun->position();
                    // Positive pitch lowers the gun.
                    pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * zk::kRad2Deg;
                }
                laying->turretRollTarget = pitch;
            }
}

void TankAutopilot::Drive(NavigatorInstance& companion) {
    const zk::Transform& hull = tank->transform();
    zk::Vec3 to = companion.transform().forward();
    float left = zk::distance(hull.position(), positionAround);
    if (zk::NavMeshAgent* agent = companion.Navigator.get())
        if (agent->has_path) {
            const zk::Vec3 d = agent->steering_target - hull.position();
            if (d.x * d.x + d.z * d.z > 0.25f) to = d;
            left = agent->remaining_distance;
        }
    const float error = zk::delta_angle(heading(hull.forward()), heading(to));
    stick.x = zk::clamp(error / SteerFullAngle, -1.0f, 1.0f);
    const float ease =
        SlowDownDistance > 0 ? zk::clamp(left / SlowDownDistance, 0.25f, 1.0f) : 1.0f;
    stick.y = std::abs(error) < TurnOnSpotAngle ? ease : 0.0f;
}

void TankAutopilot::push_stick() {
    const TankController* c = controller.get();
    if (zk::Joystick* s = c ? c->joystick.get() : nullptr) {
        s->horizontal = stick.x;
        s->vertical = stick.y;
    } else if (PlayerTracksController* t = tracks.get()) {
        t->enableUserInput = false;
        t->steerG = stick.x;
        t->accelG = stick.y;
    }
}

TankAutopilot* engage_autopilot(zk::Engine& engine) {
    for (TankPlayer* marker : engine.find_objects_of_type<TankPlayer>()) {
        if (!marker->IsMine) continue;
        if (TankAutopilot* pilot = marker->get_component<TankAutopilot>()) {
            pilot->set_enabled(true);
            return pilot;
        }
    }
    return nullptr;
}
