#include "game/cameras/camera_views.hpp"

#include <gtest/gtest.h>

TEST(ClampAngle, TakesOffOneTurnThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    const Case cases[] = {
        {-30, -20, 80, -20},       // the follow camera's pitch floor
        {100, -20, 80, 80},        //
        {-370, -20, 80, -10},      // one turn added
        {370, -20, 80, 10},        // one turn taken off
        {-730, -1000, 1000, -370}, // only one turn
        {360, -1000, 1000, 360},   // exactly one turn is left alone
        {350, -20, 80, 80},        // world pitch read back as 350 is not folded to -10
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
}
