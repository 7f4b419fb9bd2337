// The byte format of network messages: packed integers, floats, strings, and a
// reader that refuses every short, padded or non-finite value.

#include "engine/net/net_message.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zk::net;

// Both directions are checked: the writer's byte count proves the short form, and the reader must
// return the same value.
TEST(NetMessage, PackedIntegersRoundTripInTheirShortestForm) {
    const struct {
        uint32_t value;
        size_t bytes;
    } cases[] = {{0, 1},     {1, 1},     {2, 1},         {127, 1},        {128, 2},
                 {16383, 2}, {16384, 3}, {337480980, 5}, {0xffffffffu, 5}};
    // Seven value bits fit in a byte, so the length grows at powers of 128: 127 takes one byte,
    // 128 two and 16384 (128 squared) three. 337480980 lies above 2^28 and needs a fifth.
    for (const auto& c : cases) {
        NetWriter w;
        w.write_packed_u32(c.value);
        EXPECT_EQ(w.size(), c.bytes) << c.value;
        NetReader r(w.data(), w.size());
        uint32_t back = 0;
        ASSERT_TRUE(r.read_packed_u32(back)) << c.value << ": " << r.error();
        EXPECT_EQ(back, c.value);
        EXPECT_TRUE(r.at_end());
    }
    NetWriter two;
    two.write_packed_u32(2);
    EXPECT_EQ(two.bytes(), std::vector<uint8_t>{2});
}

TEST(NetMessage, ReaderRefusesBadInputAndKeepsFailing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    auto float_bytes = [](float f) {
        NetWriter w;
        w.write_float(f);
        return w.bytes();
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Selects the read call in the loop below. The padded row spells 1 in two bytes where one
        // is enough, 0x7f as a fifth byte would carry 35 bits, and {0x81, 0x02} announces a string
        // of 1 + 2 * 128 = 257 bytes.
        int kind; // 0 packed, 1 float, 2 string
    } cases[] = {
        {"empty packed", {}, 0},
        {"unfinished packed", {0x80}, 0},
        {"padded packed", {0x81, 0x00}, 0},
        {"six-byte packed", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0},
        {"packed above 32 bits", {0xff, 0xff, 0xff, 0xff, 0x7f}, 0},
        {"three-byte float", {0, 0, 0}, 1},
        {"NaN", float_bytes(nan), 1},
        {"infinity", float_bytes(-inf), 1},
        {"string longer than the message", {5, 'a', 'b'}, 2},
        {"string over the limit", {0x81, 0x02}, 2},
    };
    for (const auto& c : cases) {
        NetReader r(c.bytes.data(), c.bytes.size());
        uint32_t u = 0;
        float f = 0;
        std::string s;
        const bool ok = c.kind == 0   ? r.read_packed_u32(u)
                        : c.kind == 1 ? r.read_float(f)
                                      : r.read_string(s);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(r.error().empty()) << c.what;
        // The three-byte float leaves bytes that could serve a one-byte read, yet the read must
        // fail and remaining() must be 0.
        uint8_t b = 0;
        EXPECT_FALSE(r.read_u8(b)) << c.what << ": a failed reader stays failed";
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(NetMessage, FloatsAndRotationsAreLittleEndianInOrder) {
    NetWriter w;
    w.write_float(1.0f); // 0x3f800000
    w.write_quat(zk::Quat(0.5f, 0.1f, 0.2f, 0.3f));
    // Four bytes for the float and four for each of the quaternion's components.
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(w.bytes()[0], 0x00);
    EXPECT_EQ(w.bytes()[3], 0x3f);
    NetReader r(w.data(), w.size());
    float one = 0;
    zk::Quat q;
    ASSERT_TRUE(r.read_float(one) && r.read_quat(q));
    EXPECT_EQ(one, 1.0f);
    // The constructor takes w first. The squares sum to 0.39, so matching values also show that
    // nothing was normalised.
    EXPECT_FLOAT_EQ(q.x, 0.1f);
    EXPECT_FLOAT_EQ(q.y, 0.2f);
    EXPECT_FLOAT_EQ(q.z, 0.3f);
    EXPECT_FLOAT_EQ(q.w, 0.5f);
    NetReader sub(nullptr, 0);
    NetReader r2(w.data(), w.size());
    // Taking 4 of the 20 bytes leaves 16, so the request for 17 is one too many.
    ASSERT_TRUE(r2.read_sub(4, sub));
    EXPECT_EQ(sub.remaining(), 4u);
    EXPECT_FALSE(r2.read_sub(17, sub)) << "a block longer than what is left";
}
