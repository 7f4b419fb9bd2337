#include "game/online/net_battle.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/net/network_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/online/network_sync.hpp"

#include <charconv>

namespace {

constexpr const char* kRemoteTankTemplate = "NetTankBlue";
/// Joining players line up beside the host's tank, this far apart.
constexpr float kJoinSpacing = 8;

zk::GameObject* scene_player_tank(zk::Engine& e) {
    auto* p = e.find_object_of_type<TankPlayer>();
    return p ? &p->game_object() : nullptr;
}

bool parse_port(std::string_view s, uint16_t& port) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v == 0 || v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

} // namespace

bool parse_net_address(const std::string& text, std::string& address, uint16_t& port,
                       std::string& error) {
    const size_t colon = text.rfind(':');
    address = colon == std::string::npos ? text : text.substr(0, colon);
    if (colon != std::string::npos && !parse_port(std::string_view(text).substr(colon + 1), port)) {
        error = "'" + text.substr(colon + 1) + "' is not a port (1..65535)";
        return false;
    }
    if (address.empty() && colon != std::string::npos) {
        error = "no address before ':' in '" + text + "'";
        return false;
    }
    // A bare number is a port (for --host 7000).
    uint16_t bare = 0;
    if (colon == std::string::npos && !address.empty() && parse_port(address, bare)) {
        port = bare;
        address.clear();
    }
    return true;
}

bool start_net_battle(zk::Engine& engine, const NetBattleOptions& o, std::string& error) {
    if (o.role == NetBattleOptions::Role::None) return true;
    zk::GameObject* own = scene_player_tank(engine);
    if (!own) {
        error =
            "the scene '" + engine.scene_name() + "' has no player's tank to play over the network";
        return false;
    }
    if (!own->get_component<NetworkSync>()) {
        error = "the player's tank in '" + engine.scene_name() + "' carries no NetworkSync";
        return false;
    }
    auto& net = engine.subsystem<zk::NetworkManager>();
    if (o.role == NetBattleOptions::Role::Host) {
        zk::Ref<zk::GameObject> host_tank(own);
        net.on_player_joined = [&engine, host_tank](zk::ConnectionId c,
                                                    std::string& key) -> zk::GameObject* {
            key = kRemoteTankTemplate;
            if (c == zk::kHostConnection) return host_tank.get();
            const zk::GameObject* original = engine.find_template(kRemoteTankTemplate);
            if (!original || !host_tank) return nullptr;
            const zk::Transform& t = host_tank->transform();
            const float side = static_cast<float>(c - zk::kHostConnection) * kJoinSpacing;
            zk::GameObject& tank =
                engine.spawn(*original, t.position() + t.right() * side, t.rotation());
            tank.name = "Player" + std::to_string(c);
            return &tank;
        };
        if (!net.start_host(o.port, error)) return false;
        zk::log("network: battle '" + engine.scene_name() + "' open for a second player on port " +
                std::to_string(net.port()));
        return true;
    }
    zk::Ref<zk::GameObject> my_tank(own);
    net.on_spawn = [my_tank](const zk::SpawnInfo& info) -> zk::GameObject* {
        if (!info.local_player || !my_tank) return nullptr;
        // The server chose where this player stands in its battle.
        my_tank->transform().set_position(info.position);
        my_tank->transform().set_rotation(info.rotation);
        return my_tank.get();
    };
    return net.start_client(o.address.empty() ? "127.0.0.1" : o.address, o.port, error);
}

bool net_battle_ready(zk::Engine& engine) {
    auto* net = engine.find_subsystem<zk::NetworkManager>();
    if (!net || !net->client_ready()) return false;
    bool own = false, other = false;
    for (zk::NetworkIdentity* id : net->identities())
        (id->is_local_player() ? own : other) = true;
    return own && other;
}
