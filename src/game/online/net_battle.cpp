/*
 * Opens or joins a networked battle on top of a scene that is already loaded, and reports on it.
 * start_net_battle finds this peer's own tank, installs the callback its role needs and only then
 * starts the session: the host's callback supplies a tank for each joining player, the client's
 * turns spawn information into tanks. Tanks made for other players carry NetPlayerTank, which
 * describe_net_picture searches for. net_battle_ready judges from the network identities instead.
 */
#include "game/online/net_battle.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/net/network_manager.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "game/battle/tank.hpp"
#include "game/online/network_sync.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

ZK_REFLECT(NetPlayerTank, zk::Component) {
    t.field("player", &NetPlayerTank::player).field("joinedAt", &NetPlayerTank::joinedAt);
}

namespace {

constexpr const char* kRemoteTankTemplate = "NetTankBlue";
/// Joining players line up beside the host's tank, this far apart.
constexpr float kJoinSpacing = 8;

zk::GameObject* scene_player_tank(zk::Engine& e) {
    auto* p = e.find_object_of_type<TankPlayer>();
    return p ? &p->game_object() : nullptr;
}

// Accepts a whole decimal number from 1 to 65535 and writes port only then. 7000 passes; 70x
// leaves a character unread, 65536 is too large, and an empty string or a minus sign gives no
// number.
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
    // Splits at the last colon: myhost:7000 gives myhost and 7000. Without a colon the port keeps
    // the caller's value, so a default survives. A colon with nothing after it is an error.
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
    // 7000 alone sets the port and leaves the address empty, while 70000 is no port and stays an
    // address.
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
        // The callback runs later than this function, so it holds a Ref and tests it again before
        // use. The engine is held by reference and must outlive the callback.
        zk::Ref<zk::GameObject> host_tank(own);
        net.on_player_joined = [&engine, host_tank](zk::ConnectionId c,
                                                    std::string& key) -> zk::GameObject* {
            // Set for the host's own tank too, because a client looks this key up to build its
            // copy of that tank.
            key = kRemoteTankTemplate;
            if (c == zk::kHostConnection) return host_tank.get();
            const zk::GameObject* original = engine.find_template(kRemoteTankTemplate);
            if (!original || !host_tank) return nullptr;
            const zk::Transform& t = host_tank->transform();
            // The first connection number after the host's stands 8 units to the right of the
            // host's tank, the next one 16.
            const float side = static_cast<float>(c - zk::kHostConnection) * kJoinSpacing;
            zk::GameObject& tank =
                engine.spawn(*original, t.position() + t.right() * side, t.rotation());
            tank.name = "Player" + std::to_string(c);
            auto& mark = tank.add_component<NetPlayerTank>();
            mark.player = c;
            mark.joinedAt = tank.transform().position();
            return &tank;
        };
        if (!net.start_host(o.port, error)) return false;
        zk::log("network: battle '" + engine.scene_name() + "' open for a second player on port " +
                std::to_string(net.port()));
        return true;
    }
    zk::Ref<zk::GameObject> my_tank(own);
    net.on_spawn = [&engine, my_tank](const zk::SpawnInfo& info) -> zk::GameObject* {
        if (!info.local_player) {
            const zk::GameObject* original = engine.find_template(info.key);
            if (!original) return nullptr; // the layer says so
            zk::GameObject& tank = engine.spawn(*original, info.position, info.rotation);
            tank.name = "Player" + std::to_string(info.owner);
            auto& mark = tank.add_component<NetPlayerTank>();
            mark.player = info.owner;
            mark.joinedAt = info.position;
            return &tank;
        }
        // This player's tank is already in the scene, so it is moved and handed over instead of
        // spawning a second one.
        if (!my_tank) return nullptr;
        // The server chose where this player stands in its battle.
        my_tank->transform().set_position(info.position);
        my_tank->transform().set_rotation(info.rotation);
        return my_tank.get();
    };
    // An empty address, as parse_net_address leaves for a bare port, means this same machine.
    return net.start_client(o.address.empty() ? "127.0.0.1" : o.address, o.port, error);
}

std::string describe_net_picture(zk::Engine& engine) {
    std::string out;
    const zk::Camera* camera = zk::Camera::main();
    for (NetPlayerTank* t : engine.find_objects_of_type<NetPlayerTank>()) {
        const zk::Vec3 at = t->transform().position();
        char line[256];
        const float came = glm::length(at - t->joinedAt);
        if (!camera) {
            std::snprintf(line, sizeof line, "network: in the picture: no camera; %s's tank %.1f m from where it joined",
                          t->game_object().name.c_str(), came);
        } else {
            // Screen y counts from the bottom, so the printed row is h - p.y: at height 720 a
            // point at 700 prints as 20. A point with z of 0 or less is not in front of the
            // camera. Only the frame is tested, so a tank behind a wall still gets a pixel
            // position.
            const zk::Vec3 p = camera->world_to_screen_point(at);
            const float w = static_cast<float>(zk::Screen::width()),
                        h = static_cast<float>(zk::Screen::height());
            const float away = glm::length(at - camera->transform().position());
            if (p.z > 0 && p.x >= 0 && p.x < w && p.y >= 0 && p.y < h)
                std::snprintf(line, sizeof line,
                              "network: in the picture: %s's tank at (%d, %d) px, %.1f m away, %.1f m from where it joined",
                              t->game_object().name.c_str(), static_cast<int>(p.x), static_cast<int>(h - p.y), away,
                              came);
            else
                std::snprintf(line, sizeof line,
                              "network: in the picture: %s's tank out of view, %.1f m away, %.1f m from where it joined",
                              t->game_object().name.c_str(), away, came);
        }
        if (!out.empty()) out += "\n";
        out += line;
    }
    return out.empty() ? "network: in the picture: no other player's tank" : out;
}

// Looks for an existing manager only, and answers false without one. A local identity and another
// one are both needed; the own tank alone is not enough.
bool net_battle_ready(zk::Engine& engine) {
    auto* net = engine.find_subsystem<zk::NetworkManager>();
    if (!net || !net->client_ready()) return false;
    bool own = false, other = false;
    for (zk::NetworkIdentity* id : net->identities())
        (id->is_local_player() ? own : other) = true;
    return own && other;
}
