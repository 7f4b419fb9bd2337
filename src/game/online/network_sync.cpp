/*
 * Keeps a networked object's pose in step between peers. The owning peer sends its position and
 * rotation as a command on each fixed step; the server stores them in serverSidePosition and
 * serverSideRotation, and the serialize pair carries those to clients. Peers that do not own the
 * object ease it towards the stored pose. Values must be read in the order they are written.
 */
#include "game/online/network_sync.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/net/network_manager.hpp"

// Registration and send_command both use this number, so the peers have to agree on it.
int NetworkSync::kCmdCmd2SendServer = 337480980;

ZK_REFLECT(NetworkSync, zk::NetworkBehaviour) {
    t.field("lerpSpeed", &NetworkSync::lerpSpeed)
        .field("serverSidePosition", &NetworkSync::serverSidePosition)
        .field("serverSideRotation", &NetworkSync::serverSideRotation);
}

namespace {
// Once per process: the command and the behaviour's channel.
[[maybe_unused]] const bool registered = [] {
    zk::NetworkBehaviour::register_command_delegate(
        typeid(NetworkSync), static_cast<uint32_t>(NetworkSync::kCmdCmd2SendServer),
        "Cmd2SendServer", &NetworkSync::InvokeCmdCmd2SendServer);
    zk::NetworkBehaviour::register_behaviour("NetworkSync", typeid(NetworkSync),
                                             zk::net::kChannelReliable);
    return true;
}();

/// A received rotation is used only when it is one: a unit quaternion, give or take.
bool is_rotation(const zk::Quat& q) {
    // This is the squared length, so lengths of about 0.95 to 1.05 pass. An all-zero quaternion
    // gives 0 and fails, and a NaN fails both comparisons.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return n > 0.9f && n < 1.1f;
}
} // namespace

void NetworkSync::awake() {
    // A copy made from a template, or the component in a scene before any update.
    if (serverSideRotation == zk::Quat(0, 0, 0, 0)) serverSideRotation = transform().rotation();
}

// Starts the shared pose where the object stands, so the full state sent from it does not begin at
// a default.
void NetworkSync::on_start_server() {
    serverSidePosition = transform().position();
    serverSideRotation = transform().rotation();
}

void NetworkSync::fixed_update() {
    // Off the network the object is left alone (a single-player battle).
    auto* id = identity();
    if (!id || !id->spawned()) return;
    if (id->is_local_player()) {
        CallCmd2SendServer(transform().position(), transform().rotation());
    } else {
        LerpPosition();
    }
}

void NetworkSync::LerpPosition() {
    auto* e = engine();
    if (!e) return;
    // Clamped: a rate times a step above 1 would overshoot the target.
    const float t = zk::clamp01(lerpSpeed * e->time.fixed_delta_time);
    // With a lerpSpeed of 10 and a step of 0.02 s, t is 0.2: a gap of 10 shrinks to 8, then to
    // 6.4.
    transform().set_position(zk::lerp(transform().position(), serverSidePosition, t));
    transform().set_rotation(zk::slerp(transform().rotation(), serverSideRotation, t));
}

void NetworkSync::Cmd2SendServer(const zk::Vec3& position, const zk::Quat& rotation) {
    NetworkserverSidePosition(position);
    NetworkserverSideRotation(rotation);
}

void NetworkSync::CallCmd2SendServer(const zk::Vec3& position, const zk::Quat& rotation) {
    auto* id = identity();
    auto* net = id ? id->manager() : nullptr;
    if (!net || !net->client_active()) {
        zk::log_error("Command function Cmd2SendServer called on server.");
        return;
    }
    // A host is server and client at once, so it stores the pose directly and sends no command.
    if (net->server_active()) {
        Cmd2SendServer(position, rotation);
        return;
    }
    zk::net::NetWriter w;
    w.write_vec3(position);
    w.write_quat(rotation);
    send_command(static_cast<uint32_t>(kCmdCmd2SendServer), w, zk::net::kChannelReliable);
}

bool NetworkSync::InvokeCmdCmd2SendServer(zk::NetworkBehaviour& behaviour,
                                          zk::net::NetReader& reader) {
    auto& self = static_cast<NetworkSync&>(behaviour);
    if (!self.is_server()) {
        zk::log_error("Command Cmd2SendServer called on client.");
        return true;
    }
    zk::Vec3 position;
    zk::Quat rotation;
    // Everything is read and checked before Cmd2SendServer runs, so a malformed command leaves the
    // stored pose unchanged.
    if (!reader.read_vec3(position) || !reader.read_quat(rotation)) return false;
    if (!reader.at_end()) return reader.fail("Cmd2SendServer: bytes past its arguments");
    if (!is_rotation(rotation))
        return reader.fail("Cmd2SendServer: the rotation is not a unit quaternion");
    self.Cmd2SendServer(position, glm::normalize(rotation));
    return true;
}

bool NetworkSync::on_serialize(zk::net::NetWriter& writer, bool initial) {
    if (initial) {
        writer.write_vec3(serverSidePosition);
        writer.write_quat(serverSideRotation);
        return true;
    }
    // The mask is written even when it is 0, because the reader expects it first. Bit 1 announces
    // the position and bit 2 the rotation, so a mask of 3 is followed by both.
    writer.write_packed_u32(syncVarDirtyBits);
    bool wrote = false;
    if (syncVarDirtyBits & 1u) {
        writer.write_vec3(serverSidePosition);
        wrote = true;
    }
    if (syncVarDirtyBits & 2u) {
        writer.write_quat(serverSideRotation);
        wrote = true;
    }
    return wrote;
}

bool NetworkSync::on_deserialize(zk::net::NetReader& reader, bool initial) {
    // Reads into copies, so a failed read leaves the stored pose as it was. When only a position
    // arrives, the rotation check below runs on the value already held.
    zk::Vec3 position = serverSidePosition;
    zk::Quat rotation = serverSideRotation;
    if (initial) {
        if (!reader.read_vec3(position) || !reader.read_quat(rotation)) return false;
    } else {
        uint32_t bits = 0;
        if (!reader.read_packed_u32(bits)) return false;
        // An unknown bit, such as 4, would announce a value this reader cannot parse.
        if (bits & ~3u) return reader.fail("NetworkSync: dirty bits " + std::to_string(bits));
        if ((bits & 1u) && !reader.read_vec3(position)) return false;
        if ((bits & 2u) && !reader.read_quat(rotation)) return false;
    }
    if (!is_rotation(rotation))
        return reader.fail("NetworkSync: the rotation is not a unit quaternion");
    serverSidePosition = position;
    serverSideRotation = glm::normalize(rotation);
    return true;
}
