// Network messages as a peer would receive them: the first byte picks the side (even:
// a client hearing its server, odd: a host hearing a client), the rest is a series of
// messages, each a 16-bit little-endian length and that many bytes. Every message must
// be handled or dropped; afterwards every synchronised pose must still be a finite
// position and a unit rotation.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/core/engine.hpp"
#include "engine/net/network_manager.hpp"
#include "game/online/network_sync.hpp"

#include <cmath>

namespace {

zk::GameObject& synced_object(zk::Engine& e, const char* name) {
    auto& go = e.create_object(name);
    go.add_component<NetworkSync>().lerpSpeed = 10;
    return go;
}

void check_poses(zk::NetworkManager& net) {
    for (zk::NetworkIdentity* id : net.identities())
        for (auto* s : id->game_object().get_components<NetworkSync>()) {
            const zk::Vec3 p = s->serverSidePosition;
            const zk::Quat q = s->serverSideRotation;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                zk::fuzz::fault("a non-finite synchronised position");
            const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            if (!(std::fabs(n - 1) < 1e-3f))
                zk::fuzz::fault("a synchronised rotation that is no rotation");
            const zk::Vec3 at = s->transform().position();
            if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
                zk::fuzz::fault("an object smoothed to a non-finite position");
        }
}

} // namespace

ZK_FUZZ_TARGET(net_message) {
    if (size == 0) return 0;
    zk::Engine engine{zk::EngineConfig{}};
    auto& net = engine.subsystem<zk::NetworkManager>();
    const bool as_server = data[0] & 1;
    if (as_server) {
        zk::GameObject& own = synced_object(engine, "HostPlayer");
        net.on_player_joined = [&](zk::ConnectionId c, std::string& key) -> zk::GameObject* {
            key = "Box";
            return c == zk::kHostConnection ? &own : &synced_object(engine, "Remote");
        };
        net.start_offline(zk::NetworkManager::Mode::Host);
    } else {
        net.on_spawn = [&](const zk::SpawnInfo&) { return &synced_object(engine, "Spawned"); };
        net.start_offline(zk::NetworkManager::Mode::Client);
    }
    size_t at = 1;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        at += 2;
        net.receive_message(as_server ? zk::kHostConnection + 1 : zk::kNoConnection, data + at, n);
        at += n;
        engine.tick(0.02f);
        check_poses(net);
    }
    net.stop();
    return 0;
}
