#pragma once
// The byte format every network message is written and read in: little-endian
// 32-bit floats, packed unsigned integers, length-prefixed strings. The reader
// checks every read against the end of the message and refuses non-finite floats,
// so a truncated, oversized or garbled message is an error value, never a read
// out of bounds. PROTOCOL.md beside this file lists the messages themselves.

#include "engine/math/math.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk::net {

/// Raised whenever a message changes shape; a peer speaking another version is refused.
inline constexpr uint32_t kProtocolVersion = 1;
/// The first bytes of a hello, so stray datagrams are told from our clients.
inline constexpr char kMagic[4] = {'Z', 'K', 'N', 'T'};
/// Largest message we accept; anything longer is dropped as oversized.
inline constexpr size_t kMaxMessageBytes = 8 * 1024;
/// Longest string a message may carry (spawn keys, refusal reasons).
inline constexpr uint32_t kMaxStringBytes = 256;

/// The first byte of every message.
enum class MsgType : uint8_t {
    Hello = 1,     // client -> server: magic, version
    Welcome = 2,   // server -> client: version, the client's connection id
    Refuse = 3,    // server -> client: server version, reason; then disconnect
    Spawn = 4,     // server -> client: an identity with its initial state
    Despawn = 5,   // server -> client: an identity removed
    Update = 6,    // server -> client: dirty-bit updates of an identity's behaviours
    Command = 7,   // client -> server: a command on an object the client owns
    FullState = 8, // server -> client: whole states of behaviours on the unreliable channel
    Batch = 9,     // either way: several messages of one channel sent in one packet
};
const char* msg_type_name(uint8_t type);

/// ENet channels. Reliable: handshake, spawns, commands and the updates of
/// behaviours registered for it. Unreliable: states sent whole each time, so a
/// lost one is healed by the next.
inline constexpr uint8_t kChannelReliable = 0;
inline constexpr uint8_t kChannelUnreliable = 1;
inline constexpr uint8_t kChannelCount = 2;

/// The word an ENet disconnect carries, so the side left behind can tell a goodbye
/// from a peer that fell silent (ENet reports a timeout with 0).
enum class Goodbye : uint32_t {
    TimedOut = 0,  // no word: the peer stopped answering
    Left = 1,      // the peer stopped its session
    Refused = 2,   // the server refused this client's message format
    Malformed = 3, // the sender kept sending malformed messages
    NoHello = 4,   // the client said no hello in time
};
const char* goodbye_text(uint32_t word);

/// Appends values to a message.
class NetWriter {
  public:
    void write_u8(uint8_t v) { bytes_.push_back(v); }
    /// 7 bits a byte, low bits first, the high bit set on every byte but the last:
    /// 0..127 take one byte, a 32-bit value at most five.
    void write_packed_u32(uint32_t v);
    void write_float(float v);
    void write_vec3(const Vec3& v);
    /// x, y, z, w.
    void write_quat(const Quat& q);
    void write_string(std::string_view s);
    void write_bytes(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
    void write_bytes(const NetWriter& w) { write_bytes(w.data(), w.size()); }

    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    std::vector<uint8_t> bytes_;
};

/// Reads values from a message. Every read returns false once the message is found
/// short or bad, and `error()` says what was wrong first; later reads fail too.
class NetReader {
  public:
    NetReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool read_u8(uint8_t& v);
    /// Refuses more than five bytes, values above 32 bits and padded (non-shortest) forms.
    bool read_packed_u32(uint32_t& v);
    /// Refuses NaN and infinities: no message of ours carries them.
    bool read_float(float& v);
    bool read_vec3(Vec3& v);
    bool read_quat(Quat& q);
    bool read_string(std::string& s, uint32_t max_bytes = kMaxStringBytes);
    /// A sub-reader over the next `n` bytes (which this reader skips).
    bool read_sub(uint32_t n, NetReader& sub);

    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    /// The next unread byte.
    const uint8_t* cursor() const { return data_ + pos_; }
    bool at_end() const { return ok_ && pos_ == size_; }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    /// Marks the message bad (a reader of a behaviour's state uses it for its own checks).
    bool fail(std::string why);

  private:
    bool need(size_t n, const char* what);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
    std::string error_;
};

} // namespace zk::net
