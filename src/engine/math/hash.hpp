#pragma once

#include <cmath>
#include <cstdint>

namespace zk {

/// Scrambles the bits of `x` (an integer finaliser): cheap, well mixed, the same on
/// every machine. For generated content (noise, scatter), not for security.
constexpr uint32_t mix_bits(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

/// A number read from a file used as a seed: its whole part wrapped to 32 bits, as an
/// integer seed would be; 0 for one beyond any integer or NaN. (A negative or huge
/// float converted straight to an unsigned is undefined.)
inline uint32_t seed_bits(double v) {
    if (!(std::abs(v) < 9e18)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

} // namespace zk
