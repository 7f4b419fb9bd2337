/*
 * Encodes values into a byte buffer and decodes them with checks, and puts message types and
 * goodbye reasons into words. Writer and reader mirror each other: integers take 7 bits per byte,
 * floats go low byte first, and strings carry their byte length in front. The reader's failure is
 * sticky: once a read fails, later ones fail too, so a caller can chain reads and check at the
 * end.
 */
#include "engine/net/net_message.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace zk::net {

// Accepts any byte, since the type may come straight off the wire; unlisted values get the
// fallback after the switch.
const char* msg_type_name(uint8_t type) {
    switch (static_cast<MsgType>(type)) {
    case MsgType::Hello:
        return "hello";
    case MsgType::Welcome:
        return "welcome";
    case MsgType::Refuse:
        return "refuse";
    case MsgType::Spawn:
        return "spawn";
    case MsgType::Despawn:
        return "despawn";
    case MsgType::Update:
        return "update";
    case MsgType::Command:
        return "command";
    case MsgType::FullState:
        return "full state";
    case MsgType::Batch:
        return "batch";
    }
    return "unknown";
}

// A word outside the list reads as an ordinary leave.
const char* goodbye_text(uint32_t word) {
    switch (static_cast<Goodbye>(word)) {
    case Goodbye::TimedOut:
        return "timed out";
    case Goodbye::Left:
        return "left";
    case Goodbye::Refused:
        return "was refused";
    case Goodbye::Malformed:
        return "was disconnected for malformed messages";
    case Goodbye::NoHello:
        return "was disconnected for saying no hello";
    }
    return "left";
}

// Low 7 bits go first, and the high bit says more follow: 300 becomes AC 02, while values below
// 128 take one byte.
void NetWriter::write_packed_u32(uint32_t v) {
    while (v >= 0x80) {
        bytes_.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<uint8_t>(v));
}

// Shifting fixes the byte order whatever the host uses: 1.0 is sent as 00 00 80 3F.
void NetWriter::write_float(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void NetWriter::write_vec3(const Vec3& v) {
    write_float(v.x);
    write_float(v.y);
    write_float(v.z);
}

void NetWriter::write_quat(const Quat& q) {
    write_float(q.x);
    write_float(q.y);
    write_float(q.z);
    write_float(q.w);
}

void NetWriter::write_string(std::string_view s) {
    write_packed_u32(static_cast<uint32_t>(s.size()));
    write_bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

bool NetReader::fail(std::string why) {
    // Keeps the first reason, which is the one that explains the failure.
    if (ok_) error_ = std::move(why);
    ok_ = false;
    return false;
}

bool NetReader::need(size_t n, const char* what) {
    if (!ok_) return false;
    // Compares with the bytes left instead of adding to the position, which a huge n could
    // overflow.
    if (size_ - pos_ < n)
        return fail(std::string("truncated: ") + what + " needs " + std::to_string(n) +
                    " bytes at offset " + std::to_string(pos_) + ", " +
                    std::to_string(size_ - pos_) + " left");
    return true;
}

bool NetReader::read_u8(uint8_t& v) {
    if (!need(1, "a byte")) return false;
    v = data_[pos_++];
    return true;
}

bool NetReader::read_packed_u32(uint32_t& v) {
    // Five groups of 7 bits can hold 35 bits, so 64 are used to notice values that do not fit in
    // 32.
    uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
        if (!need(1, "a packed integer")) return false;
        const uint8_t b = data_[pos_++];
        value |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) {
            // A zero final byte adds nothing, as in 85 00 for 5. Refusing it leaves each value one
            // valid encoding.
            if (i > 0 && b == 0) return fail("packed integer in a padded form");
            if (value > 0xffffffffull) return fail("packed integer above 32 bits");
            v = static_cast<uint32_t>(value);
            return true;
        }
    }
    return fail("packed integer longer than five bytes");
}

bool NetReader::read_float(float& v) {
    if (!need(4, "a float")) return false;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    const float f = std::bit_cast<float>(bits);
    // Infinities and NaN stop here, before they can spread through positions and rotations. The
    // position has not moved yet, so the message gives the float's own offset.
    if (!std::isfinite(f)) return fail("non-finite float at offset " + std::to_string(pos_));
    pos_ += 4;
    v = f;
    return true;
}

bool NetReader::read_vec3(Vec3& v) {
    // Reads into a local first, so the caller's value is unchanged if a component fails.
    Vec3 r;
    if (!read_float(r.x) || !read_float(r.y) || !read_float(r.z)) return false;
    v = r;
    return true;
}

bool NetReader::read_quat(Quat& q) {
    float x, y, z, w;
    if (!read_float(x) || !read_float(y) || !read_float(z) || !read_float(w)) return false;
    // The constructor takes w first, while the wire order is x, y, z, w.
    q = Quat(w, x, y, z);
    return true;
}

bool NetReader::read_string(std::string& s, uint32_t max_bytes) {
    uint32_t n = 0;
    if (!read_packed_u32(n)) return false;
    // The limit is checked before anything is copied, so a false length cannot cause a large
    // allocation.
    if (n > max_bytes)
        return fail("string of " + std::to_string(n) + " bytes, at most " +
                    std::to_string(max_bytes));
    if (!need(n, "a string")) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
}

bool NetReader::read_sub(uint32_t n, NetReader& sub) {
    if (!need(n, "a block")) return false;
    sub = NetReader(data_ + pos_, n);
    // Moves past the whole block at once, however much of it `sub` goes on to read.
    pos_ += n;
    return true;
}

} // namespace zk::net
