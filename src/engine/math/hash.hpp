#pragma once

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

} // namespace zk
