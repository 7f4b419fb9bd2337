/*
 * Runs one gun: aiming, target lock, firing, magazine and marks on screen. The fixed step casts
 * the aim ray and leaves AimPoint and AimObject; update() feeds AimObject to the lock search and
 * then does the reload bookkeeping; on_gui() draws from what both left behind. Shoot() lowers Ammo
 * and hands the owner, the tags and the current lock to each projectile, and update() starts a
 * reload once the magazine is empty. OnActive limits aiming, spin and drawing to the current gun,
 * while lock search and reload do not depend on it.
 */
#include "game/weapons/weapon_launcher.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/gui.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/cameras/tank_camera_effect.hpp"
#include "game/weapons/damage_carriers.hpp"
#include "game/weapons/object_pool.hpp"

#include <glm/geometric.hpp>

#include <limits>
#include <sstream>

ZK_REFLECT(WeaponLauncher, WeaponBase) {
    t.field("shoot", &WeaponLauncher::shoot)
        .field("danyaoshuliang", &WeaponLauncher::danyaoshuliang);
    t.field("danyaoshu", &WeaponLauncher::danyaoshu).field("Missile", &WeaponLauncher::Missile);
    t.field("FireRate", &WeaponLauncher::FireRate).field("Spread", &WeaponLauncher::Spread);
    t.field("ForceShoot", &WeaponLauncher::ForceShoot)
        .field("ShakeForce", &WeaponLauncher::ShakeForce);
    t.field("NumBullet", &WeaponLauncher::NumBullet).field("Ammo", &WeaponLauncher::Ammo);
    t.field("AmmoMax", &WeaponLauncher::AmmoMax)
        .field("InfinityAmmo", &WeaponLauncher::InfinityAmmo);
    t.field("ReloadTime", &WeaponLauncher::ReloadTime).field("Shell", &WeaponLauncher::Shell);
    t.field("ShellLifeTime", &WeaponLauncher::ShellLifeTime)
        .field("ShellOutForce", &WeaponLauncher::ShellOutForce);
    t.field("ShellOuter", &WeaponLauncher::ShellOuter);
    t.field("Muzzle", &WeaponLauncher::Muzzle)
        .field("MuzzleLifeTime", &WeaponLauncher::MuzzleLifeTime);
    t.field("SoundGun", &WeaponLauncher::SoundGun)
        .field("SoundReloading", &WeaponLauncher::SoundReloading);
    t.field("SoundReloaded", &WeaponLauncher::SoundReloaded)
        .field("nextFireTime", &WeaponLauncher::nextFireTime);
    t.field("reloadTimeTemp", &WeaponLauncher::reloadTimeTemp)
        .field("Reloading", &WeaponLauncher::Reloading);
    t.field("ReloadingProcess", &WeaponLauncher::ReloadingProcess);
    t.field("player", &WeaponLauncher::player)
        .field("TankController", &WeaponLauncher::TankController);
    t.field("OnActive", &WeaponLauncher::OnActive)
        .field("OnScreenAiming", &WeaponLauncher::OnScreenAiming);
    t.field("MissileOuter", &WeaponLauncher::MissileOuter);
    t.field("CrosshairTexture", &WeaponLauncher::CrosshairTexture);
    t.field("TargetLockOnTexture", &WeaponLauncher::TargetLockOnTexture);
    t.field("TargetLockedTexture", &WeaponLauncher::TargetLockedTexture);
    t.field("CrosshairObject", &WeaponLauncher::CrosshairObject)
        .field("crosshair", &WeaponLauncher::crosshair);
    t.field("crosshairPos", &WeaponLauncher::crosshairPos);
    t.field("MaxAimRange", &WeaponLauncher::MaxAimRange).field("ShowHUD", &WeaponLauncher::ShowHUD);
    t.field("ShowCrosshair", &WeaponLauncher::ShowCrosshair)
        .field("SnapCrosshair", &WeaponLauncher::SnapCrosshair);
    t.field("DistanceLock", &WeaponLauncher::DistanceLock)
        .field("TimeToLock", &WeaponLauncher::TimeToLock);
    t.field("AimDirection", &WeaponLauncher::AimDirection).field("Seeker", &WeaponLauncher::Seeker);
    t.field("timetolockcount", &WeaponLauncher::timetolockcount)
        .field("target", &WeaponLauncher::target);
    t.field("torqueTemp", &WeaponLauncher::torqueTemp)
        .field("audioSource", &WeaponLauncher::audioSource);
    t.field("AimPoint", &WeaponLauncher::AimPoint).field("AimObject", &WeaponLauncher::AimObject);
    t.field("CurrentCamera", &WeaponLauncher::CurrentCamera)
        .field("currentOuter", &WeaponLauncher::currentOuter);
}

