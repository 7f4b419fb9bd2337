#pragma once
// Two players in one battle: `play --host` serves the loaded battle and `play --join`
// brings a second player's tank into it as an ally. Each player drives the tank of
// their own scene; the other player's tank appears as a blue tank made from the
// template "NetTankBlue", whose pose NetworkSync keeps in step. Only poses travel:
// shots, hit points and the AI tanks stay each peer's own.

#include <cstdint>
#include <string>

namespace zk {
class Engine;
}

/// The port `--host` listens on and `--join` connects to when none is given.
inline constexpr uint16_t kNetBattlePort = 7777;

struct NetBattleOptions {
    enum class Role { None, Host, Join } role = Role::None;
    /// Join: the host's name or IP address.
    std::string address;
    uint16_t port = kNetBattlePort;
};

/// Reads "ADDRESS[:PORT]" (or a bare port for hosting); false with `error` filled.
bool parse_net_address(const std::string& text, std::string& address, uint16_t& port,
                       std::string& error);

/// Starts the session once the battle scene has loaded; false with `error` filled.
bool start_net_battle(zk::Engine& engine, const NetBattleOptions& options, std::string& error);

/// Both players are in the battle (the host sees a joined player, a client its own
/// tank spawned and the host's).
bool net_battle_ready(zk::Engine& engine);
