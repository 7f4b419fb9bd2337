// NetworkSync over the networking layer, on real loopback sockets: a host in the test
// process with raw clients that read and write the bytes themselves, and clients in
// child processes running their own engines.

#include "engine/core/engine.hpp"
#include "engine/net/network_manager.hpp"
#include "game/online/network_sync.hpp"
#include "support/net_peers.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

using namespace zk;
using net::MsgType;
using net::NetReader;
using net::NetWriter;

namespace {

// With kStep, this fixes the share of the remaining way covered in one step: 10 x 0.02 = 0.2. The
// NetBox template in write_content spells out the same 10, so objects built from content smooth at
// the same rate as those from make_player; change both together.
constexpr float kLerpSpeed = 10;
constexpr float kStep = 0.02f; // one fixed step a frame

/// The pose a peer's player follows: along z for `move` seconds, turning, then still.
Vec3 path_position(ConnectionId owner, double t, double move) {
    // Each owner gets a lane 4 m from the next, so an object that follows the wrong peer shows an
    // error of metres. Past `move` the time is clamped, so a huge t such as 1e9 asks for the final
    // pose: owner 2 with move 1 ends at (8, 0, 3).
    return {4.0f * static_cast<float>(owner), 0, 3.0f * static_cast<float>(std::min(t, move))};
}
Quat path_rotation(ConnectionId owner, double t, double move) {
    // The yaw is in degrees and is offset by owner as well: owner 2 with move 1 ends at 30 + 20 =
    // 50 degrees.
    return euler(
        0, 30.0f * static_cast<float>(std::min(t, move)) + 10.0f * static_cast<float>(owner), 0);
}

// Takes the larger of the distance in metres and the angle in radians, so one threshold bounds
// both. angle_between answers in degrees, hence the conversion: under a limit of 1e-3 the rotation
// may be off by about 0.06 degrees.
float pose_error(const Transform& t, const Vec3& p, const Quat& q) {
    return std::max(glm::length(t.position() - p), angle_between(t.rotation(), q) * kDeg2Rad);
}

void write_content(const test::TempContent& c) {
    c.write("templates/NetBox.json",
            R"({"name": "NetBox", "components": [{"type": "NetworkSync", "lerpSpeed": 10}]})");
}

/// An object standing for a player, with the component under test.
GameObject& make_player(Engine& e, const std::string& name) {
    GameObject& go = e.create_object(name);
    go.add_component<NetworkSync>().lerpSpeed = kLerpSpeed;
    return go;
}

// The result is dereferenced unchecked, so the object must already carry a NetworkSync.
NetworkSync& sync_of(GameObject& go) {
    return *go.get_component<NetworkSync>();
}

/// The server side shared by the in-process tests: a host whose own player is
/// `host_player`; every joining connection gets a NetBox.
struct HostFixture {
    // An engine is given this directory's path, and forked clients build their own engines on the
    // same path, so it has to outlive them.
    test::TempContent content;
    std::unique_ptr<Engine> engine;
    // Points into the engine's subsystem, so it is valid just as long as `engine` is.
    NetworkManager* net = nullptr;
    // Exists from the constructor on, but gets a NetworkIdentity only once a host session starts;
    // under a dedicated server it stays a plain local object.
    GameObject* host_player = nullptr;
    // Filled by the engine's event callback. Members are destroyed in reverse order, so this list
    // would go before the engine if the destructor did not reset the engine by hand.
    std::vector<std::string> logs;

