/*
 * Connects a component to its owner and, through it, to the engine; with no engine, enabling only
 * stores the flag.
 */
#include "engine/core/component.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace zk {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

Engine* Component::engine() const { return owner_ ? owner_->engine() : nullptr; }

void Component::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (Engine* e = engine(); e && !destroyed_) e->component_enabled_changed(*this);
}

// Without an engine the routine is dropped, not kept for later.
void Component::start_routine(Routine routine) {
    if (Engine* e = engine())
        e->start_routine(*this, std::move(routine));
}

void Component::stop_all_routines() {
    if (Engine* e = engine()) e->stop_routines(*this);
}

} // namespace zk
