#include "game/ai/spawner.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/renderer.hpp"

ZK_REFLECT(Spawner, zk::Component) {
    t.field("Objectman", &Spawner::Objectman).field("timetemp", &Spawner::timetemp);
    t.field("timeSpawn", &Spawner::timeSpawn)
        .field("enemyCount", &Spawner::enemyCount)
        .field("radiun", &Spawner::radiun);
}

void Spawner::start() {
    if (zk::Renderer* r = get_component<zk::Renderer>()) r->set_enabled(false);
    timetemp = static_cast<int>(zk::time().time);
}

void Spawner::update() {
    const double now = zk::time().time;
    if (!(now > timetemp + timeSpawn)) return;
    // Both tests are plain checks; the clock goes first so the tag count (a walk over
    // the scene) is only taken when a copy is due.
    if (static_cast<int>(engine()->find_all_with_tag("Enemy").size()) >= enemyCount) return;
    const zk::GameObject* shape = Objectman.get();
    if (!shape) return;
    timetemp = static_cast<int>(now);
    zk::Random& random = zk::rng();
    const int rx = random.range(-radiun, radiun);
    const int rz = random.range(-radiun, radiun);
    const zk::Vec3 own = transform().position();
    // The height offset is the spawner's own height again, so copies appear at twice it.
    engine()->spawn(*shape, own + zk::Vec3(static_cast<float>(rx), own.y, static_cast<float>(rz)),
                    zk::identity_quat());
}
