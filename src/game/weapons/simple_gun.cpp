/*
 * A TankWeapon spawns a copy of its template, hands it the enemy layer mask and a velocity, and
 * blocks itself until a routine ends the cool-down. The shell carries that mask to its first
 * contact, where it spawns the effect and searches a sphere for colliders to push and units to
 * hurt. TankShoot joins the two by passing its team to the gun at start and asking for shots from
 * the fixed step.
 */
#include "game/weapons/simple_gun.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

ZK_REFLECT(TankWeapon, zk::Component) {
    t.field("shell", &TankWeapon::shell).field("shootPower", &TankWeapon::shootPower);
    t.field("shootPoint", &TankWeapon::shootPoint)
        .field("shootCoolDown", &TankWeapon::shootCoolDown);
    t.field("hostTeam", &TankWeapon::hostTeam).field("audioSource", &TankWeapon::audioSource);
    t.field("enemyLayer", &TankWeapon::enemyLayer)
        .field("isWeaponReady", &TankWeapon::isWeaponReady);
}

ZK_REFLECT(shell, zk::Component) {
    t.field("damage", &shell::damage).field("explosionForce", &shell::explosionForce);
    t.field("exlosionRadius", &shell::exlosionRadius)
        .field("exlosionEffect", &shell::exlosionEffect);
    t.field("explosionTimeUp", &shell::explosionTimeUp).field("lm", &shell::lm);
}

ZK_REFLECT(TankShoot, Unit) {
    t.field("ShootCoolDown", &TankShoot::ShootCoolDown).field("fireEffect", &TankShoot::fireEffect);
    t.field("tw", &TankShoot::tw).field("timer", &TankShoot::timer);
}

void TankWeapon::start() {
    audioSource = get_component<zk::AudioSource>();
}

void TankWeapon::Init(Team team) {
    enemyLayer = LayerManager::GetEnemyLayer(team);
}

void TankWeapon::Shoot() {
    if (!isWeaponReady) return;
    if (zk::GameObject* tmpl = shell.get()) {
        const zk::Transform& from = shootPoint ? shootPoint->transform() : transform();
        zk::GameObject& copy = engine()->spawn(*tmpl, from.position(), from.rotation());
        // The copy is switched on explicitly, so the template itself may be kept inactive in the
        // scene.
        copy.set_active(true);
        if (auto* s = copy.get_component<::shell>()) s->lm = enemyLayer;
        if (auto* body = copy.get_component<zk::Rigidbody>()) {
            body->projectile = true; // stops at the first collider in its way
            body->set_velocity(from.forward() * shootPower);
        }
    }
    if (auto* source = audioSource.get()) source->play();
    // Closed before the routine starts and reopened only by it, so calls during the cool-down
    // return at the top without a shot or a sound.
    isWeaponReady = false;
    start_routine(WeaponCooldown());
}

zk::Routine TankWeapon::WeaponCooldown() {
    co_await zk::seconds(shootCoolDown);
    isWeaponReady = true;
}

void shell::on_collision_enter(const zk::Collision&) {
    // Several contacts can be reported for one shell; the flag lets only the first one burst it.
    if (burst_) return;
    burst_ = true;
    zk::Engine& engine = *this->engine();
    const zk::Vec3 centre = transform().position();
    engine.destroy(game_object());
    if (zk::GameObject* effect = exlosionEffect.get()) {
        zk::GameObject& boom = engine.spawn(*effect, centre, transform().rotation());
        engine.destroy(boom, explosionTimeUp);
    }
    // Kept as Refs and tested again in the loop, since destroying one unit may remove a collider
    // that comes later in the list.
    std::vector<zk::Ref<zk::Collider>> found;
    for (zk::Collider* c :
         engine.subsystem<zk::PhysicsWorld>().overlap_sphere(centre, exlosionRadius, lm))
        found.emplace_back(c);
    for (auto& ref : found) {
        zk::Collider* c = ref.get();
        if (!c) continue;
        zk::GameObject& go = c->game_object();
        if (auto* body = go.get_component<zk::Rigidbody>())
            body->add_explosion_force(explosionForce, centre, exlosionRadius);
        if (auto* unit = go.get_component<Unit>()) {
            // Damage 30 leaves a unit of 50 with 20, while a unit of exactly 30 goes to Destruct()
            // with its curHealth not lowered here.
            if (damage < unit->curHealth)
                unit->curHealth -= damage;
            else
                unit->Destruct();
        }
    }
}

void TankShoot::start() {
    Unit::start();
    tw = get_component<TankWeapon>();
    if (TankWeapon* gun = tw.get()) gun->Init(team);
}

void TankShoot::fixed_update() {
    timer += zk::time().fixed_delta_time;
    // Holding the button repeats the attempt. The timer restarts even when the gun is still
    // cooling down and refuses, so the next try again waits for ShootCoolDown.
    if (zk::input().get_mouse_button(0) && timer > ShootCoolDown) {
        if (TankWeapon* gun = tw.get()) gun->Shoot();
        timer = 0;
    }
}
