#pragma once
// Two tiny general-purpose behaviours, handy in test scenes and demos.

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/math/math.hpp"

#include <string>

namespace zk {

/// Turns its object by `speed` degrees per second about its local axes.
class Spinner : public Component {
public:
    Vec3 speed{0, 90, 0};
    void update() override;
};

/// Writes `text` and a running count to the log every `interval` seconds of game time.
class Ticker : public Component {
public:
    std::string text = "tick";
    float interval = 1;
    int count = 0;
    void start() override;

private:
    Routine run();
};

} // namespace zk
