#include "game/ai/navigator_instance.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

ZK_REFLECT(NavigatorInstance, zk::Component) {
    t.field("Owner", &NavigatorInstance::Owner).field("Navigator", &NavigatorInstance::Navigator);
}

void NavigatorInstance::awake() {
    // Taken at wake-up too, so a tank that spawns its companion can plan at once.
    Navigator = get_component<zk::NavMeshAgent>();
}

void NavigatorInstance::start() {
    Navigator = get_component<zk::NavMeshAgent>();
}

void NavigatorInstance::update() {
    if (!Owner) engine()->destroy(game_object());
}

void NavigatorInstance::SetDestination(const zk::Vec3& target) {
    if (zk::NavMeshAgent* agent = Navigator.get()) agent->set_destination(target);
}