    explicit HostFixture(uint32_t timeout_ms = 1000) {
        write_content(content);
        engine = std::make_unique<Engine>(EngineConfig{content.dir(), 1, true});
        engine->on_event = [this](const EngineEvent& e) {
            if (e.kind == EngineEvent::Kind::Log) logs.push_back(e.text);
        };
        net = &engine->subsystem<NetworkManager>();
        net->config.timeout_ms = timeout_ms;
        host_player = &make_player(*engine, "HostTank");
        // A start away from the origin lets the joining test tell a transmitted position from a
        // default one.
        host_player->transform().set_position({1, 2, 3});
        net->on_player_joined = [this](ConnectionId c, std::string& key) -> GameObject* {
            // The key travels in the spawn message, and a client uses it to build its copy from
            // the template, so it is set for the host's own object too, although that one was made
            // in code.
            key = "NetBox";
            // The host's own player comes through the same hook as the joining ones. It must be
            // the object made above, since tests hold and move host_player directly.
            if (c == kHostConnection) return host_player;
            return engine->spawn_template("NetBox");
        };
    }
    ~HostFixture() {
        // The shutdown's goodbyes and log lines would reach a test's dead locals.
        engine->on_event = nullptr;
        net->wire_tap = nullptr;
        engine.reset();
    }
    void start() {
        std::string error;
        // Port 0 leaves the choice to the system, so tests running side by side do not collide;
        // the port really taken is read back from net->port().
        ASSERT_TRUE(net->start_host(0, error, "127.0.0.1")) << error;
    }
    void tick() { engine->tick(kStep); }
    /// Ticks and services `raw` until `done` holds or `ms` pass.
    template <class F> bool pump(test::RawClient& raw, F done, int ms = 2000) {
        // The limit is in real time, while each round advances the engine by a fixed 0.02 s
        // however long it took. `done` is checked after the tick and the service, so at least one
        // tick runs even when the condition already holds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            tick();
            raw.service(2);
            if (done()) return true;
        }
        return false;
    }
    bool logged(const std::string& part) const {
        // Searches the lines since construction, which are never cleared, so a match may stem from
        // an earlier step; the text looked for has to be specific enough.
        for (auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    /// A raw client that said hello and got its welcome and spawns.
    std::unique_ptr<test::RawClient> join() {
        auto raw = std::make_unique<test::RawClient>(net->port());
        EXPECT_TRUE(pump(*raw, [&] { return raw->connected; }));
        raw->hello();
        // Counted before the next tick, so the host has not yet handled the hello or made the new
        // player. With the host's object alone that is 1 + 2 = 3 messages; with another client
        // already in, 2 + 2 = 4.
        const size_t want = net->identities().size() + 2; // welcome, everything, its own player
        EXPECT_TRUE(pump(*raw, [&] { return raw->received.size() >= want; }));
        return raw;
    }
};

uint8_t type_of(const std::vector<uint8_t>& m) {
    // An empty message gives 0 instead of a read past its end.
    return m.empty() ? 0 : m[0];
}

/// Net id of a spawn or update message.
uint32_t net_id_of(const std::vector<uint8_t>& m) {
    // Skips the type byte. The message must not be empty, as size() - 1 would wrap round; callers
    // check the type or the number of messages first. Despawn messages are read with it too, since
    // their id stands in the same place.
    NetReader r(m.data() + 1, m.size() - 1);
    uint32_t id = 0;
    r.read_packed_u32(id);
    return id;
}

} // namespace

TEST(NetworkSync, OnAHostTheOwnersPoseReachesTheVariablesWithNoMessage) {
    HostFixture h;
    h.start();
    std::vector<std::vector<uint8_t>> sent;
    // The tap is called with each outgoing message, its connection and its channel, so an empty
    // list at the end shows that the pose did not go out over the wire and come back.
    h.net->wire_tap = [&](ConnectionId, uint8_t, const std::vector<uint8_t>& m) {
        sent.push_back(m);
    };
    NetworkSync& s = sync_of(*h.host_player);
    ASSERT_TRUE(h.host_player->get_component<NetworkIdentity>()->is_local_player());
    h.tick();
    h.host_player->transform().set_position({5, 0, -7});
    h.host_player->transform().set_rotation(euler(0, 45, 0));
    h.tick();
    // The position is copied as it is, so it can be compared exactly; the rotation gets a
    // tolerance in degrees.
    EXPECT_EQ(s.serverSidePosition, Vec3(5, 0, -7));
    EXPECT_LT(angle_between(s.serverSideRotation, euler(0, 45, 0)), 1e-3f);
    EXPECT_EQ(h.net->stats.commands_sent, 0u);
    EXPECT_EQ(h.net->stats.messages_sent, 0u) << "nobody to tell, nothing sent";
    EXPECT_TRUE(sent.empty());
    // The owner is never pulled towards the variables: it is where its controls put it.
    EXPECT_EQ(h.host_player->transform().position(), Vec3(5, 0, -7));
}

TEST(NetworkSync, AJoiningClientGetsTheInitialStateFirstThenOnlyWhatChanged) {
    HostFixture h;
    h.start();
    // Turned and ticked before anybody joins, so the variables already hold this pose and it has
    // to come with the spawn, not with a later update.
    h.host_player->transform().set_rotation(euler(0, 90, 0));
    for (int i = 0; i < 3; ++i)
        h.tick();
    NetworkSync& s = sync_of(*h.host_player);
    const uint32_t host_id = h.host_player->get_component<NetworkIdentity>()->netId;

    auto raw = h.join();
    ASSERT_GE(raw->received.size(), 3u);
    EXPECT_EQ(type_of(raw->received[0]), uint8_t(MsgType::Welcome));
    // The host's player with its whole state: position, then rotation, 28 bytes.
    const auto& spawn = raw->received[1];
    ASSERT_EQ(type_of(spawn), uint8_t(MsgType::Spawn));
    NetReader r(spawn.data() + 1, spawn.size() - 1);
    // A spawn reads as net id, owner, template key, position, rotation and number of behaviours,
    // then for each behaviour a length and its state. Here the state is three floats and four
    // floats, 7 x 4 = 28 bytes. The at_end check below proves nothing follows.
    uint32_t id = 0, owner = 0, count = 0, len = 0;
    std::string key;
    Vec3 pos, state_pos;
    Quat rot, state_rot;
    ASSERT_TRUE(r.read_packed_u32(id) && r.read_packed_u32(owner) && r.read_string(key) &&
                r.read_vec3(pos) && r.read_quat(rot) && r.read_packed_u32(count) &&
                r.read_packed_u32(len));
    EXPECT_EQ(id, host_id);
    EXPECT_EQ(owner, kHostConnection);
    EXPECT_EQ(key, "NetBox");
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(len, 28u);
    ASSERT_TRUE(r.read_vec3(state_pos) && r.read_quat(state_rot) && r.at_end());
    EXPECT_EQ(state_pos, s.serverSidePosition);
    EXPECT_EQ(state_pos, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(state_rot.y, s.serverSideRotation.y);
    EXPECT_FLOAT_EQ(state_rot.w, s.serverSideRotation.w);
    // Then its own player.
    EXPECT_EQ(type_of(raw->received[2]), uint8_t(MsgType::Spawn));
    EXPECT_NE(net_id_of(raw->received[2]), host_id);

    // Standing still sends nothing; turning sends dirty bits 2 and the four floats only.
    const size_t before = raw->received.size();
    std::vector<std::vector<uint8_t>> wire;
    // Keeps the reliable channel only, the one NetworkSync's updates travel on, so traffic on
    // other channels cannot upset the count.
    h.net->wire_tap = [&](ConnectionId, uint8_t ch, const std::vector<uint8_t>& m) {
        if (ch == net::kChannelReliable) wire.push_back(m);
    };
    for (int i = 0; i < 5; ++i)
        h.tick();
    EXPECT_TRUE(wire.empty()) << "no change, no update";
    const Quat turned = euler(0, 135, 0);
    h.host_player->transform().set_rotation(turned);
    // Several ticks may pass before the datagram is read, yet one message is expected: the change
    // is sent once, and the ticks after it find nothing new.
    ASSERT_TRUE(h.pump(*raw, [&] { return raw->received.size() > before; }));
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0], raw->received[before]) << "what was sent is what arrived";
    const auto& update = raw->received[before];
    ASSERT_EQ(type_of(update), uint8_t(MsgType::Update));
    NetReader u(update.data() + 1, update.size() - 1);
    // `index` starts at 9 because the expected value is 0: a variable that was never written could
    // not pass the check.
    uint32_t uid = 0, index = 9, n = 0, bits = 0;
    ASSERT_TRUE(u.read_packed_u32(uid) && u.read_packed_u32(index) && u.read_packed_u32(n));
    EXPECT_EQ(uid, host_id);
    EXPECT_EQ(index, 0u);
    // The dirty bits are a packed number, one byte for a value this small. With the rotation alone
    // that makes 1 + 4 x 4 = 17 bytes; a full pose would add 12 for the position.
    EXPECT_EQ(n, 17u) << "one byte of dirty bits and four floats";
    EXPECT_EQ(u.remaining(), 17u);
    ASSERT_TRUE(u.read_packed_u32(bits));
    EXPECT_EQ(bits, 2u);
    Quat q;
    ASSERT_TRUE(u.read_quat(q) && u.at_end());
    EXPECT_LT(angle_between(q, turned), 1e-3f);
    for (size_t i = 1; i < before; ++i)
        EXPECT_NE(type_of(raw->received[i]), uint8_t(MsgType::Update))
            << "an update before the spawns";
}

