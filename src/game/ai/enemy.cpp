#include "game/ai/enemy.hpp"

#include "engine/core/engine.hpp"
#include "engine/anim/animation.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(Enemy, zk::Component) {
    t.field("Myself", &Enemy::Myself).field("Speed", &Enemy::Speed);
    t.field("targetPosition", &Enemy::targetPosition).field("timethink", &Enemy::timethink);
}

void Enemy::start() {
    ground_ = engine()->find_object_of_type<zk::Terrain>();
    start_routine(StartRunning());
}

zk::Routine Enemy::StartRunning() {
    co_await zk::seconds(zk::rng().range(0.0f, 3.0f));
    Run();
}

void Enemy::Run() {
    if (zk::Transform* figure = Myself.get())
        if (auto* animation = figure->game_object().get_component<zk::Animation>()) animation->CrossFade("Run", 0.3f);
}

void Enemy::update() {
    Run();
    if (timethink <= 0) {
        zk::Random& random = zk::rng();
        const int x = random.range(-200, 200);
        const int z = random.range(-200, 200);
        targetPosition = zk::Vec3(static_cast<float>(x), 0, static_cast<float>(z));
        timethink = random.range(100, 500);
    } else {
        timethink -= 1;
    }
    const zk::Vec3 own = transform().position();
    targetPosition.y = own.y;
    if (targetPosition != own) transform().look_at(targetPosition);
    zk::Vec3 next = zk::move_towards(own, targetPosition, static_cast<float>(Speed) * zk::time().delta_time);
    // The walk is planned on the level (the target at the enemy's own height); the feet
    // then follow the ground, so the enemy neither floats over hollows nor sinks into hills.
    if (const zk::Terrain* ground = ground_.get(); ground && ground->is_active_and_enabled())
        next.y = ground->sample_height(next);
    transform().set_position(next);
}
