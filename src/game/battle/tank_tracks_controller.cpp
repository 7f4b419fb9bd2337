/*
 * Drives a tracked hull through one wheel collider per road wheel. Wake-up copies the template
 * collider's settings onto new collider objects and records the starting pose of wheels and bones;
 * these records carry the state from step to step, so wake-up must come before the first step. On
 * a physics step the player class passes its stored throttle and steering to UpdateWheels, which
 * runs TrackUpdate for the left side, then the right. TrackUpdate poses the visible parts, sets
 * torques and grip through CalculateMotorForce, and returns the turning shares that UpdateWheels
 * sums into one torque on the hull.
 */
#include "game/battle/tank_tracks_controller.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/joystick.hpp"

#include <fmt/format.h>

#include <cmath>

void VAconfig::describe(zk::RecordBuilder<VAconfig>& r) {
    r.field("acceleration", &VAconfig::acceleration).field("brake", &VAconfig::brake);
}
void HAconfig::describe(zk::RecordBuilder<HAconfig>& r) {
    r.field("rotateSpeed", &HAconfig::rotateSpeed).field("brake", &HAconfig::brake);
}
void WheelsAxisSettings::describe(zk::RecordBuilder<WheelsAxisSettings>& r) {
    using S = WheelsAxisSettings;
    r.field("wheelsPositionAxis", &S::wheelsPositionAxis)
        .field("inverseWheelsPosition", &S::inverseWheelsPosition)
        .field("bonesPositionAxis", &S::bonesPositionAxis)
        .field("inverseBonesPosition", &S::inverseBonesPosition)
        .field("wheelsRotationAxis", &S::wheelsRotationAxis)
        .field("inverseWheelsRotation", &S::inverseWheelsRotation)
        .field("WheelRotationAxisPointer", &S::WheelRotationAxisPointer)
        .field("wheelsPositionAxisPointer", &S::wheelsPositionAxisPointer)
        .field("bonesPositionAxisPointer", &S::bonesPositionAxisPointer);
}
void TrackTextureDirectionSettings::describe(zk::RecordBuilder<TrackTextureDirectionSettings>& r) {
    using S = TrackTextureDirectionSettings;
    r.field("trackTextureDirection", &S::trackTextureDirection)
        .field("inverseTextureDirection", &S::inverseTextureDirection)
        .field("trackTextureAxisPointer", &S::trackTextureAxisPointer);
}
void WheelData::describe(zk::RecordBuilder<WheelData>& r) {
    r.field("wheelTransform", &WheelData::wheelTransform)
        .field("wheelStartPos", &WheelData::wheelStartPos)
        .field("wheelRotationAngles", &WheelData::wheelRotationAngles);
}
void WheelDataExt::describe(zk::RecordBuilder<WheelDataExt>& r) {
    using S = WheelDataExt;
    // Inherited members are named through the derived type so the builder takes them.
    r.field<zk::Ref<zk::Transform>>("wheelTransform", &S::wheelTransform)
        .field<zk::Vec3>("wheelStartPos", &S::wheelStartPos)
        .field<zk::Vec3>("wheelRotationAngles", &S::wheelRotationAngles)
        .field("boneTransform", &S::boneTransform)
        .field("col", &S::col)
        .field("boneStartPos", &S::boneStartPos);
}
void RFRD::describe(zk::RecordBuilder<RFRD>& r) {
    r.field("rotationForce", &RFRD::rotationForce).field("rotationDamper", &RFRD::rotationDamper);
}

