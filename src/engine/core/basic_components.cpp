/*
 * Two small components driven by the frame loop, one through update and one through a routine.
 */
#include "engine/core/basic_components.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"

namespace zk {

ZK_REFLECT_NAMED(Spinner, Component, "Spinner") { t.field("speed", &Spinner::speed); }

ZK_REFLECT_NAMED(Ticker, Component, "Ticker") {
    t.field("text", &Ticker::text).field("interval", &Ticker::interval).field("count", &Ticker::count);
}

void Spinner::update() { transform().rotate(speed * time().delta_time); }

void Ticker::start() { start_routine(run()); }

Routine Ticker::run() {
    for (;;) {
        // The interval is read again on each pass, so a change applies from the next wait.
        co_await seconds(interval);
        ++count;
        log(text + " " + std::to_string(count));
    }
}

} // namespace zk
