#pragma once
// The physical drive of the player's hull: throttle and steering become motor torque,
// brake torque and sideways grip on every road wheel's wheel collider, plus a turning
// torque on the hull. Each physics step it also puts the visible road wheels and track
// bones on the ground, spins wheels and return rollers, and scrolls the track textures
// at the wheels' speed. PlayerTracksController feeds it from the left joystick.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/math/curve.hpp"
#include "engine/math/math.hpp"

#include <vector>

namespace zk {
class Image;
class Joystick;
class Rigidbody;
class Text;
class WheelCollider;
template <class T> class RecordBuilder;
} // namespace zk

enum class Axis { X = 0, Y = 1, Z = 2 };
enum class TexAxis { X = 0, Y = 1 };

/// Drive curves over the wheel's rim speed in km/h.
struct VAconfig {
    /// Motor torque per wheel.
    zk::Curve acceleration = zk::Curve::line(0, 750, 80, 0);
    /// Brake torque per wheel.
    zk::Curve brake = zk::Curve::line(0, 1000, 80, 1100);
    static void describe(zk::RecordBuilder<VAconfig>& r);
};

/// Turn curves over the wheel's rim speed in km/h.
struct HAconfig {
    /// Turning torque, summed over all wheels (each wheel gives its share).
    zk::Curve rotateSpeed = zk::Curve::line(0, 6.5f, 80, 5.5f);
    /// Brake torque per wheel while turning.
    zk::Curve brake = zk::Curve::line(0, 0, 80, 1000);
    static void describe(zk::RecordBuilder<HAconfig>& r);
};

/// Which local axes the wheels and bones are placed and spun along.
struct WheelsAxisSettings {
    Axis wheelsPositionAxis = Axis::Y;
    bool inverseWheelsPosition = false;
    Axis bonesPositionAxis = Axis::Y;
    bool inverseBonesPosition = false;
    Axis wheelsRotationAxis = Axis::X;
    bool inverseWheelsRotation = false;
    // Component indices derived from the axes at wake-up.
    int WheelRotationAxisPointer = 0;
    int wheelsPositionAxisPointer = 1;
    int bonesPositionAxisPointer = 1;
    static void describe(zk::RecordBuilder<WheelsAxisSettings>& r);
};

/// Which texture axis the track texture scrolls along.
struct TrackTextureDirectionSettings {
    TexAxis trackTextureDirection = TexAxis::Y;
    bool inverseTextureDirection = false;
    /// Replaced at wake-up: 0 for X, 1 for Y.
    int trackTextureAxisPointer = 2;
    static void describe(zk::RecordBuilder<TrackTextureDirectionSettings>& r);
};

/// A return roller: spun only.
struct WheelData {
    zk::Ref<zk::Transform> wheelTransform;
    /// Local position at wake-up.
    zk::Vec3 wheelStartPos{0};
    /// Local Euler angles, accumulated by the spin.
    zk::Vec3 wheelRotationAngles{0};
    static void describe(zk::RecordBuilder<WheelData>& r);
};

/// A road wheel: spun, placed on the ground with its bone, driven through its collider.
struct WheelDataExt : WheelData {
    zk::Ref<zk::Transform> boneTransform;
    zk::Ref<zk::WheelCollider> col;
    zk::Vec3 boneStartPos{0};
    static void describe(zk::RecordBuilder<WheelDataExt>& r);
};

/// Turning result of one wheel or a sum of them.
struct RFRD {
    float rotationForce = 0;
    float rotationDamper = 0;
    RFRD operator+(const RFRD& o) const {
        return {rotationForce + o.rotationForce, rotationDamper + o.rotationDamper};
    }
    RFRD& operator+=(const RFRD& o) { return *this = *this + o; }
    static void describe(zk::RecordBuilder<RFRD>& r);
};

/// SwitchAxis: X -> 0, Y -> 1, Z -> 2, anything else -> 0.
int SwitchAxis(Axis axis);