namespace {

/// A behaviour of the unreliable channel: its whole state goes out on every change, so
/// a lost datagram is healed by the next.
class Gauge : public NetworkBehaviour {
  public:
    uint32_t value = 0;
    // Goes through set_sync_var so that a change sets dirty bit 1 and the manager sends the
    // behaviour; writing `value` directly would not mark it.
    void Networkvalue(uint32_t v) { set_sync_var(v, value, 1u); }
    // Ignores the flag and writes the same bytes for a spawn and for a change. No dirty bits are
    // written, so on_deserialize must read exactly one packed number in both cases.
    bool on_serialize(NetWriter& w, bool) override {
        w.write_packed_u32(value);
        return true;
    }
    bool on_deserialize(NetReader& r, bool) override {
        // Read into a local first, so a truncated message returns false and leaves the old value
        // in place.
        uint32_t v = 0;
        if (!r.read_packed_u32(v)) return false;
        value = v;
        return true;
    }
};
// The initialiser runs before main, so the type is known with its channel before a test creates a
// Gauge. The constant itself is never read; only the call matters.
[[maybe_unused]] const bool gauge_registered = [] {
    NetworkBehaviour::register_behaviour("Gauge", typeid(Gauge), net::kChannelUnreliable);
    return true;
}();

} // namespace

TEST(NetworkSync, EachBehaviourTravelsOnItsChannelAndAClientAppliesBoth) {
    HostFixture h;
    // Added before the session starts, so the host's spawn already describes it. It comes after
    // NetworkSync on the object, which gives it behaviour index 1.
    Gauge& gauge = h.host_player->add_component<Gauge>();
    h.start();
    auto raw = h.join();
    ASSERT_GE(raw->received.size(), 3u);
    // Copied while the gauge still reads 0, so the client below starts from the old state and must
    // get the 7 from the second message.
    const std::vector<uint8_t> spawn = raw->received[1];
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> wire;
    h.net->wire_tap = [&](ConnectionId, uint8_t ch, const std::vector<uint8_t>& m) {
        wire.emplace_back(ch, m);
    };
    // Both behaviours change before a single tick, so that tick must yield two messages, one on
    // each channel, rather than one that merges them.
    gauge.Networkvalue(7);
    h.host_player->transform().set_position({4, 0, 4});
    h.tick();
    ASSERT_EQ(wire.size(), 2u);
    const uint32_t host_id = h.host_player->get_component<NetworkIdentity>()->netId;
    for (const auto& [channel, m] : wire) {
        NetReader r(m.data() + 1, m.size() - 1);
        uint32_t id = 0, index = 0, n = 0;
        ASSERT_TRUE(r.read_packed_u32(id) && r.read_packed_u32(index) && r.read_packed_u32(n));
        EXPECT_EQ(id, host_id);
        if (channel == net::kChannelUnreliable) {
            EXPECT_EQ(type_of(m), uint8_t(MsgType::FullState));
            EXPECT_EQ(index, 1u) << "the second network behaviour";
            uint32_t v = 0;
            EXPECT_TRUE(r.read_packed_u32(v) && v == 7 && r.at_end()) << "the whole state";
        } else {
            EXPECT_EQ(type_of(m), uint8_t(MsgType::Update));
            EXPECT_EQ(index, 0u);
            // One byte of dirty bits and 3 x 4 bytes of position: 13.
            EXPECT_EQ(n, 13u) << "dirty bits 1 and the three position floats";
        }
    }

    // A client of the game takes the spawn and both messages as they were sent.
    Engine e(EngineConfig{h.content.dir(), 1, true});
    auto& client = e.subsystem<NetworkManager>();
    Gauge* copy = nullptr;
    // The copy must carry the same behaviours in the same order as the host's object, NetworkSync
    // and then Gauge, because messages name a behaviour by its index alone.
    client.on_spawn = [&](const SpawnInfo&) {
        GameObject& go = make_player(e, "HostCopy");
        copy = &go.add_component<Gauge>();
        return &go;
    };
    // No socket is opened: the recorded bytes are handed to receive_message directly, with
    // kNoConnection as the sender, as for messages that come from the server.
    client.start_offline(NetworkManager::Mode::Client);
    client.receive_message(kNoConnection, spawn.data(), spawn.size());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->value, 0u);
    for (const auto& [channel, m] : wire)
        client.receive_message(kNoConnection, m.data(), m.size(), channel);
    EXPECT_EQ(client.stats.dropped_malformed, 0u);
    EXPECT_EQ(copy->value, 7u);
    EXPECT_EQ(sync_of(copy->game_object()).serverSidePosition, Vec3(4, 0, 4));
}