// The registered names are strings of their own, so renaming a member does not rename its field.
// Some fields are working state: awake rebuilds the wheel data lists, wheelsCount and the axis
// indices, so values set in them before wake-up do not last.
ZK_REFLECT(TankTracksController, zk::Component) {
    using S = TankTracksController;
    t.field("wheelCollider", &S::wheelCollider)
        .field("colliderFromPrefab", &S::colliderFromPrefab)
        .field("filledImage", &S::filledImage)
        .field("spdtext", &S::spdtext)
        .field("isStartTimer", &S::isStartTimer)
        .field("autoCOM", &S::autoCOM)
        .field("COM", &S::COM)
        .field("chuspd", &S::chuspd)
        .field("wheelsOffset", &S::wheelsOffset)
        .field("bonesOffset", &S::bonesOffset)
        .field("noGroundedColOffset", &S::noGroundedColOffset)
        .field("acceleration", &S::acceleration)
        .field("wheelsAndBonesAxisSettings", &S::wheelsAndBonesAxisSettings)
        .field("trackTextureSpeed", &S::trackTextureSpeed)
        .field("trackTextireAnimationSettings", &S::trackTextireAnimationSettings)
        .field("leftTrack", &S::leftTrack)
        .field("rightTrack", &S::rightTrack)
        .field("leftTrackUpperWheels", &S::leftTrackUpperWheels)
        .field("rightTrackUpperWheels", &S::rightTrackUpperWheels)
        .field("leftTrackWheels", &S::leftTrackWheels)
        .field("rightTrackWheels", &S::rightTrackWheels)
        .field("leftTrackBones", &S::leftTrackBones)
        .field("rightTrackBones", &S::rightTrackBones)
        .field("accelerationConfiguration", &S::accelerationConfiguration)
        .field("rotationOnStayConfiguration", &S::rotationOnStayConfiguration)
        .field("rotationOnAccelerationConfiguration", &S::rotationOnAccelerationConfiguration)
        .field("rotationDamper", &S::rotationDamper)
        .field("sidewaysFrictionExtremumFactor", &S::sidewaysFrictionExtremumFactor)
        .field("sidewaysFrictionAsymptoteFactor", &S::sidewaysFrictionAsymptoteFactor)
        .field("showDebugInfo", &S::showDebugInfo)
        .field("leftTrackWheelData", &S::leftTrackWheelData)
        .field("rightTrackWheelData", &S::rightTrackWheelData)
        .field("leftTrackUpperWD", &S::leftTrackUpperWD)
        .field("rightTrackUpperWD", &S::rightTrackUpperWD)
        .field("leftTrackTextureOffset", &S::leftTrackTextureOffset)
        .field("rightTrackTextureOffset", &S::rightTrackTextureOffset)
        .field("leftTrackMiddleRPM", &S::leftTrackMiddleRPM)
        .field("rightTrackMiddleRPM", &S::rightTrackMiddleRPM)
        .field("wheelsCount", &S::wheelsCount)
        .field("rotationVector", &S::rotationVector);
}

ZK_REFLECT(PlayerTracksController, TankTracksController) {
    using S = PlayerTracksController;
    t.field("enableUserInput", &S::enableUserInput)
        .field("joystick", &S::joystick)
        .field("steerG", &S::steerG)
        .field("accelG", &S::accelG)
        .field("runsmoke", &S::runsmoke);
}

int SwitchAxis(Axis axis) {
    switch (axis) {
    case Axis::X:
        return 0;
    case Axis::Y:
        return 1;
    case Axis::Z:
        return 2;
    }
    // Reached only by a value outside the three enumerators, which a cast can produce; X is the
    // fallback.
    return 0;
}

namespace {
/// `v` wrapped into [0, 1).
float wrap01(float v) {
    // Subtracting the floor also wraps negatives upward: -0.25 - (-1) gives 0.75.
    v -= std::floor(v);
    // A tiny negative such as -1e-9 rounds to exactly 1 in float after the subtraction, which
    // would break the half-open range, so it becomes 0.
    return v >= 1 ? 0 : v;
}
} // namespace

// ---------------------------------------------------------------------------
// Wake-up and start