namespace {
float now() {
    return static_cast<float>(zk::time().time);
}
} // namespace

// Default stream formatting drops trailing zeros and keeps six significant digits: 12.0 becomes
// "12", 12.5 stays "12.5" and 123.45678 becomes "123.457".
std::string number_text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

void WeaponLauncher::start() {
    TankController = engine()->find_object_of_type<::TankController>();
    if (auto* text = danyaoshuliang.get()) text->text = number_text(danyaoshu);
    // An owner set beforehand is kept. Otherwise the top of the hierarchy stands for the tank,
    // which Shoot() asks for its Rigidbody and rayAiming() uses to tell the tank's own colliders
    // from others.
    if (!Owner) Owner = &transform().root()->game_object();
    zk::AudioSource* source = get_component<zk::AudioSource>();
    if (!source) {
        source = &game_object().add_component<zk::AudioSource>();
        source->play_on_awake = false;
    }
    audioSource = source;
    // The mark is a separate object spawned from the template; update() switches it on and off and
    // on_gui() moves it to the aim point.
    if (zk::GameObject* mark = CrosshairObject.get())
        crosshair = &engine()->spawn(*mark, transform().position(), transform().rotation());
}

void WeaponLauncher::update() {
    // Recomputed every frame, so a value set from elsewhere lasts only until the next update.
    ShowCrosshair = TankController && TankController->miaozhun && player;
    // The 3D crosshair belongs to the crosshair: shown in aim mode on the current gun
    // only (out of aim mode the gunner's sight looks past it, and it would stand a few
    // metres in front of the sight's lens).
    if (zk::GameObject* mark = crosshair.get(); mark && mark->active_self() != (ShowCrosshair && OnActive))
        mark->set_active(ShowCrosshair && OnActive);
    // Looked up only while the Ref is empty, which also finds a new camera after the old one is
    // gone. Without a main camera the first one listed serves.
    if (!CurrentCamera) {
        zk::Camera* cam = zk::Camera::main();
        if (!cam) {
            const auto all = zk::Camera::all_cameras();
            if (!all.empty()) cam = all.front();
        }
        CurrentCamera = cam;
    }
    if (OnActive) {
        const float dt = zk::time().delta_time;
        if (auto* spun = TorqueObject.get()) spun->transform().rotate(torqueTemp * dt);
        // The spin loses a share of dt per frame, so at 0.02 s a frame it drops by 2 percent and
        // fades out smoothly. Shoot() sets it back to TorqueSpeedAxis.
        torqueTemp = zk::lerp(torqueTemp, zk::Vec3(0), dt);
    }
    if (Seeker) seek();

    // Magazine and reload bookkeeping, last in the frame step.
    const float t = now();
    if (Reloading) {
        // Counts down from 1 to 0: one second into a ReloadTime of 4 it is 3 / 4 = 0.75. The frame
        // that ends the reload may leave it slightly below 0.
        ReloadingProcess = (reloadTimeTemp + ReloadTime - t) / ReloadTime;
        if (t >= reloadTimeTemp + ReloadTime) {
            Reloading = false;
            if (!SoundReloaded.empty() && audioSource) audioSource->play_one_shot(SoundReloaded);
            // Refilled only when the time is up. Until then Ammo stays below 1, and that is what
            // holds back a gun without InfinityAmmo, as Shoot() does not look at Reloading.
            Ammo = AmmoMax;
        }
    } else if (Ammo <= 0) {
        // An empty magazine costs the lock: the next one needs the full TimeToLock again, counted
        // from here at the earliest.
        Unlock();
        Reloading = true;
        reloadTimeTemp = t;
        // All of it still to run; otherwise the read-outs would show the last reload's
        // end (0) for this one frame.
        ReloadingProcess = 1;
        // Only a launcher with a reload-start sound spends a reserve shell.
        if (!SoundReloading.empty() && audioSource) {
            audioSource->play_one_shot(SoundReloading);
            danyaoshu -= 1;
            if (auto* text = danyaoshuliang.get()) text->text = number_text(danyaoshu);
        }
    }
}

