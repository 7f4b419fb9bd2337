#pragma once
// The run's one random generator; seeded, so a run can be replayed.

#include <cstdint>
#include <random>

namespace zk {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed) { gen_.seed(seed); }
    /// Integer in [lo, hi) (hi excluded); lo when the range is empty.
    int range(int lo, int hi);
    /// Float in [lo, hi] (both ends included).
    float range(float lo, float hi);
    /// Float in [0, 1].
    float value();

private:
    std::mt19937_64 gen_;
};

} // namespace zk