void TankTracksController::awake() {
    body = get_component<zk::Rigidbody>();
    // With a template object set, its collider replaces whatever colliderFromPrefab held, even by
    // null if the object has none. This must precede setup_side, because SetupWheels copies from
    // it.
    if (zk::GameObject* t = wheelCollider.get())
        colliderFromPrefab = t->get_component<zk::WheelCollider>();
    if (!colliderFromPrefab)
        zk::log_error("TankTracksController on '" + game_object().path() +
                      "': wheelCollider names no object with a WheelCollider; the road wheels get "
                      "default colliders");
    // Counts list entries, including any that setup_side skips. CalculateMotorForce divides by
    // this number so that the turning torque does not grow with the number of wheels.
    wheelsCount = static_cast<int>(leftTrackWheels.size() + rightTrackWheels.size());
    setup_side(leftTrackWheels, leftTrackBones, leftTrackWheelData, "left");
    setup_side(rightTrackWheels, rightTrackBones, rightTrackWheelData, "right");
    auto rollers = [](const std::vector<zk::Ref<zk::Transform>>& from,
                      std::vector<WheelData>& out) {
        out.clear();
        // Empty references are passed over silently; rollers have no collider or bone, so only
        // their pose is recorded.
        for (const auto& r : from)
            if (zk::Transform* t = r.get())
                out.push_back({t, t->local_position(), t->local_euler_angles()});
    };
    rollers(leftTrackUpperWheels, leftTrackUpperWD);
    rollers(rightTrackUpperWheels, rightTrackUpperWD);

    transform().translate(zk::Vec3(0, 0, 0.01f), true);

    // The axis choices are turned into component indices once, here. Changing an axis setting
    // later has no effect on the physics step until the matching index is updated too.
    WheelsAxisSettings& a = wheelsAndBonesAxisSettings;
    a.WheelRotationAxisPointer = SwitchAxis(a.wheelsRotationAxis);
    a.wheelsPositionAxisPointer = SwitchAxis(a.wheelsPositionAxis);
    a.bonesPositionAxisPointer = SwitchAxis(a.bonesPositionAxis);
    TrackTextureDirectionSettings& tex = trackTextireAnimationSettings;
    tex.trackTextureAxisPointer = tex.trackTextureDirection == TexAxis::Y ? 1 : 0;
}

void TankTracksController::setup_side(const std::vector<zk::Ref<zk::Transform>>& wheels,
                                      const std::vector<zk::Ref<zk::Transform>>& bones,
                                      std::vector<WheelDataExt>& out, const char* side) {
    // The list is rebuilt from nothing, so a second call cannot leave two records for one wheel.
    out.clear();
    for (size_t i = 0; i < wheels.size(); ++i) {
        zk::Transform* wheel = wheels[i].get();
        // Wheels and bones pair up by index. A missing bone gives null and the wheel is logged and
        // skipped below; bones beyond the last wheel are ignored.
        zk::Transform* bone = i < bones.size() ? bones[i].get() : nullptr;
        if (!wheel || !bone) {
            zk::log_error(fmt::format(
                "TankTracksController on '{}': {} road wheel {} has no {}", game_object().path(),
                side, i,
                wheel ? "track bone (the bone list is shorter than the wheel list)" : "transform"));
            continue;
        }
        out.push_back(SetupWheels(*wheel, *bone));
    }
}

WheelDataExt TankTracksController::SetupWheels(zk::Transform& wheel, zk::Transform& bone) {
    zk::GameObject& holder = engine()->create_object("Collider_" + wheel.game_object().name);
    holder.layer = game_object().layer;
    // The holder is parented first and given the wheel's world position afterwards, so the
    // collider starts at the wheel wherever the wheel sits in the hierarchy.
    holder.transform().set_parent(&transform(), false);
    holder.transform().set_position(wheel.position());
    // The wheel's quaternion y component is taken as a number of degrees: a wheel
    // without a local rotation gives a collider facing straight along the hull.
    holder.transform().set_local_rotation(zk::euler(0, wheel.local_rotation().y, 0));
    // Added after the collider object sits under the hull, so it finds the hull's body.
    auto& col = holder.add_component<zk::WheelCollider>();
    // These are copies made once: later edits to the template's mass, radius or suspension do not
    // reach the road wheels. Sideways friction is the exception, as CalculateMotorForce reads it
    // from the template on every step.
    if (zk::WheelCollider* from = colliderFromPrefab.get()) {
        col.mass = from->mass;
        col.center = from->center;
        col.radius = from->radius;
        col.suspension_distance = from->suspension_distance;
        col.suspension_spring = from->suspension_spring;
        col.forward_friction = from->forward_friction;
        col.sideways_friction = from->sideways_friction;
    }
    // The pose is recorded before any step moves the wheel. The start positions are what placed
    // falls back on when the wheel is airborne, and the angles are the base to which the spin is
    // added.
    WheelDataExt d;
    d.wheelTransform = &wheel;
    d.wheelStartPos = wheel.local_position();
    d.wheelRotationAngles = wheel.local_euler_angles();
    d.boneTransform = &bone;
    d.col = &col;
    d.boneStartPos = bone.local_position();
    return d;
}