void WeaponLauncher::Shoot() {
    // One round is put back before the test, so the subtraction below cannot run the magazine dry
    // for the next call.
    if (InfinityAmmo)
        Ammo = 1;
    else if (Ammo < 1)
        return;
    const float t = now();
    if (!(t > nextFireTime + FireRate)) return;
    // The interval is counted twice, here and at the end: with FireRate 0.5 a shot at 10 s leaves
    // 10.5 here, and the test above passes only after 11 s.
    nextFireTime = t;
    torqueTemp = TorqueSpeedAxis;
    // One round pays for the whole salvo, however many projectiles NumBullet asks for.
    Ammo -= 1;
    shoot = true;
    CameraEffects::Shake(ShakeForce, transform().position());

    // The muzzle point: the launcher, or its spawn nodes in turn.
    zk::Transform* muzzle = &transform();
    zk::Transform* flashParent = &transform();
    if (!MissileOuter.empty()) {
        // The index may be out of range when the list was changed or the value was set from
        // outside, so it is brought back before use. It then cycles, 0, 1, 2, 0 for three nodes,
        // and an empty slot falls back to the launcher's own transform.
        if (currentOuter < 0 || currentOuter >= static_cast<int>(MissileOuter.size()))
            currentOuter = 0;
        if (zk::GameObject* node = MissileOuter[static_cast<size_t>(currentOuter)].get())
            muzzle = &node->transform();
        currentOuter = (currentOuter + 1) % static_cast<int>(MissileOuter.size());
        if (zk::GameObject* next = MissileOuter[static_cast<size_t>(currentOuter)].get())
            flashParent = &next->transform();
    }
    const zk::Vec3 from = muzzle->position();
    if (zk::GameObject* flash = Muzzle.get())
        if (zk::GameObject* made =
                WeaponSystem::Spawn(flash, from, muzzle->rotation(), MuzzleLifeTime))
            made->transform().set_parent(flashParent);

    if (zk::GameObject* missile = Missile.get()) {
        zk::GameObject* owner = Owner.get();
        zk::Rigidbody* ownerBody = owner ? owner->get_component<zk::Rigidbody>() : nullptr;
        for (int i = 0; i < NumBullet; ++i) {
            zk::Vec3 dir = transform().forward();
            // Each world component of the unit forward vector is shifted on its own by up to
            // Spread / 100. A Spread of 5 gives at most 0.05 per axis, a shift that tilts the shot
            // by about 3 degrees when it is square to the barrel; 0 fires straight.
            for (int axis = 0; axis < 3; ++axis)
                dir[axis] += zk::rng().range(-Spread, Spread) / 100;
            // With a Spread near 100 or more the shifts can cancel the forward vector, and
            // normalizing a zero vector would give NaN.
            if (glm::length(dir) < 1e-6f) dir = transform().forward();
            dir = glm::normalize(dir);
            zk::GameObject* shot =
                WeaponSystem::Spawn(missile, from, zk::look_rotation(dir, transform().up()));
            if (!shot) continue;
            // Damage and movement may sit in different components of the shot, so each one found
            // gets the owner and the tags. Only the mover is given the lock target, which is null
            // when nothing is locked.
            if (auto* carrier = shot->get_component<DamageBase>()) {
                carrier->Owner = Owner;
                carrier->TargetTag = TargetTag;
                carrier->IgnoreTag = IgnoreTag;
                carrier->IgnoreSelf(game_object());
            }
            if (auto* mover = shot->get_component<WeaponBase>()) {
                mover->Owner = Owner;
                mover->TargetTag = TargetTag;
                mover->IgnoreTag = IgnoreTag;
                mover->Target = target;
            }
            if (RigidbodyProjectile)
                if (auto* body = shot->get_component<zk::Rigidbody>()) {
                    // The shot first takes over the tank's velocity, so that it keeps its line
                    // relative to a moving tank, and the launch force comes on top.
                    if (ownerBody) body->set_velocity(ownerBody->velocity);
                    body->add_force(dir * ForceShoot);
                }
        }
    }

    if (zk::GameObject* casing = Shell.get()) {
        zk::Transform* node = &transform();
        if (!ShellOuter.empty()) {
            // The remainder lets this list be shorter than MissileOuter: index 3 with two outlets
            // picks outlet 1.
            const size_t at = static_cast<size_t>(currentOuter) % ShellOuter.size();
            if (zk::GameObject* n = ShellOuter[at].get()) node = &n->transform();
        }
        // Only the casing's orientation is random; the push below follows the outlet's forward
        // axis.
        const zk::Quat spin =
            zk::euler(zk::rng().range(0.0f, 360.0f), zk::rng().range(0.0f, 360.0f),
                      zk::rng().range(0.0f, 360.0f));
        if (zk::GameObject* made =
                WeaponSystem::Spawn(casing, node->position(), spin, ShellLifeTime))
            if (auto* body = made->get_component<zk::Rigidbody>())
                body->add_force(node->forward() * static_cast<float>(ShellOutForce));
    }
    // One sound is picked at random. The size is passed as the upper bound, so this relies on the
    // integer range leaving that bound out.
    if (!SoundGun.empty() && audioSource)
        audioSource->play_one_shot(
            SoundGun[static_cast<size_t>(zk::rng().range(0, static_cast<int>(SoundGun.size())))]);
    // Together with the interval test above this makes the least gap 2 x FireRate.
    nextFireTime += FireRate;
}

