/*
 * Checks that a curve evaluates linearly between its keys, then uses one as a field of a small
 * record that is read from JSON and written back.
 */
#include "engine/core/reflection.hpp"
#include "engine/math/curve.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {
struct Drive {
    Curve torque = Curve::line(0, 750, 80, 0);
    float factor = 1;
    Ref<GameObject> marker;
    static void describe(RecordBuilder<Drive>& r) {
        r.field("torque", &Drive::torque).field("factor", &Drive::factor).field("marker", &Drive::marker);
    }
};
} // namespace

TEST(Curve, PiecewiseLinearAndClamped) {
    // The keys are given out of order on purpose. At 20, halfway from (0, 750) to (40, 500), the
    // value is 625; beyond either end the end value holds.
    const Curve c({{80, 0}, {0, 750}, {40, 500}});
    const std::pair<float, float> cases[] = {{-5, 750}, {0, 750}, {20, 625}, {40, 500}, {60, 250}, {80, 0}, {200, 0}};
    for (auto [t, v] : cases) EXPECT_FLOAT_EQ(c.evaluate(t), v) << t;
    EXPECT_FLOAT_EQ(Curve().evaluate(3), 0);
}

TEST(Records, ReadPartlyWriteWholeRejectUnknown) {
    Drive d;
    const RefResolver none;
    // An empty string means success. The absent marker is no error, so partial input is accepted.
    EXPECT_EQ(Codec<Drive>::from_json(Json::parse(R"({"factor": 2, "torque": [[0, 10], [10, 20]]})"), d, none), "");
    EXPECT_FLOAT_EQ(d.factor, 2);
    EXPECT_FLOAT_EQ(d.torque.evaluate(5), 15);
    const Json back = Codec<Drive>::to_json(d);
    EXPECT_EQ(back["torque"], Json::parse("[[0.0, 10.0], [10.0, 20.0]]"));
    EXPECT_TRUE(back["marker"].is_null());
    EXPECT_NE(Codec<Drive>::from_json(Json::parse(R"({"facter": 2})"), d, none).find("unknown field 'facter'"),
              std::string::npos);
    // A key needs both time and value; the message names the field and the index of the bad key.
    EXPECT_NE(Codec<Drive>::from_json(Json::parse(R"({"torque": [[0]]})"), d, none).find("torque: key 0"),
              std::string::npos);
    EXPECT_FLOAT_EQ(d.factor, 2) << "a failed read changes nothing";
}