void TankTracksController::start() {
    // Without autoCOM, both the COM transform and the body are needed; if either is missing the
    // centre of mass is left alone.
    if (!autoCOM && COM && body) body->set_center_of_mass(COM->local_position());
}

// ---------------------------------------------------------------------------
// The physics step

float TankTracksController::CurrentSpeed() const {
    // Metres per second to km/h: 10 m/s reads 36. It is the length of the whole velocity, so
    // reversing reads positive and falling counts too.
    return body ? zk::length(body->velocity) * 3.6f : 0.0f;
}

void TankTracksController::UpdateWheels(float accel, float steer) {
    // The right side gets the steering negated. In CalculateMotorForce the sign matters only to
    // airborne wheels turning without throttle, whose motors then run in opposite directions on
    // the two sides.
    const RFRD left = TrackUpdate(accel, steer, leftTrackWheelData, leftTrack.get(),
                                  leftTrackTextureOffset, leftTrackUpperWD, leftTrackMiddleRPM);
    const RFRD right = TrackUpdate(accel, -steer, rightTrackWheelData, rightTrack.get(),
                                   rightTrackTextureOffset, rightTrackUpperWD, rightTrackMiddleRPM);
    const RFRD s = left + right;
    // The shares carry no steering sign, so it is applied here. With the default curves, all
    // wheels grounded at standstill and steer 0.5, the forces sum to 6.5 and the dampers to 0,
    // giving (0, 3.25, 0).
    rotationVector = {0, s.rotationForce * steer, s.rotationDamper * -steer};
    // An acceleration: the same turn for any hull mass.
    if (steer != 0 && body) body->add_relative_torque(rotationVector, zk::ForceMode::Acceleration);
}