// The candidate goes together with the target. If it stayed with its old start time, seek() could
// find the same object still aimed at and lock it again at once.
void WeaponLauncher::Unlock() {
    target = nullptr;
    candidate_ = nullptr;
    timetolockcount = now();
}

// AimDirection is a cosine, so a larger value means a narrower cone: 0.5 allows 60 degrees to
// either side, 0.8 about 37. An object exactly at DistanceLock is already outside.
bool WeaponLauncher::InLockCone(const zk::GameObject& obj) const {
    const zk::Vec3 to = obj.transform().position() - transform().position();
    const float d = glm::length(to);
    if (!(d < DistanceLock)) return false;
    // At the muzzle itself the direction is undefined: it counts as straight ahead.
    const float cosine = d > 1e-6f ? glm::dot(transform().forward(), to / d) : 1.0f;
    return cosine >= AimDirection;
}

void WeaponLauncher::seek() {
    const float t = now();
    zk::Engine& e = *engine();
    // What is being aimed at, over all the target tags: the object under the aim ray
    // when it carries a tag, else the nearest tagged object inside the lock cone.
    zk::GameObject* aimed = nullptr;
    // Shared by all tags, so the nearest object wins whatever its tag and the order of the tags
    // does not matter for it.
    float best = std::numeric_limits<float>::infinity();
    for (const std::string& tag : TargetTag) {
        const std::vector<zk::GameObject*> tagged = e.find_all_with_tag(tag);
        if (tagged.empty()) continue;
        // AimObject comes from the last fixed step. Within range it wins over any nearer object in
        // the cone and ends the search; beyond DistanceLock its whole tag is passed over, and the
        // other tags are still tried.
        if (zk::GameObject* under = AimObject.get(); under && under->tag == tag) {
            const float d = zk::distance(under->transform().position(), transform().position());
            if (d < DistanceLock) {
                aimed = under;
                break;
            }
            continue;
        }
        for (zk::GameObject* o : tagged) {
            if (!o->active_in_hierarchy() || !InLockCone(*o)) continue;
            const float d = zk::distance(o->transform().position(), transform().position());
            if (d < best) {
                best = d;
                aimed = o;
            }
        }
    }
    // The lock takes TimeToLock of aiming at one object: the attempt restarts when
    // nothing is aimed at, or something else is.
    if (!target) {
        // With TimeToLock 2, aiming from 10 s on locks in the first frame after 12 s; a change of
        // object at 11 s moves that to after 13 s. Losing the object counts as a change too, as
        // the candidate then becomes null.
        if (aimed != candidate_.get()) {
            candidate_ = aimed;
            timetolockcount = t;
        }
        if (aimed && timetolockcount + TimeToLock < t) target = aimed;
    }
    // A lock already won does not depend on what is aimed at now. It holds until the target is
    // gone or leaves the range or the cone, and the wait then starts over.
    if (zk::GameObject* held = target.get()) {
        const zk::Vec3 to = held->transform().position() - transform().position();
        const float d = glm::length(to);
        const float cosine = d > 1e-6f ? glm::dot(transform().forward(), to / d) : 1.0f;
        if (d > DistanceLock || cosine <= AimDirection) Unlock();
    }
}

