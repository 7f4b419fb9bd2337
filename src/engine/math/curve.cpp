/*
 * Keeps keys sorted by time and interpolates linearly between the two around the requested time.
 */
#include "engine/math/curve.hpp"

#include "engine/core/reflection.hpp"

#include <algorithm>

namespace zk {

Curve::Curve(std::vector<CurveKey> keys) { set_keys(std::move(keys)); }

void Curve::set_keys(std::vector<CurveKey> keys) {
    // The stable sort keeps keys of equal time in the order given, which makes a step.
    std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The early returns guarantee a key on both sides of t. Keys (0, 0) and (2, 10) at t = 0.5
    // give 2.5.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    if (span <= 0) return hi->value;
    return lo->value + (hi->value - lo->value) * (t - lo->time) / span;
}

} // namespace zk