RFRD TankTracksController::TrackUpdate(float accel, float steer, std::vector<WheelDataExt>& wheels,
                                       zk::GameObject* track, zk::Vec2& offset,
                                       std::vector<WheelData>& rollers, float& meanRpm) {
    // The spin and scroll below are scaled by the fixed step, so this must run once per physics
    // step, not per frame.
    const float dt = engine()->time.fixed_delta_time;
    const WheelsAxisSettings& axes = wheelsAndBonesAxisSettings;

    float grounded_sum = 0, all_sum = 0;
    int grounded = 0, all = 0;
    for (const WheelDataExt& w : wheels)
        if (zk::WheelCollider* c = w.col.get()) {
            all_sum += c->rpm;
            ++all;
            if (c->is_grounded) {
                grounded_sum += c->rpm;
                ++grounded;
            }
        }
    // Airborne wheels can race, so they count only when no wheel of the side touches the ground.
    // Grounded wheels at 100 and 120 rpm with an airborne one at 300 give 110, not 173. A side
    // without colliders gives 0.
    const float rpm = grounded > 0 ? grounded_sum / grounded : (all > 0 ? all_sum / all : 0.0f);
    meanRpm = rpm;

    // Revolutions per minute to degrees per step: 60 rpm over 0.02 s is 7.2 degrees. All wheels
    // and rollers of the side turn by this one mean value, so they stay in step with the track
    // texture.
    float spin = dt * rpm * 360 / 60;
    if (axes.inverseWheelsRotation) spin = -spin;
    // The index is a settable field, so it is clamped before it selects a vector component.
    const int r_axis = std::clamp(axes.WheelRotationAxisPointer, 0, 2);

    RFRD result;
    for (WheelDataExt& w : wheels) {
        zk::WheelCollider* c = w.col.get();
        zk::Transform* wheel = w.wheelTransform.get();
        if (!c || !wheel) continue;
        wheel->set_local_position(placed(*wheel, *c, w.wheelStartPos, false));
        if (zk::Transform* bone = w.boneTransform.get())
            bone->set_local_position(placed(*bone, *c, w.boneStartPos, true));
        // The angle is accumulated in the record rather than read back from the transform, since
        // Euler angles read from a rotation can return as a different but equivalent triple.
        // Wrapping keeps the number small, so adding a small spin loses no precision.
        w.wheelRotationAngles[r_axis] = zk::wrap_degrees(w.wheelRotationAngles[r_axis] + spin);
        wheel->set_local_euler_angles(w.wheelRotationAngles);
        result += CalculateMotorForce(*c, accel, steer);
    }

    const TrackTextureDirectionSettings& tex = trackTextireAnimationSettings;
    const int t_axis = std::clamp(tex.trackTextureAxisPointer, 0, 1);
    const float r = tex.inverseTextureDirection ? -rpm : rpm;
    // One wheel revolution scrolls the texture by trackTextureSpeed: at 60 rpm, a 0.02 s step and
    // the default 1.1111 the offset moves about 0.022. Wrapping relies on the texture repeating
    // every whole unit.
    offset[t_axis] = wrap01(offset[t_axis] + dt * r * trackTextureSpeed / 60);
    if (track)
        if (auto* renderer = track->get_component<zk::Renderer>()) {
            zk::Material& m = renderer->material();
            // Colour and bump maps get the same offset, or the relief would slide over the
            // picture.
            if (m.has_texture(zk::Material::kMainTex))
                m.set_texture_offset(zk::Material::kMainTex, offset);
            if (m.has_texture(zk::Material::kBumpMap))
                m.set_texture_offset(zk::Material::kBumpMap, offset);
        }

    // Rollers have no collider, so they take the road wheels' spin in degrees, whatever their own
    // radius.
    for (WheelData& w : rollers)
        if (zk::Transform* t = w.wheelTransform.get()) {
            w.wheelRotationAngles[r_axis] = zk::wrap_degrees(w.wheelRotationAngles[r_axis] + spin);
            t->set_local_euler_angles(w.wheelRotationAngles);
        }
    return result;
}

zk::Vec3 TankTracksController::placed(zk::Transform& w, zk::WheelCollider& c, const zk::Vec3& start,
                                      bool bone) const {
    const WheelsAxisSettings& axes = wheelsAndBonesAxisSettings;
    const int W = std::clamp(axes.wheelsPositionAxisPointer, 0, 2);
    const int B = std::clamp(axes.bonesPositionAxisPointer, 0, 2);
    // Starting from the current local position keeps the components that are not placed here
    // unchanged.
    zk::Vec3 p = w.local_position();
    zk::WheelHit hit;
    if (c.get_ground_hit(hit)) {
        // Down to the contact along the hull's up axis, then up by the offset.
        p[W] -= zk::dot(w.position() - hit.point, transform().up());
        if (bone)
            p[B] += bonesOffset;
        else
            p[W] += wheelsOffset;
    } else if (bone) {
        // Airborne parts hang at a fixed height taken from the start position, not the current
        // one, so they do not sink further each step: a start of 0.3 with the default 0.05 gives
        // 0.25.
        p[B] = start[B] - noGroundedColOffset;
    } else {
        p[W] = start[W] - noGroundedColOffset;
    }
    if (bone && axes.inverseBonesPosition) p[B] = -p[B];
    if (!bone && axes.inverseWheelsPosition) p[W] = -p[W];
    return p;
}