class TankTracksController : public zk::Component {
  public:
    /// Template object whose wheel collider settings every road wheel copies.
    zk::Ref<zk::GameObject> wheelCollider;
    zk::Ref<zk::WheelCollider> colliderFromPrefab;
    /// Speed gauge (fill amount) and read-out.
    zk::Ref<zk::Image> filledImage;
    zk::Ref<zk::Text> spdtext;
    bool isStartTimer = false;
    /// Keep the physics engine's own centre of mass; otherwise COM's local position.
    bool autoCOM = true;
    zk::Ref<zk::Transform> COM;
    /// Speed (km/h) at which the gauge is full.
    float chuspd = 2;
    float wheelsOffset = 0.4f;
    float bonesOffset = 0.4f;
    /// How far an airborne wheel or bone hangs below its start position.
    float noGroundedColOffset = 0.05f;
    float acceleration = 0;
    WheelsAxisSettings wheelsAndBonesAxisSettings;
    float trackTextureSpeed = 1.1111f;
    TrackTextureDirectionSettings trackTextireAnimationSettings;
    /// Track meshes whose materials scroll.
    zk::Ref<zk::GameObject> leftTrack, rightTrack;
    /// Return rollers.
    std::vector<zk::Ref<zk::Transform>> leftTrackUpperWheels, rightTrackUpperWheels;
    /// Road wheels: each gets a wheel collider at wake-up.
    std::vector<zk::Ref<zk::Transform>> leftTrackWheels, rightTrackWheels;
    /// Track bones, one per road wheel in the same order.
    std::vector<zk::Ref<zk::Transform>> leftTrackBones, rightTrackBones;
    VAconfig accelerationConfiguration;
    /// Turning on the spot.
    HAconfig rotationOnStayConfiguration;
    /// Turning while driving.
    HAconfig rotationOnAccelerationConfiguration;
    /// Damping torque over the rim speed.
    zk::Curve rotationDamper = zk::Curve::line(0, 0, 80, 20);
    /// Grip kept while turning, as fractions of the template's.
    float sidewaysFrictionExtremumFactor = 0.1f;
    float sidewaysFrictionAsymptoteFactor = 0.08f;
    /// Enables the speed read-out.
    bool showDebugInfo = false;
    std::vector<WheelDataExt> leftTrackWheelData, rightTrackWheelData;
    std::vector<WheelData> leftTrackUpperWD, rightTrackUpperWD;
    zk::Vec2 leftTrackTextureOffset{0}, rightTrackTextureOffset{0};
    /// Last mean wheel speed of each side, rpm.
    float leftTrackMiddleRPM = 0, rightTrackMiddleRPM = 0;
    int wheelsCount = 0;
    /// Last turning torque (hull-local angular acceleration).
    zk::Vec3 rotationVector{0};

    void awake() override;
    void start() override;
    void on_gui() override;

    /// One physics step of both tracks; accel and steer in [-1, 1].
    void UpdateWheels(float accel, float steer);
    /// Hull speed in km/h.
    float CurrentSpeed() const;
    static float RPMtoKMPH(float radius, float rpm) {
        return radius * 2 * zk::kPi * rpm * 60 / 1000;
    }
    /// Sets a wheel's motor, brake and grip for the input; returns its turning share.
    RFRD CalculateMotorForce(zk::WheelCollider& collider, float accel, float steer);

  protected:
    /// The hull's body (on the same object), found at wake-up.
    zk::Ref<zk::Rigidbody> body;

  private:
    WheelDataExt SetupWheels(zk::Transform& wheel, zk::Transform& bone);
    void setup_side(const std::vector<zk::Ref<zk::Transform>>& wheels,
                    const std::vector<zk::Ref<zk::Transform>>& bones,
                    std::vector<WheelDataExt>& out, const char* side);
    RFRD TrackUpdate(float accel, float steer, std::vector<WheelDataExt>& wheels,
                     zk::GameObject* track, zk::Vec2& offset, std::vector<WheelData>& rollers,
                     float& meanRpm);
    zk::Vec3 placed(zk::Transform& w, zk::WheelCollider& c, const zk::Vec3& start, bool bone) const;
};

/// The player's drive: throttle and steering from the left on-screen joystick.
class PlayerTracksController : public TankTracksController {
  public:
    bool enableUserInput = true;
    zk::Ref<zk::Joystick> joystick;
    /// Steering and throttle in [-1, 1], read every frame.
    float steerG = 0;
    float accelG = 0;
    /// Exhaust smoke, shown while there is input.
    zk::Ref<zk::GameObject> runsmoke;

    void update() override;
    void fixed_update() override;
};