TEST(NetworkSync, ServerRunsCommandsOnlyFromTheOwnerAndDropsMalformedMessages) {
    HostFixture h;
    h.start();
    auto raw = h.join();
    ASSERT_GE(raw->received.size(), 3u);
    const uint32_t host_id = h.host_player->get_component<NetworkIdentity>()->netId;
    // Messages 0 and 1 are the welcome and the host's object, so message 2 is the spawn of this
    // client's own player.
    const uint32_t own_id = net_id_of(raw->received[2]);
    NetworkIdentity* own = h.net->find(own_id);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->owner, 2u);

    auto pose = [](Vec3 p, Quat q) {
        NetWriter w;
        w.write_vec3(p);
        w.write_quat(q);
        return w;
    };
    const uint32_t cmd = static_cast<uint32_t>(NetworkSync::kCmdCmd2SendServer);
    // Someone else's object: dropped, logged, nothing changes.
    const Vec3 host_pos = sync_of(*h.host_player).serverSidePosition;
    // A well-formed command with a real net id, so ownership is the one reason to drop it. It
    // counts in dropped_commands, not as malformed, and so leaves the tally of eight below
    // untouched.
    raw->command(cmd, host_id, pose({99, 99, 99}, identity_quat()));
    ASSERT_TRUE(h.pump(*raw, [&] { return h.net->stats.dropped_commands > 0; }));
    EXPECT_EQ(sync_of(*h.host_player).serverSidePosition, host_pos);
    EXPECT_TRUE(h.logged("dropped command Cmd2SendServer from connection 2: object " +
                         std::to_string(host_id)));
    // Its own: taken, and the host moves the object towards it.
    raw->command(cmd, own_id, pose({5, 6, 7}, euler(0, 30, 0)));
    ASSERT_TRUE(h.pump(
        *raw, [&] { return sync_of(own->game_object()).serverSidePosition == Vec3(5, 6, 7); }));
    // Measured after the command has been taken, as pump may already have run smoothing steps; one
    // further tick must still bring the object closer.
    const float d0 = glm::length(own->transform().position() - Vec3(5, 6, 7));
    h.tick();
    EXPECT_LT(glm::length(own->transform().position() - Vec3(5, 6, 7)), d0);

    // Malformed messages: each dropped with a log line; the eighth disconnects.
    const float nan = std::nanf("");
    std::vector<std::pair<std::string, NetWriter>> bad;
    auto raw_msg = [](std::initializer_list<uint8_t> bytes) {
        NetWriter w;
        for (uint8_t b : bytes)
            w.write_u8(b);
        return w;
    };
    {
        NetWriter w = raw_msg({uint8_t(MsgType::Command), 0x94});
        bad.emplace_back("truncated packed id", w);
    }
    {
        NetWriter w = raw_msg({uint8_t(MsgType::Command)});
        w.write_packed_u32(cmd);
        w.write_packed_u32(own_id);
        // Four bytes, where a pose needs 28.
        w.write_float(1);
        bad.emplace_back("truncated pose", w);
    }
    // Wraps the arguments in a command that is otherwise valid, aimed at the sender's own object,
    // so a drop can only be due to the arguments.
    auto cmd_with = [&](NetWriter args) {
        NetWriter w = raw_msg({uint8_t(MsgType::Command)});
        w.write_packed_u32(cmd);
        w.write_packed_u32(own_id);
        w.write_bytes(args);
        return w;
    };
    bad.emplace_back("NaN position", cmd_with(pose({nan, 0, 0}, identity_quat())));
    bad.emplace_back("zero rotation", cmd_with(pose({0, 0, 0}, Quat(0, 0, 0, 0))));
    {
        NetWriter args = pose({0, 0, 0}, identity_quat());
        args.write_u8(7);
        bad.emplace_back("trailing byte", cmd_with(args));
    }
    {
        NetWriter w = raw_msg({uint8_t(MsgType::Command)});
        w.write_packed_u32(12345);
        w.write_packed_u32(own_id);
        bad.emplace_back("unknown command", w);
    }
    bad.emplace_back("a spawn sent to the server", raw_msg({uint8_t(MsgType::Spawn), 1, 1}));
    {
        NetWriter w = raw_msg({uint8_t(MsgType::Command)});
        for (int i = 0; i < 9000; ++i)
            w.write_u8(0);
        bad.emplace_back("oversized", w);
    }
    // The list must be exactly as long as the limit: the first seven have to leave the connection
    // open, and the eighth has to close it. A case added here needs the limit raised with it.
    ASSERT_EQ(bad.size(), 8u);
    ASSERT_EQ(h.net->config.max_bad_messages, 8);
    for (size_t i = 0; i < bad.size(); ++i) {
        // The counter is read afresh for each message and the next is sent only once it has risen,
        // so every case is shown to be dropped by itself.
        const uint64_t dropped = h.net->stats.dropped_malformed;
        raw->send(bad[i].second);
        ASSERT_TRUE(h.pump(*raw, [&] { return h.net->stats.dropped_malformed > dropped; }))
            << bad[i].first;
        // The last message disconnects the client and removes its objects, so `own` must not be
        // touched after it.
        if (i + 1 < bad.size()) {
            EXPECT_EQ(sync_of(own->game_object()).serverSidePosition, Vec3(5, 6, 7))
                << bad[i].first;
        }
    }
    EXPECT_TRUE(h.logged("dropped a malformed message from connection 2: oversized"));
    EXPECT_TRUE(h.logged("non-finite float"));
    EXPECT_TRUE(h.logged("connection 2 keeps sending malformed messages; disconnected"));
    EXPECT_TRUE(h.pump(*raw, [&] { return raw->disconnected; }));
    h.tick();
    EXPECT_EQ(h.net->find(own_id), nullptr) << "its objects go with it";
    EXPECT_TRUE(h.net->find(host_id));
}

