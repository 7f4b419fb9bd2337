#include "engine/core/random.hpp"

namespace zk {

// Mapped by hand rather than with std distributions so the numbers are the same
// with every standard library.
int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    return static_cast<int>(lo + static_cast<int64_t>(gen_() % span));
}

float Random::value() {
    return static_cast<float>(static_cast<double>(gen_() >> 11) / static_cast<double>((1ULL << 53) - 1));
}

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

} // namespace zk