RFRD TankTracksController::CalculateMotorForce(zk::WheelCollider& collider, float accel,
                                               float steer) {
    // The curves are read by speed without direction, so reverse uses the same values as forward.
    // A 0.4 m wheel at 100 rpm gives about 15 km/h.
    const float v = std::abs(RPMtoKMPH(collider.radius, collider.rpm));
    // Taking the template's curve afresh each step keeps the reductions in turn from compounding
    // and restores full grip once steering stops.
    zk::WheelFrictionCurve grip =
        colliderFromPrefab ? colliderFromPrefab->sideways_friction : collider.sideways_friction;
    const float count = static_cast<float>(std::max(1, wheelsCount));
    const bool grounded = collider.is_grounded;
    RFRD r;
    float motor = 0, brake = 0;
    // Used only for grounded wheels. It gives the wheel's share of the hull torque, 6.5 / 10 =
    // 0.65 for ten wheels at standstill with the default curve, and lowers sideways grip so the
    // tracks can slide round.
    auto turn = [&](const HAconfig& h) {
        r = {h.rotateSpeed.evaluate(v) / count, rotationDamper.evaluate(v) / count};
        grip.asymptote_value *= sidewaysFrictionAsymptoteFactor;
        grip.extremum_value *= sidewaysFrictionExtremumFactor;
    };
    if (accel == 0) {
        if (steer == 0) {
            // With no input at all the hull is braked rather than left to roll; the default curve
            // gives 1000 per wheel at standstill.
            brake = accelerationConfiguration.brake.evaluate(v);
        } else {
            // On the spot, grounded wheels get no motor torque: the turn comes from the hull
            // torque alone.
            brake = rotationOnStayConfiguration.brake.evaluate(v);
            if (grounded)
                turn(rotationOnStayConfiguration);
            else
                motor = accelerationConfiguration.acceleration.evaluate(v) * steer;
        }
    } else {
        // The motor torque keeps the throttle's sign and stays applied even when the brake below
        // also acts. At standstill, half reverse gives 750 * -0.5 = -375 with the default curve.
        motor = accelerationConfiguration.acceleration.evaluate(v) * accel;
        if (steer != 0 && grounded) turn(rotationOnAccelerationConfiguration);
        // Throttle against the rolling direction brakes.
        if ((accel < 0 && collider.rpm > 0) || (accel > 0 && collider.rpm < 0))
            brake = accelerationConfiguration.brake.evaluate(v);
        else if (steer != 0)
            brake = rotationOnAccelerationConfiguration.brake.evaluate(v);
    }
    // Motor and brake start at zero in each call and are written on every path, so no torque from
    // the previous step lingers.
    collider.motor_torque = motor;
    collider.brake_torque = brake;
    collider.sideways_friction = grip;
    return r;
}

// ---------------------------------------------------------------------------
// Speed read-out

void TankTracksController::on_gui() {
    if (!showDebugInfo) return;
    const float s = CurrentSpeed();
    // The ratio is passed on unclamped and chuspd must not be zero. With the default of 2, a speed
    // of 1 km/h fills half the gauge.
    if (zk::Image* gauge = filledImage.get()) gauge->fill_amount = s / chuspd;
    if (zk::Text* text = spdtext.get()) text->text = fmt::format("{:.0f} km/h", s);
}

// ---------------------------------------------------------------------------
// Player input

void PlayerTracksController::update() {
    // With input disabled or no joystick, accelG and steerG keep their last values and
    // fixed_update goes on applying them. Code that disables input must zero both to let the hull
    // brake.
    if (enableUserInput)
        if (zk::Joystick* stick = joystick.get()) {
            accelG = stick->vertical;
            steerG = stick->horizontal;
        }
    if (zk::GameObject* smoke = runsmoke.get()) {
        const bool on = steerG != 0 || accelG != 0;
        // Switched only on a change, so held input does not call set_active every frame.
        if (smoke->active_self() != on) smoke->set_active(on);
    }
}

void PlayerTracksController::fixed_update() {
    // Frames and physics steps are not one to one, so several steps may reuse the same stored
    // input.
    UpdateWheels(accelG, steerG);
}
