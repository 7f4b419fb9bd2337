#pragma once
// Component-wise comparison of vectors with a tolerance, naming what was compared.

#include "engine/math/math.hpp"

#include <gtest/gtest.h>

namespace zk::test {

inline void expect_vec(const Vec3& got, const Vec3& want, const char* what, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

inline void expect_vec(const Vec3& got, const Vec3& want, float eps = 1e-3f) { expect_vec(got, want, "", eps); }

} // namespace zk::test