TEST(NetworkSync, APeerOfAnotherMessageVersionIsToldAndRefused) {
    HostFixture h;
    h.start();
    test::RawClient raw(h.net->port());
    ASSERT_TRUE(h.pump(raw, [&] { return raw.connected; }));
    // One above the server's version. The refusal carries the server's own number, so the peer can
    // name both in its message.
    raw.hello(net::kProtocolVersion + 1);
    ASSERT_TRUE(h.pump(raw, [&] { return raw.disconnected; }));
    ASSERT_EQ(raw.received.size(), 1u);
    const auto& m = raw.received[0];
    ASSERT_EQ(type_of(m), uint8_t(MsgType::Refuse));
    NetReader r(m.data() + 1, m.size() - 1);
    uint32_t version = 0;
    std::string reason;
    ASSERT_TRUE(r.read_packed_u32(version) && r.read_string(reason));
    EXPECT_EQ(version, net::kProtocolVersion);
    EXPECT_NE(reason.find("version"), std::string::npos);
    EXPECT_TRUE(h.net->connections().empty());
    EXPECT_EQ(h.net->identities().size(), 1u) << "no player made for a refused peer";

    // The game's own client, built for another version, says why and stops.
    auto child = test::ChildProcess::fork_child([&](int in, int) {
        const uint16_t port = static_cast<uint16_t>(std::stoi(test::read_line(in, 5000)));
        Engine e(EngineConfig{h.content.dir(), 1, true});
        bool said = false;
        e.on_event = [&](const EngineEvent& ev) {
            if (ev.text.find("the server refused us: it speaks message format version") !=
                std::string::npos)
                said = true;
        };
        auto& n = e.subsystem<NetworkManager>();
        n.config.protocol_version = net::kProtocolVersion + 1;
        std::string err;
        if (!n.start_client("127.0.0.1", port, err)) return 4;
        // At most 300 x 5 ms = 1.5 s, ended early once the refusal has switched the manager off.
        // The host loop below allows 2 s, so it keeps ticking for as long as the child may need an
        // answer.
        for (int i = 0; i < 300 && n.mode() != NetworkManager::Mode::Off; ++i) {
            e.tick(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return n.refused() && said && n.mode() == NetworkManager::Mode::Off ? 0 : 5;
    });
    child.send_line(std::to_string(h.net->port()));
    for (int i = 0; i < 400; ++i) {
        h.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (test::readable(child.from_child)) break; // the end of its pipe
    }
    EXPECT_EQ(child.wait(), 0);
}

// ---------------------------------------------------------------------------
// Several processes

namespace {

struct ClientRun {
    double move = 1.0;
    uint32_t timeout_ms = 2000;
};

/// A client process: joins, moves its own player along its path, and once the path
/// has been still long enough reports how far every other peer's object is from
/// that peer's final pose ("report N E"), then keeps playing until told to quit.
int client_process(const std::filesystem::path& content, int in, int out, ClientRun run) {
    // Blocks until the parent writes the port. The clients are forked before the server starts, so
    // the port does not exist yet when this process begins.
    const uint16_t port = static_cast<uint16_t>(std::stoi(test::read_line(in, 10000)));
    Engine e(EngineConfig{content, 1, true});
    auto& n = e.subsystem<NetworkManager>();
    n.config.timeout_ms = run.timeout_ms;
    GameObject* me = nullptr;
    n.on_spawn = [&](const SpawnInfo& info) {
        // Only the own player is made by hand, as the loop below must steer it. A null return
        // leaves the other peers' objects to be built from the key in the spawn message.
        return info.local_player ? (me = &make_player(e, "Me")) : nullptr;
    };
    std::string err;
    if (!n.start_client("127.0.0.1", port, err)) return 4;
    using Clock = std::chrono::steady_clock;
    // Frames are paced against absolute times 20 ms apart, equal to kStep, so simulated time keeps
    // up with the clock and one slow frame does not delay all later ones.
    auto next = Clock::now();
    double since_spawn = 0;
    bool reported = false;
    for (int frame = 0; frame < 5000; ++frame) {
        e.tick(kStep);
        // The session ended under the client, for instance because it was refused or the host was
        // lost; 6 sets this apart from a failed start (4) and a run without a report (7).
        if (n.mode() == NetworkManager::Mode::Off) return 6;
        if (me) {
            since_spawn += kStep;
            const ConnectionId k = n.local_connection();
            // The pose is set after the tick, so the next tick is the one that sends it.
            me->transform().set_position(path_position(k, since_spawn, run.move));
            me->transform().set_rotation(path_rotation(k, since_spawn, run.move));
        }
        // 1.5 s are 75 steps, each leaving 0.8 of the distance: a gap of 3 m shrinks far below the
        // 1e-3 the tests allow. The wait also gives peers that joined a little later time to
        // finish their own paths.
        if (me && !reported && since_spawn > run.move + 1.5) {
            float worst = 0;
            int others = 0;
            for (NetworkIdentity* id : n.identities()) {
                if (id->owner == n.local_connection()) continue;
                ++others;
                // Every owner's final pose follows from its connection number alone, so no process
                // has to be told where the others went.
                worst = std::max(worst, pose_error(id->transform(),
                                                   path_position(id->owner, 1e9, run.move),
                                                   path_rotation(id->owner, 1e9, run.move)));
            }
            const std::string line =
                "report " + std::to_string(others) + " " + std::to_string(worst) + "\n";
            [[maybe_unused]] auto w = write(out, line.data(), line.size());
            reported = true;
        }
        // Whatever can be read ends the loop, the text is not looked at. The parent must therefore
        // send nothing between the port and the quit line.
        if (reported && test::readable(in)) break; // "quit"
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    n.stop();
    return reported ? 0 : 7;
}

struct Report {
    // The defaults cannot pass a check, so a client that never reports makes the test fail.
    int others = -1;
    float worst = 1e9f;
};

/// Host in this process, `clients` client processes; everyone's player follows its path.
/// Returns each client's report once all have reported, with the host checked too.
void run_session(int clients, double loss, std::vector<Report>& reports, HostFixture& h,
                 float& host_worst, test::LossyRelay* relay = nullptr, bool dedicated = false) {
    ClientRun run;
    // Relayed sessions get a longer timeout, so that lost datagrams are not taken for a vanished
    // peer. Callers give their HostFixture the same value.
    run.timeout_ms = relay ? 10000 : 2000;
    std::vector<test::ChildProcess> kids;
    // Forked before the host opens its socket, so no child inherits it. The children wait on their
    // pipes until the port is sent.
    for (int i = 0; i < clients; ++i)
        kids.push_back(test::ChildProcess::fork_child(
            [&](int in, int out) { return client_process(h.content.dir(), in, out, run); }));
    if (dedicated) {
        std::string error;
        ASSERT_TRUE(h.net->start_server(0, error, "127.0.0.1")) << error;
    } else {
        h.start();
    }
    // The relay has to know the server before any client learns the relay's port, or the first
    // datagrams would have nowhere to go.
    if (relay) relay->set_server_port(h.net->port());
    for (auto& k : kids)
        k.send_line(std::to_string(relay ? relay->port() : h.net->port()));
    (void)loss;
    reports.assign(clients, {});
    std::vector<bool> done(clients, false);
    int pending = clients;
    double t = 0;
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    // Bounds the wait if a client dies or never settles; its report then keeps the failing
    // defaults.
    const auto give_up = Clock::now() + std::chrono::seconds(relay ? 30 : 15);
    while (pending > 0 && Clock::now() < give_up) {
        t += kStep;
        // On a dedicated server this object has no identity, so moving it has no effect on the
        // clients.
        h.host_player->transform().set_position(path_position(kHostConnection, t, run.move));
        h.host_player->transform().set_rotation(path_rotation(kHostConnection, t, run.move));
        h.tick();
        // The relay works in this same thread, so it is polled after each tick and again after
        // each sleep to keep datagrams from waiting a whole frame.
        if (relay) relay->poll();
        for (int i = 0; i < clients; ++i) {
            std::vector<std::string> lines;
            if (done[i] || !kids[i].read_lines(lines)) continue;
            for (auto& l : lines) {
                std::istringstream s(l);
                std::string word;
                s >> word >> reports[i].others >> reports[i].worst;
                done[i] = true;
                --pending;
            }
        }
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
        if (relay) relay->poll();
    }
    host_worst = 0;
    // Checked while the clients are still playing: once they quit, their objects are removed and
    // there would be nothing left to measure.
    for (NetworkIdentity* id : h.net->identities())
        if (id->owner != kHostConnection)
            host_worst = std::max(host_worst, pose_error(id->transform(),
                                                         path_position(id->owner, 1e9, run.move),
                                                         path_rotation(id->owner, 1e9, run.move)));
    // One object per client, plus the host's own unless the server is dedicated: 8 processes make
    // 7 + 1 = 8.
    EXPECT_EQ(h.net->identities().size(), static_cast<size_t>(clients + (dedicated ? 0 : 1)));
    for (auto& k : kids)
        k.send_line("quit");
    // Half a second of further ticks, and relay polls, so the goodbyes are received before the
    // children are waited for.
    for (int i = 0; i < 50; ++i) {
        h.tick();
        if (relay) relay->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& k : kids)
        EXPECT_EQ(k.wait(), 0);
}

} // namespace

class NetworkSyncPeers : public ::testing::TestWithParam<int> {};

TEST_P(NetworkSyncPeers, EveryPeerSeesEveryOtherPlayerConvergeToItsPose) {
    const int processes = GetParam();
    HostFixture h(2000);
    std::vector<Report> reports;
    float host_worst = 1e9f;
    run_session(processes - 1, 0, reports, h, host_worst);
    for (size_t i = 0; i < reports.size(); ++i) {
        // With 8 processes there are 7 clients, and each sees the host and 6 others, again 7.
        EXPECT_EQ(reports[i].others, processes - 1)
            << "client " << i << " sees the host and the other clients";
        EXPECT_LT(reports[i].worst, 1e-3f) << "client " << i;
    }
    EXPECT_LT(host_worst, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Loopback, NetworkSyncPeers, ::testing::Values(2, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Processes"; });

TEST(NetworkSync, ADedicatedServerSmoothsEveryPlayerAndPassesThemOn) {
    HostFixture h(2000);
    std::vector<Report> reports;
    float server_worst = 1e9f;
    run_session(2, 0, reports, h, server_worst, nullptr, true);
    ASSERT_EQ(reports.size(), 2u);
    for (const Report& r : reports) {
        EXPECT_EQ(r.others, 1) << "each client sees the other, and no player of the server";
        EXPECT_LT(r.worst, 1e-3f);
    }
    EXPECT_LT(server_worst, 1e-3f) << "the server moves the players' objects too";
    EXPECT_FALSE(h.net->client_active());
    EXPECT_EQ(h.host_player->get_component<NetworkIdentity>(), nullptr) << "no player of its own";
}

TEST(NetworkSync, PosesConvergeThroughALossyReorderingRelay) {
    HostFixture h(10000);
    test::LossyRelay relay(0, 0.10, 0.10, 21);
    std::vector<Report> reports;
    float host_worst = 1e9f;
    run_session(1, 0.10, reports, h, host_worst, &relay);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].others, 1);
    EXPECT_LT(reports[0].worst, 1e-3f);
    EXPECT_LT(host_worst, 1e-3f);
    // Without these two counts the test could pass over a relay that merely forwarded everything
    // in order.
    EXPECT_GT(relay.dropped, 10u) << "the relay lost datagrams";
    EXPECT_GT(relay.reordered, 10u) << "and swapped some";
}

TEST(NetworkSync, TheHostSmoothsAtLerpSpeedPerSecond) {
    HostFixture h;
    h.start();
    auto raw = h.join();
    const uint32_t own_id = net_id_of(raw->received[2]);
    NetworkIdentity* own = h.net->find(own_id);
    ASSERT_TRUE(own);
    NetWriter args;
    const Vec3 target(10, 0, 0);
    args.write_vec3(target);
    args.write_quat(identity_quat());
    raw->command(static_cast<uint32_t>(NetworkSync::kCmdCmd2SendServer), own_id, args);
    ASSERT_TRUE(
        h.pump(*raw, [&] { return sync_of(own->game_object()).serverSidePosition == target; }));
    // Each fixed step takes lerpSpeed x step of what is left.
    const float rate = 1 - kLerpSpeed * kStep;
    float d = glm::length(own->transform().position() - target);
    // The steps taken inside pump must have left enough distance for the ratios below to mean
    // something.
    ASSERT_GT(d, 1.0f);
    for (int i = 0; i < 10; ++i) {
        h.tick();
        const float next = glm::length(own->transform().position() - target);
        EXPECT_NEAR(next / d, rate, 1e-4f) << "step " << i;
        d = next;
    }
}

TEST(NetworkSync, AJoinedPlayerStaysWhereItWasSpawnedUntilItsPoseArrivesAndNeverOvershoots) {
    // The rotation a NetworkSync starts with is its object's own, never the all-zero
    // quaternion; a joined player's object keeps its spawn pose on the server until the
    // owner's first command; each step moves lerpSpeed x step of the way, at most all.
    struct Case {
        float lerp_speed;
        float share_after_one_step; // of the way to the commanded pose
    };
    // The share is lerpSpeed x 0.02, capped at 1: 0 never moves, 10 gives 0.2, and 1000 would give
    // 20 but must land on the target.
    const Case cases[] = {{0, 0}, {10, 0.2f}, {1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lerp_speed);
        test::TempContent content;
        write_content(content);
        Engine e(EngineConfig{content.dir(), 1, true});
        const Vec3 spawned_at(8, 1, -60);
        const Quat spawned_facing = euler(0, 70, 0);
        GameObject* joined = nullptr;
        auto& net = e.subsystem<NetworkManager>();
        net.on_player_joined = [&](ConnectionId who, std::string& key) -> GameObject* {
            key = "NetBox";
            if (who == kHostConnection) return &make_player(e, "HostTank");
            GameObject& go = e.create_object("Joined");
            go.transform().set_position(spawned_at);
            // The facing is set before the component is added, because the check just below reads
            // the target rotation immediately after adding it.
            go.transform().set_rotation(spawned_facing);
            go.add_component<NetworkSync>().lerpSpeed = c.lerp_speed;
            EXPECT_LT(angle_between(sync_of(go).serverSideRotation, spawned_facing), 1e-3f)
                << "the target rotation starts as the object's own";
            return joined = &go;
        };
        net.start_offline(NetworkManager::Mode::Host); // connection 2 joins at once
        ASSERT_TRUE(joined);
        for (int i = 0; i < 10; ++i)
            e.tick(kStep);
        EXPECT_LT(glm::length(joined->transform().position() - spawned_at), 1e-4f);
        EXPECT_LT(angle_between(joined->transform().rotation(), spawned_facing), 1e-3f);

        const Vec3 target = spawned_at + Vec3(10, 0, 0);
        NetWriter cmd;
        // Writes by hand what a client would send: type, command, net id and the arguments in the
        // order position, rotation. The sender passed below is connection 2, the object's owner,
        // so the command is accepted.
        cmd.write_u8(uint8_t(MsgType::Command));
        cmd.write_packed_u32(static_cast<uint32_t>(NetworkSync::kCmdCmd2SendServer));
        cmd.write_packed_u32(joined->get_component<NetworkIdentity>()->netId);
        cmd.write_vec3(target);
        cmd.write_quat(euler(0, 160, 0));
        net.receive_message(kHostConnection + 1, cmd.data(), cmd.size());
        EXPECT_EQ(net.stats.dropped_malformed, 0u);
        e.tick(kStep);
        // From x = 8 towards 18: a share of 0.2 gives 10, a share of 1 gives 18 and not beyond.
        EXPECT_NEAR(joined->transform().position().x, spawned_at.x + 10 * c.share_after_one_step,
                    1e-3f);
        const Quat q = joined->transform().rotation();
        EXPECT_NEAR(glm::length(glm::vec4(q.x, q.y, q.z, q.w)), 1, 1e-4f) << "still a rotation";
        // From 70 to 160 degrees is 90, so a share of 0.2 must turn it by 18. Blending the
        // quaternions in a straight line and normalising would give about 17.1, which the
        // tolerance rejects.
        EXPECT_NEAR(angle_between(q, spawned_facing), 90 * c.share_after_one_step, 0.1f);
    }
}

TEST(NetworkSync, TheCommandWithNoClientAndItsHandlerWithNoServerLogAndChangeNothing) {
    test::TempContent content;
    write_content(content);
    for (const auto mode : {NetworkManager::Mode::Server, NetworkManager::Mode::Client}) {
        const bool server = mode == NetworkManager::Mode::Server;
        SCOPED_TRACE(server ? "on a dedicated server" : "on a client");
        Engine e(EngineConfig{content.dir(), 1, true});
        std::vector<std::string> errors;
        e.on_event = [&](const EngineEvent& ev) {
            // Keeps only lines that name the command, so start-up messages do not count and the
            // comparisons below can demand exactly one line.
            if (ev.kind == EngineEvent::Kind::Log && ev.text.find("Cmd2SendServer") != std::string::npos)
                errors.push_back(ev.text);
        };
        auto& net = e.subsystem<NetworkManager>();
        net.start_offline(mode);
        GameObject* object = nullptr;
        if (server) {
            object = &make_player(e, "ServerBox");
            net.spawn(*object, "NetBox");
        } else {
            // The server tells this client of another player's object.
            NetWriter spawn;
            // The same layout the joining test reads: id 5, owner 3, key, pose, one behaviour, 28
            // bytes of state. The state must match the stated length.
            spawn.write_u8(uint8_t(MsgType::Spawn));
            spawn.write_packed_u32(5);
            spawn.write_packed_u32(3);
            spawn.write_string("NetBox");
            spawn.write_vec3({1, 0, 1});
            spawn.write_quat(identity_quat());
            spawn.write_packed_u32(1);
            spawn.write_packed_u32(28);
            spawn.write_vec3({1, 0, 1});
            spawn.write_quat(identity_quat());
            net.receive_message(kNoConnection, spawn.data(), spawn.size());
            ASSERT_TRUE(net.find(5));
            object = &net.find(5)->game_object();
        }
        NetworkSync& s = sync_of(*object);
        const Vec3 before = s.serverSidePosition;
        // Taken after the spawn, so the comparison at the end covers the call alone.
        const uint64_t sent = net.stats.messages_sent;
        if (server) {
            // The sending half of the command: it needs a client to send from, which a dedicated
            // server does not have.
            s.CallCmd2SendServer({50, 0, 50}, euler(0, 90, 0));
            EXPECT_EQ(errors, std::vector<std::string>{"Command function Cmd2SendServer called on server."});
        } else {
            NetWriter args;
            args.write_vec3({50, 0, 50});
            args.write_quat(euler(0, 90, 0));
            NetReader r(args.data(), args.size());
            // The receiving half, called as if a command had arrived. It returns true even though
            // nothing is applied; the log line is the sole trace.
            EXPECT_TRUE(NetworkSync::InvokeCmdCmd2SendServer(s, r));
            EXPECT_EQ(errors, std::vector<std::string>{"Command Cmd2SendServer called on client."});
        }
        EXPECT_EQ(s.serverSidePosition, before);
        // No dirty bit either, so a later tick would have nothing to pass on.
        EXPECT_EQ(s.syncVarDirtyBits, 0u);
        EXPECT_EQ(net.stats.messages_sent, sent) << "nothing sent";
    }
}

TEST(NetworkSync, APeerThatLeavesOrVanishesLosesItsObjectsOnEveryPeer) {
    // The peer that goes is a real client process; an observer watches from here. One
    // that stops its session says goodbye and is gone at once; one that is killed is
    // timed out.
    for (const bool vanishes : {false, true}) {
        SCOPED_TRACE(vanishes ? "killed" : "stops its session");
        HostFixture h(1000);
        auto child = test::ChildProcess::fork_child([&](int in, int out) {
            // A path of 0.05 s makes the client report after about 1.55 s, so each of the two
            // rounds stays short.
            return client_process(h.content.dir(), in, out, ClientRun{0.05, 1000});
        });
        h.start();
        child.send_line(std::to_string(h.net->port()));
        std::vector<std::string> lines;
        for (int i = 0; i < 1000 && lines.empty(); ++i) {
            h.tick();
            child.read_lines(lines);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(lines.empty()) << "the client played and reported";
        ASSERT_EQ(h.net->identities().size(), 2u);
        // Joins after the client, so it is told of the client's object first and can then be told
        // of its removal.
        auto observer = h.join();
        ASSERT_EQ(h.net->identities().size(), 3u);
        uint32_t going = 0;
        for (NetworkIdentity* id : h.net->identities())
            if (id->owner == 2) going = id->netId;
        ASSERT_NE(going, 0u);
        const auto gone_at = std::chrono::steady_clock::now();
        if (vanishes) {
            child.kill_now();
            EXPECT_EQ(child.wait(), -SIGKILL);
        } else {
            // Any input ends the client's loop, after which it stops its session and so says
            // goodbye.
            child.send_line("quit");
        }
        auto despawned = [&] {
            for (auto& m : observer->received)
                if (type_of(m) == uint8_t(MsgType::Despawn) && net_id_of(m) == going) return true;
            return false;
        };
        // Waits for both sides: the host has forgotten the object and the observer has received
        // the despawn for that very id. The 6 s leave ample room for the 1 s timeout.
        ASSERT_TRUE(h.pump(
            *observer, [&] { return h.net->find(going) == nullptr && despawned(); }, 6000));
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - gone_at).count();
        if (vanishes) {
            EXPECT_GT(waited, 0.5) << "timed out, not told";
            EXPECT_TRUE(h.logged("network: connection 2 timed out; its objects removed"));
        } else {
            EXPECT_LT(waited, 0.9) << "told, before the 1 s timeout";
            EXPECT_TRUE(h.logged("network: connection 2 left; its objects removed"));
            EXPECT_EQ(child.wait(), 0);
        }
        // Three objects less the one that left: the host's and the observer's remain.
        EXPECT_EQ(h.net->identities().size(), 2u);
        EXPECT_TRUE(h.net->find(h.host_player->get_component<NetworkIdentity>()->netId));
    }
}
