#pragma once
// A piecewise-linear curve of keys (time, value), clamped to its end values outside
// its range. Written in content as [[time, value], ...].

#include <vector>

namespace zk {

struct CurveKey {
    float time = 0;
    float value = 0;
};

class Curve {
public:
    Curve() = default;
    Curve(std::vector<CurveKey> keys);
    /// A straight line between two keys.
    static Curve line(float t0, float v0, float t1, float v1) { return Curve({{t0, v0}, {t1, v1}}); }

    float evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    /// Replaces the keys; they are kept sorted by time.
    void set_keys(std::vector<CurveKey> keys);

private:
    std::vector<CurveKey> keys_;
};

} // namespace zk