// A gun that is not current keeps the AimPoint and AimObject of its last cast.
void WeaponLauncher::fixed_update() {
    if (OnActive) rayAiming();
}

void WeaponLauncher::rayAiming() {
    zk::Ray ray(transform().position(), transform().forward());
    if (OnScreenAiming) {
        zk::Camera* cam = CurrentCamera.get();
        // Without a camera there is no pointer ray, and the results of the previous step stay in
        // place.
        if (!cam) return;
        const zk::Vec2 pointer = engine()->input.mouse_position();
        ray = cam->screen_point_to_ray(zk::Vec3(pointer, 0));
    }
    const float range = static_cast<float>(MaxAimRange);
    // The far end lies at MaxAimRange only for a direction of unit length.
    const zk::Vec3 far_end = ray.origin + ray.direction * range;
    if (!SnapCrosshair) {
        AimPoint = far_end;
        AimObject = nullptr;
        return;
    }
    // The first surface along the ray that is not the launcher's own tank.
    const zk::GameObject* own = Owner ? &Owner->transform().root()->game_object() : nullptr;
    const zk::RaycastHit* met = nullptr;
    // The loop below stops at the first foreign hit, so it needs the hits ordered from near to
    // far. Triggers are left out and cannot catch the aim.
    const std::vector<zk::RaycastHit> hits = zk::physics().raycast_all(
        ray.origin, ray.direction, range, zk::kAllLayers, zk::QueryTriggers::Ignore);
    for (const zk::RaycastHit& h : hits)
        if (!own || &h.collider->transform().root()->game_object() != own) {
            met = &h;
            break;
        }
    if (!met) {
        AimPoint = far_end;
        AimObject = nullptr;
        return;
    }
    const zk::GameObject* missile = Missile.get();
    zk::GameObject& hit = met->collider->game_object();
    // A hit on something with the projectile's own tag changes nothing, so a shell in flight ahead
    // of the muzzle does not draw the aim to itself; the previous point and object stay.
    if (missile && hit.tag != missile->tag) {
        AimPoint = met->point;
        AimObject = &hit;
    }
}

void WeaponLauncher::on_gui() {
    // The pause menu covers the battle: no lock marks or crosshair drawn over it.
    if (!OnActive || engine()->time.time_scale == 0) return;
    zk::Camera* cam = CurrentCamera.get();
    if (ShowHUD && cam)
        if (zk::GameObject* mark = crosshair.get())
            mark->transform().set_position_and_rotation(AimPoint, transform().rotation());
    if (Seeker) {
        // Brackets and lock labels mark tanks in the world: the HUD's panels cover them.
        zk::gui::set_world_marks(true);
        // A locked target that still lies in the cone is also met by the loop below and so gets
        // both marks.
        if (zk::GameObject* locked = target.get()) draw_mark(*locked, TargetLockedTexture, true);
        for (const std::string& tag : TargetTag)
            for (zk::GameObject* o : engine()->find_all_with_tag(tag))
                if (o->active_in_hierarchy() && InLockCone(*o))
                    draw_mark(*o, TargetLockOnTexture, false);
        zk::gui::set_world_marks(false);
    }
    if (!ShowCrosshair || !cam) return;
    const zk::Vec3 aim = cam->world_to_screen_point(AimPoint);
    // Each call covers a fifth of the remaining way: a gap of 100 pixels shrinks to 80, then 64.
    // It runs before the texture test, so the position keeps following even when there is no image
    // to draw.
    crosshairPos += (aim - crosshairPos) / 5.0f;
    if (CrosshairTexture.empty()) return;
    std::string error;
    const auto tex = zk::load_texture(CrosshairTexture, error);
    // An image that fails to load counts as 0 by 0 and is still passed on with that size.
    const float w = tex ? static_cast<float>(tex->width) : 0,
                h = tex ? static_cast<float>(tex->height) : 0;
    // Screen points count up from the bottom and the GUI down from the top: y 300 on a screen 1080
    // high becomes 780.
    const float top = static_cast<float>(zk::Screen::height()) - crosshairPos.y;
    // The halving is done in integers to keep the offset at whole pixels: a width of 33 moves the
    // image left by 16.
    zk::gui::draw_texture({crosshairPos.x - static_cast<float>(static_cast<int>(w) / 2),
                           top - static_cast<float>(static_cast<int>(h) / 2), w, h},
                          CrosshairTexture);
}

void WeaponLauncher::draw_mark(const zk::GameObject& obj, const std::string& image, bool locked) {
    zk::Camera* cam = CurrentCamera.get();
    if (!ShowHUD || !cam) return;
    const zk::Vec3 at = obj.transform().position();
    const zk::Vec3 from_cam = at - cam->transform().position();
    const float len = glm::length(from_cam);
    // Marks are drawn only within 60 degrees of the camera's forward axis. This also drops objects
    // behind the camera, whose projected point would otherwise land on the screen, and the length
    // test avoids dividing by zero.
    if (len <= 1e-6f || glm::dot(cam->transform().forward(), from_cam / len) <= 0.5f) return;
    const zk::Vec3 screen = cam->world_to_screen_point(at);
    const float x = screen.x;
    const float y = static_cast<float>(zk::Screen::height()) - screen.y;
    if (!image.empty()) {
        std::string error;
        const auto tex = zk::load_texture(image, error);
        const int w = tex ? tex->width : 0, h = tex ? tex->height : 0;
        zk::gui::draw_texture({x - static_cast<float>(w / 2), y - static_cast<float>(h / 2),
                               static_cast<float>(w), static_cast<float>(h)},
                              image);
    }
    if (locked) {
        // Measured from the launcher, not from the camera, so the label agrees with the distance
        // the lock is judged by.
        const float d = zk::distance(at, transform().position());
        zk::gui::label({x + 40, y, 200, 30}, obj.name + " " + number_text(d) + "m.");
    }
}
